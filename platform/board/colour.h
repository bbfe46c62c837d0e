#pragma once
// Colours travel as 0x00BBGGRR integers, as the programs store them in settings and shapes.
#include <QColor>
#include <cstdint>

namespace platform {

inline QColor colour_from_bgr(std::uint32_t bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
inline std::uint32_t bgr_from_colour(const QColor& colour) {
    return std::uint32_t(colour.red()) | (std::uint32_t(colour.green()) << 8) |
           (std::uint32_t(colour.blue()) << 16);
}
// The text background that means "transparent".
inline constexpr std::uint32_t transparent_text_background = 0xFF000000u;

}  // namespace platform
