#pragma once
// Reads one pixel's colour straight out of BMP file bytes, without decoding the picture.
// Thread: any (a pure function).
#include <QByteArrayView>

namespace board {

// The colour of pixel (x, y), (0, 0) being the top-left pixel as seen, as 0x00BBGGRR; -1 when
// the bytes are not an uncompressed (or colour-mask) BMP of 1, 4, 8, 16, 24 or 32 bits, the
// position lies outside the picture, or the pixel or its palette entry lies beyond the bytes.
// The pixel data is taken to follow the information header and the palette or masks at once:
// the data offset field is not looked at.
int bmp_pixel_colour(QByteArrayView bmp, int x, int y);

}  // namespace board
