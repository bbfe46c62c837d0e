#pragma once
// Colour depth reductions of the animation export. Thread: any.
#include "platform/codecs/colour_map.h"

#include <QImage>

#include <vector>

namespace platform {

// The palette of a reduced depth: 1 bit black and white; 4 bits the 16 standard colours; 8 bits
// the 6×6×6 cube, the 16 standard colours and 24 greys (256 entries, some alike). Empty for
// other depths.
std::vector<Rgb> depth_palette(int bits);

// Reduces an image to the colours of a depth and gives it back as Format_RGB32, whose colours
// are then exactly those of the reduced depth: 1, 4 and 8 bits map to depth_palette(bits),
// 16 bits to 5-5-5 (each channel rounded to 5 bits and widened again). Other depths (0, 24, 32)
// give the image unchanged, only as Format_RGB32.
// Dithering is ordered (a fixed 8×8 threshold pattern), so a pixel's result depends only on its
// colour and position: areas that stay still in a recording stay identical after reduction.
QImage convert_colour_depth(const QImage& image, int bits, bool dither);
// Plain reference for convert_colour_depth (brute-force colour search).
QImage convert_colour_depth_scalar(const QImage& image, int bits, bool dither);

}  // namespace platform
