/*
 * Places, opens, resizes and commits the line edit in which board text is typed. Releasing a band
 * puts the box there for a new text, while a press on a text shape opens the box with that shape's
 * text and keeps its index and a copy of it. A press on a handle stores an anchor from which the
 * drag works out the box's edges. At the commit, edited_text_shape and opened_shape together
 * decide between writing back into the old shape and appending a new one.
 */
#include "board/tools/text_tool.h"

#include "board/board_canvases.h"
#include "board/filter_once.h"
#include "board/main_board.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/board_mouse.h"
#include "board/tools/shape_drag.h"
#include "board/tools/tool_state_owner.h"
#include "platform/board/colour.h"
#include "platform/ui/key_state.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

#include <cstdlib>

namespace board {

namespace {

// This unit is one of the shapes' owners.
ShapeState& shapes = owned_shape_state();

// This unit is one of the tool state's owners.
ToolState& tools = owned_tool_state();

// The text shape the box was opened on, as it was then: a commit writes back into it only
// while the shape at edited_text_shape is still that shape.
ShapeRecord opened_shape;

// Without a box the result is an empty rectangle at (0, 0).
QRect box_rect() {
    const QWidget* box = text_box();
    return box ? box->geometry() : QRect();
}

void set_box_text(const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(text_box())) edit->setText(text);
}

QString box_text() {
    if (auto* edit = qobject_cast<QLineEdit*>(text_box())) return edit->text();
    return QString();
}

// The box shows an opened shape's text in that shape's font and colour.
void show_box_in_style(const ShapeStyle& style) {
    QWidget* box = text_box();
    if (!box) return;
    box->setFont(platform::qfont_from_board_font(style.font));
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, platform::colour_from_bgr(style.text_colour));
    box->setPalette(palette);
}

// Indexes start at 1, so the 0 of a new text fails at once. The index alone is not enough, because
// the list may have changed while the box was open and another shape may have moved into that
// place; kind, bounds, text and style must all match the copy.
bool opened_shape_still_there(int k) {
    if (k < 1 || k > shapes.shape_list.count()) return false;
    const ShapeRecord& shape = shapes.shape_list.at(k);
    return shape.kind == ShapeKind::text && shape.bounds == opened_shape.bounds &&
           shape.text == opened_shape.text && shape.style == opened_shape.style;
}

// Offers key presses to text_box_key_down first; those it does not take go on to the box as
// typing.
class TextBoxKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The keypad's Enter is turned into Return, so text_box_key_down has one key to test.
            const int code = key->key() == Qt::Key_Enter ? Qt::Key_Return : key->key();
            if (text_box_key_down(code, platform::key_state_from(key->modifiers()))) return true;
        } else if (event->type() == QEvent::ShortcutOverride) {
            // Ctrl+Enter belongs to the box, not to a menu shortcut.
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                platform::key_state_from(key->modifiers()) == platform::key_ctrl) {
                // Accepting a ShortcutOverride makes Qt send the key on as a normal key press,
                // which then reaches the commit above.
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

bool text_press_on_shape(int x, int y) {
    const int hit = shape_at_point(x, y);
    if (hit == 0 || shapes.shape_list.at(hit).kind != ShapeKind::text) return false;
    QWidget* box = text_box();
    platform::DrawingBoard* main = main_board();
    // Tested before any state changes, so a false result leaves selection, box and board as they
    // were.
    if (!box || !main) return false;

    shapes.selected_shape = hit;
    redraw_board(0);
    // Taken before the handles are drawn, so the snapshot does not contain them.
    snapshot_board();
    const ShapeRecord& shape = shapes.shape_list.at(hit);
    const Rect& b = shape.bounds;
    set_box_text(shape.text);
    show_box_in_style(shape.style);
    // The box starts one pixel up and left of the shape and is 10 larger each way: bounds 20, 30
    // to 120, 60 give a box at 19, 29 of 110 by 40.
    box->setGeometry(b.left - 1, b.top - 1, b.right - b.left + 10, b.bottom - b.top + 10);
    tools.edited_text_shape = hit;
    // A copy, not a reference: it must keep the old values for the comparison at the commit even
    // if the list changes.
    opened_shape = shape;
    set_selected_rect(b);
    box->show();
    draw_selection_handles();
    main->update();
    // From here on the box is edited, not the shape; edited_text_shape alone remembers which shape
    // it came from.
    shapes.selected_shape = 0;
    return true;
}

void text_box_press(int x, int y) {
    tools.drag_part = board_cursor_for_handle(x, y);
    // With drag_part 0 a following text_box_drag moves no edge.
    if (tools.drag_part == 0) return;
    const QRect box = box_rect();
    // How far outside the edge the pointer took hold. The drag takes this distance off again, so
    // the edge does not jump to the pointer: box x 100 pressed at 96 stores 4.
    tools.grab_offset.setX(x <= box.x() ? box.x() - x : x - (box.x() + box.width()));
    tools.grab_offset.setY(y <= box.y() ? box.y() - y : y - (box.y() + box.height()));
    // The bottom right corner, which stays fixed while the top or left edge is dragged.
    tools.aux_point = Point(box.x() + box.width(), box.y() + box.height());
    // Takes the handles off for the drag; text_release draws them round the box's new place.
    restore_board_from_back_buffer();
    if (platform::DrawingBoard* main = main_board()) main->invalidate();
}

void text_box_drag(int x, int y) {
    QWidget* box = text_box();
    if (!box) return;
    const Point& g = tools.grab_offset;
    const Point& a = tools.aux_point;
    int left = box->x();
    int top = box->y();
    int width = box->width();
    int height = box->height();
    // The handles run clockwise from the middle of the top edge: 1 top, 2 top right, 3 right, 4
    // bottom right, 5 bottom, 6 bottom left, 7 left, 8 top left. A corner sets two of these flags.
    const bool top_edge = tools.drag_part == 1 || tools.drag_part == 2 || tools.drag_part == 8;
    const bool bottom_edge = tools.drag_part == 4 || tools.drag_part == 5 || tools.drag_part == 6;
    const bool left_edge = tools.drag_part == 6 || tools.drag_part == 7 || tools.drag_part == 8;
    const bool right_edge = tools.drag_part == 2 || tools.drag_part == 3 || tools.drag_part == 4;
    if (top_edge) {
        height = a.y() - y - g.y();
        top = y + g.y();
    }
    if (bottom_edge) height = y - top - g.y();
    // The right edge stays put: with a box from 100 to 180 held at offset 4, a pointer at 90 gives
    // left 94 and width 180 - 90 - 4 = 86, which ends at 180 again.
    if (left_edge) {
        left = x + g.x();
        width = a.x() - x - g.x();
    }
    if (right_edge) width = x - left - g.x();
    // An edge pulled past the opposite one gives size 0 instead of a negative size.
    box->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
}

void text_release() {
    QWidget* box = text_box();
    if (tools.rubber_band.right != 0) {
        draw_rubber_band();
        const Rect band = tools.rubber_band;
        // A band of 5 pixels or less in either direction counts as a click and places no box.
        if (std::abs(band.width()) > 5 && std::abs(band.height()) > 5 && box) {
            box->setGeometry(band.left, band.top, band.width(), band.height());
            set_selected_rect(band);
            // Marks a new text, so the commit appends a shape instead of updating one.
            tools.edited_text_shape = 0;
            sync_text_box_with_board();
            // The restore has to come before the handles are drawn, or it would paint over them.
            restore_board_from_back_buffer();
            box->show();
            box->setFocus();
            draw_selection_handles();
        }
        // Cleared for a band that was too small as well, so the next release is not taken for a
        // band.
        tools.rubber_band.right = 0;
        return;
    }
    // A handle drag or a plain click: the handles go round the box where it now is.
    if (text_box_shown()) draw_selection_handles();
}

bool text_box_key_down(int key, int key_state) {
    // Ctrl must be the only modifier; any other combination leaves the key to the box.
    if (key != Qt::Key_Return || key_state != platform::key_ctrl) return false;
    commit_text_box();
    return true;
}

void commit_text_box() {
    QWidget* box = text_box();
    if (!box) return;
    const QRect g = box_rect();
    const QString text = box_text();
    const int k = tools.edited_text_shape;
    if (opened_shape_still_there(k)) {
        ShapeRecord& shape = shapes.shape_list.at(k);
        shape.bounds.right = shape.bounds.left + g.width();
        shape.bounds.bottom = shape.bounds.top + g.height();
        shape.text = text;
        shape.style = style_from_board();
    } else {
        // A new text, or the shape opened is gone or was replaced meanwhile.
        ShapeRecord shape;
        shape.kind = ShapeKind::text;
        // The bounds start one pixel inside the box: a box at 19, 29 of 110 by 40 gives 20, 30 to
        // 130, 70.
        shape.bounds = Rect{g.x() + 1, g.y() + 1, g.x() + 1 + g.width(), g.y() + 1 + g.height()};
        shape.text = text;
        shape.style = style_from_board();
        shapes.shape_list.append(shape);
    }
    tools.edited_text_shape = 0;
    opened_shape = ShapeRecord{};
    redraw_board(0);
    // The whole-board copy took the handles off.
    selection_handles_removed();
    box->hide();
    // text_release does not set the text, so it is emptied here for the next new box.
    set_box_text(QString());
    sync_text_box_with_board();
}

void attach_text_box_keys(QObject* box) { install_filter_once<TextBoxKeys>(box, "board_text_keys"); }

}  // namespace board
