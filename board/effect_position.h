#pragma once
// Where the right mouse button last went down on the board (the popup menu opens there) or
// where an effect window's position boxes last pointed: pasted shapes and pictures go there
// with their top-left, and effects start there. (0, 0) at start.
// Thread: the user-interface thread only.
#include "board/shapes/shape_model.h"

namespace board {

extern Point effect_position;

}  // namespace board
