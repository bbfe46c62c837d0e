#pragma once
// The 8x8 bitmaps of the hatched and patterned brushes. A set bit paints in the brush colour,
// a clear bit is a gap (left alone, or painted in the text background when that is opaque).
// Bitmaps are aligned to the board's origin: pixel (x, y) uses bit (x & 7) of row (y & 7).
// Thread: any.
#include <array>
#include <cstdint>

namespace platform {

inline constexpr int brush_none = 0;
inline constexpr int brush_solid = 1;
inline constexpr int brush_first_hatch = 2;
inline constexpr int brush_first_pattern = 8;
inline constexpr int brush_type_count = 56;

// Row y's bits; bit x (1 << x) is the pixel in column x.
using BrushBitmap = std::array<std::uint8_t, 8>;

// The bitmap of a hatch or pattern brush (types 2..55); nullptr for none, solid and
// values outside the range.
const BrushBitmap* brush_bitmap(int brush_type);

inline bool brush_bit(const BrushBitmap& bitmap, long long x, long long y) {
    return (bitmap[std::size_t(y & 7)] >> (x & 7)) & 1u;
}

}  // namespace platform
