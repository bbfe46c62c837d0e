#pragma once
// Write access to the board's shapes (ShapeState), for its owners only: the shape model and
// rendering, the shape commands and clipboard, the mouse tools and panels of the board (and
// tests that set shapes up). Others read shape_state() and change shapes through the board's
// named routines.
#include "board/shapes/shape_model.h"

namespace board {

ShapeState& owned_shape_state();

}  // namespace board
