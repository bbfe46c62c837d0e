#pragma once
// The position, delay and font boxes that the typing and colour-text windows share.
#include "platform/board/drawing_board.h"
#include "platform/ui/colour_control.h"

#include <QComboBox>
#include <QLineEdit>

namespace frames {

// Fills the boxes from the effect position, the frame panel's delay box and the main board's
// text colour (when a colour control is given), font size and face; the position boxes then write every
// change back into the effect position.
void fill_text_effect_boxes(QLineEdit* x, QLineEdit* y, QLineEdit* delay,
                            platform::ColourControl* colour,
                            QLineEdit* size, QComboBox* face);

// A work board for a text effect: a copy of the main board showing its picture, with the font
// size and face of the boxes. Null without a main board.
platform::DrawingBoard* make_text_board(QPointer<platform::DrawingBoard>& slot,
                                        const QLineEdit* size, const QComboBox* face);

// One text step over a frame's picture: the board cleared, the picture drawn, text written at
// the effect position; the new picture.
QByteArray render_text_frame(platform::DrawingBoard& board, const QByteArray& frame_picture,
                             const QString& text);

}  // namespace frames
