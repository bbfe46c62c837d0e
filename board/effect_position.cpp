#include "board/effect_position.h"

namespace board {

Point effect_position(0, 0);

}  // namespace board
