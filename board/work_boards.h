#pragma once
// The work boards: off-screen run-time copies of the main board, made when the main window is
// created and owned by it. Shapes and previews are drawn on board_canvas and shown by one
// whole-board copy; the others serve previews, the eraser and hit tests.
#include "board/shapes/shape_model.h"
#include "platform/board/drawing_board.h"

#include <QPointer>

namespace board {

struct WorkBoards {
    QPointer<platform::DrawingBoard> board_canvas;
    QPointer<platform::DrawingBoard> back_buffer;
    QPointer<platform::DrawingBoard> scratch_board;
    QPointer<platform::DrawingBoard> eraser_board;
    QPointer<platform::DrawingBoard> hit_test_board;
};
// Set once, by make_work_boards when the main window is created; everyone draws on the boards
// but none replaces them. Null before then (and once main's window has freed them).
const WorkBoards& work_boards();

// The grey that marks an empty pixel on the work boards.
inline constexpr std::uint32_t empty_pixel_colour = 0x00EBEBEB;


// Makes the five work boards as copies of main (same parent, so main's window frees them), in
// the order board_canvas, back_buffer, scratch_board, eraser_board, hit_test_board; the scratch
// and hit-test boards get the empty-pixel grey, the hit-test board redraws by itself.
void make_work_boards(const platform::DrawingBoard& main);

// unload_shape_pictures() (shape_model.h) drops the pictures of every picture shape.

}  // namespace board
