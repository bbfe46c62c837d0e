#pragma once
// Write access to the properties panel's state, for its owner only: the panel (and tests that
// set a panel up). Others read panel_state().
#include "board/panel/panel_state.h"

namespace board {

PanelState& owned_panel_state();

}  // namespace board
