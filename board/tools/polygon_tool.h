#pragma once
// The freehand line and the polygon: their steps inside the board's mouse handlers
// (board_mouse.h). Thread: the user-interface thread only.

namespace board {

// Freehand: the press starts a new point list; every move draws straight onto the visible
// board and records the position; the release (after a move) makes the "画线" shape.
void freehand_press(int x, int y);
void freehand_move(int x, int y);
void make_freehand_shape();

// Polygon: the first press starts the vertex list; moves show the outline with a rubber line
// to the pointer (and mark a pointer resting on the last vertex); releases add vertices or,
// with the pointer resting on the last vertex, finish the polygon.
void polygon_press(int x, int y);
void polygon_move(int x, int y);
void polygon_release(int x, int y);
// Ends the polygon in progress: a "多边" shape when the polygon tool has more than two points.
void finish_polygon_shape();

}  // namespace board
