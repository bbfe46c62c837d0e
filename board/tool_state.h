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
// Focus rectangle of select and crop.
extern Rect rubber_band;
extern Point aux_point;

}  // namespace board
