#include "platform/codecs/exe_pictures.h"

#include "platform/codecs/bmp.h"
#include "platform/codecs/self_playing_container.h"

#include <QByteArrayView>

#include <algorithm>

namespace platform {

namespace {

QByteArrayView separator() {
    return QByteArrayView(EXE_FRAME_SEPARATOR, EXE_FRAME_SEPARATOR_LENGTH);
}

bool is_pixel_byte(const BmpPixelRows& rows, qint64 at) {
    if (at < rows.data_at) return false;
    const qint64 row = (at - rows.data_at) / rows.stride;
    const qint64 column = (at - rows.data_at) % rows.stride;
    if (row >= rows.rows || column >= rows.row_bytes) return false;
    // The fourth byte of a 32-bit pixel may be alpha: the colour bytes are changed instead.
    return rows.bytes_per_pixel != 4 || column % 4 != 3;
}

bool holds_separator_near(const QByteArray& bytes, qint64 at) {
    const qint64 from = std::max<qint64>(0, at - (EXE_FRAME_SEPARATOR_LENGTH - 1));
    const qint64 to = std::min<qint64>(bytes.size(), at + EXE_FRAME_SEPARATOR_LENGTH);
    return QByteArrayView(bytes).sliced(from, to - from).indexOf(separator()) >= 0;
}

// Changes one pixel byte of every occurrence, each change checked not to make another one.
// False when an occurrence holds no pixel byte that can take the change.
bool tweak_pixels(QByteArray& bmp, const BmpPixelRows& rows) {
    for (qsizetype at = bmp.indexOf(separator()); at >= 0; at = bmp.indexOf(separator(), at + 1)) {
        bool mended = false;
        for (qint64 k = 0; k < EXE_FRAME_SEPARATOR_LENGTH && !mended; ++k) {
            const qint64 p = at + k;
            if (!is_pixel_byte(rows, p)) continue;
            bmp[p] = static_cast<char>(bmp[p] ^ 1);
            mended = !holds_separator_near(bmp, p);
            if (!mended) bmp[p] = static_cast<char>(bmp[p] ^ 1);
        }
        if (!mended) return false;
    }
    return true;
}

}  // namespace

QByteArray separator_free_picture(QByteArray picture) {
    // The reader takes no frame that does not begin like a picture of its formats.
    const bool taken = picture.isEmpty() || starts_like_exe_picture(picture);
    if (taken && picture.indexOf(separator()) < 0) return picture;
    if (taken) {
        if (const std::optional<BmpPixelRows> rows = bmp_pixel_rows(picture)) {
            QByteArray mended = picture;
            if (tweak_pixels(mended, *rows)) return mended;
        }
    }
    QByteArray bmp = encode_bmp24(decode_picture(picture));
    if (bmp.isEmpty()) return {};
    const std::optional<BmpPixelRows> rows = bmp_pixel_rows(bmp);
    if (!rows || !tweak_pixels(bmp, *rows)) return {};
    return bmp;
}

}  // namespace platform
