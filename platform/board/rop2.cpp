/*
 * Combines spans of RGB32 pixels with one of sixteen bitwise operations, skipping source pixels
 * whose alpha byte is 0. compose_rop2 chooses the operation once per span and hands it to the loop
 * in compose_with, while compose_rop2_reference works out each pixel from the mode's bits in
 * rop2_pixel. Both ways have to agree for every mode, so a changed case must still match the truth
 * table.
 */
#include "platform/board/rop2.h"

namespace platform {

namespace {

constexpr std::uint32_t opaque = 0xFF000000u;

// The per-mode loop: the operation is a compile-time lambda, the skip a select, so the compiler
// can vectorise the loop.
template <typename Op>
void compose_with(Op op, std::uint32_t* dst, const std::uint32_t* src, int count) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t s = src[i];
        const std::uint32_t d = dst[i];
        // An operation such as ~p clears the alpha byte of an opaque pixel, so it is set again
        // here. A skipped pixel is written back as it was, alpha included.
        dst[i] = (s >> 24) != 0 ? (op(d, s) | opaque) : d;
    }
}

}  // namespace

std::uint32_t rop2_pixel(int mode, std::uint32_t dst, std::uint32_t src) {
    if (mode < 0 || mode >= rop2_mode_count) return dst;
    const std::uint32_t p = src, d = dst;
    std::uint32_t result = 0;
    // Each set bit of mode adds one pen and destination pair: mode 6 is 0110, so the result is (p
    // & ~d) | (~p & d), which is p ^ d.
    if (mode & 8) result |= p & d;
    if (mode & 4) result |= p & ~d;
    if (mode & 2) result |= ~p & d;
    if (mode & 1) result |= ~p & ~d;
    return (result & 0x00FFFFFFu) | opaque;
}

void compose_rop2_reference(int mode, std::uint32_t* dst, const std::uint32_t* src, int count) {
    for (int i = 0; i < count; ++i) {
        if ((src[i] >> 24) != 0) dst[i] = rop2_pixel(mode, dst[i], src[i]);
    }
}

void compose_rop2(int mode, std::uint32_t* dst, const std::uint32_t* src, int count) {
    using u32 = std::uint32_t;
    switch (mode) {
    case 0: compose_with([](u32, u32) { return u32(0); }, dst, src, count); break;
    case 1: compose_with([](u32 d, u32 p) { return ~(p | d); }, dst, src, count); break;
    // The lambdas take the destination first, as compose_with passes it; modes 2, 4, 11 and 13
    // would trade places if the two were swapped.
    case 2: compose_with([](u32 d, u32 p) { return ~p & d; }, dst, src, count); break;
    case 3: compose_with([](u32, u32 p) { return ~p; }, dst, src, count); break;
    case 4: compose_with([](u32 d, u32 p) { return p & ~d; }, dst, src, count); break;
    case 5: compose_with([](u32 d, u32) { return ~d; }, dst, src, count); break;
    case 6: compose_with([](u32 d, u32 p) { return p ^ d; }, dst, src, count); break;
    case 7: compose_with([](u32 d, u32 p) { return ~(p & d); }, dst, src, count); break;
    case 8: compose_with([](u32 d, u32 p) { return p & d; }, dst, src, count); break;
    case 9: compose_with([](u32 d, u32 p) { return ~(p ^ d); }, dst, src, count); break;
    case 10: break;  // no operation: the destination stays as it is
    case 11: compose_with([](u32 d, u32 p) { return ~p | d; }, dst, src, count); break;
    case 12: compose_with([](u32, u32 p) { return p; }, dst, src, count); break;
    case 13: compose_with([](u32 d, u32 p) { return p | ~d; }, dst, src, count); break;
    case 14: compose_with([](u32 d, u32 p) { return p | d; }, dst, src, count); break;
    case 15: compose_with([](u32, u32) { return u32(0xFFFFFF); }, dst, src, count); break;
    default: break;
    }
}

}  // namespace platform
