// Qt's own texts in Simplified Chinese, and message boxes over the program's window.
#include "platform/ui/message_box.h"
#include "platform/ui/qt_translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(QtTranslations, StandardButtonsSpeakChinese) {
    ASSERT_TRUE(platform::install_qt_translations()) << "qt6-translations-l10n is installed by scripts/setup.sh";
    EXPECT_TRUE(platform::install_qt_translations()) << "a second call keeps the one translator";
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("x"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    const auto text = [&box](QMessageBox::StandardButton which) { return box.button(which)->text(); };
    EXPECT_EQ(text(QMessageBox::Ok), QStringLiteral("确定"));
    EXPECT_EQ(text(QMessageBox::Cancel), QStringLiteral("取消"));
    EXPECT_TRUE(text(QMessageBox::Yes).startsWith(QStringLiteral("是"))) << text(QMessageBox::Yes).toStdString();
    EXPECT_TRUE(text(QMessageBox::No).startsWith(QStringLiteral("否"))) << text(QMessageBox::No).toStdString();
    // The file dialog's own texts too.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
}

TEST(MessageBoxParent, ABoxWithoutParentStandsOverTheActiveWindow) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("main"));
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    QWidget* parent_seen = nullptr;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible()) continue;
            seen = true;
            parent_seen = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        }
    });
    platform::message_box(QStringLiteral("x"), platform::mb_icon_information);
    EXPECT_TRUE(seen);
    EXPECT_EQ(parent_seen, &window);
}

}  // namespace
