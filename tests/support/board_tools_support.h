#pragma once
// The board's tools as the main window wires them, for tests: the boards of board_test_support.h
// with the text box and the eraser square on the main board, a status bar, the popup menu, the
// two timers and the board's input connected; the tools' state reset before and after.
#include "board/main_board.h"
#include "board/panel/panel_hooks.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/board_cursors.h"
#include "board/tools/board_mouse.h"
#include "board/tools/tool_state.h"
#include "board_test_support.h"
#include "platform/ui/key_state.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/timer.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include <vector>

namespace board_test {

// A mouse event sent to a widget as Qt delivers it: a control that ignores it passes it on to
// its parent.
inline void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
                  Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// One pointer step, as the board's input signals deliver it.
struct Step {
    enum Kind { press, move, release, right } kind;
    int x;
    int y;
    int keys = 0;
};

struct ToolBoards : Boards {
    QLineEdit* box = nullptr;
    QLabel* eraser = nullptr;
    platform::StatusBar* status = nullptr;
    QMenu* menu = nullptr;
    platform::RuntimeTimer spray_timer;
    platform::RuntimeTimer eraser_timer;

    ToolBoards() {
        box = new QLineEdit(main);
        box->setGeometry(8, 8, 56, 16);
        box->hide();
        eraser = new QLabel(main);
        eraser->resize(10, 10);
        eraser->hide();
        status = new platform::StatusBar(window.get());
        status->set_panels(4, 100);
        menu = new QMenu(window.get());
        menu->addAction(QStringLiteral("复制"));
        board::set_text_box(box);
        board::set_eraser_square(eraser);
        board::set_status_bar(status);
        board::set_popup_menu(menu);
        board::set_tool_timers(&spray_timer, &eraser_timer);
        board::attach_board_input();
        reset_tools();
    }
    ~ToolBoards() {
        menu->hide();
        reset_tools();
        board::set_eraser_square(nullptr);
        board::set_status_bar(nullptr);
        board::set_popup_menu(nullptr);
        board::set_tool_timers(nullptr, nullptr);
    }

    static void reset_tools() {
        board::owned_tool_state().current_tool = board::Tool::none;
        board::owned_tool_state().mouse_state = 0;
        board::owned_tool_state().drag_part = 0;
        board::owned_tool_state().drag_rect = {};
        board::owned_tool_state().last_point = {};
        board::owned_tool_state().point_list.clear();
        board::owned_tool_state().polygon_open = false;
        board::owned_tool_state().rubber_band = {};
        board::owned_tool_state().aux_point = {};
        board::owned_panel_state().colour_picked = false;
        board::owned_tool_state().previous_tool = 0;
        board::owned_shape_state().effect_position = {};
        board::owned_tool_state().edited_text_shape = 0;
        board::owned_tool_state().grab_offset = {};
        board::owned_tool_state().grip_kind = 0;
        board::owned_panel_state().spray_speed = 0;
        board::owned_panel_state().spray_range = 0;
        board::owned_panel_state().round_rect = false;
        board::owned_panel_state().corner_w = 0;
        board::owned_panel_state().corner_h = 0;
        board::install_panel_hooks({});
        board::crop_all_frames_hook = nullptr;
    }

    // Runs the steps through the board's own input.
    void run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            switch (s.kind) {
            case Step::press: main->deliver_left_press(s.x, s.y, s.keys); break;
            case Step::move: main->deliver_move(s.x, s.y, s.keys); break;
            case Step::release: main->deliver_left_release(s.x, s.y, s.keys); break;
            case Step::right: main->deliver_right_press(s.x, s.y, s.keys); break;
            }
        }
    }
    // Press at a, moves through the points given, release at the last one (or at a).
    void drag(board::Point a, const std::vector<board::Point>& through, int keys = 0) {
        std::vector<Step> steps{{Step::press, a.x(), a.y(), keys}};
        for (const board::Point& p : through) steps.push_back({Step::move, p.x(), p.y(), keys});
        const board::Point end = through.empty() ? a : through.back();
        steps.push_back({Step::release, end.x(), end.y(), keys});
        run(steps);
    }
};

}  // namespace board_test
