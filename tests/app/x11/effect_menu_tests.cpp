// The "特效" menu items and their popup twins open the effect windows beside the main window,
// one window each, placed at the effect position.
#include "app/main_window.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_state_owner.h"
#include "frames/editing/frame_panel.h"
#include "frames/recording/recording_panel.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"
#include "support/waiting.h"

#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Triggers the effect items by object name and counts the visible windows that carry the expected
// title. The effect windows are found as descendants of the main window, so resetting it in
// TearDown removes them too. The position a new effect starts from is shared shape state, which
// one test sets directly in place of a right click and TearDown puts back to (0, 0).
class EffectMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        platform::set_program_folder_for_tests(folder.path());
        // Answers a message box at once, so that none can hold up the test waiting for a user.
        platform::set_message_box_answerer([](const QString&, int, const QString&) {
            return int{platform::answer_ok};
        });
        window = std::make_unique<app::MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), test_support::patience_ms));
    }
    void TearDown() override {
        window.reset();
        frames::destroy_frame_panel();
        frames::destroy_recording_panel();
        board::owned_shape_state().effect_position = QPoint(0, 0);
        platform::set_message_box_answerer(nullptr);
        platform::set_program_folder_for_tests(QString());
    }
    // The main window's windows with that title.
    QList<QWidget*> windows_titled(const QString& title) const {
        QList<QWidget*> found;
        // The search covers descendants at every depth, so isWindow() is needed to leave out
        // ordinary widgets, and isVisible() leaves out windows that are closed but not yet
        // deleted.
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (child->isWindow() && child->windowTitle() == title && child->isVisible()) found.append(child);
        }
        return found;
    }
    void trigger(const char* item) {
        QAction* action = window->findChild<QAction*>(QString::fromUtf8(item));
        // A failed ASSERT leaves only this helper. The test goes on but is marked as failed.
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }

    QTemporaryDir folder;
    std::unique_ptr<app::MainWindow> window;
};

TEST_F(EffectMenuTest, EveryItemOpensItsWindowOnce) {
    struct Case {
        const char* item;
        const char* title;
    };
    // The order matters: the last three items repeat titles whose windows the menu items above
    // have already opened. A count of 1 then shows that the popup twin reuses the open window and
    // adds no second one.
    const Case cases[] = {
        {"菜单_雪花效果", "雪花效果添加"},
        {"菜单_动态显示图片", "动态显示图片效果添加"},
        {"菜单_打字效果", "打字效果动画添加"},
        {"菜单_变色文字", "变色动画添加"},
        {"弹出_添加动态显示图片效果", "动态显示图片效果添加"},
        {"弹出_添加打字效果", "打字效果动画添加"},
        {"弹出_添加变色文字", "变色动画添加"},
    };
    for (const Case& c : cases) {
        // Names the item in a failure message, since all cases share the same check.
        SCOPED_TRACE(c.item);
        trigger(c.item);
        EXPECT_EQ(windows_titled(QString::fromUtf8(c.title)).size(), 1);
    }
}

TEST_F(EffectMenuTest, ThePopupItemPlacesTheEffectAtTheRightClick) {
    // The position is set before the item is triggered, because the window must show it as soon as
    // it opens: 120 in the X field and 45 in the Y field.
    board::owned_shape_state().effect_position = QPoint(120, 45);
    trigger("弹出_添加打字效果");
    // The fixture builds a new main window for each test, so this window is opened for the first
    // time here.
    const QList<QWidget*> typing = windows_titled(QStringLiteral("打字效果动画添加"));
    ASSERT_EQ(typing.size(), 1);
    EXPECT_EQ(typing[0]->findChild<QLineEdit*>(QStringLiteral("编辑框X"))->text(), "120");
    EXPECT_EQ(typing[0]->findChild<QLineEdit*>(QStringLiteral("编辑框Y"))->text(), "45");
}

}  // namespace
