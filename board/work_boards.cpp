#include "board/work_boards.h"

namespace board {

QPointer<platform::DrawingBoard> board_canvas;
QPointer<platform::DrawingBoard> back_buffer;
QPointer<platform::DrawingBoard> scratch_board;
QPointer<platform::DrawingBoard> eraser_board;
QPointer<platform::DrawingBoard> hit_test_board;

void make_work_boards(const platform::DrawingBoard& main) {
    auto copy = [&main] { return main.make_copy().release(); };
    board_canvas = copy();
    back_buffer = copy();
    scratch_board = copy();
    eraser_board = copy();
    hit_test_board = copy();
    hit_test_board->set_background_colour(empty_pixel_colour);
    scratch_board->set_background_colour(empty_pixel_colour);
    hit_test_board->set_auto_redraw(true);
}

}  // namespace board
