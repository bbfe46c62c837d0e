#pragma once
// The board tools' shared state: values only; the mouse handlers change them.
// Thread: the user-interface thread only.
#include "board/shape_model.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <random>
#include <vector>

namespace platform {
class ColourControl;
}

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

// The toolbar and the properties panel.
// Toolbar index of the last tool chosen other than the colour picker (0 to 10).
extern int previous_tool;
// Screen position of the main board's top-left corner, taken when the eraser is chosen.
extern Point board_screen_origin;
// 1 once the properties panel has been shown and filled; its attribute handlers do nothing
// while it is 0.
extern int panel_ready;
// The colour picker's ColourTarget code ("1" to "6") for apply_colour; "" otherwise.
extern QString colour_target;
// The colour control last pressed or changed.
extern QPointer<platform::ColourControl> colour_target_ctl;
// 1 once any colour control has been pressed.
extern int colour_picked;
// The spray's radius (at least 1) and dots per tick.
extern int spray_range;
extern int spray_speed;
// The random numbers the spray draws from; the spray button reseeds them.
std::mt19937& spray_random();
void reseed_spray_random();

}  // namespace board
