#include "board/panel/panel_hooks.h"

namespace board {

PanelHooks panel_hooks;

bool panel_loaded() { return panel_hooks.loaded && panel_hooks.loaded(); }

void call_sync_properties_panel() {
    if (panel_hooks.sync) panel_hooks.sync();
}

void call_show_shape_in_panel(const ShapeRecord& shape) {
    if (panel_hooks.show_shape) panel_hooks.show_shape(shape);
}

void call_show_picked_colour(std::uint32_t colour) {
    if (panel_hooks.show_picked_colour) panel_hooks.show_picked_colour(colour);
}

void call_apply_picked_colour() {
    if (panel_hooks.apply_picked_colour) panel_hooks.apply_picked_colour();
}

std::optional<std::uint32_t> panel_spray_colour() {
    if (!panel_hooks.spray_colour) return std::nullopt;
    return panel_hooks.spray_colour();
}

void call_show_board_size(int width, int height) {
    if (panel_hooks.show_board_size) panel_hooks.show_board_size(width, height);
}

}  // namespace board
