#pragma once
// Write access to the board tools' state, for its owners only: the mouse handlers, the tools'
// own steps and the toolbar (and tests that set a tool up). Others read tool_state().
#include "board/tools/tool_state.h"

namespace board {

ToolState& owned_tool_state();

}  // namespace board
