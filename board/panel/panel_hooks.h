#pragma once
// What the board's tools need from the properties panel "属性设置", installed by the panel when
// it is made (board tools work without it: every empty hook does nothing). Whoever fills the
// panel from a shape or the board holds the panel's change handlers meanwhile, so that a fill
// never writes back into the board or the shape. Thread: the user-interface thread only.
#include "board/shapes/shape_model.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace board {

struct PanelHooks {
    // True once the panel window exists.
    std::function<bool()> loaded;
    // sync_properties_panel: fills the panel from the board.
    std::function<void()> sync;
    // Fills the panel's drawing or text controls from a shape that is not a picture.
    std::function<void(const ShapeRecord&)> show_shape;
    // The colour picker's read-out: "标签_颜色指示" takes the colour, "编辑框_颜色值" its number.
    std::function<void(std::uint32_t)> show_picked_colour;
    // The colour control last pressed takes the read-out's colour and the colour is applied as
    // that control's (apply_colour).
    std::function<void()> apply_picked_colour;
    // The colour of "颜色器_喷枪"; empty when there is no panel.
    std::function<std::optional<std::uint32_t>()> spray_colour;
    // "画板宽框" and "画板高框" show the board's size.
    std::function<void(int, int)> show_board_size;
};
// Installed by the properties panel when it is made; tests install their own. The board reads them only through the calls below.
void install_panel_hooks(PanelHooks hooks);
const PanelHooks& panel_hooks();

// Calls through the hooks; panel_loaded() is false and panel_spray_colour() empty without them.
bool panel_loaded();
void call_sync_properties_panel();
void call_show_shape_in_panel(const ShapeRecord& shape);
void call_show_picked_colour(std::uint32_t colour);
void call_apply_picked_colour();
std::optional<std::uint32_t> panel_spray_colour();
void call_show_board_size(int width, int height);

}  // namespace board
