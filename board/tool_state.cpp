/*
 * Defines the single shared copy of the board tools' working values, all starting idle: numbers at
 * 0, points at the origin, no tool name.
 */
#include "board/tool_state.h"

namespace board {

int drag_part = 0;
QString current_tool;
std::int16_t mouse_state = 0;
Rect drag_rect;
Point last_point(0, 0);
std::vector<Point> point_list;
int polygon_open = 0;
Rect rubber_band;
Point aux_point(0, 0);

// ---- Board mouse layer ----
int colour_picked = 0;
int previous_tool = 0;
int edited_text_shape = 0;
Point grab_offset(0, 0);
int grip_kind = 0;
Point board_screen_origin(0, 0);
Point eraser_last_pointer(0, 0);
int spray_speed = 0;
int spray_range = 0;

}  // namespace board
