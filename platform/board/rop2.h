#pragma once
// The sixteen binary raster operations, applied to spans of Format_RGB32 pixels (0xFFRRGGBB).
// A mode is the operation's code minus one; its four bits are the result's truth table: bit 3
// for pen 1 on destination 1, bit 2 for pen 1 on 0, bit 1 for pen 0 on 1, bit 0 for pen 0 on 0.
// Each colour bit is combined on its own, so the channel order does not matter. Thread: any.
#include <cstdint>

namespace platform {

inline constexpr int rop2_mode_count = 16;
inline constexpr int rop2_copy_pen = 12;
inline constexpr int rop2_xor_pen = 6;

// One pixel by the truth table, the definition the span loops are checked against.
std::uint32_t rop2_pixel(int mode, std::uint32_t dst, std::uint32_t src);

// dst[i] = op(dst[i], src[i]) for every i whose source alpha byte is not 0; the others are left
// alone. The result's alpha byte is 0xFF. A mode outside 0..15 changes nothing.
void compose_rop2(int mode, std::uint32_t* dst, const std::uint32_t* src, int count);

// The same, one pixel at a time through rop2_pixel.
void compose_rop2_reference(int mode, std::uint32_t* dst, const std::uint32_t* src, int count);

}  // namespace platform
