#pragma once
// Write access to the work boards, for make_work_boards only (and tests that set boards of their
// own up). Others read work_boards().
#include "board/work_boards.h"

namespace board {

WorkBoards& owned_work_boards();

}  // namespace board
