#pragma once
// The work boards: off-screen run-time copies of the main board, made when the main window is
// created and owned by it. Shapes and previews are drawn on board_canvas and shown by one
// whole-board copy; the others serve previews, the eraser and hit tests.
#include "platform/board/drawing_board.h"

#include <QPointer>

namespace board {

extern QPointer<platform::DrawingBoard> board_canvas;
extern QPointer<platform::DrawingBoard> back_buffer;
extern QPointer<platform::DrawingBoard> scratch_board;
extern QPointer<platform::DrawingBoard> eraser_board;
extern QPointer<platform::DrawingBoard> hit_test_board;

// The grey that marks an empty pixel on the work boards.
inline constexpr std::uint32_t empty_pixel_colour = 0x00EBEBEB;

// Rounded rectangles: whether they are drawn rounded and their corner size.
extern bool round_rect;
extern int corner_w;
extern int corner_h;

// Drops the run-time pictures of every picture shape (the list itself stays).
void unload_shape_pictures();

}  // namespace board
