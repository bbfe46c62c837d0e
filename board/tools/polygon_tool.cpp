#include "board/tools/polygon_tool.h"

#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/tool_state_owner.h"
#include "board/work_boards.h"

#include <algorithm>

namespace board {

namespace {

// This unit is one of the shapes' owners.
ShapeState& shapes = owned_shape_state();

// This unit is one of the tool state's owners.
ToolState& tools = owned_tool_state();

// The press point is inside the bounds from the start: a line drawn only leftwards or upwards
// still has bounds that span every point.
void start_point_list(int x, int y) {
    tools.point_list.assign(1, Point(x, y));
    tools.drag_rect = Rect{x, y, x, y};
}

void grow_drag_rect(int x, int y) {
    tools.drag_rect.left = std::min(tools.drag_rect.left, x);
    tools.drag_rect.right = std::max(tools.drag_rect.right, x);
    tools.drag_rect.top = std::min(tools.drag_rect.top, y);
    tools.drag_rect.bottom = std::max(tools.drag_rect.bottom, y);
}

void append_point_shape(ShapeKind kind) {
    ShapeRecord shape;
    shape.kind = kind;
    shape.points = tools.point_list;
    shape.bounds = tools.drag_rect;
    shape.style = style_from_board();
    shapes.shape_list.append(shape);
}

}  // namespace

void freehand_press(int x, int y) { start_point_list(x, y); }

void freehand_move(int x, int y) {
    if (platform::DrawingBoard* main = main_board()) {
        main->line(tools.last_point.x(), tools.last_point.y(), x, y);
    }
    grow_drag_rect(x, y);
    tools.last_point = Point(x, y);
    tools.point_list.emplace_back(x, y);
    tools.polygon_open = true;
}

void make_freehand_shape() { append_point_shape(ShapeKind::freehand); }

void polygon_press(int x, int y) { start_point_list(x, y); }

void polygon_move(int x, int y) {
    if (work_boards().board_canvas) {
        board_restore_background();
        draw_point_list(tools.point_list);
        work_boards().board_canvas->line(tools.last_point.x(), tools.last_point.y(), x, y);
    }
    present_canvas();
    if (Point(x, y) == tools.last_point) tools.mouse_state = 2;
}

void polygon_release(int x, int y) {
    if (tools.mouse_state == 2) {
        tools.mouse_state = 0;
        if (tools.polygon_open) finish_polygon_shape();
        return;
    }
    grow_drag_rect(x, y);
    tools.last_point = Point(x, y);
    tools.point_list.emplace_back(x, y);
    if (tools.point_list.size() > 2) tools.polygon_open = true;
}

void finish_polygon_shape() {
    tools.polygon_open = false;
    if (tools.current_tool != Tool::polygon || tools.point_list.size() <= 2) return;
    append_point_shape(ShapeKind::polygon);
    // The last preview still shows the rubber line to the pointer; the shape has none.
    redraw_board(0);
    tools.polygon_open = false;  // the redraw counts as a preview shown; nothing is open any more
}

}  // namespace board
