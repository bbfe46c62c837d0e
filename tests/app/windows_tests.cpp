// The help and about windows.
#include "app/about_window.h"
#include "app/help_window.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the help and about windows through their child widgets, which are looked up by object
// name, and through the events a user would cause. The help tests build the window on its own and
// look at layout, the Esc key and the guide's wording. The about tests share a fixture that swaps
// the link opener for one that records addresses, so a test can prove that nothing was opened.
TEST(HelpWindowTest, GuideTextFillsTheWindowAtEverySize) {
    app::HelpWindow window;
    window.show();
    const auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(window.windowTitle(), "使用帮助");
    // Going from 700x300 to 200x600 shrinks one side while the other grows, so a text box that
    // follows the window in one direction only would fail.
    for (const QSize size : {QSize(700, 300), QSize(200, 600), QSize(547, 517)}) {
        window.resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(text->geometry(), QRect(QPoint(0, 0), window.size()))
            << size.width() << "x" << size.height();
    }
}

TEST(HelpWindowTest, EscClosesItAlsoFromTheGuideText) {
    app::HelpWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"));
    // A widget gets the keyboard focus only in the active window, so the window is activated
    // before setFocus.
    QApplication::setActiveWindow(&window);
    text->setFocus();
    // The key goes to the text box and not to the window, so this fails if the box keeps Esc for
    // itself.
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 30000));
}

TEST(HelpWindowTest, GuideHasItsSectionsAndTheHotKeySentence) {
    app::HelpWindow window;
    const QString guide = window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"))->toPlainText();
    EXPECT_TRUE(guide.startsWith(QStringLiteral("\n一、录制动画")));
    // Each search starts where the last heading was found, so the headings must appear in this
    // order. A missing one gives -1, which is below the start position and fails.
    qsizetype at = 0;
    for (const char* heading : {"一、录制动画", "二、使用文件图片制作动画", "三、修改动画", "四、综合说明"}) {
        const qsizetype found = guide.indexOf(QString::fromUtf8(heading), at);
        EXPECT_GE(found, at) << heading;
        at = found;
    }
    EXPECT_TRUE(guide.contains(QStringLiteral(
        "快捷键：F4-截图；F2-录制（停止）；F3-暂停；Ctrl+Q-圈选录制区域。"
        "可以在工具菜单下选择设置命令打开设置对话框进行重新设置。")));
    // Qt reports a pixel size of -1 for a font set in points, so this also pins how the size was
    // set.
    EXPECT_EQ(window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"))->font().pixelSize(), 14);
}

class AboutWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The opener is set for the whole class and captures this fixture, so TearDown has to take
        // it away again.
        app::AboutWindow::set_link_opener([this](const QUrl& url) { opened_.push_back(url); });
    }
    void TearDown() override { app::AboutWindow::set_link_opener({}); }

    // Delivers a press straight to the widget, so the handler has run by the time this returns. No
    // release follows.
    static void press(QWidget* widget, Qt::MouseButton button) {
        const QPointF at(2, 2);
        QMouseEvent event(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    std::vector<QUrl> opened_;
};

TEST_F(AboutWindowTest, ShowsTheVersionAndReplacesEveryDesignText) {
    app::AboutWindow about;
    EXPECT_EQ(about.windowTitle(), "关于");
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("标签_版本"))->text(), "版本：3.1.7.0");
    for (const char* name : {"标签_作者", "超链接框_QQ", "超链接框_主页"}) {
        const QString text = about.findChild<QLabel*>(QString::fromUtf8(name))->text();
        EXPECT_FALSE(text.isEmpty()) << name;
        // The definition's own texts are placeholders one word long.
        EXPECT_TRUE(text.contains(QChar(0xFF1A))) << name;
    }
}

TEST_F(AboutWindowTest, LinksWithoutATargetArePlainLabelsThatOpenNothing) {
    app::AboutWindow about;
    about.show();
    for (const char* name : {"超链接框_QQ", "超链接框_主页"}) {
        auto* label = about.findChild<QLabel*>(QString::fromUtf8(name));
        EXPECT_EQ(label->cursor().shape(), Qt::ArrowCursor) << name;
        EXPECT_FALSE(label->font().underline()) << name;
        // Both buttons are tried, since either could have been wired to open or copy something.
        press(label, Qt::LeftButton);
        press(label, Qt::RightButton);
    }
    EXPECT_TRUE(opened_.empty()) << "no address of ours exists to open";
    EXPECT_TRUE(about.isVisible());
    // A result of 0 also means Rejected, so the visibility check above is what shows that the box
    // did not close.
    EXPECT_EQ(about.result(), 0);
}

TEST_F(AboutWindowTest, OkButtonClosesTheBox) {
    app::AboutWindow about;
    about.show();
    about.findChild<QPushButton*>(QStringLiteral("按钮1"))->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_TRUE(opened_.empty());
}

}  // namespace
