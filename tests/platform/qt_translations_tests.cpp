// Qt's own texts in Simplified Chinese, and message boxes over the program's window.
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTreeView>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(QtTranslations, StandardButtonsSpeakChinese) {
    // This must come before the box is built, as the buttons take their texts from the installed
    // translator. The box itself is never shown.
    ASSERT_TRUE(platform::install_qt_translations()) << "qt6-translations-l10n is installed by scripts/setup.sh";
    EXPECT_TRUE(platform::install_qt_translations()) << "a second call keeps the one translator";
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("x"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    const auto text = [&box](QMessageBox::StandardButton which) { return box.button(which)->text(); };
    EXPECT_EQ(text(QMessageBox::Ok), QStringLiteral("确定"));
    EXPECT_EQ(text(QMessageBox::Cancel), QStringLiteral("取消"));
    // Only the start is compared, which leaves room for a shortcut mark after the word.
    EXPECT_TRUE(text(QMessageBox::Yes).startsWith(QStringLiteral("是"))) << text(QMessageBox::Yes).toStdString();
    EXPECT_TRUE(text(QMessageBox::No).startsWith(QStringLiteral("否"))) << text(QMessageBox::No).toStdString();
    // The file dialog's own texts too.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
}

TEST(QtTranslations, TheDefaultLocaleIsChineseAndTheFileDialogWritesByIt) {
    // Resetting to the C locale makes the checks below depend on the next call. It must set the
    // locale even if an earlier test has already installed the translator.
    QLocale::setDefault(QLocale::c());
    platform::install_qt_translations();
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_EQ(QLocale().territory(), QLocale::China);
    EXPECT_EQ(QLocale().script(), QLocale::SimplifiedChineseScript);
    EXPECT_EQ(QMimeDatabase().mimeTypeForName(QStringLiteral("image/bmp")).comment(), QStringLiteral("Windows BMP 图像"));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("a.bmp"));
    {
        // The inner block closes the file, so its full 5000 bytes are on disk before the dialog
        // lists the folder.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'x'));
    }
    QStringList cells;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    // show_file_dialog blocks, so this handler runs inside the dialog's own event loop. It may
    // fire many times before the file's row exists, and each round starts again from the list of
    // top-level widgets.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(top);
            if (!dialog || !dialog->isVisible()) continue;
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            QAbstractItemModel* model = view ? view->model() : nullptr;
            const QModelIndex root = view ? view->rootIndex() : QModelIndex();
            // A dialog without the tree view leaves model null, and the loop is then skipped.
            for (int row = 0; model && row < model->rowCount(root); ++row) {
                if (model->index(row, 0, root).data().toString() != QStringLiteral("a.bmp")) continue;
                // Columns 1 to 3 are size, type and date; column 0 holds the name matched above.
                for (int column = 1; column <= 3; ++column) cells << model->index(row, column, root).data().toString();
            }
            // The folder's rows come in the background.
            if (!cells.isEmpty() || waited.elapsed() > 30000) {
                // Rejecting the dialog lets show_file_dialog return, whether the row was read or
                // 30 seconds went by. In the second case cells stays empty and the size check
                // below fails.
                poll.stop();
                dialog->reject();
            }
        }
    });
    poll.start(20);
    platform::FileDialogRequest request;
    request.initial_folder = folder.path();
    platform::show_file_dialog(request);
    // Fatal on purpose, because the lines below index cells 0 to 2.
    ASSERT_EQ(cells.size(), 3) << "the file's row was not seen";
    // 5000 / 1024 = 4.88.
    EXPECT_EQ(cells[0], QStringLiteral("4.88 kB"));
    EXPECT_EQ(cells[1], QStringLiteral("Windows BMP 图像"));
    EXPECT_EQ(cells[2], QLocale().toString(QFileInfo(path).lastModified(), QLocale::ShortFormat));
    // The comparison above uses the default locale on both sides and would hold under another one
    // too; the slash ties the date to the Chinese short format.
    EXPECT_TRUE(cells[2].contains(QStringLiteral("/"))) << cells[2].toStdString();
}

TEST(MessageBoxParent, ABoxWithoutParentStandsOverTheActiveWindow) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("main"));
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    QWidget* parent_seen = nullptr;
    bool seen = false;
    // Queued before the blocking call, so it runs in the box's event loop. Clicking Ok there is
    // what lets message_box return.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible()) continue;
            seen = true;
            // The parent is noted while the box is alive; afterwards only the pointer is compared.
            parent_seen = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        }
    });
    platform::message_box(QStringLiteral("x"), platform::mb_icon_information);
    EXPECT_TRUE(seen);
    EXPECT_EQ(parent_seen, &window);
}

}  // namespace
