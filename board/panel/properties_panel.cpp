/*
 * Keeps the properties panel in step with the board, the selected shape and the stored settings.
 * Edits arrive through the handlers joined in connect_controls, which change a selected shape of
 * the fitting kind or, with nothing selected, the board. Fills from the board or a shape run the
 * other way, under FillGuard, so that the handlers stay quiet. The free functions find the one
 * panel through the_panel and cope with its absence, and panel_ready holds attribute edits back
 * until toggle_properties_panel has shown the panel. The board's tools come in through the hooks
 * that the constructor installs.
 */
#include "board/panel/properties_panel.h"

#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/panel/panel_hooks.h"
#include "board/panel/panel_state_owner.h"
#include "board/panel/settings_file.h"
#include "board/panel/user_sizes.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/board_grips.h"
#include "board/tools/tool_state.h"
#include "board/work_boards.h"
#include "platform/board/colour.h"
#include "platform/text/number.h"
#include "platform/ui/colour_control.h"
#include "platform/ui/window_placement.h"
#include "ui_properties_panel.h"

#include <QAction>
#include <QCloseEvent>
#include <QPointer>

#include <algorithm>

namespace board {

namespace {

// This unit is one of the shapes' owners.
ShapeState& shapes = owned_shape_state();

// The panel owns its state.
PanelState& state = owned_panel_state();
// Both pointers turn null by themselves when Qt deletes the object, for instance a panel deleted
// with its owner window, so a test for null is enough before use.
QPointer<PropertiesPanel> the_panel;
QPointer<QAction> the_item;
// True while the panel is filled from the board or a shape: every handler does nothing.
bool filling = false;

// Silences the handlers for the length of a scope. It puts back the former value instead of false,
// so a fill nested in another doesn't switch the handlers on while the outer one is still running.
// Copying is barred because a second destructor run would restore the flag at the wrong time.
class FillGuard {
public:
    FillGuard() : was_(filling) { filling = true; }
    ~FillGuard() { filling = was_; }
    FillGuard(const FillGuard&) = delete;
    FillGuard& operator=(const FillGuard&) = delete;

private:
    bool was_;
};

// The attribute handlers write back only once the panel has been filled, and never while it fills.
bool attribute_handlers_live() { return state.panel_ready && !filling; }

int number_of(const QString& text) { return platform::text_to_int(text); }
// Takes a long long so that a 32-bit unsigned colour keeps its value: 0xFFFFFFFF becomes
// "4294967295" and not "-1".
QString decimal(long long value) { return QString::number(value); }

// The selected shape, or null.
ShapeRecord* selected() {
    // Shapes are numbered from 1. With three shapes in the list 1 to 3 are accepted, while 0 and 4
    // give null. The result points into the list itself, so changes made through it change the
    // stored shape.
    if (shapes.selected_shape < 1 || shapes.selected_shape > shapes.shape_list.count())
        return nullptr;
    return &shapes.shape_list.at(shapes.selected_shape);
}
bool is_text(const ShapeRecord& shape) { return shape.kind == ShapeKind::text; }
bool is_drawing(const ShapeRecord& shape) {
    return shape.kind != ShapeKind::text && shape.kind != ShapeKind::picture;
}

// Sets one attribute on the main board and on board_canvas.
template <typename Setter>
void on_both(Setter setter) {
    // Either board may be missing; the other still gets the attribute.
    if (platform::DrawingBoard* main = main_board()) setter(*main);
    if (work_boards().board_canvas) setter(*work_boards().board_canvas);
}

// An attribute handler: with a drawing shape selected it changes the shape and redraws, with no
// selection it changes the board; with a text or picture shape it does nothing.
template <typename ShapeChange, typename BoardChange>
void drawing_attribute(ShapeChange shape_change, BoardChange board_change) {
    // Both callables run before this returns, or not at all, so callers may let them capture
    // locals by reference. The board change is left to the caller because some attributes are also
    // stored as settings and others are not.
    if (!attribute_handlers_live()) return;
    if (ShapeRecord* shape = selected()) {
        if (!is_drawing(*shape)) return;
        shape_change(shape->style);
        // Changing the record alone shows nothing; the shape has to be drawn again with its new
        // style.
        redraw_board(0);
        return;
    }
    board_change();
}

void write_setting(const settings::Key& key, const QString& value) {
    settings::write_drawing_setting(QString::fromUtf8(key.key), value);
}

// The board's bold or italic, from a check box, with a text shape selected or not.
void font_flag_clicked(bool on, bool FontSpec::*flag) {
    // The member pointer picks the flag, so bold and italic share this code. A selected drawing or
    // picture shape ends the call without touching the board's font.
    if (ShapeRecord* shape = selected()) {
        if (!is_text(*shape)) return;
        shape->style.font.*flag = on;
        redraw_board(0);
        return;
    }
    platform::DrawingBoard* main = main_board();
    if (!main) return;
    // The board hands out its font whole, so the flag is changed in a copy and the copy set back,
    // which keeps the size and the other flag.
    FontSpec font = main->font();
    font.*flag = on;
    main->set_font(font);
    sync_text_box_with_board();
    if (the_panel) write_setting(settings::font_size, the_panel->ui()->字体大小框->text());
}

// The check box shows its effect in its own label: the bold box turns bold when checked, the
// italic box italic.
void show_own_state(QCheckBox* box, bool bold) {
    QFont font = box->font();
    if (bold) {
        font.setBold(box->isChecked());
    } else {
        font.setItalic(box->isChecked());
    }
    box->setFont(font);
}

// A size with one side replaced by a typed number, kept within the limits: the other side stays.
QSize with_typed_side(QSize size, bool width_side, const QString& text) {
    // For a size of 800 x 600 and a typed 300, the width side asks for 300 x 600 and the height
    // side for 800 x 300; clamp_user_size then has the last word. The flag tells it which side was
    // typed: false for the width, true for the height.
    const int typed = number_of(text);
    return width_side ? clamp_user_size(typed, size.height(), false) : clamp_user_size(size.width(), typed, true);
}

// What the board's tools reach of the panel.
void install_properties_panel_hooks() {
    // The lambdas capture nothing and call functions that look the panel up each time. The hooks
    // therefore stay callable after a panel is destroyed, and a new panel needs no other wiring.
    PanelHooks hooks;
    hooks.loaded = [] { return properties_panel_loaded(); };
    hooks.sync = [] { sync_properties_panel(); };
    hooks.show_shape = [](const ShapeRecord& shape) { show_shape_on_properties_panel(shape); };
    hooks.show_picked_colour = [](std::uint32_t colour) { show_picked_colour(colour); };
    hooks.apply_picked_colour = [] { apply_picked_colour(); };
    hooks.spray_colour = [] { return spray_colour_on_panel(); };
    hooks.show_board_size = [](int width, int height) {
        show_board_size_on_panel(width, height);
    };
    install_panel_hooks(std::move(hooks));
}

void resize_board_side(bool width_side, const QString& text) {
    if (!attribute_handlers_live()) return;
    platform::DrawingBoard* main = main_board();
    if (!main) return;
    // Starts from the board's present size, so typing in one box can't bring in a stale number
    // from the other.
    const QSize size = with_typed_side(main->size(), width_side, text);
    main->set_board_size(size.width(), size.height());
    // Every keystroke resizes ("3", "35", "350"): the shapes are drawn again at each size. The
    // box being typed into keeps its own text.
    board_size_changed(false);
}

// Acts on the eraser square itself and does nothing when there is none. The callers check the
// filling flag; panel_ready plays no part here.
void resize_eraser_side(bool width_side, const QString& text) {
    if (QWidget* square = eraser_square()) square->resize(with_typed_side(square->size(), width_side, text));
}

}  // namespace

// Changes the state only. The corner boxes take these numbers when a panel is created.
void set_corner_size(int width, int height) {
    state.corner_w = width;
    state.corner_h = height;
}

// The typed number is the spray's width, and half of it is the radius. If the clamp leaves the
// number as it is, 35 gives 17 by integer division, and 1 gives 0, which is raised to 1.
int spray_radius_for_range(int typed_range) { return std::max(1, clamp_user_side(typed_range) / 2); }

// The order matters: the handlers are connected before properties_panel_created fills the boxes,
// because the spray boxes set the state through their own change handlers. The hooks are in place
// before either.
PropertiesPanel::PropertiesPanel(QWidget* owner)
    : QWidget(owner, platform::panel_window_flags),
      ui_(std::make_unique<Ui::PropertiesPanel>()) {
    ui_->setupUi(this);
    setFixedSize(187, 577);
    platform::refuse_window_states(*this, Qt::WindowMaximized);
    install_properties_panel_hooks();
    connect_controls();
    properties_panel_created();
}

PropertiesPanel::~PropertiesPanel() = default;

// The order here is the order of ColourTarget, and both colour_control and connect_controls count
// on it. A control moved in this list without its enumerator would colour the wrong thing.
std::array<platform::ColourControl*, 6> PropertiesPanel::colour_controls() const {
    return {ui_->颜色器_画笔色, ui_->颜色器_刷子色, ui_->颜色器_喷枪,
            ui_->颜色器_字体色, ui_->颜色器_字体背景, ui_->颜色器_背景色};
}

platform::ColourControl* PropertiesPanel::colour_control(ColourTarget target) const {
    // The enumerators start at 1 and the array at 0: ColourTarget::text is 4 and takes index 3,
    // the text colour control.
    return colour_controls()[static_cast<std::size_t>(static_cast<int>(target) - 1)];
}

void PropertiesPanel::properties_panel_created() {
    state.panel_ready = false;
    // These raise their own content-changed events, which set the spray's globals and store
    // the values back.
    ui_->编辑框1->setText(settings::read(settings::spray_range));
    ui_->编辑框2->setText(settings::read(settings::spray_speed));
    // With panel_ready false, colour_chosen ignores any change signal from this, so loading the
    // colour neither applies it nor makes it the picker's target.
    ui_->颜色器_喷枪->set_colour(std::uint32_t(number_of(settings::read(settings::spray_colour))));
    ui_->编辑框3->setText(decimal(state.corner_w));
    ui_->编辑框4->setText(decimal(state.corner_h));
    // setChecked doesn't raise clicked, so the handler that writes round_rect is not run.
    ui_->选择框_圆角矩->setChecked(state.round_rect);
    // Set before the sync, which finds the panel through this pointer and would otherwise return
    // without filling anything.
    the_panel = this;
    sync_properties_panel();
}

// The choice of signal matters for the check boxes: toggled also fires when code sets the box,
// clicked only when the user does. Line edits and combo boxes report changes made by code too,
// which is why their handlers need the filling flag.
void PropertiesPanel::connect_controls() {
    Ui::PropertiesPanel& ui = *ui_;
    // All six share one pair of handlers.
    const std::array<platform::ColourControl*, 6> controls = colour_controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // The reverse of colour_control's step: index 0 becomes ColourTarget::pen, index 5
        // ColourTarget::background.
        const auto target = static_cast<ColourTarget>(static_cast<int>(i) + 1);
        connect(controls[i], &platform::ColourControl::colour_changed, this, [target](std::uint32_t colour) {
            colour_chosen(target, colour);
        });
        connect(controls[i], &platform::ColourControl::pressed, this, [target] { colour_control_pressed(target); });
    }

    connect(ui.画笔粗细框, &QLineEdit::textChanged, this, [](const QString& text) {
        const int width = number_of(text);
        // The text is captured by reference, which holds because drawing_attribute runs the change
        // before it returns. The setting stores the text as typed, while the shape or the boards
        // get the parsed number.
        drawing_attribute([width](ShapeStyle& style) { style.pen_width = width; },
                          [width, &text] {
                              on_both([width](platform::DrawingBoard& b) { b.set_pen_width(width); });
                              write_setting(settings::pen_width, text);
                          });
    });
    // The row's index is itself the attribute's value, so reordering the box's rows in the form
    // would change what existing styles mean. The same goes for the three boxes after it.
    connect(ui.画笔类型框, &QComboBox::currentIndexChanged, this, [](int index) {
        drawing_attribute([index](ShapeStyle& style) { style.pen_type = index; },
                          [index] { on_both([index](platform::DrawingBoard& b) { b.set_pen_type(index); }); });
    });
    connect(ui.刷子类型框, &QComboBox::currentIndexChanged, this, [](int index) {
        drawing_attribute([index](ShapeStyle& style) { style.brush_type = index; },
                          [index] { on_both([index](platform::DrawingBoard& b) { b.set_brush_type(index); }); });
    });
    connect(ui.绘画单位框, &QComboBox::currentIndexChanged, this, [](int index) {
        drawing_attribute([index](ShapeStyle& style) { style.draw_unit = index; },
                          [index] { on_both([index](platform::DrawingBoard& b) { b.set_draw_unit(index); }); });
    });
    connect(ui.画出方式框, &QComboBox::currentIndexChanged, this, [](int index) {
        drawing_attribute([index](ShapeStyle& style) { style.draw_mode = index; },
                          [index] { on_both([index](platform::DrawingBoard& b) { b.set_draw_mode(index); }); });
    });

    // Can't go through drawing_attribute, which turns text shapes away; here it is the other way
    // round, and only a text shape or no selection has an effect.
    connect(ui.字体大小框, &QLineEdit::textChanged, this, [](const QString& text) {
        if (!attribute_handlers_live()) return;
        const int size = number_of(text);
        if (ShapeRecord* shape = selected()) {
            if (!is_text(*shape)) return;
            shape->style.font.size = size;
            redraw_board(0);
            return;
        }
        platform::DrawingBoard* main = main_board();
        if (!main) return;
        main->set_font_size(size);
        // The text box follows the board's font, so it is brought up to date after the board has
        // the new size.
        sync_text_box_with_board();
        write_setting(settings::font_size, text);
    });
    // The label's look follows toggled, so it is right however the box was changed; the font
    // itself follows clicked, so only the user's click alters a shape or the board.
    connect(ui.选择框1, &QCheckBox::toggled, this, [box = ui.选择框1] { show_own_state(box, true); });
    connect(ui.选择框2, &QCheckBox::toggled, this, [box = ui.选择框2] { show_own_state(box, false); });
    connect(ui.选择框1, &QCheckBox::clicked, this, [](bool on) {
        if (!filling) font_flag_clicked(on, &FontSpec::bold);
    });
    connect(ui.选择框2, &QCheckBox::clicked, this, [](bool on) {
        if (!filling) font_flag_clicked(on, &FontSpec::italic);
    });

    connect(ui.编辑框1, &QLineEdit::textChanged, this, [](const QString& text) {
        // Tests only the filling flag, not panel_ready. This lets properties_panel_created load
        // the stored values into the state through this handler while the panel is not ready yet.
        if (filling) return;
        state.spray_range = spray_radius_for_range(number_of(text));
        write_setting(settings::spray_range, text);
    });
    connect(ui.编辑框2, &QLineEdit::textChanged, this, [](const QString& text) {
        if (filling) return;
        state.spray_speed = number_of(text);
        write_setting(settings::spray_speed, text);
    });

    connect(ui.画板宽框, &QLineEdit::textChanged, this, [](const QString& text) { resize_board_side(true, text); });
    connect(ui.画板高框, &QLineEdit::textChanged, this, [](const QString& text) { resize_board_side(false, text); });
    connect(ui.编辑框_橡皮宽, &QLineEdit::textChanged, this, [](const QString& text) {
        if (!filling) resize_eraser_side(true, text);
    });
    connect(ui.编辑框_橡皮高, &QLineEdit::textChanged, this, [](const QString& text) {
        if (!filling) resize_eraser_side(false, text);
    });
    // The corner numbers go to the panel's state alone; neither the board, a selected shape nor
    // the settings change with them.
    connect(ui.编辑框3, &QLineEdit::textChanged, this, [](const QString& text) {
        if (!filling) state.corner_w = number_of(text);
    });
    connect(ui.编辑框4, &QLineEdit::textChanged, this, [](const QString& text) {
        if (!filling) state.corner_h = number_of(text);
    });
    connect(ui.选择框_圆角矩, &QCheckBox::clicked, this, [](bool on) {
        if (!filling) state.round_rect = on;
    });
}

void PropertiesPanel::closeEvent(QCloseEvent* event) {
    // Refusing the close keeps the panel and its contents alive. It is only hidden, so the next
    // toggle shows the same one, and the menu item is unchecked to match.
    event->ignore();
    if (QAction* item = properties_panel_item()) item->setChecked(false);
    hide();
}

void set_properties_panel_item(QAction* item) { the_item = item; }
QAction* properties_panel_item() { return the_item.data(); }

PropertiesPanel* properties_panel() { return the_panel.data(); }
// A hidden panel still counts as loaded; only a destroyed one, or one never made, does not.
bool properties_panel_loaded() { return !the_panel.isNull(); }

// The menu item's check mark decides what is shown when there is an item; without one the panel's
// own visibility does.
void toggle_properties_panel() {
    QAction* item = properties_panel_item();
    const bool shown = item ? item->isChecked() : (the_panel && the_panel->isVisible());
    if (shown) {
        if (the_panel) the_panel->hide();
        if (item) item->setChecked(false);
        return;
    }
    platform::DrawingBoard* main = main_board();
    QWidget* owner = main ? main->window() : nullptr;
    // The constructor sets the_panel, so the result of new needs no keeping. An owner deletes the
    // panel along with itself; without one, destroy_properties_panel does.
    if (!the_panel) new PropertiesPanel(owner);
    PropertiesPanel* panel = the_panel.data();
    // Without an owner window there is nothing to place the panel against, and it opens wherever
    // the system puts it.
    if (owner) {
        // The frame panel and the toolbar are the main window's, found by their names.
        const QWidget* frame_panel =
            owner->findChild<QWidget*>(QStringLiteral("FramePanel"), Qt::FindDirectChildrenOnly);
        const platform::PanelSite site =
            platform::panel_site(*owner, owner->findChild<QWidget*>(QStringLiteral("工具条1")));
        const QPoint place = platform::properties_panel_place(
            site, platform::frame_size(*panel, owner),
            frame_panel ? platform::frame_size(*frame_panel, owner) : QSize());
        platform::move_frame_to(*panel, place, owner);
    }
    if (item) item->setChecked(true);
    panel->show();
    // Filled by its created event and now shown: from here on its edits apply.
    state.panel_ready = true;
}

// Harmless without a panel, as deleting null does nothing. The state's spray and corner values are
// kept for the next panel.
void destroy_properties_panel() {
    delete the_panel.data();
    the_panel = nullptr;
    state.panel_ready = false;
    // The control it named went with the panel: a later picker has no target in a new one.
    state.colour_target_ctl.reset();
}

void sync_properties_panel() {
    PropertiesPanel* panel = the_panel.data();
    platform::DrawingBoard* main = main_board();
    if (!panel || !main) return;
    // Setting a box's text raises its change signal. Without the guard, filling the width box
    // would resize the board it was read from, and the size and colour boxes would store settings
    // the user never typed.
    const FillGuard guard;
    Ui::PropertiesPanel& ui = *panel->ui();
    ui.画板宽框->setText(decimal(main->width()));
    ui.画板高框->setText(decimal(main->height()));
    ui.颜色器_画笔色->set_colour(main->pen_colour());
    ui.颜色器_刷子色->set_colour(main->brush_colour());
    ui.颜色器_字体色->set_colour(main->text_colour());
    ui.颜色器_背景色->set_colour(main->background_colour());
    ui.字体大小框->setText(decimal(main->font_size()));
    ui.画笔粗细框->setText(decimal(main->pen_width()));
    ui.画笔类型框->setCurrentIndex(main->pen_type());
    ui.刷子类型框->setCurrentIndex(main->brush_type());
    ui.颜色器_字体背景->set_colour(main->text_back_colour());
}

// Fills only the controls that fit the shape's kind: a text shape leaves the pen and brush
// controls alone, and a drawing shape leaves the text ones. A picture has no controls here.
void show_shape_on_properties_panel(const ShapeRecord& shape) {
    PropertiesPanel* panel = the_panel.data();
    if (!panel || shape.kind == ShapeKind::picture) return;
    // Keeps the fill from writing a half-loaded style back into the selected shape, one control at
    // a time.
    const FillGuard guard;
    Ui::PropertiesPanel& ui = *panel->ui();
    const ShapeStyle& style = shape.style;
    if (is_text(shape)) {
        ui.颜色器_字体色->set_colour(style.text_colour);
        ui.颜色器_字体背景->set_colour(style.text_back_colour);
        ui.字体大小框->setText(decimal(style.font.size));
        return;
    }
    ui.绘画单位框->setCurrentIndex(style.draw_unit);
    ui.画笔类型框->setCurrentIndex(style.pen_type);
    ui.刷子类型框->setCurrentIndex(style.brush_type);
    ui.画出方式框->setCurrentIndex(style.draw_mode);
    ui.颜色器_画笔色->set_colour(style.pen_colour);
    ui.画笔粗细框->setText(decimal(style.pen_width));
    ui.颜色器_刷子色->set_colour(style.brush_colour);
}

void show_round_rect_controls(bool on) {
    if (!the_panel) return;
    Ui::PropertiesPanel& ui = *the_panel->ui();
    // The two corner boxes and their labels come and go with the check box, so testing the check
    // box alone, as round_rect_controls_shown does, tells the state of the group.
    for (QWidget* control : std::initializer_list<QWidget*>{ui.选择框_圆角矩, ui.标签4, ui.编辑框3, ui.编辑框4, ui.标签5}) {
        control->setVisible(on);
    }
}

// isHidden looks at the control's own flag, so a control switched on still counts as shown while
// the whole panel is hidden; isVisible would say no.
bool round_rect_controls_shown() { return the_panel && !the_panel->ui()->选择框_圆角矩->isHidden(); }

void show_eraser_controls(bool on) {
    if (!the_panel) return;
    Ui::PropertiesPanel& ui = *the_panel->ui();
    for (QWidget* control : std::initializer_list<QWidget*>{ui.标签12, ui.编辑框_橡皮宽, ui.编辑框_橡皮高}) {
        control->setVisible(on);
    }
}

void show_colour_readout(bool on) {
    if (!the_panel) return;
    the_panel->ui()->标签_颜色指示->setVisible(on);
    the_panel->ui()->编辑框_颜色值->setVisible(on);
}

bool colour_readout_shown() { return the_panel && !the_panel->ui()->标签_颜色指示->isHidden(); }

// The colour label is painted through its palette, and the box holds the same colour as a decimal
// number: pure blue, 0x00FF0000, reads 16711680. apply_picked_colour later takes the colour from
// that text.
void show_picked_colour(std::uint32_t colour) {
    if (!the_panel) return;
    Ui::PropertiesPanel& ui = *the_panel->ui();
    QPalette palette = ui.标签_颜色指示->palette();
    palette.setColor(QPalette::Window, platform::colour_from_bgr(colour));
    ui.标签_颜色指示->setPalette(palette);
    const FillGuard guard;
    ui.编辑框_颜色值->setText(decimal(colour));
}

void apply_picked_colour() {
    // Without a control pressed or changed earlier there is no target, and the read-out's colour
    // goes nowhere.
    if (!the_panel || !state.colour_target_ctl) return;
    const ColourTarget target = *state.colour_target_ctl;
    const auto colour = std::uint32_t(number_of(the_panel->ui()->编辑框_颜色值->text()));
    the_panel->colour_control(target)->set_colour(colour);
    apply_colour(target, colour);
}

// The control itself holds the spray colour, so a hidden panel still answers.
std::optional<std::uint32_t> spray_colour_on_panel() {
    if (!the_panel) return std::nullopt;
    return the_panel->ui()->颜色器_喷枪->colour();
}

void show_board_size_on_panel(int width, int height) {
    if (!the_panel) return;
    // The board has just reported this size; without the guard each box's change signal would set
    // about resizing it again.
    const FillGuard guard;
    the_panel->ui()->画板宽框->setText(decimal(width));
    the_panel->ui()->画板高框->setText(decimal(height));
}

// Signals raised while a fill sets the colours must not change the picker's target, so the checks
// come before it is stored.
void colour_chosen(ColourTarget target, std::uint32_t colour) {
    if (!state.panel_ready || filling || !the_panel) return;
    state.colour_target_ctl = target;
    apply_colour(target, colour);
}

// Checks the same conditions as colour_chosen because apply_picked_colour calls it directly. How
// far a colour reaches depends on the target: see each branch for whether a selected shape takes
// it in place of the boards or along with them.
void apply_colour(ColourTarget target, std::uint32_t c) {
    if (!state.panel_ready || filling || !the_panel) return;
    platform::DrawingBoard* main = main_board();
    ShapeRecord* shape = selected();
    const QString value = decimal(c);

    if (target == ColourTarget::pen) {
        if (!shape) {
            on_both([c](platform::DrawingBoard& b) { b.set_pen_colour(c); });
            write_setting(settings::pen_colour, value);
        } else if (is_drawing(*shape)) {
            shape->style.pen_colour = c;
            redraw_board(0);
        }
    } else if (target == ColourTarget::brush) {
        if (shape && is_drawing(*shape)) {
            shape->style.brush_colour = c;
            redraw_board(0);
        }
        // Unlike the pen colour, the brush colour goes to the boards and the settings whether or
        // not a shape is selected.
        on_both([c](platform::DrawingBoard& b) { b.set_brush_colour(c); });
        write_setting(settings::brush_colour, value);
    } else if (target == ColourTarget::spray) {
        // No board holds the spray colour; tools ask the control for it through the spray_colour
        // hook.
        write_setting(settings::spray_colour, value);
    } else if (target == ColourTarget::text) {
        if (!shape) {
            // Only the main board takes the text colour, and the text box is then matched to it.
            if (main) main->set_text_colour(c);
            sync_text_box_with_board();
            write_setting(settings::text_colour, value);
        } else if (is_text(*shape)) {
            shape->style.text_colour = c;
            redraw_board(0);
        }
    } else if (target == ColourTarget::text_back) {
        if (!shape) {
            on_both([c](platform::DrawingBoard& b) { b.set_text_back_colour(c); });
        } else if (is_text(*shape)) {
            shape->style.text_back_colour = c;
            redraw_board(0);
        }
    } else if (target == ColourTarget::background) {
        // The background belongs to the board and not to a shape, so the selection plays no part.
        on_both([c](platform::DrawingBoard& b) { b.set_background_colour(c); });
        write_setting(settings::board_background, value);
        redraw_board(0);
    }
}

// Records where a later picked colour goes and changes no colour itself. It has no readiness
// check, so a press counts even when no colour is chosen afterwards.
void colour_control_pressed(ColourTarget target) {
    state.colour_target_ctl = target;
    state.colour_picked = true;
}

}  // namespace board
