/*
 * Decodes picture bytes through the platform loader and, once the result proves neither missing
 * nor null, gives the image to the system clipboard.
 */
#include "board/picture_clipboard.h"

#include "platform/board/drawing_board.h"

#include <QClipboard>
#include <QGuiApplication>

namespace board {

void picture_to_clipboard(QByteArrayView picture) {
    const platform::Picture image = platform::load_picture(picture);
    if (!image || image->isNull()) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(*image);
}

}  // namespace board
