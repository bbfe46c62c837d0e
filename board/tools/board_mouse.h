#pragma once
// The main board's four mouse handlers and the tool state machine they share (tool_state.h):
// each handler dispatches on current_tool. Positions are board pixels; the key state is
// 1 Ctrl, 2 Shift, 4 Alt added together, and "Ctrl" or "Shift" means exactly that value.
// Thread: the user-interface thread only.
#include "platform/board/drawing_board.h"

namespace board {

void board_left_down(int x, int y, int key_state);
void board_mouse_move(int x, int y, int key_state);
void board_left_up(int x, int y, int key_state);
void board_right_down(int x, int y, int key_state);

// Connects the board's input signals to the four handlers.
void connect_board_mouse(platform::DrawingBoard& board);
// Once the main window's pieces are registered (main_board.h): the main board's input, the
// text box's keys, the eraser square's presses and the timers' ticks.
void attach_board_input();

// True while the text box is shown on the board.
bool text_box_shown();

// The rubber band drawn on (or, drawn a second time, taken off) the main board's screen.
void draw_rubber_band();

}  // namespace board
