/*
 * Paints the spray's dots on a timer and clears the board under a square eraser. A spray press
 * stores the centre and starts the timer, ticks scatter dots on the main board and on board_canvas
 * while drag_rect grows round them, and the release turns that box of board_canvas into one
 * picture shape. Eraser moves come from the board or, through an event filter, from the square
 * itself, and mouse_state decides whether a move also erases. Both tools keep their area in the
 * shared drag_rect, so its content depends on which one ran last.
 */
#include "board/tools/spray_eraser.h"

#include "board/board_canvases.h"
#include "board/filter_once.h"
#include "board/main_board.h"
#include "board/panel/panel_hooks.h"
#include "board/panel/panel_state.h"
#include "board/panel/settings_file.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/tool_state_owner.h"
#include "board/work_boards.h"
#include "platform/board/colour.h"
#include "platform/text/number.h"
#include "platform/ui/key_state.h"

#include <QCursor>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <random>

namespace board {

namespace {

// This unit is one of the shapes' owners.
ShapeState& shapes = owned_shape_state();

// This unit is one of the tool state's owners.
ToolState& tools = owned_tool_state();

// Built and seeded from the system on the first call. Later seed calls restart this same
// generator, so a fixed seed repeats the same run of dots.
std::mt19937& spray_random() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// Whether a tick painted a dot since the press; drag_rect holds the dots' box only then.
bool spray_has_dots = false;

// Both ends can come up. low must not be above high, which is why spray_tick raises the range to
// at least 1.
int random_between(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(spray_random());
}

// The first dot replaces the placeholder left by the press, so the centre counts only if a dot
// lands on it. Dots at (10, 20) and (7, 25) give left 7, top 20, right 10, bottom 25, with right
// and bottom inclusive.
void include_dot(int x, int y) {
    if (!spray_has_dots) {
        tools.drag_rect = Rect{x, y, x, y};
        spray_has_dots = true;
        return;
    }
    tools.drag_rect.left = std::min(tools.drag_rect.left, x);
    tools.drag_rect.right = std::max(tools.drag_rect.right, x);
    tools.drag_rect.top = std::min(tools.drag_rect.top, y);
    tools.drag_rect.bottom = std::max(tools.drag_rect.bottom, y);
}

void stop_spray_timer() {
    if (platform::RuntimeTimer* timer = spray_timer()) timer->set_interval(0);
}

// The square's top-left for a centre (x, y), worked out in floating point and truncated.
QPoint square_position(double x, double y, double x_shift, double y_shift) {
    const QWidget* square = eraser_square();
    // A missing square counts as size 0. With width 15, x 100 and shift 1 the sum is 100 - 7.5 + 1
    // = 93.5, which gives 93.
    const double w = square ? square->width() : 0;
    const double h = square ? square->height() : 0;
    return QPoint(static_cast<int>(std::trunc(x - w / 2 + x_shift)),
                  static_cast<int>(std::trunc(y - h / 2 + y_shift)));
}

// The square lies under the pointer and so receives the mouse events itself; this filter turns
// them into eraser steps.
class EraserSquareInput : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseMove) {
            return QObject::eventFilter(watched, event);
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* square = qobject_cast<QWidget*>(watched);
        platform::DrawingBoard* main = main_board();
        if (type == QEvent::MouseMove) {
            if (!square || !main) return false;
            // mapTo needs main to be an ancestor of the square. Rounding down keeps a position
            // just left of the board outside it: -0.5 becomes -1, where a plain cast would give 0.
            const QPointF at = square->mapTo(main, mouse->position());
            main->deliver_move(int(std::floor(at.x())), int(std::floor(at.y())),
                               platform::key_state_from(mouse->modifiers()));
            return true;
        }
        // Other buttons return false and go on to the square unhandled.
        if (mouse->button() != Qt::LeftButton) return false;
        if (type == QEvent::MouseButtonPress) {
            eraser_left_down();
        } else {
            eraser_left_up();
        }
        return true;
    }
};

}  // namespace

void seed_spray_random(std::uint32_t seed) { spray_random().seed(seed); }

void reseed_spray_random() { spray_random().seed(std::random_device{}()); }

std::uint32_t spray_colour() {
    if (const std::optional<std::uint32_t> colour = panel_spray_colour()) return *colour;
    return static_cast<std::uint32_t>(platform::text_to_int(
        settings::read_drawing_setting(QString::fromUtf8(settings::spray_colour.key),
                                       QString::fromUtf8(settings::spray_colour.default_value))));
}

void spray_press(int x, int y) {
    tools.aux_point = Point(x, y);
    // The zeros are placeholders that include_dot overwrites; until then spray_has_dots = false
    // marks the box as unusable.
    tools.drag_rect = Rect{x, y, 0, 0};
    spray_has_dots = false;
    if (work_boards().board_canvas) work_boards().board_canvas->set_background_colour(SPRAY_BACKGROUND);
    if (platform::RuntimeTimer* timer = spray_timer()) timer->set_interval(spray_interval_ms);
}

void spray_tick() {
    // A tick outside a press paints nothing, even if the timer still runs.
    if (tools.mouse_state != 1) return;
    platform::DrawingBoard* main = main_board();
    const std::uint32_t colour = spray_colour();
    // A range below one would leave the radius nothing to choose from.
    const int range = std::max(panel_state().spray_range, 1);
    // A typed speed in the millions would hold the board for minutes on every tick; this many
    // dots already cover the disc of any range the panel offers.
    constexpr int kMostDotsPerTick = 1 << 16;
    // A speed of 0 or less skips the loop, so no dot is recorded and the release makes no shape.
    const int dots = std::min(panel_state().spray_speed, kMostDotsPerTick);
    for (int k = 0; k < dots; ++k) {
        // Each radius is equally likely although outer rings have more pixels, so the dots lie
        // denser towards the centre.
        const int r = random_between(1, range);
        const int a = random_between(1, 360);
        // Degrees to radians. With r = 10, a = 45 and the centre at (50, 40), both offsets are
        // about 7.07 and the dot lands on (57, 47).
        const float theta = static_cast<float>(a * 3.1415926535 / 180);
        const int px = static_cast<int>(std::trunc(r * std::cos(theta) + tools.aux_point.x()));
        const int py = static_cast<int>(std::trunc(r * std::sin(theta) + tools.aux_point.y()));
        include_dot(px, py);
        // The main board shows the dot at once; board_canvas keeps it for the picture that
        // spray_release copies out.
        if (main) main->set_pixel(px, py, colour);
        if (work_boards().board_canvas) work_boards().board_canvas->set_pixel(px, py, colour);
    }
}

void spray_release() {
    stop_spray_timer();
    platform::DrawingBoard* main = main_board();
    // A release before the first tick sprayed nothing: no shape.
    if (spray_has_dots && work_boards().board_canvas && work_boards().scratch_board) {
        // Right and bottom are the last dots' own column and row.
        const int w = tools.drag_rect.right - tools.drag_rect.left + 1;
        const int h = tools.drag_rect.bottom - tools.drag_rect.top + 1;
        // If the scratch board refuses the size, the stroke leaves no shape.
        if (work_boards().scratch_board->set_board_size(w, h)) {
            work_boards().scratch_board->clear();
            work_boards().board_canvas->copy_area_to(*work_boards().scratch_board, tools.drag_rect.left, tools.drag_rect.top, w, h, 0, 0);
            ShapeRecord shape;
            shape.kind = ShapeKind::picture;
            shape.picture = platform::load_picture(work_boards().scratch_board->image_bmp());
            // The shape's right and bottom lie one past the last dot, unlike drag_rect's: left 7
            // and width 4 give right 11.
            shape.bounds = Rect{tools.drag_rect.left, tools.drag_rect.top, tools.drag_rect.left + w,
                                tools.drag_rect.top + h};
            // A picture shape carries its background colour in the x of its first point. It has to
            // be read before the end of this function gives board_canvas the main board's
            // background again.
            shape.points.front().setX(static_cast<int>(work_boards().board_canvas->background_colour()));
            shapes.shape_list.append(shape);
            // Shape indexes start at 1, so the count is the index of the shape just appended.
            shapes.selected_shape = shapes.shape_list.count();
        }
    }
    spray_has_dots = false;
    if (work_boards().board_canvas && main) work_boards().board_canvas->set_background_colour(main->background_colour());
}

void eraser_tick() {
    // Stopped first, so that one start of the timer gives one placement whichever return is taken
    // below.
    if (platform::RuntimeTimer* timer = eraser_timer()) timer->set_interval(0);
    QWidget* square = eraser_square();
    if (!square) return;
    const QPoint p = QCursor::pos();
    // An unmoved pointer leaves the square where it is.
    if (p == tools.eraser_last_pointer) return;
    // The cursor position is in screen pixels, so the board's origin comes off first: pointer 500,
    // origin 300 and width 20 give 200 - 10 - 1 = 189.
    square->move(square_position(p.x() - tools.board_screen_origin.x(), p.y() - tools.board_screen_origin.y(),
                                 -1, 1));
    tools.eraser_last_pointer = p;
}

void eraser_board_move(int x, int y) {
    // The square moves before the erasing, which reads its area from the square's new geometry.
    if (QWidget* square = eraser_square()) square->move(square_position(x, y, 1, 1));
    if (tools.mouse_state == 1) erase_under_square();
}

void eraser_left_down() {
    // Erases at once, so a click without a move also clears; mouse_state = 1 then makes the
    // following moves erase.
    erase_under_square();
    tools.mouse_state = 1;
}

void eraser_left_up() { tools.mouse_state = 0; }

void erase_under_square() {
    QWidget* square = eraser_square();
    platform::DrawingBoard* main = main_board();
    if (!square || !main) return;
    const QRect area = square->geometry();
    main->clear_area(area.x(), area.y(), area.width(), area.height());
    square->update();
    // Right and bottom are one past the area here, not inclusive as in the spray's box: x 30 and
    // width 20 give right 50.
    tools.drag_rect = Rect{area.x(), area.y(), area.x() + area.width(), area.y() + area.height()};
    cut_area_from_shapes(tools.drag_rect, 1, true);
}

void attach_eraser_square(QObject* square) {
    install_filter_once<EraserSquareInput>(square, "board_eraser_input");
}

}  // namespace board
