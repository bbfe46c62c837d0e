#pragma once
// Row conversions between BMP pixel rows and RGB32, the hot loops of BMP reading and writing.
// Each fast version has a plain scalar twin that the tests hold it to. Thread: any.
#include <cstdint>

namespace platform {

// 24-bit B,G,R bytes to 0xFFRRGGBB words.
void bgr24_to_rgb32_row(const unsigned char* src, std::uint32_t* dst, int width);
void bgr24_to_rgb32_row_scalar(const unsigned char* src, std::uint32_t* dst, int width);

// 32-bit B,G,R,x bytes to 0xFFRRGGBB words (the fourth byte is ignored).
void bgrx32_to_rgb32_row(const unsigned char* src, std::uint32_t* dst, int width);
void bgrx32_to_rgb32_row_scalar(const unsigned char* src, std::uint32_t* dst, int width);

// 0xAARRGGBB words to 24-bit B,G,R bytes (alpha dropped).
void rgb32_to_bgr24_row(const std::uint32_t* src, unsigned char* dst, int width);
void rgb32_to_bgr24_row_scalar(const std::uint32_t* src, unsigned char* dst, int width);

}  // namespace platform
