#pragma once
// Turning the rows of a server image (any true-colour layout) into Format_RGB32 pixels.
// Thread: any (pure pixel work).
#include <QImage>
#include <QPoint>

#include <cstdint>

namespace platform {

struct ServerPixelLayout {
    int bits_per_pixel = 32;      // 16, 24 or 32
    int bytes_per_line = 0;
    std::uint32_t red_mask = 0xFF0000;
    std::uint32_t green_mask = 0x00FF00;
    std::uint32_t blue_mask = 0x0000FF;
    bool msb_first = false;       // byte order of a pixel in memory
};

// Copies width x height pixels of data, laid out as layout says, into target (Format_RGB32)
// with their top-left corner at `at`; the caller keeps the rectangle inside target. The common
// layout (32 bits, 8-8-8 masks, least significant byte first) takes a fast path; others go pixel
// by pixel. Returns false, copying nothing, for a layout it cannot read.
bool copy_server_pixels(const uchar* data, const ServerPixelLayout& layout, int width, int height,
                        QImage& target, QPoint at);

// The same through the plain per-pixel path only, which tests compare the fast path against.
bool copy_server_pixels_scalar(const uchar* data, const ServerPixelLayout& layout, int width,
                               int height, QImage& target, QPoint at);

}  // namespace platform
