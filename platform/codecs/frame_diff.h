#pragma once
// The rectangle in which two frames of one size differ: the hot loop that lets a mostly still
// recording store only what changed. Thread: any.
#include "platform/codecs/pixel_view.h"

#include <QRect>

namespace platform {

// The smallest rectangle holding every pixel where a and b differ (whole 32-bit words are
// compared); an empty rectangle when they are equal. Both views must have the same size.
QRect changed_rect(const PixelView& a, const PixelView& b);
// Plain pixel-by-pixel reference for changed_rect.
QRect changed_rect_scalar(const PixelView& a, const PixelView& b);

}  // namespace platform
