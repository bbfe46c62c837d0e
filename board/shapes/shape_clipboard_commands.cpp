#include "board/shapes/shape_clipboard_commands.h"

#include "board/board_canvases.h"
#include "board/board_texts.h"
#include "board/main_board.h"
#include "board/shapes/picture_clipboard.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "platform/ui/message_box.h"

namespace board {

namespace {
// This unit is one of the shapes' owners.
ShapeState& shapes = owned_shape_state();
}  // namespace

int valid_selection() {
    return shapes.selected_shape >= 1 && shapes.selected_shape <= shapes.shape_list.count()
               ? shapes.selected_shape
               : 0;
}

void copy_shape() {
    const int n = valid_selection();
    if (n == 0) return;
    shapes.shape_clipboard = shapes.shape_list.at(n);
}

void cut_shape() {
    const int n = valid_selection();
    if (n == 0) return;
    copy_shape();
    const Rect& b = shapes.shape_list.at(n).bounds;
    if (platform::DrawingBoard* board = main_board()) {
        board->clear_area(b.left, b.top, b.width(), b.height());
    }
    // Its picture stays: the held copy shares it.
    shapes.shape_list.remove(n);
    shapes.selected_shape = 0;
    selection_handles_removed();
    redraw_board(0);
}

void paste_shape() {
    if (shapes.shape_clipboard.kind == ShapeKind::none) return;
    ShapeRecord pasted = shapes.shape_clipboard;
    move_shape_by(pasted, shapes.effect_position.x() - pasted.bounds.left,
                  shapes.effect_position.y() - pasted.bounds.top);
    // A copy of the frame backdrop is an ordinary picture: with the mark it could never be
    // clicked, and it would be taken for the backdrop.
    if (pasted.is_frame_backdrop() && !pasted.points.empty()) pasted.points.front().setY(0);
    shapes.shape_list.append(pasted);
    show_shapes_changed();
}

void copy_shape_to_clipboard() {
    const int n = valid_selection();
    if (n != 0) copy_shape_area_to_clipboard(n);
}

void paste_picture_from_clipboard() {
    bool too_large = false;
    const QByteArray bytes = clipboard_picture_bytes(&too_large);
    if (too_large) {
        platform::DrawingBoard* board = main_board();
        platform::message_box(QString::fromUtf8(texts::picture_too_large),
                              platform::mb_icon_warning, QString(),
                              board ? board->window() : nullptr);
        return;
    }
    if (bytes.isEmpty()) return;
    ShapeRecord record;
    record.kind = ShapeKind::picture;
    record.picture = platform::load_picture(bytes);
    // A picture that cannot be loaded would be a shape of no size that nothing reaches.
    if (!record.picture || record.picture->isNull()) return;
    // Right and bottom are exclusive: the shape takes exactly the picture's size, so a picture
    // copied back out of it comes back the same size.
    record.bounds = Rect{shapes.effect_position.x(), shapes.effect_position.y(),
                         shapes.effect_position.x() + record.picture->width(),
                         shapes.effect_position.y() + record.picture->height()};
    shapes.shape_list.append(record);
    show_shapes_changed();
}

void copy_board_to_clipboard() {
    if (const platform::DrawingBoard* board = main_board()) {
        picture_to_clipboard(board->screen_bmp());
    }
}

}  // namespace board
