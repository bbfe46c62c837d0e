#pragma once
// Pictures to and from the system clipboard, which carries them as images in both directions.
// Thread: the user-interface thread only.
#include <QByteArray>
#include <QByteArrayView>

namespace board {

// Puts the picture the bytes hold (BMP or any format the program reads) on the clipboard as an
// image. Bytes that are no picture leave the clipboard as it was.
void picture_to_clipboard(QByteArrayView picture);

// The clipboard's image as 24-bit BMP bytes; empty when the clipboard holds no image (text, or
// nothing) or one beyond the program's picture limits (too_large, when given, then says so).
QByteArray clipboard_picture_bytes(bool* too_large = nullptr);

}  // namespace board
