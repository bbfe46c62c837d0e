// The main window's board pieces as the board tools reach them: the text box and the eraser
// square on the board, the status bar, the popup menu, the timers and the grips.
#include "app/main_window.h"
#include "board/main_board.h"
#include "board/panel/panel_state_owner.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/board_mouse.h"
#include "board/tools/tool_state_owner.h"
#include "frames/editing/frame_panel.h"
#include "frames/recording/recording_panel.h"
#include "platform/sys/paths.h"
#include "platform/ui/status_bar.h"
#include "support/waiting.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds the real main window and checks that the board tools work on its own widgets and timers.
// Events delivered to the board run through the current tool into the shared shape state, the
// status bar and the popup menu, where the tests read the outcome. The tool and shape states live
// outside the window, so TearDown resets them by hand or one test's drawing would leak into the
// next.
class BoardWiring : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        platform::set_program_folder_for_tests(folder.path());
        window = std::make_unique<app::MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), test_support::patience_ms));
    }
    void TearDown() override {
        board::owned_tool_state().current_tool = board::Tool::none;
        board::owned_tool_state().mouse_state = 0;
        board::owned_shape_state().shape_list.clear();
        window.reset();
        // The window does not take the two panels with it, so they are destroyed separately. The
        // folder redirect goes last, so a write during teardown still lands in the temporary
        // folder.
        frames::destroy_frame_panel();
        frames::destroy_recording_panel();
        platform::set_program_folder_for_tests(QString());
    }
    Ui::MainWindow& ui() { return *window->ui(); }

    QTemporaryDir folder;
    std::unique_ptr<app::MainWindow> window;
};

// Sends a left press and release directly to the target, without hit testing. The release carries
// no held button, because Qt's buttons value describes the state after the event.
void click(QWidget* target, QPoint at) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

TEST_F(BoardWiring, TextBoxAndEraserSquareLieOnTheBoard) {
    // Being children of the board, both widgets have positions in board coordinates, the same ones
    // the tools draw in.
    EXPECT_EQ(ui().文字框->parentWidget(), ui().主画板);
    EXPECT_EQ(ui().文字框->geometry(), QRect(8, 8, 56, 16));
    EXPECT_EQ(ui().橡皮->parentWidget(), ui().主画板);
    EXPECT_EQ(ui().橡皮->size(), QSize(10, 10));
    // Compares addresses: the tools must hold this very widget and these timers, not others that
    // look alike.
    EXPECT_EQ(board::eraser_square(), ui().橡皮);
    EXPECT_EQ(board::spray_timer(), &window->时钟_喷射);
    EXPECT_EQ(board::eraser_timer(), &window->橡皮时钟);
}

TEST_F(BoardWiring, BoardEventsReachTheToolsStatusAndPopup) {
    ui().主画板->deliver_move(12, 34, 0);
    EXPECT_EQ(ui().状态条1->panel_text(0), QStringLiteral("x:12 y:34"));

    board::owned_tool_state().current_tool = board::Tool::rectangle;
    // A shape needs the full press, move and release. The list counts from 1, and bounds holds two
    // corners, so this drag gives {10, 10, 50, 40} and not a width of 40 and a height of 30.
    ui().主画板->deliver_left_press(10, 10, 0);
    ui().主画板->deliver_move(50, 40, 0);
    ui().主画板->deliver_left_release(50, 40, 0);
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (board::Rect{10, 10, 50, 40}));

    ui().主画板->deliver_right_press(70, 80, 0);
    EXPECT_EQ(board::owned_shape_state().effect_position, board::Point(70, 80));
    // The popup is already visible when the press returns, so opening it does not block. It is
    // hidden so that it is not left open during teardown.
    EXPECT_TRUE(ui().菜单_弹出->isVisible());
    ui().菜单_弹出->hide();
}

TEST_F(BoardWiring, AClickOnTheWindowsFreeAreaTogglesTheGrips) {
    ASSERT_TRUE(ui().控柄右->isHidden());
    click(ui().centralwidget, QPoint(620, 300));
    EXPECT_FALSE(ui().控柄右->isHidden());
    // The grip's left edge sits exactly on the board's right edge.
    EXPECT_EQ(ui().控柄右->x(), ui().主画板->x() + ui().主画板->width());
    // The same click again must hide the grip, so the handler flips the state and does not just
    // show it.
    click(ui().centralwidget, QPoint(620, 300));
    EXPECT_TRUE(ui().控柄右->isHidden());
}

}  // namespace
