#pragma once
// The largest pictures the readers decode. Thread: any.
#include <QtGlobal>

namespace platform {

// Largest side of a picture that the readers accept; larger ones count as damaged.
inline constexpr int kMaxPictureSide = 16384;
// Largest number of pixels of a picture the program makes or takes in (a board, a GIF screen, a
// picture file, a self-playing board): one frame of 16384 × 16384 would already be 1 GB. Larger
// ones are refused like a side too long.
inline constexpr qint64 kMaxPicturePixels = 64'000'000;

// Whether a picture of width × height stays within kMaxPictureSide and kMaxPicturePixels
// (sides of 0 count as an empty picture and pass).
inline constexpr bool picture_size_allowed(qint64 width, qint64 height) {
    return width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

}  // namespace platform
