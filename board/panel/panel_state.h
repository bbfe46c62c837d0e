#pragma once
// The properties panel's state, one struct with one owner: the panel (properties_panel.cpp)
// changes it through board/panel/panel_state_owner.h; the tools read it through panel_state().
// Thread: the user-interface thread only.
#include <optional>

namespace board {

// What each of the panel's six colour controls colours, in their order on the panel (their
// tags "1" to "6" in the panel's form).
enum class ColourTarget { pen = 1, brush, spray, text, text_back, background };

struct PanelState {
    // True once the properties panel has been shown and filled; its attribute handlers do
    // nothing while it is false.
    bool panel_ready = false;
    // The colour control last pressed or changed, by what it colours: the colour picker's
    // target. (The picked colour itself travels as a value; no code is left for apply_colour.)
    std::optional<ColourTarget> colour_target_ctl;
    // True once a colour control was pressed: the picker has a target.
    bool colour_picked = false;
    // Spray dots per tick and spray radius in pixels.
    int spray_speed = 0;
    int spray_range = 0;
    // Rounded rectangles: whether they are drawn rounded and their corner size.
    bool round_rect = false;
    int corner_w = 0;
    int corner_h = 0;
};

// The panel's state, read-only.
const PanelState& panel_state();

}  // namespace board
