#pragma once
// The text tool: the edit box "文字框" on the board, placed by a band, opened on a text shape,
// resized by its handles, and committed into a text shape with Ctrl+Enter. Its steps run inside
// the board's mouse handlers (board_mouse.h). Thread: the user-interface thread only.
#include <QObject>

namespace board {

// A press on a text shape opens the box on it; false when the press hit no text shape.
bool text_press_on_shape(int x, int y);
// A press while the box is shown: on one of its handles the drag resizes the box.
void text_box_press(int x, int y);
// A move with the button held on a box handle: the box's edges follow the pointer.
void text_box_drag(int x, int y);
// The release: a band places the box on it; otherwise the handles are drawn again.
void text_release();
// text_box_key_down: Ctrl+Enter commits the box (and is swallowed); true when it did.
bool text_box_key_down(int key, int key_state);
// Makes or updates the text shape from the box, redraws the board and hides the box.
void commit_text_box();

// Passes the text box's key presses through text_box_key_down.
void attach_text_box_keys(QObject* box);

}  // namespace board
