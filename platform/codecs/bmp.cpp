/*
 * Turns BMP bytes into RGB32 images, writes 24-bit BMPs, and judges or decodes picture bytes of
 * other formats through Qt. The BMP readers share one gate, check_layout, which parses the headers
 * into a Layout and bounds-checks the palette and pixel data, so the loops after it index the
 * bytes directly. Compressed BMPs fail that gate but are flagged, and decode_picture then passes
 * them to Qt's reader. The checks try the headers first and decode only when those do not settle
 * the matter. No state outlives a call.
 */
#include "platform/codecs/bmp.h"

#include "platform/codecs/bmp_rows.h"

#include <QBuffer>
#include <QImageReader>

#include <bit>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// Values 0, 3 and 6 are raw pixels read here; 1, 2, 4 and 5 are the ones check_layout reports as
// compressed.
constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiJpeg = 4,
                        kBiPng = 5, kBiAlphaBitfields = 6;

// Little-endian fields of a byte range; reads outside the range give 0. The range may be the
// first bytes of a longer file (`length` bytes in all): a header read that would need more of
// them sets `wanted_more`, while the pixel data is checked against the length alone.
struct Fields {
    const unsigned char* data;
    qsizetype size;
    // Defaults to size, meaning the range is the whole file; in() can then never set wanted_more.
    // It must stay declared after size, which its initializer reads.
    qint64 length = size;
    // Mutable because the readers are const and check_layout takes the fields by const reference,
    // yet the caller needs to learn of a short head.
    mutable bool wanted_more = false;
    bool in(qint64 at, qint64 count) const {
        if (at < 0 || count < 0) return false;
        if (at + count <= size) return true;
        if (at + count <= length) wanted_more = true;
        return false;
    }
    // Tests the stated file length only, so a true result does not mean the bytes are in memory
    // unless length equals size.
    bool in_file(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && at + count <= length; }
    std::uint32_t u16(qint64 at) const {
        return in(at, 2) ? std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 : 0;
    }
    // All four bytes are tested first, so a field cut by the end reads as 0 and never as its lower
    // half.
    std::uint32_t u32(qint64 at) const { return in(at, 4) ? u16(at) | u16(at + 2) << 16 : 0; }
    std::int32_t i32(qint64 at) const { return static_cast<std::int32_t>(u32(at)); }
};

// One channel of a bit-field layout, scaled to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    // 64-bit so that v * 255 in value() cannot overflow, even with a mask of all 32 bits.
    std::uint64_t max = 0;
    explicit Channel(std::uint32_t m) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    // Rounds to the nearest level. With mask 0x7C00, shift is 10 and max 31, so a stored 16 gives
    // (16 * 255 + 15) / 31 = 132, and 31 gives 255. An empty mask gives 0, which also avoids
    // dividing by zero.
    std::uint32_t value(std::uint32_t pixel) const {
        if (max == 0) return 0;
        const std::uint64_t v = (pixel & mask) >> shift;
        return static_cast<std::uint32_t>((v * 255 + max / 2) / max);
    }
};

// Filled only by a successful check_layout, after which the palette and pixel ranges are known to
// lie inside the file. The masks stay 0 below 16 bits and at 24 bits, where no reader uses them.
struct Layout {
    qint64 width = 0;
    qint64 height = 0;  // always positive here
    bool top_down = false;
    int bpp = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t masks[3] = {0, 0, 0};
    qint64 palette_at = 0;
    int palette_count = 0;
    int palette_entry = 4;
    qint64 data_at = 0;
};

enum class LayoutResult { ok, damaged, too_large };

// Reads the headers; not ok when they are not a BMP we can read (too_large: a BMP whose sides
// pass the picture limits). `compressed` tells the caller that the file is a BMP whose pixels
// are compressed.
LayoutResult check_layout(const Fields& f, Layout& out, bool* compressed = nullptr) {
    constexpr LayoutResult damaged = LayoutResult::damaged;
    // 26 bytes are the 14-byte file header and the smallest, 12-byte, info header. The range test
    // comes first because data[0] and data[1] are read unchecked.
    if (!f.in(0, 26) || f.data[0] != 'B' || f.data[1] != 'M') return damaged;
    const std::uint32_t offset = f.u32(10);
    const qint64 header = f.u32(14);
    Layout l;
    if (header == 12) {
        l.width = f.u16(18);
        l.height = f.u16(20);
        l.bpp = static_cast<int>(f.u16(24));
        l.palette_entry = 3;
    } else if (header >= 40 && f.in(14, header)) {
        l.width = f.i32(18);
        // Widened before negating: the lowest 32-bit value has no positive counterpart in 32 bits.
        const qint64 height = f.i32(22);
        l.top_down = height < 0;
        l.height = height < 0 ? -height : height;
        l.bpp = static_cast<int>(f.u16(28));
        l.compression = f.u32(30);
    } else {
        return damaged;
    }
    // Set before the rejections below, so a caller learns of compression even though the result is
    // not ok. The returns above leave it untouched; callers start it at false.
    if (compressed) {
        *compressed = l.compression == kBiRle8 || l.compression == kBiRle4 ||
                      l.compression == kBiJpeg || l.compression == kBiPng;
    }
    if (l.width <= 0 || l.height <= 0) return damaged;
    // Comes before the depth and length checks, so an oversized BMP reports too_large even if it
    // is also compressed or cut short.
    if (!picture_size_allowed(l.width, l.height)) return LayoutResult::too_large;

    qint64 after_header = 14 + header;
    switch (l.bpp) {
    case 1: case 4: case 8: case 24:
        if (l.compression != kBiRgb) return damaged;
        break;
    case 16: case 32:
        if (l.compression == kBiRgb) {
            if (l.bpp == 16) {
                l.masks[0] = 0x7C00; l.masks[1] = 0x03E0; l.masks[2] = 0x001F;
            } else {
                l.masks[0] = 0xFF0000; l.masks[1] = 0xFF00; l.masks[2] = 0xFF;
            }
        } else if (l.compression == kBiBitfields || l.compression == kBiAlphaBitfields) {
            // Version 2 and later headers hold the masks; the 40-byte header is followed by them.
            const qint64 at = 14 + 40;
            if (!f.in(at, 12)) return damaged;
            for (int i = 0; i < 3; ++i) l.masks[i] = f.u32(at + 4 * i);
            // Only after a 40-byte header do the masks take extra room and push the palette
            // position on; in longer headers they are already counted in header.
            if (header == 40) after_header += l.compression == kBiAlphaBitfields ? 16 : 12;
        } else {
            return damaged;
        }
        break;
    default:
        return damaged;
    }

    l.palette_at = after_header;
    if (l.bpp <= 8) {
        const std::uint32_t used = header >= 40 ? f.u32(46) : 0;
        const int full = 1 << l.bpp;
        // Capped at the depth's full count, at most 256, which is the size of decode_bmp's table.
        // At 4 bits a stored 0 or 300 gives 16, and 10 stays 10.
        l.palette_count = used == 0 || used > std::uint32_t(full) ? full : static_cast<int>(used);
        // Uses in(), not in_file(): decode_bmp reads the entries unchecked, and a palette reaching
        // past a partial head must set wanted_more.
        if (!f.in(l.palette_at, qint64(l.palette_count) * l.palette_entry)) return damaged;
    }
    const qint64 computed = l.palette_at + qint64(l.palette_count) * l.palette_entry;
    if (offset == 0) {
        l.data_at = computed;
    } else if (offset < 14 + header) {
        return damaged;
    } else {
        l.data_at = offset;
    }

    // Every row but the last must be whole; the last may lack its padding.
    const qint64 stride = (l.width * l.bpp + 31) / 32 * 4;
    // At 24 bits and width 5, a row has 15 pixel bytes in a stride of 16. The final row may end
    // with the file after those 15, so code reading rows must not touch the padding.
    const qint64 last_row = (l.width * l.bpp + 7) / 8;
    if (!f.in_file(l.data_at, stride * (l.height - 1) + last_row)) return damaged;
    // Written only on success; after a failure the caller's Layout still holds what it had before.
    out = l;
    return LayoutResult::ok;
}

bool read_layout(const Fields& f, Layout& out, bool* compressed = nullptr) {
    return check_layout(f, out, compressed) == LayoutResult::ok;
}

void indexed_row(const unsigned char* src, std::uint32_t* dst, int width, int bpp,
                 const std::uint32_t* palette) {
    const int per_byte = 8 / bpp;
    const unsigned mask = (1u << bpp) - 1;
    for (int x = 0; x < width; ++x) {
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0; at 1 bit, x = 0 shifts by 7.
        const int shift = 8 - bpp * (x % per_byte + 1);
        dst[x] = palette[(src[x / per_byte] >> shift) & mask];
    }
}

}  // namespace

QImage decode_bmp(QByteArrayView bytes) {
    const Fields f{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    Layout l;
    if (!read_layout(f, l)) return {};
    const int width = static_cast<int>(l.width);
    const int height = static_cast<int>(l.height);
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};

    // Indices beyond the stored palette are black.
    std::uint32_t palette[256];
    for (std::uint32_t& c : palette) c = 0xFF000000u;
    for (int i = 0; i < l.palette_count; ++i) {
        const qint64 at = l.palette_at + qint64(i) * l.palette_entry;
        palette[i] = 0xFF000000u | std::uint32_t(f.data[at + 2]) << 16 |
                     std::uint32_t(f.data[at + 1]) << 8 | f.data[at];
    }
    // The usual 32-bit order, whether implied or spelled out by masks, takes the fast row
    // conversion; other masks go through Channel pixel by pixel.
    const bool plain32 = l.bpp == 32 && l.masks[0] == 0xFF0000 && l.masks[1] == 0xFF00 &&
                         l.masks[2] == 0xFF;
    const Channel red(l.masks[0]), green(l.masks[1]), blue(l.masks[2]);

    const qint64 stride = (l.width * l.bpp + 31) / 32 * 4;
    for (int y = 0; y < height; ++y) {
        // Bottom-up files store the last picture row first: with height 3, y = 0 reads stored row
        // 2.
        const qint64 stored = l.top_down ? y : height - 1 - y;
        const unsigned char* src = f.data + l.data_at + stored * stride;
        auto* dst = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        if (l.bpp == 24) {
            bgr24_to_rgb32_row(src, dst, width);
        } else if (plain32) {
            bgrx32_to_rgb32_row(src, dst, width);
        } else if (l.bpp <= 8) {
            indexed_row(src, dst, width, l.bpp, palette);
        } else {
            const int step = l.bpp / 8;
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = src + step * x;
                std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
                if (step == 4) v |= std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
                dst[x] = 0xFF000000u | red.value(v) << 16 | green.value(v) << 8 | blue.value(v);
            }
        }
    }
    return image;
}

QSize bmp_picture_size(QByteArrayView bytes) {
    const Fields f{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    Layout l;
    if (!read_layout(f, l)) return {};
    return QSize(static_cast<int>(l.width), static_cast<int>(l.height));
}

std::optional<BmpPixelRows> bmp_pixel_rows(QByteArrayView bytes) {
    const Fields f{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    Layout l;
    if (!read_layout(f, l) || l.bpp < 16) return std::nullopt;
    BmpPixelRows rows;
    rows.data_at = l.data_at;
    rows.stride = (l.width * l.bpp + 31) / 32 * 4;
    // Exact without rounding, as the depths left here are whole bytes.
    rows.row_bytes = l.width * l.bpp / 8;
    rows.rows = l.height;
    rows.bytes_per_pixel = l.bpp / 8;
    return rows;
}

QByteArray encode_bmp24(const QImage& source) {
    if (source.isNull()) return {};
    QImage image = source;
    // Both accepted formats hold 0xAARRGGBB words, which the row conversion expects; anything else
    // is converted first.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const qint64 width = image.width(), height = image.height();
    const qint64 stride = (width * 3 + 3) / 4 * 4;
    const qint64 total = 54 + stride * height;
    // The file size field has 32 bits, so a larger result is refused with empty bytes.
    if (total > 0xFFFFFFFFll) return {};

    // The zero fill supplies the row padding and every header field not set below.
    QByteArray out(static_cast<qsizetype>(total), '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    auto put16 = [p](int at, std::uint32_t v) { p[at] = v & 0xFF; p[at + 1] = (v >> 8) & 0xFF; };
    auto put32 = [&](int at, std::uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
    p[0] = 'B';
    p[1] = 'M';
    put32(2, static_cast<std::uint32_t>(total));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, static_cast<std::uint32_t>(stride * height));
    for (qint64 y = 0; y < height; ++y) {
        // The positive height written above means bottom-up, so file row 0 comes from the image's
        // last row.
        const auto* src = reinterpret_cast<const std::uint32_t*>(
            image.constScanLine(static_cast<int>(height - 1 - y)));
        rgb32_to_bgr24_row(src, p + 54 + y * stride, static_cast<int>(width));
    }
    return out;
}

std::optional<PictureCheck> check_picture_head(QByteArrayView head, qint64 length) {
    if (length < head.size()) return std::nullopt;
    const Fields f{reinterpret_cast<const unsigned char*>(head.data()), head.size(), length};
    if (head.size() < 2 || f.data[0] != 'B' || f.data[1] != 'M') return std::nullopt;
    Layout l;
    bool compressed = false;
    const LayoutResult result = check_layout(f, l, &compressed);
    if (result == LayoutResult::ok) {
        return PictureCheck{PictureFault::none, QSize(static_cast<int>(l.width), static_cast<int>(l.height))};
    }
    // Final even for a partial head, since the sides were read from bytes that are present.
    if (result == LayoutResult::too_large) return PictureCheck{PictureFault::too_large, {}};
    // Compressed pixels are checked by decoding; headers beyond head need the whole file.
    if (compressed || f.wanted_more) return std::nullopt;
    return PictureCheck{PictureFault::damaged, {}};
}

PictureCheck check_picture(QByteArrayView bytes, QImage* decoded) {
    // The whole file is passed as its own head, so nothing comes back only for non-BMP bytes and
    // compressed BMPs.
    if (const std::optional<PictureCheck> by_header = check_picture_head(bytes, bytes.size())) {
        return *by_header;
    }
    // Asked before decoding because decode_picture gives a null image for oversized and broken
    // pictures alike; this also spares the decode.
    const QSize stated = picture_header_size(bytes);
    if (stated.isValid() && !picture_size_allowed(stated.width(), stated.height())) {
        return PictureCheck{PictureFault::too_large, {}};
    }
    QImage image = decode_picture(bytes);
    if (image.isNull()) return PictureCheck{PictureFault::damaged, {}};
    // Takes the size before the image is moved out below.
    const PictureCheck check{PictureFault::none, image.size()};
    if (decoded) *decoded = std::move(image);
    return check;
}

QImage decode_picture(QByteArrayView bytes) {
    const Fields f{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    if (bytes.size() >= 2 && f.data[0] == 'B' && f.data[1] == 'M') {
        QImage image = decode_bmp(bytes);
        Layout l;
        bool compressed = false;
        // Parsed again only for the compressed flag. An uncompressed BMP that decode_bmp refused
        // stays null and is not offered to Qt.
        read_layout(f, l, &compressed);
        // Compressed BMPs are rare; Qt's reader knows them.
        if (!image.isNull() || !compressed) return image;
    }
    // Wraps the caller's memory without copying, so bytes must stay alive until the read is done.
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Refuses by the stated size before pixels are decoded; the test after read() covers formats
    // that state none or decode to another size.
    if (size.isValid() && !picture_size_allowed(size.width(), size.height())) return {};
    QImage image = reader.read();
    if (image.isNull() || !picture_size_allowed(image.width(), image.height())) return {};
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

QSize picture_header_size(QByteArrayView bytes) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    return reader.size();
}

}  // namespace platform
