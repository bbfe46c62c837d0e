#pragma once
// Flipping and rotating whole pictures, each giving a new picture (the bitmap object of the
// run time's support library). Thread: any.
#include <QImage>
#include <QSize>

#include <cstdint>

namespace platform {

// The picture mirrored left to right (horizontal) and/or top to bottom (vertical).
QImage flip_picture(const QImage& picture, bool horizontal, bool vertical);

// The size a picture of width x height takes when rotated by degrees: the box that fits the
// rotated picture (exact for multiples of 90 degrees).
QSize rotated_size(int width, int height, double degrees);

// The picture rotated by degrees (counter-clockwise, as the board's angles turn), on a picture of
// rotated_size whose corners the rotation leaves uncovered are filled with fill (0x00BBGGRR).
// Pixels are taken nearest-neighbour, so every pixel is either the picture's or the fill; the
// caller checks rotated_size against its limits first.
QImage rotate_picture(const QImage& picture, double degrees, std::uint32_t fill);

}  // namespace platform
