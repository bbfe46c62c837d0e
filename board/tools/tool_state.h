#pragma once
// The board tools' shared state, one struct with one owner: the mouse handlers and the toolbar
// (board_mouse, polygon_tool, shape_drag, text_tool, spray_eraser, board_grips, toolbar) change
// it through board/tools/tool_state_owner.h; everyone else reads it through tool_state().
// Thread: the user-interface thread only.
#include "board/shapes/shape_model.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace board {

// The board tools, in the order of their toolbar buttons (0 to 11); none at start.
enum class Tool {
    none = -1,
    select,
    text,
    freehand,
    line,
    rectangle,
    ellipse,
    polygon,
    arrow,
    spray,
    crop,
    eraser,
    picker,
};

// The tool's name as the toolbar shows it ("选择", "文字", "画线", "直线", "矩形", "椭圆", "多边",
// "箭头", "喷枪", "剪裁", "橡皮", "取色"); empty for none.
QString tool_name(Tool tool);
// The shape kind a line, rectangle, ellipse or arrow drag makes; empty for the other tools.
std::optional<ShapeKind> drag_shape_kind(Tool tool);

struct ToolState {
    // Part of the selected shape being dragged: 0 the shape itself, 1 to 8 a resize handle.
    int drag_part = 0;
    Tool current_tool = Tool::none;
    // 0 idle, 1 a press in progress, 2 the polygon tool's pointer rests on the last vertex.
    std::int16_t mouse_state = 0;
    Rect drag_rect;
    Point last_point{0, 0};
    // Vertices of the freehand line or polygon in progress.
    std::vector<Point> point_list;
    // True once a preview has been shown on the board since the press.
    bool polygon_open = false;
    // Focus rectangle of select, text and crop, normalised; right = 0 means no band is drawn.
    Rect rubber_band;
    // The spray centre; the constrained corner of a Shift preview; the text box's far corner
    // while one of its edges is dragged.
    Point aux_point{0, 0};
    // Toolbar index of the last tool chosen other than the picker (0 to 10).
    int previous_tool = 0;
    // Index of the text shape the text box was opened on, 0 for a new text.
    int edited_text_shape = 0;
    // The press position within a grip plus one; the pointer's distance to the text box's edge.
    Point grab_offset{0, 0};
    // Tag of the grip being dragged: 9 right, 10 bottom-right, 11 bottom.
    int grip_kind = 0;
    // 2 while a grip is dragged, 0 otherwise.
    int grip_drag = 0;
    // Screen position of the board's top-left, taken when the eraser is chosen.
    Point board_screen_origin{0, 0};
    // The pointer's screen position at the eraser timer's last placement.
    Point eraser_last_pointer{0, 0};
};

// The tools' state, read-only.
const ToolState& tool_state();

}  // namespace board
