#include "board/tools/shape_drag.h"

#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/board_cursors.h"
#include "board/tools/tool_state_owner.h"
#include "board/work_boards.h"
#include "platform/ui/key_state.h"

#include <cmath>

namespace board {

namespace {

// This unit is one of the shapes' owners.
ShapeState& shapes = owned_shape_state();

// This unit is one of the tool state's owners.
ToolState& tools = owned_tool_state();

// The double arrow of each handle, clockwise from the top middle.
constexpr BoardCursor handle_cursors[8] = {
    BoardCursor::size_ver,   BoardCursor::size_bdiag, BoardCursor::size_hor,
    BoardCursor::size_fdiag, BoardCursor::size_ver,   BoardCursor::size_bdiag,
    BoardCursor::size_hor,   BoardCursor::size_fdiag,
};

// Handle 4 with Shift: the width follows the height in the proportions of the press. A shape
// that had no height then has no proportions: its width stays.
void resize_proportionally(ShapeRecord& shape, int dy) {
    Rect& b = shape.bounds;
    b.bottom += dy;
    const Rect& start = shape.bounds2;
    if (start.bottom == start.top) return;
    const double ratio = double(start.right - start.left) / double(start.bottom - start.top);
    b.right = b.left + static_cast<int>(std::trunc(ratio * (b.bottom - b.top)));
}

}  // namespace

int board_cursor_for_handle(int x, int y) {
    if (!selection_state().handles_shown) return 0;
    for (int k = 1; k <= 8; ++k) {
        const Rect& r = handle_rect(k);
        if (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom) {
            board_force_cursor(handle_cursors[k - 1]);
            return k;
        }
    }
    return 0;
}

void shape_drag_update(int x, int y, int key_state) {
    if (shapes.selected_shape < 1 || shapes.selected_shape > shapes.shape_list.count() ||
        !work_boards().board_canvas)
        return;
    const int dx = x - tools.last_point.x();
    const int dy = y - tools.last_point.y();
    board_restore_background();
    ShapeRecord& shape = shapes.shape_list.at(shapes.selected_shape);
    if (!shape.picture) apply_shape_style(shape.style);

    Rect& b = shape.bounds;
    switch (tools.drag_part) {
    case 0:
        b.left += dx;
        b.top += dy;
        b.right += dx;
        b.bottom += dy;
        break;
    case 1: b.top += dy; break;
    case 2: b.top += dy; b.right += dx; break;
    case 3: b.right += dx; break;
    case 4:
        if (key_state == platform::key_shift) {
            resize_proportionally(shape, dy);
        } else {
            b.right += dx;
            b.bottom += dy;
        }
        break;
    case 5: b.bottom += dy; break;
    case 6: b.left += dx; b.bottom += dy; break;
    case 7: b.left += dx; break;
    case 8: b.top += dy; b.left += dx; break;
    default: break;
    }
    // The points of a freehand line or polygon go with the pointer whatever is dragged.
    if (shape.kind == ShapeKind::freehand || shape.kind == ShapeKind::polygon) {
        for (Point& p : shape.points) p += Point(dx, dy);
    }
    draw_shape(*work_boards().board_canvas, shape);

    set_board_status_text(1, QStringLiteral("x:%1 y:%2").arg(b.left).arg(b.top));
    tools.last_point = Point(x, y);
    present_canvas();
}

}  // namespace board
