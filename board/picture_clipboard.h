#pragma once
// Pictures to the system clipboard. Thread: the user-interface thread only.
#include <QByteArrayView>

namespace board {

// Puts the picture the bytes hold (BMP or any format the program reads) on the clipboard as an
// image. Bytes that are no picture leave the clipboard as it was.
void picture_to_clipboard(QByteArrayView picture);

}  // namespace board
