/*
 * Decodes picture bytes into an image for the system clipboard, and turns the clipboard's image
 * back into 24-bit BMP bytes if its size is allowed.
 */
#include "board/shapes/picture_clipboard.h"

#include "platform/board/drawing_board.h"
#include "platform/codecs/bmp.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace board {

void picture_to_clipboard(QByteArrayView picture) {
    const platform::Picture image = platform::load_picture(picture);
    if (!image || image->isNull()) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(*image);
}

QByteArray clipboard_picture_bytes(bool* too_large) {
    if (too_large) *too_large = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return {};
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasImage()) return {};
    const QImage image = clipboard->image();
    if (image.isNull()) return {};
    // Checked before encoding, so an oversized image is never turned into a BMP; too_large tells
    // this empty result from the ones for no image.
    if (!platform::picture_size_allowed(image.width(), image.height())) {
        if (too_large) *too_large = true;
        return {};
    }
    return platform::encode_bmp24(image);
}

}  // namespace board
