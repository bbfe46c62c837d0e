#include "board/shapes/shape_commands.h"

#include "board/board_canvases.h"
#include "board/board_texts.h"
#include "board/main_board.h"
#include "board/shapes/shape_clipboard_commands.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "board/work_boards.h"
#include "platform/board/colour.h"
#include "platform/board/picture_transform.h"
#include "platform/codecs/bmp.h"
#include "platform/text/number.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/message_box.h"

#include <QPalette>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

namespace board {

namespace {

// This unit is one of the shapes' owners.
ShapeState& shapes = owned_shape_state();

QWidget* owner_window() {
    platform::DrawingBoard* board = main_board();
    return board ? board->window() : nullptr;
}

void tell(const char* text, int icon = platform::mb_icon_information) {
    platform::message_box(QString::fromUtf8(text), icon, QString(), owner_window());
}

// Deep copies change places: each position ends up with the other record.
void swap_shapes(int a, int b) {
    if (a == b) return;
    std::swap(shapes.shape_list.at(a), shapes.shape_list.at(b));
    redraw_board(0);
}

// The picture shape that flip and rotate work on: the selected shape, or else the frame
// backdrop; 0 after the user has been told why there is none.
int picture_target(const char* nothing_message, const char* not_picture_message) {
    int n = valid_selection();
    if (n == 0 && !shapes.shape_list.empty() && shapes.shape_list.at(1).is_frame_backdrop()) n = 1;
    if (n == 0) {
        tell(nothing_message);
        return 0;
    }
    if (shapes.shape_list.at(n).kind != ShapeKind::picture) {
        tell(not_picture_message, platform::mb_icon_warning);
        return 0;
    }
    return n;
}

// The shape's picture as the board shows it, stretched to width x height, on the scratch board
// filled with fill: pixels the shape leaves out (its transparent colour, see-through pixels)
// take the fill. Null when the scratch board refuses the size.
QImage shown_picture_on_scratch(const ShapeRecord& shape, int width, int height,
                                std::uint32_t fill) {
    if (!work_boards().scratch_board || !work_boards().scratch_board->set_board_size(width, height)) return {};
    QImage& image = work_boards().scratch_board->image();
    if (image.isNull()) return {};
    image.fill(platform::colour_from_bgr(fill));
    if (shape.picture) {
        std::optional<std::uint32_t> transparent;
        if (shape.first_point().x() != 0) {
            transparent = static_cast<std::uint32_t>(shape.first_point().x());
        }
        work_boards().scratch_board->draw_picture(*shape.picture, 0, 0, width, height, transparent);
    }
    return image.copy();
}

}  // namespace

void shape_bring_forward() {
    const int n = valid_selection();
    if (n == 0) return tell("请选择要上移的图形。");
    if (n + 1 <= shapes.shape_list.count()) swap_shapes(n, n + 1);
}

void shape_send_backward() {
    const int n = valid_selection();
    if (n == 0) return tell(texts::select_shape_to_move_down);
    if (n >= 2) swap_shapes(n, n - 1);
}

void shape_to_top() {
    const int n = valid_selection();
    if (n == 0) return tell("请选择要移至顶层的图形。");
    if (n != shapes.shape_list.count()) swap_shapes(n, shapes.shape_list.count());
}

void shape_to_bottom() {
    const int n = valid_selection();
    if (n == 0) return tell(texts::select_shape_to_move_bottom);
    if (n == 1) return;
    // The backdrop moved up by earlier swaps goes back only as far as just above the bottom.
    const int target = shapes.shape_list.at(n).is_frame_backdrop() ? 2 : 1;
    swap_shapes(n, target);
}

void clear_board_command() {
    shapes.selected_shape = 0;
    selection_handles_removed();
    platform::DrawingBoard* board = main_board();
    if (board) board->clear();
    if (work_boards().board_canvas) work_boards().board_canvas->clear();
    // Blank, as the next redraw shows it: not the background picture that a recording or a GIF
    // left on the board.
    if (board && work_boards().board_canvas) work_boards().board_canvas->copy_to(*board);
    unload_shape_pictures();
    shapes.shape_list.clear();
    if (QWidget* box = text_box()) box->hide();
}

void flip_picture_shape(int horizontal, int vertical) {
    const int n = picture_target("请先要翻转的图片", "只能对图片进行翻转");
    if (n == 0) return;
    ShapeRecord& shape = shapes.shape_list.at(n);
    if (!shape.picture) return;
    // The picture itself, see-through pixels and all; the bounds stay, so it shows as before.
    const QImage flipped = platform::flip_picture(*shape.picture, horizontal != 0, vertical != 0);
    if (flipped.isNull()) return;
    shape.unload_picture();
    shape.picture = std::make_shared<const QImage>(flipped);
    // Redrawn whole: the flipped picture stays under the shapes above it.
    show_shapes_changed();
}

void rotate_picture_shape() {
    const int n = picture_target("请先要旋转的图片", "只能对图片进行旋转");
    if (n == 0) return;
    QString answer;
    if (!platform::input_box(QStringLiteral("输入要旋转的角度："), QString(), answer,
                             owner_window())) {
        return;
    }
    const double degrees = platform::text_to_real(answer);
    // The dialog may have changed the list; the shape must still be a picture there.
    if (n > shapes.shape_list.count() || shapes.shape_list.at(n).kind != ShapeKind::picture) return;
    ShapeRecord& shape = shapes.shape_list.at(n);
    const int w = shape.bounds.width();
    const int h = shape.bounds.height();
    const QSize turned = platform::rotated_size(w, h, degrees);
    if (!platform::picture_size_allowed(w, h) ||
        !platform::picture_size_allowed(turned.width(), turned.height())) {
        return tell(texts::rotated_picture_too_large, platform::mb_icon_warning);
    }
    const platform::DrawingBoard* board = main_board();
    const std::uint32_t background = board ? board->background_colour() : 0xFFFFFFu;
    // What the shape shows, at its bounds' size; what it leaves out takes the background, which
    // becomes its transparent colour below, so it stays out.
    const QImage drawn = shown_picture_on_scratch(shape, w, h, background);
    if (drawn.isNull()) return;
    const QImage rotated = platform::rotate_picture(drawn, degrees, background);
    if (rotated.isNull()) return;

    shape.unload_picture();
    shape.picture = std::make_shared<const QImage>(rotated);
    // Keeping the centre; the halves are truncated towards zero.
    const int dx = (rotated.width() - w) / 2;
    const int dy = (rotated.height() - h) / 2;
    shape.bounds.left -= dx;
    shape.bounds.top -= dy;
    shape.bounds.right = shape.bounds.left + rotated.width();
    shape.bounds.bottom = shape.bounds.top + rotated.height();
    // The filled corners do not show.
    if (shape.points.empty()) shape.points.emplace_back(0, 0);
    shape.points.front().setX(static_cast<int>(background));

    redraw_board(0);
    if (n == shapes.selected_shape) {
        set_selected_rect(shape.bounds);
        draw_selection_handles();
    }
}

void delete_shape() {
    const int n = valid_selection();
    if (n == 0) return;
    // Only this shape's hold on its picture: copies elsewhere keep drawing it.
    ShapeRecord& shape = shapes.shape_list.at(n);
    if (shape.picture) shape.unload_picture();
    shapes.shape_list.remove(n);
    redraw_board(0);
    shapes.selected_shape = 0;
    selection_handles_removed();
}

void undo_last_shape() {
    if (shapes.shape_list.empty()) return;
    shapes.shape_list.remove(shapes.shape_list.count());
    // The next command must not read past the list.
    if (shapes.selected_shape > shapes.shape_list.count()) {
        shapes.selected_shape = 0;
        selection_handles_removed();
    }
    redraw_board(0);
}

void font_command() {
    platform::DrawingBoard* board = main_board();
    if (!board) return;
    platform::FontChoice choice{board->font(), board->text_colour()};
    if (!platform::font_dialog(choice, owner_window())) return;
    // The dialog has no angle: the board's stays.
    FontSpec font = choice.font;
    font.angle = board->font().angle;

    const int n = valid_selection();
    if (n != 0 && shapes.shape_list.at(n).kind == ShapeKind::text) {
        ShapeRecord& shape = shapes.shape_list.at(n);
        // The text keeps its own slant; the dialog has no angle.
        font.angle = shape.style.font.angle;
        shape.style.font = font;
        redraw_board(0);
        return;
    }
    board->set_font(font);
    board->set_text_colour(choice.colour);
    if (QWidget* box = text_box()) {
        box->setFont(board->board_font());
        QPalette palette = box->palette();
        palette.setColor(QPalette::Text, platform::colour_from_bgr(choice.colour));
        box->setPalette(palette);
    }
}

}  // namespace board
