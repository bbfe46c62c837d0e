/*
 * Builds the toolbar and turns its clicks into a change of tool, a cleared board or a playback
 * call. The buttons report their index to toolbar_click, which first ends what the last tool left
 * running, then acts on the index, and last compares the current tool with the controls on show
 * and hides those that do not belong to it. Tool and selection live in state shared with the other
 * board units. The buttons are kept by index in weak pointers, so lookups give null before
 * build_toolbar and after the bar is gone.
 */
#include "board/panel/toolbar.h"

#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/panel/properties_panel.h"
#include "board/panel/toolbar_icons.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/board_cursors.h"
#include "board/tools/spray_eraser.h"
#include "board/tools/tool_state_owner.h"
#include "board/work_boards.h"
#include "platform/ui/timer.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

#include <array>
#include <utility>

namespace board {

namespace {
// This unit is one of the tool state's owners, and one of the shapes' owners.
ToolState& tools = owned_tool_state();
ShapeState& shapes = owned_shape_state();
}  // namespace

namespace {

// Replaced as a whole by each install, so a hook left empty in the new set drops the one installed
// before.
PlaybackHooks playback_hooks;

}  // namespace

void install_playback_hooks(PlaybackHooks hooks) { playback_hooks = std::move(hooks); }

namespace {

// Slot 13 stays null because the separator is no button. Qt clears the other slots when the bar
// destroys its children, so nothing here has to be reset.
std::array<QPointer<QAbstractButton>, toolbar_button_count> buttons;
QPointer<QButtonGroup> tool_group;

struct ButtonDesign {
    bool captioned;    // the name beside the image; false for an image-only button
    const char* name;  // its tip (and caption); nullptr for a tool button: the tool's name
};

// By index; 13 is the separator. Buttons 0 to 11 are the tools in Tool's order.
constexpr ButtonDesign designs[toolbar_button_count] = {
    {true, nullptr},  {true, nullptr},  {true, nullptr},  {true, nullptr},  {true, nullptr},
    {true, nullptr},  {true, nullptr},  {true, nullptr},  {false, nullptr}, {false, nullptr},
    {false, nullptr}, {false, nullptr}, {true, "清空"},   {false, ""},      {true, "播放"},
    {true, "停止"},   {true, "暂停"},
};

constexpr int button_height = 26;
// Seventeen buttons within the main window's 650 pixels: an image and a two-character caption, or an
// image alone.
constexpr int captioned_width = 45;
// Twelve captioned buttons take 540 pixels and four image-only ones 88, 628 together. Margins,
// separator and its spacing must fit in the 22 that are left, so a wider button or a longer
// caption needs this sum done again.
constexpr int image_only_width = 22;

bool valid_index(int index) { return index >= 0 && index < toolbar_button_count; }
bool is_tool_button(int index) { return index >= 0 && index < toolbar_tool_count; }

// The selection goes first, since its number would mean nothing in an empty list. Background
// picture, both work boards and shape pictures are emptied as well, so that the repaint at the end
// has no old content to draw from.
void clear_board_and_shapes() {
    shapes.selected_shape = 0;
    if (platform::DrawingBoard* main = main_board()) main->set_background_picture(QByteArray());
    if (work_boards().board_canvas) work_boards().board_canvas->clear();
    if (work_boards().back_buffer) work_boards().back_buffer->clear();
    unload_shape_pictures();
    shapes.shape_list.clear();
    // With a frame current, that frame is shown again instead of an empty board.
    if (call_current_frame() > 0) {
        call_show_current_frame();
    } else {
        // The board still shows the old shapes: it is rebuilt from the now empty list.
        redraw_board(0);
    }
}

void choose_eraser() {
    if (QWidget* square = eraser_square()) square->show();
    show_eraser_controls(true);
    board_set_cursor(BoardCursor::eraser);
    tools.board_screen_origin = window_top_left(main_board());
    if (platform::RuntimeTimer* timer = eraser_timer()) timer->set_interval(eraser_interval_ms);
}

}  // namespace

Tool toolbar_tool(int index) {
    // The cast relies on Tool's first twelve values standing in button order; a tool put in
    // between shifts the buttons after it.
    return is_tool_button(index) ? static_cast<Tool>(index) : Tool::none;
}

// The bar owns the layout, the group and the buttons through Qt's parent links. A null bar builds
// nothing.
void build_toolbar(QWidget* bar) {
    if (!bar) return;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    tool_group = new QButtonGroup(bar);
    tool_group->setExclusive(true);
    for (int index = 0; index < toolbar_button_count; ++index) {
        const ButtonDesign& design = designs[index];
        if (index == toolbar_separator) {
            auto* line = new QFrame(bar);
            line->setObjectName(QStringLiteral("工具条分隔"));
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            line->setFixedHeight(button_height - 4);
            layout->addSpacing(2);
            layout->addWidget(line);
            layout->addSpacing(2);
            continue;
        }
        auto* button = new QToolButton(bar);
        button->setObjectName(QStringLiteral("工具条按钮%1").arg(index));
        const QString name = design.name ? QString::fromUtf8(design.name) : tool_name(toolbar_tool(index));
        // The caption only picks style and width. The text is set in either case, and an
        // image-only button simply does not show it.
        const QString caption = design.captioned ? name : QString();
        button->setText(name);
        button->setToolTip(name);
        button->setIcon(toolbar_icon(index));
        button->setIconSize(QSize(toolbar_icon_size, toolbar_icon_size));
        button->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setFixedSize(caption.isEmpty() ? image_only_width : captioned_width, button_height);
        button->setStyleSheet(QStringLiteral("QToolButton { padding: 1px; font-size: 11px; }"));
        button->setEnabled(index != toolbar_stop && index != toolbar_pause);
        // The keyboard stays with the board and the frame list.
        button->setFocusPolicy(Qt::NoFocus);
        if (is_tool_button(index)) {
            button->setCheckable(true);
            // The group's id for a button is its toolbar index, so ids and tool numbers agree.
            tool_group->addButton(button, index);
        }
        // Qt emits clicked for a user's press but not for setChecked, so
        // set_toolbar_button_checked changes the look without running toolbar_click. With the
        // button as context, the connection ends with it.
        QObject::connect(button, &QToolButton::clicked, button, [index] { toolbar_click(index); });
        layout->addWidget(button);
        buttons[static_cast<std::size_t>(index)] = button;
    }
    layout->addStretch(1);
}

QAbstractButton* toolbar_button(int index) {
    return valid_index(index) ? buttons[static_cast<std::size_t>(index)].data() : nullptr;
}

QButtonGroup* toolbar_tool_group() { return tool_group.data(); }

void set_toolbar_button_enabled(int index, bool enabled) {
    if (QAbstractButton* button = toolbar_button(index)) button->setEnabled(enabled);
}

bool toolbar_button_enabled(int index) {
    const QAbstractButton* button = toolbar_button(index);
    return button && button->isEnabled();
}

void set_toolbar_button_checked(int index, bool checked) {
    QAbstractButton* button = toolbar_button(index);
    // The clear and playback buttons are not checkable, so a call for one of them changes nothing.
    if (!button || !button->isCheckable()) return;
    // Pressing a button, or releasing one that is not the pressed one, needs no detour; only
    // releasing the group's pressed button does.
    if (checked || !tool_group || tool_group->checkedButton() != button) {
        button->setChecked(checked);
        return;
    }
    // An exclusive group keeps its one pressed button: let go of it for a moment.
    tool_group->setExclusive(false);
    button->setChecked(false);
    tool_group->setExclusive(true);
}

bool toolbar_button_checked(int index) {
    const QAbstractButton* button = toolbar_button(index);
    return button && button->isChecked();
}

// The order matters: the tool is changed before the switch, and the checks after the switch read
// the new tool. A click on clear or playback leaves the tool alone, so the checks then keep that
// tool's controls on show.
void toolbar_click(int index) {
    // Text entry and spraying end at any click, also when the same tool is pressed again.
    if (QWidget* box = text_box(); box && box->isVisible()) box->hide();
    if (platform::RuntimeTimer* timer = spray_timer()) timer->set_interval(0);

    if (is_tool_button(index)) tools.current_tool = toolbar_tool(index);
    switch (index) {
    case 4:
        show_round_rect_controls(true);
        break;
    case 8:
        reseed_spray_random();
        break;
    case 10:
        choose_eraser();
        break;
    case 11:
        show_colour_readout(true);
        break;
    case toolbar_clear:
        clear_board_and_shapes();
        break;
    case toolbar_play:
        if (playback_hooks.play) playback_hooks.play();
        break;
    case toolbar_stop:
        if (playback_hooks.stop) playback_hooks.stop();
        break;
    case toolbar_pause:
        if (playback_hooks.pause) playback_hooks.pause();
        break;
    default:
        break;
    }

    if (selection_state().handles_shown) {
        // A repaint from the image takes the handles off the board.
        if (platform::DrawingBoard* board = main_board()) board->invalidate();
        selection_handles_removed();
        // The panel may still show the selected shape's attributes; with the handles gone it goes
        // back to the board's.
        if (properties_panel_loaded()) sync_properties_panel();
    }
    // Only select and crop may keep a selected shape. With another tool current, even a playback
    // click drops it, so later panel edits go to the board.
    if (tools.current_tool != Tool::select && tools.current_tool != Tool::crop && index != toolbar_separator) {
        shapes.selected_shape = 0;
        // Opens the panel only if it has never been loaded, which is also why the toggle here
        // shows it and cannot hide it. A panel the user has closed stays closed.
        if (!properties_panel_loaded() && index < toolbar_clear) {
            toggle_properties_panel();
            // The panel opens beside the window; typing still goes to the main window.
            if (platform::DrawingBoard* board = main_board()) board->window()->activateWindow();
        }
    }
    if (tools.current_tool != Tool::rectangle && round_rect_controls_shown()) show_round_rect_controls(false);
    if (tools.current_tool != Tool::picker) {
        // Remembers the tool in use before the picker. After clicks on 2 and then 11 it is still
        // 2, because the picker is already current at the second click; indexes from 12 up are not
        // tools and are not stored.
        if (index >= 0 && index <= 10) tools.previous_tool = index;
        if (colour_readout_shown()) show_colour_readout(false);
    }
    if (tools.current_tool != Tool::eraser) {
        if (QWidget* square = eraser_square()) square->hide();
        show_eraser_controls(false);
    }
}

Point window_top_left(const QWidget* window) {
    if (!window) return Point(-1, -1);
    if (window->isWindow()) return window->frameGeometry().topLeft();
    return window->mapToGlobal(QPoint(0, 0));
}

}  // namespace board
