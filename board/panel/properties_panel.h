#pragma once
// The properties panel "属性设置": a tool window of the main window that shows and edits the
// board's drawing attributes (pen, brush, draw unit and mode, text colours and size, the board's
// size and background) and the spray, eraser and rounded-rectangle settings. With a shape
// selected, an edit changes that shape and the board is redrawn; without one it changes the
// board (and so every shape drawn from then on) and stores some attributes under "绘图".
// The panel is made on first use and then only shown and hidden. Thread: the UI thread only.
#include "board/panel/panel_state.h"
#include "board/shapes/shape_model.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <memory>

class QAction;
class QCloseEvent;

namespace Ui { class PropertiesPanel; }

namespace platform {
class ColourControl;
}

namespace board {

class PropertiesPanel : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesPanel(QWidget* owner);
    ~PropertiesPanel() override;

    Ui::PropertiesPanel* ui() const { return ui_.get(); }
    // The six colour controls, in ColourTarget's order.
    std::array<platform::ColourControl*, 6> colour_controls() const;
    // The colour control of a target.
    platform::ColourControl* colour_control(ColourTarget target) const;

protected:
    // properties_panel_close: hides the panel and unchecks its menu item; the panel stays.
    void closeEvent(QCloseEvent* event) override;

private:
    void properties_panel_created();
    void connect_controls();

    std::unique_ptr<Ui::PropertiesPanel> ui_;
};

// The menu item "属性面板(&B)", registered by the main window; its check mark says whether the
// panel is shown.
void set_properties_panel_item(QAction* item);
QAction* properties_panel_item();

// The panel, or null while it has never been loaded.
PropertiesPanel* properties_panel();
bool properties_panel_loaded();
// Shows the panel beside the main window (loading it the first time), or hides it.
void toggle_properties_panel();
// Program end and tests: the panel goes; panel_ready goes back to false and the picker has no
// target.
void destroy_properties_panel();

// Fills the panel from the main board. It never writes back: the panel's handlers are held
// while it fills, whatever shape is selected.
void sync_properties_panel();
// Shows a selected shape's attributes on the panel (a text shape its text colours and size,
// a drawing shape its pen, brush, unit and mode), with the handlers held; nothing for a
// picture or while the panel is not loaded.
void show_shape_on_properties_panel(const ShapeRecord& shape);

// The tool-specific controls of the panel's lowest group, which overlap: the rounded-rectangle
// set, the eraser size and the colour read-out. "Shown" is the control's own state, whether the
// panel is on the screen or hidden; nothing and false while the panel is not loaded.
void show_round_rect_controls(bool on);
bool round_rect_controls_shown();
void show_eraser_controls(bool on);
void show_colour_readout(bool on);
bool colour_readout_shown();

// The colour picker's read-out: "标签_颜色指示" shows the colour, "编辑框_颜色值" its decimal
// number.
void show_picked_colour(std::uint32_t colour);
// The picker's release: the colour control last pressed takes the read-out's number and the
// colour is applied as that control's. Nothing while the panel is not loaded.
void apply_picked_colour();
// The colour of "颜色器_喷枪"; empty while the panel is not loaded.
std::optional<std::uint32_t> spray_colour_on_panel();
// "画板宽框" and "画板高框" show a board size, with the handlers held.
void show_board_size_on_panel(int width, int height);

// The colour a colour control reports, with what it colours: the shape selected or the board
// takes it (and some targets store it under "绘图"). The picker calls it too, once it has put the
// colour into the control. Nothing until the panel is ready, or while it fills.
void apply_colour(ColourTarget target, std::uint32_t colour);
// A colour control's colour-changed event: it becomes the picker's target and its colour is
// applied.
void colour_chosen(ColourTarget target, std::uint32_t colour);
// A colour control's left button went down: it becomes the picker's target.
void colour_control_pressed(ColourTarget target);

// The rounded rectangles' corner size as the program starts with it (the panel's boxes show it
// once the panel is made).
void set_corner_size(int width, int height);

// The spray radius for a typed range: half of it, at least 1.
int spray_radius_for_range(int typed_range);

}  // namespace board
