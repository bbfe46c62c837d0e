#pragma once
// Where an effect is placed on the board (board pixels): set by a right click on the main board,
// read and written by the effect windows. (0, 0) at start. Thread: the user-interface thread.
#include "board/shape_model.h"

namespace board {

extern Point effect_position;

}  // namespace board
