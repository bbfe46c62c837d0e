/*
 * Reduces images to the colours of a smaller depth, with optional ordered dithering. Both public
 * conversions run the same convert loop and differ only in the colour search they hand it. At 16
 * bits each channel is computed directly; at 1, 4 and 8 bits the pixel is shifted by its dither
 * offset and then replaced by the palette entry found.
 */
#include "platform/codecs/colour_depth.h"

#include <algorithm>

namespace platform {

namespace {

// The 16 colours of the standard VGA palette.
constexpr Rgb kStandard16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                 0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Half the gap between neighbouring palette colours: how far ordered dithering moves a pixel.
int dither_spread(int bits) {
    switch (bits) {
    case 1: return 255;
    case 4: return 128;
    case 8: return 51;
    default: return 0;
    }
}

// A channel rounded (or dithered, threshold 0..63) to 5 bits and widened to 8 again.
inline int to_555(int v, int threshold) {
    // With threshold 127, v = 100 gives (3100 + 127) / 255 = 12, widened to 96 | 3 = 99. Repeating
    // the top bits below makes 31 come out as 255 and 0 as 0.
    const int q = std::min(31, (v * 31 + threshold) / 255);
    return (q << 3) | (q >> 2);
}

template <typename Find>
QImage convert(const QImage& source, int bits, bool dither, Find&& find) {
    // May share pixels with the source; scanLine detaches the copy before the first write, so the
    // source stays unchanged.
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || (bits != 1 && bits != 4 && bits != 8 && bits != 16)) return image;
    const std::vector<Rgb> palette = depth_palette(bits);
    const int spread = dither_spread(bits);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const Rgb c = row[x];
            int r = red_of(c), g = green_of(c), b = blue_of(c);
            // No palette search here. The dither thresholds 0 to 63 become 1 to 253, always less
            // than a whole step of 255.
            if (bits == 16) {
                // Rounding adds half a step; dithering a threshold spread over the whole step.
                const int t = dither ? ((2 * bayer_threshold(x, y) + 1) * 255) / 128 : 127;
                row[x] = 0xFF000000u | rgb(to_555(r, t), to_555(g, t), to_555(b, t));
                continue;
            }
            if (dither) {
                // Centred on zero: at 8 bits, threshold 0 gives -63 * 51 / 128 = -25 and threshold
                // 63 gives +25, about half the cube's step of 51 each way.
                const int offset = ((2 * bayer_threshold(x, y) + 1 - 64) * spread) / 128;
                r = std::clamp(r + offset, 0, 255);
                g = std::clamp(g + offset, 0, 255);
                b = std::clamp(b + offset, 0, 255);
            }
            row[x] = 0xFF000000u | palette[static_cast<std::size_t>(find(palette, rgb(r, g, b)))];
        }
    }
    return image;
}

}  // namespace

std::vector<Rgb> depth_palette(int bits) {
    switch (bits) {
    case 1:
        return {0x000000, 0xFFFFFF};
    case 4:
        return {std::begin(kStandard16), std::end(kStandard16)};
    case 8: {
        // 216 + 16 + 24 = 256 entries, as many as a byte can index. Some standard colours repeat
        // cube colours; the searches prefer the lower index, so the cube's entry wins.
        std::vector<Rgb> palette;
        palette.reserve(256);
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) palette.push_back(rgb(r * 51, g * 51, b * 51));
        palette.insert(palette.end(), std::begin(kStandard16), std::end(kStandard16));
        // Greys between the cube's own: 8, 18, ... 238.
        for (int i = 0; i < 24; ++i) palette.push_back(rgb(8 + 10 * i, 8 + 10 * i, 8 + 10 * i));
        return palette;
    }
    default:
        return {};
    }
}

QImage convert_colour_depth(const QImage& image, int bits, bool dither) {
    NearestColour nearest;
    bool ready = false;
    return convert(image, bits, dither, [&](const std::vector<Rgb>& palette, Rgb c) {
        // The palette exists only inside convert, so the search is built at the first pixel that
        // needs it and then keeps its cache for the whole image.
        if (!ready) {
            nearest = NearestColour(palette, NearestColour::Use::many);
            ready = true;
        }
        return nearest.find_cached(c);
    });
}

QImage convert_colour_depth_scalar(const QImage& image, int bits, bool dither) {
    return convert(image, bits, dither,
                   [](const std::vector<Rgb>& palette, Rgb c) { return nearest_colour_scalar(palette, c); });
}

}  // namespace platform
