/*
 * Gives the tools' shared state its resting values: nothing pressed, dragged or drawn.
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

}  // namespace board
