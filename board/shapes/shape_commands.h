#pragma once
// The commands that edit the board's shape list as a whole or its selected shape: the four
// layer moves, clearing the board, flipping and rotating pictures, deleting, taking back the
// top shape and the font. None of them selects a shape; the layer moves keep selected_shape's
// number although the shape at that place changes. Thread: the user-interface thread only.

namespace board {

// "上移一层", "下移一层", "移至顶层", "移至底层": swap the selected shape with its neighbour
// above or below, the top shape or the bottom one (above the frame backdrop when the
// selected shape is the backdrop), and redraw. With nothing selected the user is asked to
// select a shape; at the end already nothing happens.
void shape_bring_forward();
void shape_send_backward();
void shape_to_top();
void shape_to_bottom();

// "清空画板": every shape goes, the frame backdrop too; the board is cleared.
void clear_board_command();

// "垂直翻转" (0, 1) and "水平翻转" (1, 0) of the selected picture shape, or of the frame
// backdrop when nothing is selected. The picture changes, the bounds stay.
void flip_picture_shape(int horizontal, int vertical);
// "旋转": asks for an angle in degrees and turns the picture, keeping its centre; the corners
// the turn uncovers take the board's background colour, which becomes the shape's transparent
// colour. A result larger than the board can hold is refused with a message.
void rotate_picture_shape();

// "删除": the selected shape leaves the list (its own hold on its picture goes with it).
void delete_shape();
// "撤消": the top shape leaves the list. A selection that no longer names a shape is cleared.
void undo_last_shape();

// "字体": the font dialog; the selected text shape takes the chosen font (keeping its own
// angle), or else the board and the text box take the font and the colour.
void font_command();

}  // namespace board
