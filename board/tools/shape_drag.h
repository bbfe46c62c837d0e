#pragma once
// Moving the selected shape by its body and resizing it by its eight handles while the button
// is held, and the handle test that sets the matching pointer. Thread: the UI thread only.

namespace board {

// The handle (1 to 8) under board pixel (x, y), edges included, 0 for none or when no handles
// are shown. A handle sets the board's pointer to its double arrow.
int board_cursor_for_handle(int x, int y);

// One pointer move of a drag with the select tool: the selected shape's bounds follow by
// drag_part (Shift with handle 4 keeps the proportions it had at the press), the shape is drawn
// over back_buffer and shown, and the status bar's second panel shows its top-left.
void shape_drag_update(int x, int y, int key_state);

}  // namespace board
