#pragma once
// The board's three resize grips ("控柄右", "控柄右下1", "控柄下"; tags 9, 10 and 11) and the
// main window's own mouse events that drive them: a press on a grip starts the drag, moves
// resize the board live, the release ends it; a click on the window's free area shows or hides
// the grips. Thread: the user-interface thread only.
#include <QWidget>

namespace board {

// A press on a grip at (x, y) within it.
void grip_left_down(QWidget* grip, int x, int y);
// The main window's mouse events, x and y in its client area (the grips' parent).
void window_mouse_move(int x, int y);
void window_left_up();
void window_left_down();

// After a command gave the main board a new size: board_canvas and back_buffer take it, the
// board is redrawn from the shapes (a resize keeps only the pixels that still fit, so the frame
// and what is drawn over it would be cut off or lost), grips that are out move to the new edges
// and, with show_on_panel, "画板宽框" and "画板高框" show the size.
void board_size_changed(bool show_on_panel = true);

// One set of handlers serves all three grips: presses on a grip, and the moves and the release
// that follow it, reach the handlers above in client coordinates; the client area's own
// presses and releases on its free area reach window_left_down and window_left_up; those that
// its child controls ignore (labels, the status bar, the toolbar's empty part) do not.
void redirect_grip_events(QWidget* client);

}  // namespace board
