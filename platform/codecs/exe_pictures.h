#pragma once
// Pictures made safe for the self-playing container, whose frame data is split on the frame
// separator: no picture written there may hold the separator's 8 bytes. Thread: any.
#include <QByteArray>

namespace platform {

// picture as it may be written into the frame data: unchanged when it does not hold the
// separator and begins like a picture the reader takes (nearly always). A 16, 24 or 32-bit BMP
// gets the least significant bit of one pixel byte of each occurrence changed (never a header
// or padding byte: a pixel moves by one level, which no eye sees); any other picture (JPEG,
// PNG, GIF, a BMP with a palette, or a format the reader does not take as a frame) is first
// made a 24-bit BMP. Bytes that are no picture at all become an empty picture.
QByteArray separator_free_picture(QByteArray picture);

}  // namespace platform
