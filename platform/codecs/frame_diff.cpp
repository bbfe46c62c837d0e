/*
 * Finds the bounding box of the pixels in which two equally sized frames differ. changed_rect
 * first drops equal rows from the top and the bottom, then first_difference and last_difference
 * narrow the columns over the rows that remain. changed_rect_scalar gets the same box by visiting
 * every pixel. Nothing is kept between calls, and empty or mismatched views give an empty
 * rectangle.
 */
#include "platform/codecs/frame_diff.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

bool rows_equal(const std::uint32_t* a, const std::uint32_t* b, int width) {
    return std::memcmp(a, b, static_cast<std::size_t>(width) * 4) == 0;
}

// First x in [from, to) where the rows differ, or `to`.
int first_difference(const std::uint32_t* a, const std::uint32_t* b, int from, int to) {
    int x = from;
#if defined(__SSE2__)
    for (; x + 4 <= to; x += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const int equal = _mm_movemask_epi8(_mm_cmpeq_epi32(va, vb));
        // The mask has four bits per pixel. If only pixel 2 of the four differs, equal is 0xF0FF,
        // the inverted mask is 0x0F00, its lowest set bit is 8, and 8 / 4 = 2.
        if (equal != 0xFFFF) return x + __builtin_ctz(~equal & 0xFFFF) / 4;
    }
#endif
    for (; x < to; ++x)
        if (a[x] != b[x]) return x;
    return to;
}

// Last x in [from, to) where the rows differ, or from - 1.
int last_difference(const std::uint32_t* a, const std::uint32_t* b, int from, int to) {
    int x = to;
#if defined(__SSE2__)
    for (; x - 4 >= from; x -= 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x - 4));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x - 4));
        const int equal = _mm_movemask_epi8(_mm_cmpeq_epi32(va, vb));
        // Here the highest set bit matters: for 0x0F00 it is bit 11, and 11 / 4 = 2, counted from
        // x - 4.
        if (equal != 0xFFFF) return x - 4 + (31 - __builtin_clz(~equal & 0xFFFF)) / 4;
    }
#endif
    for (; x > from; --x)
        if (a[x - 1] != b[x - 1]) return x - 1;
    return from - 1;
}

}  // namespace

QRect changed_rect(const PixelView& a, const PixelView& b) {
    const int w = a.width, h = a.height;
    if (a.empty() || b.empty() || w != b.width || h != b.height) return {};
    int top = 0;
    while (top < h && rows_equal(a.row(top), b.row(top), w)) ++top;
    if (top == h) return {};
    // Row top is known to differ, so the scan can stop there without comparing it again.
    int bottom = h - 1;
    while (bottom > top && rows_equal(a.row(bottom), b.row(bottom), w)) --bottom;
    // Each row only needs looking at left of the best left and right of the best right.
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint32_t* ra = a.row(y);
        const std::uint32_t* rb = b.row(y);
        if (left > 0) left = std::min(left, first_difference(ra, rb, 0, left));
        // With right + 1 as the start, a row without a difference returns right itself, so max
        // leaves it as it was.
        if (right < w - 1) right = std::max(right, last_difference(ra, rb, right + 1, w));
        if (left == 0 && right == w - 1) break;
    }
    return QRect(left, top, right - left + 1, bottom - top + 1);
}

QRect changed_rect_scalar(const PixelView& a, const PixelView& b) {
    if (a.empty() || b.empty() || a.width != b.width || a.height != b.height) return {};
    int left = a.width, right = -1, top = a.height, bottom = -1;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (a.row(y)[x] != b.row(y)[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) return {};
    return QRect(left, top, right - left + 1, bottom - top + 1);
}

}  // namespace platform
