#pragma once
// BMP reading and writing, and pictures of any format the program reads. Thread: any.
#include "platform/codecs/picture_limits.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

#include <optional>

namespace platform {

// Decodes a BMP file held in memory into a Format_RGB32 image.
// Takes the 12-byte core header and the 40-byte and later headers; 1, 4 and 8 bits per pixel with
// a palette, 16 bits (5-5-5, or any masks through BI_BITFIELDS), 24 and 32 bits; rows stored
// bottom-up (positive height) or top-down (negative height). The pixels are read where the
// file's pixel-data offset says. Compressed (RLE, JPEG, PNG) or truncated data, a side of 0 or
// above kMaxPictureSide, an area above kMaxPicturePixels and any inconsistent header give a
// null image.
QImage decode_bmp(QByteArrayView bytes);

// The size of the picture a BMP file holds when decode_bmp would decode it (its headers and
// pixel data whole); an invalid size otherwise. Reads the headers only.
QSize bmp_picture_size(QByteArrayView bytes);

// Where the pixel bytes of an uncompressed direct-colour BMP (16, 24 or 32 bits) lie: rows rows
// of stride bytes from data_at, the first row_bytes of each being pixels (the rest padding).
// Nothing for other BMPs (palettes, compression) and for bytes that are no BMP we read.
struct BmpPixelRows {
    qint64 data_at = 0;
    qint64 stride = 0;
    qint64 row_bytes = 0;
    qint64 rows = 0;
    int bytes_per_pixel = 0;
};
std::optional<BmpPixelRows> bmp_pixel_rows(QByteArrayView bytes);

// Writes an image as a 24-bit bottom-up BMP with the 54-byte header. Row padding and the
// header's unused fields are always zero, so equal images give equal bytes. A null image gives
// empty bytes.
QByteArray encode_bmp24(const QImage& image);

// Decodes picture bytes of any format the program reads: BMP through decode_bmp, the others
// (JPEG, PNG, GIF's first frame, TIFF) through Qt's readers. The result is Format_RGB32, or
// Format_ARGB32 when the picture has an alpha channel; a null image when the bytes are not a
// picture.
QImage decode_picture(QByteArrayView bytes);

// The size that picture bytes of any of those formats give in their header, without decoding
// the pixels; invalid when the bytes name no size.
QSize picture_header_size(QByteArrayView bytes);

// Whether picture bytes are a picture the program takes in (frames, drafts, imported files).
enum class PictureFault {
    none,
    damaged,    // no picture of a format we read, cut short, or not decodable
    too_large,  // a side or the area beyond the picture limits
};
struct PictureCheck {
    PictureFault fault = PictureFault::damaged;
    QSize size;  // the picture's size when fault is none
};
// Uncompressed BMPs are checked by their headers against their length (as decode_bmp would
// take them), without decoding; other pictures (compressed BMPs, JPEG, PNG, GIF, TIFF) are
// decoded, and where decoded is given it receives that picture (as decode_picture gives it),
// so that a caller who needs it does not decode it twice.
PictureCheck check_picture(QByteArrayView bytes, QImage* decoded = nullptr);
// The check of an uncompressed BMP of length bytes from its first bytes, head, alone; nothing
// when head does not settle it (another format, compressed pixels, headers reaching beyond
// head): check_picture on the whole file does then.
std::optional<PictureCheck> check_picture_head(QByteArrayView head, qint64 length);

}  // namespace platform
