/*
 * Lets the user resize the main board by dragging its three grips, and shows or hides those grips
 * on a press in the window's free area. Two event filters turn Qt mouse events into the calls
 * grip_left_down, window_mouse_move and window_left_up, which share grip_kind, grab_offset and
 * grip_drag in the tool state. While dragging, just the board and its grips follow the pointer;
 * the canvases, the frame and the shapes catch up on release.
 */
#include "board/tools/board_grips.h"

#include "board/board_canvases.h"
#include "board/filter_once.h"
#include "board/main_board.h"
#include "board/panel/panel_hooks.h"
#include "board/panel/user_sizes.h"
#include "board/shapes/shape_rendering.h"
#include "board/tools/tool_state_owner.h"

#include <QMouseEvent>
#include <QPointer>

#include <cmath>

namespace board {

namespace {

// This unit is one of the tool state's owners.
ToolState& tools = owned_tool_state();

constexpr int grip_right_tag = 9;
constexpr int grip_bottom_right_tag = 10;
constexpr int grip_bottom_tag = 11;

// The grip's tag; a grip without one is told by its place.
int grip_tag(const QWidget* grip) {
    bool ok = false;
    // ok is false for a missing or non-numeric property, so a tag explicitly set to 0 is returned
    // as 0 and not looked up by place.
    const int tag = grip->property("tag").toInt(&ok);
    if (ok) return tag;
    if (grip == grip_right()) return grip_right_tag;
    if (grip == grip_bottom_right()) return grip_bottom_right_tag;
    if (grip == grip_bottom()) return grip_bottom_tag;
    return 0;
}

// Rounds down rather than towards zero: -0.5 becomes -1, so positions just left of or above the
// origin stay outside it.
QPoint pixel_of(const QPointF& at) { return QPoint(int(std::floor(at.x())), int(std::floor(at.y()))); }

// Moves are reported in the client's coordinates, presses in the grip's own. Handled events return
// true, which keeps them from passing up to the client, where ClientInput would act on them again.
class GripInput : public QObject {
public:
    GripInput(QWidget* client, QObject* parent) : QObject(parent), client_(client) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* grip = qobject_cast<QWidget*>(watched);
        const QEvent::Type type = event->type();
        if (!grip || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
                      type != QEvent::MouseMove)) {
            return QObject::eventFilter(watched, event);
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseMove) {
            // mapTo requires the client to be an ancestor of the grip.
            const QPointF at = client_ ? grip->mapTo(client_.data(), mouse->position())
                                       : grip->mapToParent(mouse->position());
            const QPoint p = pixel_of(at);
            window_mouse_move(p.x(), p.y());
            return true;
        }
        if (mouse->button() != Qt::LeftButton) return false;
        if (type == QEvent::MouseButtonPress) {
            const QPoint p = pixel_of(mouse->position());
            grip_left_down(grip, p.x(), p.y());
        } else {
            window_left_up();
        }
        return true;
    }

private:
    // Turns null when the client is destroyed; moves are then mapped to the grip's parent instead.
    QPointer<QWidget> client_;
};

// Watches without consuming: each event still goes on to the client.
class ClientInput : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                if (type == QEvent::MouseButtonPress) {
                    // A press that a child control ignored comes here too, as the client's own;
                    // only one on no child at all is on the free area.
                    auto* client = qobject_cast<QWidget*>(watched);
                    free_press_ = client && !client->childAt(mouse->position().toPoint());
                    if (free_press_) window_left_down();
                } else if (free_press_) {
                    // Its release, wherever the pointer went meanwhile.
                    free_press_ = false;
                    window_left_up();
                }
            }
        } else if (type == QEvent::MouseMove) {
            const QPoint p = pixel_of(static_cast<QMouseEvent*>(event)->position());
            window_mouse_move(p.x(), p.y());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Pairs a release with its press, so that letting go after a press on a child control does not
    // count as one on the free area.
    bool free_press_ = false;
};

}  // namespace

// x and y are within the grip. One more than the press position is stored, and only for the axes
// this grip moves; the other axis may hold an old value, which window_mouse_move does not read.
void grip_left_down(QWidget* grip, int x, int y) {
    if (!grip) return;
    tools.grip_kind = grip_tag(grip);
    if (tools.grip_kind == grip_right_tag) {
        tools.grab_offset.setX(x + 1);
    } else if (tools.grip_kind == grip_bottom_right_tag) {
        tools.grab_offset = Point(x + 1, y + 1);
    } else if (tools.grip_kind == grip_bottom_tag) {
        tools.grab_offset.setY(y + 1);
    }
    tools.grip_drag = 2;
}

// x and y must be in the coordinates of the board's parent, as geometry() is. With the board at x
// 10, a grab offset of 3 and the pointer at 513, the width asked for is 500.
void window_mouse_move(int x, int y) {
    if (tools.grip_drag != 2) return;
    platform::DrawingBoard* main = main_board();
    if (!main) return;
    const QRect where = main->geometry();
    int width = main->width();
    int height = main->height();
    if (tools.grip_kind == grip_right_tag || tools.grip_kind == grip_bottom_right_tag) {
        width = x - tools.grab_offset.x() - where.x();
    }
    if (tools.grip_kind == grip_bottom_tag || tools.grip_kind == grip_bottom_right_tag) {
        height = y - tools.grab_offset.y() - where.y();
    }
    // Past the left or top edge the pointer asks for no size at all: the board keeps one pixel.
    const QSize size = clamp_user_size(width, height, tools.grip_kind == grip_bottom_tag);
    main->set_board_size(size.width(), size.height());
    // Follows the resize, as the grips sit by the board's new edges.
    place_board_grips();
    if (panel_loaded()) call_show_board_size(main->width(), main->height());
}

// Also runs after a press on the free area, where canvases and frame are refreshed but the shapes
// are not redrawn here. The canvases come first so that the frame and the redraw meet the board's
// final size, and grip_drag is reset last because the line before tests it.
void window_left_up() {
    resize_board_canvases();
    call_frame_load_into_board(call_current_frame());
    if (tools.grip_drag == 2) redraw_board(0);
    tools.grip_drag = 0;
}

void window_left_down() {
    QWidget* right = grip_right();
    // isHidden tells whether the grip itself was hidden, whatever the state of its parents. The
    // right grip stands for all three.
    if (right && right->isHidden()) {
        place_board_grips();
    } else {
        hide_board_grips();
    }
}

void board_size_changed(bool show_on_panel) {
    platform::DrawingBoard* main = main_board();
    if (!main) return;
    resize_board_canvases();
    redraw_board(0);
    // place_board_grips also brings hidden grips out, as window_left_down uses it, so it is called
    // only when they are already showing.
    if (QWidget* grip = grip_right(); grip && !grip->isHidden()) place_board_grips();
    if (show_on_panel) call_show_board_size(main->width(), main->height());
}

// The client must contain the grips, since their moves are mapped to it.
void redirect_grip_events(QWidget* client) {
    for (QWidget* grip : {grip_right(), grip_bottom_right(), grip_bottom()}) {
        install_filter_once<GripInput>(grip, "board_grip_input", client);
    }
    install_filter_once<ClientInput>(client, "board_window_input");
}

}  // namespace board
