// The whole-board copies, the sizing of the canvases, the selection handles and the grips.
#include "board/board_canvases.h"
#include "support/board_test_support.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using board::Rect;
using namespace board_test;

// The top-left corners of handles 1 to 8, clockwise from the middle of the top edge: 2 is the top
// right corner, 4 the bottom right, 6 the bottom left and 8 the top left.
struct HandleCase {
    Rect selected;
    std::array<board::Point, 8> corners;
};

TEST(SelectionHandles, SquaresSurroundTheRectangle) {
    // Corner handles touch the rectangle from outside, so left and top lose the handle size of 6.
    // Middle handles are centred by taking off half of it: between 10 and 21 that is 15.5 - 3 =
    // 12.5. The first rectangle is empty and still gets eight separate squares.
    const std::vector<HandleCase> cases = {
        {{100, 100, 100, 100},
         {{{97, 94}, {100, 94}, {100, 97}, {100, 100}, {97, 100}, {94, 100}, {94, 97}, {94, 94}}}},
        // The middles are cut toward zero: 12.5 gives 12.
        {{10, 20, 21, 40},
         {{{12, 14}, {21, 14}, {21, 27}, {21, 40}, {12, 40}, {4, 40}, {4, 27}, {4, 14}}}},
        // Below zero the cut goes up: -12.5 gives -12.
        {{-10, -10, -9, -9},
         {{{-12, -16}, {-9, -16}, {-9, -12}, {-9, -9}, {-12, -9}, {-16, -9}, {-16, -12},
           {-16, -16}}}},
    };
    for (const HandleCase& c : cases) {
        const std::array<Rect, 8> rects = board::handle_rects_around(c.selected);
        // The array counts from 0 while handles are numbered from 1, hence k + 1 in the message.
        for (std::size_t k = 0; k < 8; ++k) {
            const board::Point& corner = c.corners[k];
            EXPECT_EQ(rects[k], (Rect{corner.x(), corner.y(), corner.x() + 6, corner.y() + 6}))
                << "handle " << k + 1 << " of " << c.selected.left << "," << c.selected.top;
        }
    }
}

TEST(SelectionHandles, DrawnOnTheScreenOnlyWithTheAttributesGivenBack) {
    Boards boards;
    platform::DrawingBoard& main = *boards.main;
    // None of these three matches what the handles are drawn with, black round white, so an
    // attribute that is not put back shows up in the checks below.
    main.set_brush_colour(green);
    main.set_pen_colour(red);
    main.set_pen_width(4);
    // A copy of its own, which later drawing on the board cannot change.
    const QImage image_before = main.image().copy();

    board::selection_state_for_tests().selected_rect = {100, 100, 140, 130};
    board::draw_selection_handles();

    EXPECT_TRUE(board::selection_state().handles_shown);
    // The top middle is (100 + 140) / 2 - 3 = 117, and the square stands on the top edge, from 94
    // to 100.
    EXPECT_EQ(board::handle_rect(1), (Rect{117, 94, 123, 100}));
    EXPECT_EQ(board::handle_rect(4), (Rect{140, 130, 146, 136}));
    EXPECT_EQ(board::selection_state().handle_rects, board::handle_rects_around(board::selection_state().selected_rect));
    EXPECT_EQ(main.brush_colour(), green);
    EXPECT_EQ(main.pen_colour(), red);
    EXPECT_EQ(main.pen_width(), 4);

    // Handle 8, the top-left one: a black outline round a white square.
    const Rect top_left = board::handle_rect(8);
    EXPECT_EQ(top_left, (Rect{94, 94, 100, 100}));
    EXPECT_EQ(pixel(main.screen(), 94, 94), black);
    // Right and bottom bounds are exclusive: the last column of a square from 94 to 100 is 99.
    EXPECT_EQ(pixel(main.screen(), 99, 97), black);
    EXPECT_EQ(pixel(main.screen(), 97, 97), white);
    // The board keeps its lasting picture and what is shown apart; handles go to the second, so
    // they do not become part of the drawing.
    EXPECT_EQ(main.image(), image_before) << "the handles are on the screen only";

    board::restore_board_from_back_buffer();
    EXPECT_NE(pixel(main.screen(), 94, 94), black) << "a whole-board copy removes them";
    EXPECT_EQ(pixel(main.screen(), 94, 94), pixel(board::work_boards().back_buffer->image(), 94, 94));
}

TEST(SelectionHandles, SurroundTheTextBoxWhileItIsShown) {
    Boards boards;
    struct Case {
        QWidget* parent;
        QPoint pos;
    };
    // On the board in board pixels, or beside it in the window with the board at (0, 29).
    for (const Case& c : {Case{boards.main, QPoint(50, 60)},
                          Case{boards.window.get(), QPoint(50, 89)}}) {
        QLineEdit box(c.parent);
        box.setGeometry(c.pos.x(), c.pos.y(), 80, 20);
        board::set_text_box(&box);

        // A hidden box does not count, and the selected rectangle set by hand is kept.
        box.hide();
        board::selection_state_for_tests().selected_rect = {1, 2, 3, 4};
        board::draw_selection_handles();
        EXPECT_EQ(board::selection_state().selected_rect, (Rect{1, 2, 3, 4}));

        box.show();
        board::draw_selection_handles();
        // While the box is visible its geometry replaces the selected rectangle: 50 + 80 = 130 and
        // 60 + 20 = 80.
        EXPECT_EQ(board::selection_state().selected_rect, (Rect{50, 60, 130, 80}));
        EXPECT_EQ(board::handle_rect(8), (Rect{44, 54, 50, 60}));
        // The box is local to this pass, so it is taken back before it is destroyed.
        board::set_text_box(nullptr);
    }
}

TEST(BoardGrips, StandOutsideTheBoardEdges) {
    Boards boards;
    board::place_board_grips();
    // The grips stand at the middle of the right edge, the bottom right corner and the middle of
    // the bottom edge. With a board of 568 x 387 at (0, 29) the first is at y = 29 + 387 / 2 =
    // 222, the halves being cut, and the lower two are at 29 + 387 = 416.
    EXPECT_EQ(boards.grips[0]->pos(), QPoint(568, 222));
    EXPECT_EQ(boards.grips[1]->pos(), QPoint(568, 416));
    EXPECT_EQ(boards.grips[2]->pos(), QPoint(284, 416));
    for (QLabel* grip : boards.grips) {
        EXPECT_FALSE(grip->isHidden());
        EXPECT_EQ(grip->size(), QSize(8, 8));
    }

    // Placed again while shown: moved, still shown.
    boards.main->set_board_size(301, 201);
    board::place_board_grips();
    EXPECT_EQ(boards.grips[0]->pos(), QPoint(301, 129));
    EXPECT_EQ(boards.grips[1]->pos(), QPoint(301, 230));
    EXPECT_EQ(boards.grips[2]->pos(), QPoint(150, 230));
    for (QLabel* grip : boards.grips) EXPECT_FALSE(grip->isHidden());

    // Hiding the grips also ends a grip drag in progress; without that the state would name a grip
    // that is no longer there.
    board::owned_tool_state().grip_drag = 2;
    board::hide_board_grips();
    EXPECT_EQ(board::tool_state().grip_drag, 0);
    for (QLabel* grip : boards.grips) EXPECT_TRUE(grip->isHidden());
    // Hiding twice is allowed and changes nothing more.
    board::hide_board_grips();
    EXPECT_EQ(board::tool_state().grip_drag, 0);
}

TEST(BoardCanvases, OnlyCanvasAndBackBufferFollowTheBoardSize) {
    Boards boards;
    // A size unlike the others, so that a resize reaching this board would be seen.
    board::work_boards().scratch_board->set_board_size(10, 20);
    boards.main->set_board_size(600, 400);
    // Resizing the main board alone leaves the canvas behind; resize_board_canvases has to be
    // called after it.
    EXPECT_EQ(board::work_boards().board_canvas->size(), QSize(568, 387));
    board::resize_board_canvases();
    EXPECT_EQ(board::work_boards().board_canvas->size(), QSize(600, 400));
    EXPECT_EQ(board::work_boards().back_buffer->size(), QSize(600, 400));
    // The picture behind the canvas must grow with the widget, or drawing in the new area would be
    // lost.
    EXPECT_EQ(board::work_boards().board_canvas->image().size(), QSize(600, 400));
    EXPECT_EQ(board::work_boards().scratch_board->size(), QSize(10, 20));
    EXPECT_EQ(board::work_boards().eraser_board->size(), QSize(568, 387));
    EXPECT_EQ(board::work_boards().hit_test_board->size(), QSize(568, 387));
}

TEST(BoardCanvases, WholeBoardCopies) {
    Boards boards;
    platform::DrawingBoard& main = *boards.main;
    platform::DrawingBoard& canvas = *board::work_boards().board_canvas;
    platform::DrawingBoard& back = *board::work_boards().back_buffer;

    canvas.draw_picture(solid_picture(10, 10, red), 0, 0, 10, 10);
    board::present_canvas();
    // Presenting the canvas also sets this flag, whichever tool is in use.
    EXPECT_EQ(board::tool_state().polygon_open, true);
    EXPECT_EQ(pixel(main.image(), 5, 5), red);
    EXPECT_EQ(pixel(main.screen(), 5, 5), red);

    canvas.draw_picture(solid_picture(10, 10, blue), 0, 0, 10, 10);
    // This copy leaves the main board alone: it still shows the red presented before.
    board::canvas_to_back_buffer();
    EXPECT_EQ(pixel(back.image(), 5, 5), blue);
    EXPECT_EQ(pixel(main.image(), 5, 5), red);

    // A snapshot takes what is shown, handles included.
    board::selection_state_for_tests().selected_rect = {50, 50, 60, 60};
    board::draw_selection_handles();
    board::snapshot_board();
    EXPECT_EQ(pixel(back.image(), 5, 5), red);
    // The selection starts at 50, so handle 8 starts at 50 - 6 = 44 and its outline is black
    // there.
    EXPECT_EQ(pixel(back.image(), 44, 44), black);

    // Cleared first, so red at (5, 5) can have come only from the call. The main board is cleared
    // below for the same reason.
    canvas.clear();
    board::board_restore_background();
    EXPECT_EQ(pixel(canvas.image(), 5, 5), red);

    main.clear();
    board::restore_board_from_back_buffer();
    EXPECT_EQ(pixel(main.screen(), 5, 5), red);
}

TEST(BoardCanvases, NothingHappensWithoutTheBoards) {
    // No board at all: the calls change none of the board's state but what they always set.
    board::set_main_board(nullptr);
    board::set_board_grips(nullptr, nullptr, nullptr);
    // With a work board still in place the calls below would have something to draw on, so the
    // test stops here if one is left.
    ASSERT_EQ(board::work_boards().board_canvas, nullptr);
    ASSERT_EQ(board::work_boards().back_buffer, nullptr);
    Boards::reset_state();
    const Rect selected{10, 20, 30, 40};
    // The values set here differ from the reset state, to show which calls write without any
    // board: the selection must survive, the grip drag must not.
    board::selection_state_for_tests().selected_rect = selected;
    board::owned_tool_state().grip_drag = 2;
    board::present_canvas();
    board::snapshot_board();
    board::restore_board_from_back_buffer();
    board::board_restore_background();
    board::canvas_to_back_buffer();
    board::resize_board_canvases();
    board::place_board_grips();
    board::hide_board_grips();
    board::draw_selection_handles();
    EXPECT_FALSE(board::selection_state().handles_shown);
    EXPECT_EQ(board::selection_state().handle_rects, (std::array<Rect, 8>{}));
    EXPECT_EQ(board::selection_state().selected_rect, selected);
    // present_canvas sets polygon_open and hide_board_grips clears grip_drag before or without
    // needing a board.
    EXPECT_EQ(board::tool_state().polygon_open, true);
    EXPECT_EQ(board::tool_state().grip_drag, 0);
}

TEST(BoardCanvases, WithoutTheMainBoardTheWorkBoardsAndGripsStayAsTheyAre) {
    Boards boards;
    platform::DrawingBoard& canvas = *board::work_boards().board_canvas;
    platform::DrawingBoard& back = *board::work_boards().back_buffer;
    // Red on the canvas, blue on the back buffer and green on the main board: a copy in any
    // direction changes at least one of the pictures compared below.
    canvas.draw_picture(solid_picture(10, 10, red), 0, 0, 10, 10);
    back.draw_picture(solid_picture(10, 10, blue), 0, 0, 10, 10);
    // This takes the board out of use without destroying it; boards.main can still be changed and
    // looked at.
    board::set_main_board(nullptr);
    // A size unlike the canvas's 568 x 387, so that a resize taken from this board would show.
    boards.main->set_board_size(300, 200);
    boards.main->draw_picture(solid_picture(10, 10, green), 0, 0, 10, 10);
    const QImage main_before = boards.main->screen().copy();
    const QImage canvas_before = canvas.image().copy();
    const QImage back_before = back.image().copy();
    const QPoint grip_before = boards.grips[0]->pos();

    board::selection_state_for_tests().selected_rect = {50, 50, 60, 60};
    board::present_canvas();
    board::snapshot_board();
    board::restore_board_from_back_buffer();
    board::resize_board_canvases();
    board::place_board_grips();
    board::draw_selection_handles();

    EXPECT_EQ(canvas.image(), canvas_before);
    EXPECT_EQ(back.image(), back_before);
    EXPECT_EQ(canvas.size(), QSize(568, 387));
    EXPECT_EQ(boards.main->screen(), main_before);
    EXPECT_FALSE(board::selection_state().handles_shown);
    // The grips start out hidden, and placing them without a main board neither shows nor moves
    // them.
    for (QLabel* grip : boards.grips) EXPECT_TRUE(grip->isHidden());
    EXPECT_EQ(boards.grips[0]->pos(), grip_before);
}

}  // namespace
