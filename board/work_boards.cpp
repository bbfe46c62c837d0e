/*
 * Holds the one set of work boards and fills it with copies of the main board.
 */
#include "board/work_boards_owner.h"

namespace board {

namespace {

WorkBoards boards;

}  // namespace

const WorkBoards& work_boards() { return boards; }

WorkBoards& owned_work_boards() { return boards; }

void make_work_boards(const platform::DrawingBoard& main) {
    // release gives up the copy's ownership: its parent frees it, and the QPointer that holds it
    // then becomes null by itself.
    auto copy = [&main] { return main.make_copy().release(); };
    boards.board_canvas = copy();
    boards.back_buffer = copy();
    boards.scratch_board = copy();
    boards.eraser_board = copy();
    boards.hit_test_board = copy();
    boards.hit_test_board->set_background_colour(empty_pixel_colour);
    boards.scratch_board->set_background_colour(empty_pixel_colour);
    boards.hit_test_board->set_auto_redraw(true);
}

}  // namespace board
