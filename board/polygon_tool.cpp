#include "board/polygon_tool.h"

#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/shape_model.h"
#include "board/shape_rendering.h"
#include "board/tool_state.h"
#include "board/work_boards.h"

#include <algorithm>

namespace board {

namespace {

// The press point is inside the bounds from the start: a line drawn only leftwards or upwards
// still has bounds that span every point.
void start_point_list(int x, int y) {
    point_list.assign(1, Point(x, y));
    drag_rect = Rect{x, y, x, y};
}

void grow_drag_rect(int x, int y) {
    drag_rect.left = std::min(drag_rect.left, x);
    drag_rect.right = std::max(drag_rect.right, x);
    drag_rect.top = std::min(drag_rect.top, y);
    drag_rect.bottom = std::max(drag_rect.bottom, y);
}

void append_point_shape(const QString& kind) {
    ShapeRecord shape;
    shape.kind = kind;
    shape.points = point_list;
    shape.bounds = drag_rect;
    shape.style = style_from_board();
    shape_list.append(shape);
}

}  // namespace

void freehand_press(int x, int y) { start_point_list(x, y); }

void freehand_move(int x, int y) {
    if (platform::DrawingBoard* main = main_board()) {
        main->line(last_point.x(), last_point.y(), x, y);
    }
    grow_drag_rect(x, y);
    last_point = Point(x, y);
    point_list.emplace_back(x, y);
    polygon_open = 1;
}

void make_freehand_shape() { append_point_shape(kind_freehand); }

void polygon_press(int x, int y) { start_point_list(x, y); }

void polygon_move(int x, int y) {
    if (board_canvas) {
        board_restore_background();
        draw_point_list(point_list);
        board_canvas->line(last_point.x(), last_point.y(), x, y);
    }
    present_canvas();
    if (Point(x, y) == last_point) mouse_state = 2;
}

void polygon_release(int x, int y) {
    if (mouse_state == 2) {
        mouse_state = 0;
        if (polygon_open == 1) finish_polygon_shape();
        return;
    }
    grow_drag_rect(x, y);
    last_point = Point(x, y);
    point_list.emplace_back(x, y);
    if (point_list.size() > 2) polygon_open = 1;
}

void finish_polygon_shape() {
    polygon_open = 0;
    if (current_tool != tool_polygon || point_list.size() <= 2) return;
    append_point_shape(kind_polygon);
    // The last preview still shows the rubber line to the pointer; the shape has none.
    redraw_board(0);
    polygon_open = 0;  // the redraw counts as a preview shown; nothing is open any more
}

}  // namespace board
