/*
 * Keeps the one set of panel hooks and passes each call on only if its hook is filled, so the
 * tools can call without knowing whether a panel exists.
 */
#include "board/panel/panel_hooks.h"

namespace board {

namespace {

PanelHooks hooks;

}  // namespace

void install_panel_hooks(PanelHooks installed) { hooks = std::move(installed); }

const PanelHooks& panel_hooks() { return hooks; }

// False both when no hook is installed and when the hook itself says the panel is gone.
bool panel_loaded() { return hooks.loaded && hooks.loaded(); }

void call_sync_properties_panel() {
    if (hooks.sync) hooks.sync();
}

void call_show_shape_in_panel(const ShapeRecord& shape) {
    if (hooks.show_shape) hooks.show_shape(shape);
}

void call_show_picked_colour(std::uint32_t colour) {
    if (hooks.show_picked_colour) hooks.show_picked_colour(colour);
}

void call_apply_picked_colour() {
    if (hooks.apply_picked_colour) hooks.apply_picked_colour();
}

std::optional<std::uint32_t> panel_spray_colour() {
    if (!hooks.spray_colour) return std::nullopt;
    return hooks.spray_colour();
}

void call_show_board_size(int width, int height) {
    if (hooks.show_board_size) hooks.show_board_size(width, height);
}

}  // namespace board
