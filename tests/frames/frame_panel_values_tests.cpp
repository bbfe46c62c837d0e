// What the board, the frame list and the panels show after the commands that change frames and
// the board together: the crop tool, "添加图片" and "全部删除". Each ends with a board that a
// full redraw would not change, a current row that names the frame the board shows, and panel
// values that tell the truth.
#include "board/board_canvases.h"
#include "board/shapes/shape_commands.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "frames/editing/frame_commands.h"
#include "frames/editing/frame_panel.h"
#include "frames/editing/frame_pictures.h"
#include "frames/frames_test_support.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_table.h"
#include "platform/codecs/bmp.h"
#include "platform/ui/status_bar.h"
#include "support/board_tools_support.h"
#include "ui_frame_panel.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

#include <optional>

namespace {

using board::Rect;
using board_test::Step;
using frames::frame_table;
using frames_test::noise;

// Sets up what these commands touch together: three stored frames, a visible panel, the board's
// hooks into the frame code, and a record of the board size reported to the panels.
class FramePanelValuesTest : public frames_test::FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        // A failed assertion in the base SetUp returns from that function alone, so the rest has
        // to be stopped here.
        if (HasFatalFailure()) return;
        // Answers yes to each message box and keeps its text; a test that needs another answer
        // replaces the answerer.
        platform::set_message_box_answerer([this](const QString& text, int flags, const QString& title) {
            messages.push_back({text, flags, title});
            return int{platform::answer_yes};
        });
        frames::set_current_frame(0);
        frames::install_board_hooks();
        frames::install_crop_hook();
        // Starts from the hooks in place and changes two of them, so the others keep working.
        board::PanelHooks hooks = board::panel_hooks();
        hooks.loaded = [] { return true; };
        hooks.show_board_size = [this](int w, int h) { panel_size = QSize(w, h); };
        board::install_panel_hooks(hooks);
        ui = frames::frame_panel()->ui();
        // Shown so that the rows have places in the window for click_row to aim at.
        frames::frame_panel()->show();
        for (unsigned seed = 1; seed <= 3; ++seed) add_frame(noise(568, 387, seed));
        frames::frames_changed();
    }
    // The hooks point into this fixture or the frame code and are taken out before the base class
    // clears up.
    void TearDown() override {
        frames::file_chooser_hook = nullptr;
        board::show_current_frame_hook = nullptr;
        board::frame_load_into_board_hook = nullptr;
        board::current_frame_hook = nullptr;
        board::crop_all_frames_hook = nullptr;
        board_test::ToolBoards::reset_tools();
        board_test::Boards::reset_state();
        FramesTest::TearDown();
    }

    QString panel_status() const { return ui->状态条1->panel_text(0); }
    // Decodes the picture as stored, so checks made with it concern the frame file and not what
    // the board shows.
    static QImage frame_image(int n) { return platform::decode_picture(frames::read_frame_picture(n)); }

    // The board agrees with a full redraw of the shapes.
    void expect_redrawn() {
        // Copied before the redraw; otherwise the screen would be compared with itself.
        const QImage shown = boards.main->screen().copy();
        board::redraw_board(0);
        EXPECT_EQ(boards.main->screen(), shown);
    }

    // A left click on a row of the list, as the user gives it.
    void click_row(int row) {
        QTreeWidget* list = ui->帧列表框;
        // visualItemRect gives viewport coordinates, which is why the events go to the viewport
        // and not to the list.
        const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
        board_test::mouse(list->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        board_test::mouse(list->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }

    board_test::ToolBoards boards;
    Ui::FramePanel* ui = nullptr;
    // Empty until the board reports a size, so a report that did not come differs from a wrong
    // one.
    std::optional<QSize> panel_size;
};

// Starts from a state where the current row and the shown frame disagree, which the crop has to
// settle in favour of the shown frame.
TEST_F(FramePanelValuesTest, ACropShowsTheCurrentFrameCroppedFromItsRow) {
    frames::set_frame_list_current_row(1);
    board::owned_shape_state().shape_list.append(board_test::shape(
        board::ShapeKind::rectangle, Rect{300, 200, 400, 300}, board_test::green));
    // The frame shown moves to row 1 while the current row stays: the two part.
    frames::move_frame_up();
    // Row 1 was frame 2; moving it up makes it frame 1, but the list's current row stays at 1.
    ASSERT_EQ(frames::frame_panel_state().current_frame, 1);
    ASSERT_EQ(frames::frame_list_current_row(), 1);
    board::redraw_board(0);
    board::place_board_grips();
    // Taken after the redraw, so it holds the frame and the green rectangle just as the cropped
    // board must show them.
    const QImage before = boards.main->screen().copy();
    const QImage shown_frame = frame_image(1);

    board::owned_tool_state().current_tool = board::Tool::crop;
    // From (250, 150) to (450, 330) gives a crop of 200 x 180.
    boards.drag({250, 150}, {{300, 200}, {450, 330}});

    ASSERT_EQ(boards.main->size(), QSize(200, 180));
    EXPECT_EQ(panel_size, QSize(200, 180));
    EXPECT_TRUE(boards.grips[0]->isHidden());
    EXPECT_EQ(frame_image(1), shown_frame.copy(250, 150, 200, 180));
    EXPECT_EQ(frames::frame_list_current_row(), 0) << "the row of the frame shown";
    EXPECT_EQ(frames::frame_panel_state().current_frame, 1);
    EXPECT_EQ(panel_status(), QStringLiteral("当前帧：1"));
    // Frame and shape move together: the rectangle's corner goes from (300, 200) to (50, 50).
    EXPECT_EQ(boards.main->screen(), before.copy(250, 150, 200, 180));
    expect_redrawn();

    // The board shows another frame meanwhile; a click on the current row brings its own back.
    frames::frame_load_into_board(3);
    // Makes sure that the board really shows something else, or the check after the click would
    // prove nothing.
    ASSERT_NE(boards.main->screen(), before.copy(250, 150, 200, 180));
    // Row 0 is already current, so the list reports no change of row; the click itself has to load
    // the frame.
    click_row(0);
    EXPECT_EQ(boards.main->screen(), before.copy(250, 150, 200, 180));
}

TEST_F(FramePanelValuesTest, AppendedPicturesBecomeTheCurrentRowUnderTheShapes) {
    frames::set_frame_list_current_row(0);
    board::owned_shape_state().shape_list.append(
        board_test::shape(board::ShapeKind::ellipse, Rect{10, 10, 100, 60}, board_test::blue));
    // Seed 9 is not used by the three frames present, so its pixels identify the appended picture.
    const QImage appended = noise(568, 387, 9);
    const QStringList chosen{write_in_folder(QStringLiteral("a.bmp"), platform::encode_bmp24(appended))};
    frames::file_chooser_hook = [chosen](int, int) { return chosen; };
    platform::set_message_box_answerer([](const QString&, int, const QString&) { return int{platform::answer_no}; });
    frames::frames_append_pictures();

    ASSERT_EQ(frame_table.count(), 4);
    // Three frames were there, so the new one is frame 4 in row 3.
    EXPECT_EQ(frames::frame_list_current_row(), 3);
    EXPECT_EQ(frames::frame_panel_state().current_frame, 4);
    // (300, 300) lies well outside the ellipse and shows the frame; (50, 35) lies inside it and
    // shows the shape.
    EXPECT_EQ(board_test::pixel(boards.main->screen(), 300, 300), board_test::pixel(appended, 300, 300));
    EXPECT_EQ(board_test::pixel(boards.main->screen(), 50, 35), board_test::blue) << "the shape on top";
    expect_redrawn();
    frames::frame_load_into_board(1);
    click_row(3);
    EXPECT_EQ(board_test::pixel(boards.main->screen(), 300, 300), board_test::pixel(appended, 300, 300));
}

TEST_F(FramePanelValuesTest, DeletingAllFramesLeavesNoFramePictureAndCountsNone) {
    // A recording or a GIF leaves its picture as the board's background.
    boards.main->set_background_picture(frames::read_frame_picture(2));
    frames::set_frame_list_current_row(1);
    ASSERT_EQ(panel_status(), QStringLiteral("当前帧：2"));
    board::owned_shape_state().shape_list.append(
        board_test::shape(board::ShapeKind::ellipse, Rect{10, 10, 100, 60}, board_test::blue));
    // The backdrop is shape 1 and the ellipse shape 2. Deleting the frames removes the backdrop,
    // so the index must drop to 1.
    board::owned_shape_state().selected_shape = 2;
    board::redraw_board(0);

    frames::delete_all_frames();
    EXPECT_TRUE(frame_table.empty());
    EXPECT_EQ(panel_status(), QStringLiteral("帧数：0"));
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1) << "the user's shape stays";
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).kind, board::ShapeKind::ellipse);
    EXPECT_EQ(board::owned_shape_state().selected_shape, 1) << "still the same shape";

    // QImage treats images of different formats as unequal, so the blank one is converted to the
    // screen's format first.
    const QImage blank =
        board_test::solid_picture(568, 387, board_test::white).convertToFormat(boards.main->screen().format());
    board::redraw_board(0);
    EXPECT_EQ(board_test::pixel(boards.main->screen(), 300, 300), board_test::white);
    EXPECT_EQ(board_test::pixel(boards.main->screen(), 50, 35), board_test::blue);
    // Blank after clearing and again after a redraw: neither the background picture set at the
    // start nor a backdrop may return.
    board::clear_board_command();
    EXPECT_EQ(boards.main->screen(), blank);
    board::redraw_board(0);
    EXPECT_EQ(boards.main->screen(), blank);
}

}  // namespace
