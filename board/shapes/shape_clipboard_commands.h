#pragma once
// Copy, cut and paste of shapes, and the exchange of pictures with the system clipboard: the
// commands of the menus "编辑(&B)" and "图像(&T)" and of the board's popup. Shapes are copied
// inside the program through shape_clipboard (shape_model.h); the system clipboard carries
// pictures only. All six are silent: with nothing to act on they change nothing (a clipboard
// picture beyond the board's limits is refused with a message).
// Thread: the user-interface thread only.
#include "board/shapes/shape_model.h"

namespace board {

// The selected shape into shape_clipboard (its picture shared, everything else copied).
void copy_shape();
// Copy, then the shape leaves the board and the list; nothing is selected afterwards.
void cut_shape();
// A copy of shape_clipboard on top of the list, its top-left at effect_position
// (effect_position.h). Not selected.
void paste_shape();
// The board's pixels under the selected shape's bounds to the system clipboard.
void copy_shape_to_clipboard();
// The system clipboard's picture as a new picture shape at its own size at effect_position.
void paste_picture_from_clipboard();
// What the board shows, whole, to the system clipboard.
void copy_board_to_clipboard();

// selected_shape when it names a shape of the list, else 0.
int valid_selection();

}  // namespace board
