#include "board/work_boards.h"

namespace board {

QPointer<platform::DrawingBoard> board_canvas;
QPointer<platform::DrawingBoard> back_buffer;
QPointer<platform::DrawingBoard> scratch_board;
QPointer<platform::DrawingBoard> eraser_board;
QPointer<platform::DrawingBoard> hit_test_board;

bool round_rect = false;
int corner_w = 0;
int corner_h = 0;

void unload_shape_pictures() {
    // No shape holds a picture until the shape model exists.
}

}  // namespace board
