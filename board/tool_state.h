#pragma once
// The board tools' shared state: values only; the mouse handlers change them.
// Thread: the user-interface thread only.
#include "board/shape_model.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace board {

// Part of the selected shape being dragged: 0 the shape itself, 1 to 8 a resize handle.
extern int drag_part;
// The board tool: "选择", "文字", "画线", "直线", "矩形", "椭圆", "多边", "箭头", "喷枪", "剪裁",
// "橡皮" or "取色"; empty at start.
extern QString current_tool;
// 0 idle, 1 a press in progress, 2 the polygon tool's pointer rests on the last vertex.
extern std::int16_t mouse_state;
extern Rect drag_rect;
extern Point last_point;
// Vertices of the freehand line or polygon in progress.
extern std::vector<Point> point_list;
// 1 once a preview has been shown on the board since the press.
extern int polygon_open;
// Focus rectangle of select, text and crop, normalised; right = 0 means no band is drawn.
extern Rect rubber_band;
// The spray centre; the constrained corner of a Shift preview; the text box's far corner while
// one of its edges is dragged.
extern Point aux_point;

// ---- Board mouse layer: tool names, the picker's and the grips' state ----
inline const QString tool_select = QStringLiteral("选择");
inline const QString tool_text = QStringLiteral("文字");
inline const QString tool_freehand = QStringLiteral("画线");
inline const QString tool_line = QStringLiteral("直线");
inline const QString tool_rectangle = QStringLiteral("矩形");
inline const QString tool_ellipse = QStringLiteral("椭圆");
inline const QString tool_polygon = QStringLiteral("多边");
inline const QString tool_arrow = QStringLiteral("箭头");
inline const QString tool_spray = QStringLiteral("喷枪");
inline const QString tool_crop = QStringLiteral("剪裁");
inline const QString tool_eraser = QStringLiteral("橡皮");
inline const QString tool_picker = QStringLiteral("取色");

// 1 once a colour control of the properties panel was pressed: the picker has a target.
extern int colour_picked;
// Toolbar index of the last tool chosen other than the picker (0 to 10).
extern int previous_tool;
// Index of the text shape the text box was opened on, 0 for a new text.
extern int edited_text_shape;
// The press position within a grip plus one; the pointer's distance to the text box's edge.
extern Point grab_offset;
// Tag of the grip being dragged: 9 right, 10 bottom-right, 11 bottom.
extern int grip_kind;
// Screen position of the board's top-left, taken when the eraser is chosen.
extern Point board_screen_origin;
// The pointer's screen position at the eraser timer's last placement.
extern Point eraser_last_pointer;
// Spray dots per tick and spray radius in pixels (the properties panel sets them).
extern int spray_speed;
extern int spray_range;

}  // namespace board
