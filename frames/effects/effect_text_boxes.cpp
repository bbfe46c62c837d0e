/*
 * Shared groundwork for the text effects: it links the position boxes to the stored effect
 * position, prepares a work board with the chosen font, and writes text over a frame at that
 * position. Because the position is stored centrally, an edit in a box reaches the next rendering
 * without being passed along.
 */
#include "frames/effects/effect_text_boxes.h"

#include "board/main_board.h"
#include "board/shapes/shape_model.h"
#include "frames/editing/frame_list.h"
#include "frames/effects/effect_window_support.h"
#include "platform/text/number.h"

namespace frames {

void fill_text_effect_boxes(QLineEdit* x, QLineEdit* y, QLineEdit* delay,
                            platform::ColourControl* colour,
                            QLineEdit* size, QComboBox* face) {
    x->setText(QString::number(board::shape_state().effect_position.x()));
    y->setText(QString::number(board::shape_state().effect_position.y()));
    delay->setText(delay_box_text());
    if (platform::DrawingBoard* main = board::main_board()) {
        // The colour control may be null; the other controls must exist.
        if (colour) colour->set_colour(main->text_colour());
        size->setText(QString::number(main->font_size()));
        face->setEditText(main->font().face);
    }
    // Connected after the boxes are filled, so filling them writes nothing back. Each handler
    // takes the other coordinate from the stored position and so leaves it unchanged.
    QObject::connect(x, &QLineEdit::textChanged, x, [](const QString& text) {
        board::set_effect_position(
            QPoint(platform::text_to_int(text), board::shape_state().effect_position.y()));
    });
    QObject::connect(y, &QLineEdit::textChanged, y, [](const QString& text) {
        board::set_effect_position(
            QPoint(board::shape_state().effect_position.x(), platform::text_to_int(text)));
    });
}

platform::DrawingBoard* make_text_board(QPointer<platform::DrawingBoard>& slot,
                                        const QLineEdit* size, const QComboBox* face) {
    platform::DrawingBoard* board = remake_work_board(slot);
    if (!board) return nullptr;
    board->set_font_size(platform::text_to_int(size->text()));
    // Read after the size was set, so writing the font back with a new face cannot bring an old
    // size back.
    platform::BoardFont font = board->font();
    font.face = face->currentText();
    board->set_font(font);
    put_board_image(*board, effect_board_image());
    return board;
}

QByteArray render_text_frame(platform::DrawingBoard& board, const QByteArray& frame_picture,
                             const QString& text) {
    board.clear();
    draw_frame_picture(board, frame_picture);
    board.text_out(board::shape_state().effect_position.x(),
                   board::shape_state().effect_position.y(), text);
    return board.image_bmp();
}

}  // namespace frames
