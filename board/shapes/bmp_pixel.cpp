/*
 * Reads the colour of one pixel straight from a BMP's bytes without decoding the picture. The
 * header gives size, depth and compression; from these come the row's length, its place in the
 * file and the pixel's offset, which is checked against the bytes before it is read. The result
 * has red in the low byte, and -1 stands for bytes, formats or positions that cannot be read.
 */
#include "board/shapes/bmp_pixel.h"

#include <cstdint>
#include <cstdlib>

namespace board {

namespace {

// Every header value is widened to 64 bits and every sum and product checked, so that no
// value a damaged file can hold wraps around into a position inside the bytes.
class Bytes {
public:
    explicit Bytes(QByteArrayView bytes) : bytes_(bytes) {}

    bool has(std::int64_t offset, std::int64_t length) const {
        // Compares with size() - offset instead of adding offset and length, since that sum could
        // overflow.
        return offset >= 0 && length >= 0 && offset <= size() && length <= size() - offset;
    }
    // Does not check the offset: has() must have covered the bytes first, here and in the wider
    // reads built on it.
    std::uint32_t u8(std::int64_t offset) const {
        return static_cast<unsigned char>(bytes_[static_cast<qsizetype>(offset)]);
    }
    std::uint32_t u16(std::int64_t offset) const { return u8(offset) | (u8(offset + 1) << 8); }
    std::uint32_t u32(std::int64_t offset) const {
        return u16(offset) | (u16(offset + 2) << 16);
    }
    std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }

private:
    QByteArrayView bytes_;
};

bool add(std::int64_t a, std::int64_t b, std::int64_t& sum) {
    return !__builtin_add_overflow(a, b, &sum);
}

bool multiply(std::int64_t a, std::int64_t b, std::int64_t& product) {
    return !__builtin_mul_overflow(a, b, &product);
}

constexpr std::int64_t file_header_size = 14;
// Red 255 alone gives 255, blue 255 alone 16711680. No colour is negative, so none can be taken
// for the -1 of a failure.
constexpr int colour_from(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return static_cast<int>(red + green * 256 + blue * 65536);
}

}  // namespace

int bmp_pixel_colour(QByteArrayView bmp, int x, int y) {
    const Bytes bytes(bmp);
    if (!bytes.has(0, 2) || bmp[0] != 'B' || bmp[1] != 'M') return -1;
    // 34 bytes reach to the end of the compression field, the last one read for every depth.
    if (!bytes.has(0, 34)) return -1;
    const std::int64_t header_size = bytes.u32(14);
    const std::int64_t width = static_cast<std::int32_t>(bytes.u32(18));
    const std::int64_t height = static_cast<std::int32_t>(bytes.u32(22));
    const std::int64_t bits = bytes.u16(28);
    const std::uint32_t compression = bytes.u32(30);
    if (compression != 0 && compression != 3) return -1;

    // A negative height means rows stored from the top down. It is already 64 bits wide, so even
    // the lowest 32-bit value has an absolute value.
    const std::int64_t rows = std::llabs(height);
    if (x < 0 || y < 0 || x > width - 1 || y > rows - 1) return -1;

    // What lies between the information header and the pixel data.
    std::int64_t between = 0;
    switch (bits) {
    case 1:
    case 4:
    case 8: {
        if (!bytes.has(46, 4)) return -1;
        const std::int64_t colours_used = bytes.u32(46);
        // A count of 0 means a full palette of 4-byte entries: 8 bits give 4 << 8 = 1024 bytes.
        between = colours_used != 0 ? colours_used * 4 : std::int64_t{4} << bits;
        break;
    }
    case 16:
    case 32:
        between = compression == 3 ? 12 : 0;
        break;
    case 24:
        between = 0;
        break;
    default:
        return -1;
    }

    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits need 15 bytes and take 16.
    const std::int64_t stride = (width * bits + 31) / 32 * 4;
    // With a positive height the bottom row comes first: in 10 rows, y = 0 is stored row 9.
    const std::int64_t row = height > 0 ? height - 1 - y : y;
    const std::int64_t header_end = file_header_size + header_size;
    std::int64_t row_offset = 0;
    std::int64_t p = 0;
    if (!multiply(row, stride, row_offset) || !add(header_end, between, p) ||
        !add(p, row_offset, p) || !add(p, std::int64_t{x} * bits / 8, p)) {
        return -1;
    }

    switch (bits) {
    case 24:
        if (!bytes.has(p, 3)) return -1;
        return colour_from(bytes.u8(p + 2), bytes.u8(p + 1), bytes.u8(p));
    case 32: {
        if (!bytes.has(p, 4)) return -1;
        const std::uint32_t v = bytes.u32(p);
        return colour_from((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    case 16: {
        if (!bytes.has(p, 2)) return -1;
        bool five_six_five = false;
        if (compression == 3) {
            if (!bytes.has(header_end, 4)) return -1;
            // A red mask of 0xF800 means 5-6-5 bits; anything else is read as 5-5-5.
            five_six_five = bytes.u32(header_end) == 0xF800;
        }
        const std::uint32_t w = bytes.u16(p);
        if (five_six_five) {
            return colour_from(((w >> 11) & 0x1F) * 255 / 31, ((w >> 5) & 0x3F) * 255 / 63,
                               (w & 0x1F) * 255 / 31);
        }
        return colour_from(((w >> 10) & 0x1F) * 255 / 31, ((w >> 5) & 0x1F) * 255 / 31,
                           (w & 0x1F) * 255 / 31);
    }
    default: {  // 1, 4 or 8 bits: a palette index
        if (!bytes.has(p, 1)) return -1;
        std::uint32_t v = bytes.u8(p);
        // k is the pixel's place in its byte counted from 1, and 0 for the last one, which needs
        // no shift. At 4 bits, x = 0 gives k = 1 and takes the high half, x = 1 gives 0 and takes
        // the low half. At 8 bits k is always 0.
        const std::int64_t k = (std::int64_t{x} + 1) & (8 / bits - 1);
        if (k > 0) v >>= 8 - k * bits;
        const std::int64_t index = v & ((1u << bits) - 1);
        const std::int64_t q = header_end + index * 4;
        if (!bytes.has(q, 3)) return -1;
        return colour_from(bytes.u8(q + 2), bytes.u8(q + 1), bytes.u8(q));
    }
    }
}

}  // namespace board
