#pragma once
// A read-only view of 32-bit pixels (0xAARRGGBB words, alpha ignored), the form in which the
// codecs' hot loops take frames. Thread: any; a view does not own its pixels.
#include <QImage>

#include <cstdint>

namespace platform {

struct PixelView {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    qsizetype stride = 0;  // in pixels, not bytes

    const std::uint32_t* row(int y) const { return pixels + static_cast<qsizetype>(y) * stride; }
    bool empty() const { return pixels == nullptr || width <= 0 || height <= 0; }
};

// The view of an image in one of the 32-bit RGB formats (RGB32, ARGB32); empty for others.
inline PixelView view_of(const QImage& image) {
    if (image.depth() != 32 || image.isNull()) return {};
    return {reinterpret_cast<const std::uint32_t*>(image.constBits()), image.width(), image.height(),
            image.bytesPerLine() / 4};
}

}  // namespace platform
