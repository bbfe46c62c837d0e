/*
 * Converts single pixel rows between BMP byte order and RGB32 words. The 24-bit routines handle
 * four pixels as three 32-bit words and leave the last zero to three pixels to their scalar twins.
 * load32 and store32 hide the machine's byte order, so the shifts assume little-endian words
 * everywhere.
 */
#include "platform/codecs/bmp_rows.h"

#include <bit>
#include <cstring>

namespace platform {

namespace {

// Copies through memcpy because a row may start at an address not aligned for a word.
inline std::uint32_t load32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

inline void store32(unsigned char* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

}  // namespace

void bgr24_to_rgb32_row_scalar(const unsigned char* src, std::uint32_t* dst, int width) {
    for (int x = 0; x < width; ++x) {
        const unsigned char* p = src + 3 * x;
        dst[x] = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    }
}

void bgr24_to_rgb32_row(const unsigned char* src, std::uint32_t* dst, int width) {
    // Four pixels are twelve bytes: three word loads instead of twelve byte loads.
    int x = 0;
    // Only whole groups are loaded, so no byte past 3 * width is read; the last row of a file may
    // end there, without padding.
    for (; x + 4 <= width; x += 4, src += 12, dst += 4) {
        const std::uint32_t w0 = load32(src);
        const std::uint32_t w1 = load32(src + 4);
        const std::uint32_t w2 = load32(src + 8);
        // The bytes B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3 load as w0, w1, w2, the first byte
        // lowest. Pixels 1 and 2 straddle two words and are joined from both.
        dst[0] = 0xFF000000u | (w0 & 0xFFFFFFu);
        dst[1] = 0xFF000000u | (w0 >> 24) | ((w1 & 0xFFFFu) << 8);
        dst[2] = 0xFF000000u | (w1 >> 16) | ((w2 & 0xFFu) << 16);
        dst[3] = 0xFF000000u | (w2 >> 8);
    }
    bgr24_to_rgb32_row_scalar(src, dst, width - x);
}

void bgrx32_to_rgb32_row_scalar(const unsigned char* src, std::uint32_t* dst, int width) {
    for (int x = 0; x < width; ++x) {
        const unsigned char* p = src + 4 * x;
        dst[x] = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    }
}

void bgrx32_to_rgb32_row(const unsigned char* src, std::uint32_t* dst, int width) {
    // On a little-endian machine the bytes already are the word; only alpha is forced.
    for (int x = 0; x < width; ++x) dst[x] = load32(src + 4 * x) | 0xFF000000u;
}

void rgb32_to_bgr24_row_scalar(const std::uint32_t* src, unsigned char* dst, int width) {
    for (int x = 0; x < width; ++x) {
        dst[3 * x] = static_cast<unsigned char>(src[x]);
        dst[3 * x + 1] = static_cast<unsigned char>(src[x] >> 8);
        dst[3 * x + 2] = static_cast<unsigned char>(src[x] >> 16);
    }
}

void rgb32_to_bgr24_row(const std::uint32_t* src, unsigned char* dst, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4, src += 4, dst += 12) {
        const std::uint32_t p0 = src[0] & 0xFFFFFFu, p1 = src[1] & 0xFFFFFFu;
        const std::uint32_t p2 = src[2] & 0xFFFFFFu, p3 = src[3] & 0xFFFFFFu;
        // The reverse packing: for p1 = 0x112233 the first word takes 0x33 as its top byte and the
        // second takes 0x1122 as its low half.
        store32(dst, p0 | (p1 << 24));
        store32(dst + 4, (p1 >> 8) | (p2 << 16));
        store32(dst + 8, (p2 >> 16) | (p3 << 8));
    }
    // Padding after the pixels is left untouched, so the caller must have cleared it.
    rgb32_to_bgr24_row_scalar(src, dst, width - x);
}

}  // namespace platform
