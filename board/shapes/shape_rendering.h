#pragma once
// Turns shape_list into pixels and answers questions about those pixels: the whole-board
// redraw, the arrow head and point chains, the hit test, the erase-rectangle operation and the
// drawing of one shape straight onto the visible board. Thread: the user-interface thread only.
#include "board/shapes/shape_model.h"
#include "platform/board/drawing_board.h"

#include <array>
#include <cstdint>
#include <vector>

namespace board {

// Mode 1: every shape but selected_shape is drawn on board_canvas and the result kept in
// back_buffer; the visible board does not change. Any other mode: every shape is drawn and
// shown on the main board.
void redraw_board(int mode);

// The three vertices of an arrow head for a line from (x, y) to (x + dx, y + dy): the tip,
// then the two base corners 10 pixels back, 30 degrees to either side of the line.
std::array<Point, 3> arrow_head(int x, int y, int dx, int dy);
// Draws that head as a polygon with the board's pen and brush.
void draw_arrow(platform::DrawingBoard& target, int x, int y, int dx, int dy);
// The arcsine and arccosine the arrow head is worked out with, exact at -1 and 1.
double arrow_angle_a(double v);
double arrow_angle_b(double v);

// The points joined by lines, in order, on board_canvas with its pen; never closed by itself.
void draw_point_list(const std::vector<Point>& points);
// The same on any board, each point moved by offset.
void draw_point_list_on(platform::DrawingBoard& target, const std::vector<Point>& points,
                        Point offset = Point(0, 0));

// After a command changed the shapes: the board shows what redraw_board(0) shows (a shape
// drawn on its own over the board would keep the board's pen until the next redraw), with the
// selection handles drawn again when they were out.
void show_shapes_changed();

// Draws one shape on a board by the shape rules (no style is applied). On the main board
// (on_main_board) rectangles are always square and a picture's transparent colour is the
// board's background colour when that is not 0.
void draw_shape(platform::DrawingBoard& target, const ShapeRecord& shape,
                bool on_main_board = false);

// The 1-based index of the topmost shape with a drawn pixel at board pixel (x, y), 0 for none.
// Rectangles and texts are hit anywhere in their box; the frame backdrop never.
int shape_at_point(int x, int y);

// Removes the shapes lying wholly inside area and turns those that show pixels inside it into
// pictures with the area made transparent. all != 1 leaves the last shape alone. The caller
// redraws. With keep_frame_backdrop the frame backdrop at position 1 is never removed: lying
// wholly inside the area, it is cleared there like any shape lying across it.
void cut_area_from_shapes(const Rect& area, int all, bool keep_frame_backdrop = false);

// Draws shape n straight onto the main board with the board's current attributes.
void draw_shape_on_board(int n);

// The pixels the main board shows under shape n's bounds, to the clipboard.
void copy_shape_area_to_clipboard(int n);

}  // namespace board
