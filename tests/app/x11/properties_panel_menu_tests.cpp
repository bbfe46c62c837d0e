// The properties panel from the main window's menus and toolbar: both items toggle it, closing
// it unchecks "属性面板(&B)", the first drawing tool opens it left of the window.
#include "app/main_window.h"
#include "board/panel/panel_state_owner.h"
#include "board/panel/properties_panel.h"
#include "board/panel/toolbar.h"
#include "board/tools/tool_state_owner.h"
#include "frames/editing/frame_panel.h"
#include "frames/recording/recording_panel.h"
#include "platform/sys/paths.h"
#include "support/waiting.h"
#include "ui_main_window.h"
#include "ui_properties_panel.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the properties panel through the main window's two menu items and the drawing toolbar,
// and checks that panel, check mark and position agree. SetUp opens the window, so each test
// begins with it on the screen and no drawing tool chosen. The current tool is kept outside the
// window and would carry over between tests, so it is reset both before and after.
class PropertiesPanelMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        platform::set_program_folder_for_tests(folder.path());
        board::owned_tool_state().current_tool = board::Tool::none;
        window = std::make_unique<app::MainWindow>();
        // Leaves room on the left, where the panel is expected to stand.
        window->move(300, 40);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), test_support::patience_ms));
        ASSERT_TRUE(test_support::wait_until([] { return frames::frame_panel()->isVisible(); }));
    }
    void TearDown() override {
        // The panel is a child of the window, and Qt deletes children with their parent, so it is
        // destroyed first, while its parent still exists.
        board::destroy_properties_panel();
        window.reset();
        frames::destroy_frame_panel();
        frames::destroy_recording_panel();
        board::owned_tool_state().current_tool = board::Tool::none;
        platform::set_program_folder_for_tests(QString());
    }
    Ui::MainWindow& ui() { return *window->ui(); }
    // The pointer is tested first because the panel does not exist until something asks for it.
    static bool panel_shown() { return board::properties_panel() && board::properties_panel()->isVisible(); }

    QTemporaryDir folder;
    std::unique_ptr<app::MainWindow> window;
};

TEST_F(PropertiesPanelMenuTest, BothItemsToggleThePanelAndClosingUnchecks) {
    EXPECT_FALSE(board::properties_panel_loaded()) << "loaded on demand";
    EXPECT_EQ(ui().菜单_属性面板->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));
    ui().菜单_属性面板->trigger();
    EXPECT_TRUE(panel_shown());
    EXPECT_TRUE(ui().菜单_属性面板->isChecked());
    EXPECT_EQ(board::properties_panel()->parentWidget(), window.get());
    // The second item acts on the same panel: it hides what the first one opened and clears the
    // first one's mark.
    ui().菜单_属性->trigger();
    EXPECT_FALSE(panel_shown());
    EXPECT_FALSE(ui().菜单_属性面板->isChecked());
    ui().菜单_属性->trigger();
    EXPECT_TRUE(panel_shown());
    board::properties_panel()->close();
    EXPECT_FALSE(panel_shown());
    EXPECT_FALSE(ui().菜单_属性面板->isChecked());
}

TEST_F(PropertiesPanelMenuTest, TheFirstDrawingToolOpensThePanelBesideTheWindow) {
    QTest::mouseClick(board::toolbar_button(2), Qt::LeftButton);
    ASSERT_TRUE(panel_shown());
    EXPECT_TRUE(ui().菜单_属性面板->isChecked());
    EXPECT_EQ(board::tool_state().current_tool, board::Tool::freehand);
    const QRect main = window->frameGeometry();
    const QRect panel = board::properties_panel()->frameGeometry();
    // QRect::right() is the last column inside the frame: with the window at x = 300 the panel
    // ends at 299, touching but not overlapping.
    EXPECT_EQ(panel.right() + 1, main.left());
    EXPECT_EQ(panel.top(), main.top());
    // The panel edits the window's own board.
    board::properties_panel()->ui()->画笔粗细框->setText("4");
    // Setting the text is enough; the new width reaches the board without Enter or a button.
    EXPECT_EQ(ui().主画板->pen_width(), 4);
}

}  // namespace
