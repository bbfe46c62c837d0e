/*
 * Converts server pixel rows to RGB32 in one of two ways. copy_server_pixels only sets the top
 * byte of each pixel when the layout is the common one; otherwise it hands over to
 * copy_server_pixels_scalar, which builds each pixel from its bytes and scales the channels
 * through Channel. Both check the pointer, the layout and the target rectangle before the first
 * write.
 */
#include "platform/capture/pixel_rows.h"

#include <bit>

namespace platform {
namespace {

// Scales a masked channel value to 8 bits.
struct Channel {
    int shift = 0;
    int bits = 0;
    std::uint32_t mask = 0;

    explicit Channel(std::uint32_t m) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        bits = std::popcount(m);
    }
    // The shifted mask and the mask plus one share no bit only when the ones form a single run:
    // 0x1F & 0x20 is 0, but 0x1B & 0x1C is 0x18.
    bool usable() const { return bits > 0 && bits <= 16 && ((mask >> shift) & ((mask >> shift) + 1)) == 0; }
    std::uint32_t value(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel & mask) >> shift;
        // Wide channels lose their low bits: the 10-bit value 1023 becomes 255.
        if (bits >= 8) return v >> (bits - 8);
        const std::uint32_t top = (1u << bits) - 1;
        // Adding half of top rounds to the nearest value: 5-bit 16 gives (4080 + 15) / 31 = 132,
        // and 31 gives 255.
        return (v * 255 + top / 2) / top;
    }
};

bool layout_readable(const ServerPixelLayout& layout, int width) {
    if (layout.bits_per_pixel != 16 && layout.bits_per_pixel != 24 && layout.bits_per_pixel != 32)
        return false;
    if (layout.bytes_per_line < width * (layout.bits_per_pixel / 8)) return false;
    return Channel(layout.red_mask).usable() && Channel(layout.green_mask).usable() &&
           Channel(layout.blue_mask).usable();
}

bool fits(const QImage& target, QPoint at, int width, int height) {
    return target.format() == QImage::Format_RGB32 && at.x() >= 0 && at.y() >= 0 &&
           at.x() + width <= target.width() && at.y() + height <= target.height();
}

}  // namespace

bool copy_server_pixels_scalar(const uchar* data, const ServerPixelLayout& layout, int width,
                               int height, QImage& target, QPoint at) {
    // An empty rectangle succeeds before the pointer and layout are looked at.
    if (width <= 0 || height <= 0) return true;
    if (data == nullptr || !layout_readable(layout, width) || !fits(target, at, width, height))
        return false;
    const Channel red(layout.red_mask), green(layout.green_mask), blue(layout.blue_mask);
    const int bytes = layout.bits_per_pixel / 8;
    for (int y = 0; y < height; ++y) {
        // Rows may carry padding, so each one starts from bytes_per_line and not where the last
        // one ended.
        const uchar* src = data + static_cast<qsizetype>(y) * layout.bytes_per_line;
        auto* dst = reinterpret_cast<std::uint32_t*>(target.scanLine(at.y() + y)) + at.x();
        for (int x = 0; x < width; ++x, src += bytes) {
            std::uint32_t pixel = 0;
            for (int b = 0; b < bytes; ++b) {
                // The bytes F8 00 of a 16-bit pixel make 0xF800 with the most significant byte
                // first, and 0x00F8 otherwise.
                const int shift = layout.msb_first ? (bytes - 1 - b) * 8 : b * 8;
                pixel |= static_cast<std::uint32_t>(src[b]) << shift;
            }
            dst[x] = 0xFF000000u | (red.value(pixel) << 16) | (green.value(pixel) << 8) |
                     blue.value(pixel);
        }
    }
    return true;
}

bool copy_server_pixels(const uchar* data, const ServerPixelLayout& layout, int width, int height,
                        QImage& target, QPoint at) {
    // The host must be little-endian too, so that a word read from memory already equals the pixel
    // value.
    const bool common = layout.bits_per_pixel == 32 && layout.red_mask == 0xFF0000 &&
                        layout.green_mask == 0x00FF00 && layout.blue_mask == 0x0000FF &&
                        !layout.msb_first && std::endian::native == std::endian::little;
    if (!common) return copy_server_pixels_scalar(data, layout, width, height, target, at);
    if (width <= 0 || height <= 0) return true;
    if (data == nullptr || layout.bytes_per_line < width * 4 || !fits(target, at, width, height))
        return false;
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(
            data + static_cast<qsizetype>(y) * layout.bytes_per_line);
        auto* dst = reinterpret_cast<std::uint32_t*>(target.scanLine(at.y() + y)) + at.x();
        // The server leaves the top byte undefined; RGB32 wants it 0xFF.
        for (int x = 0; x < width; ++x) dst[x] = src[x] | 0xFF000000u;
    }
    return true;
}

}  // namespace platform
