#pragma once
// Sizes the user types or drags (board, eraser, spray range) stay within what the program can
// hold: 1 to 16384 a side and 64 million pixels in all. Thread: any (pure functions).
#include <QSize>

#include <algorithm>

namespace board {

inline constexpr int user_side_max = 16384;
inline constexpr long long user_pixels_max = 64'000'000;

inline int clamp_user_side(int side) { return std::clamp(side, 1, user_side_max); }

// Both sides clamped; beyond the pixel limit the side that was not to be kept gives way.
inline QSize clamp_user_size(int width, int height, bool keep_width) {
    int w = clamp_user_side(width);
    int h = clamp_user_side(height);
    if (static_cast<long long>(w) * h > user_pixels_max) {
        if (keep_width) {
            h = static_cast<int>(user_pixels_max / w);
        } else {
            w = static_cast<int>(user_pixels_max / h);
        }
    }
    return QSize(w, h);
}

}  // namespace board
