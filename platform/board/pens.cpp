/*
 * Resolves a pen type and logical width to a device pen, and tells for a step of a dashed outline
 * whether it is painted. The runs are static arrays, so the spans handed out never dangle.
 */
#include "platform/board/pens.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace platform {

namespace {

constexpr int dash[] = {18, 6};
constexpr int dot[] = {3, 3};
constexpr int dash_dot[] = {9, 6, 3, 6};
constexpr int dash_dot_dot[] = {9, 3, 3, 3, 3, 3};
// Widest pen drawn; wider ones would only cover more of a board of at most 16384 pixels.
constexpr double max_width = 1 << 16;

}  // namespace

std::span<const int> pen_dashes(int pen_type) {
    switch (pen_type) {
    case pen_dash: return dash;
    case pen_dot: return dot;
    case pen_dash_dot: return dash_dot;
    case pen_dash_dot_dot: return dash_dot_dot;
    default: return {};
    }
}

DevicePen device_pen(int pen_type, int logical_width, double scale, bool opaque_gaps) {
    DevicePen pen;
    pen.opaque_gaps = opaque_gaps;
    if (pen_type == pen_none) {
        pen.present = false;
        return pen;
    }
    const int logical = std::abs(logical_width);
    if (logical <= 1) {
        pen.width = 1;
        pen.dashes = pen_dashes(pen_type);
        return pen;
    }
    // The cap is applied while the value is still a double, so the conversion to int stays in
    // range. Width 2 at scale 0.1 rounds to 0 and becomes 1 pixel, without dashes.
    const double pixels = std::min(std::round(logical * std::abs(scale)), max_width);
    pen.width = std::max(1, int(pixels));
    pen.inside_frame = pen_type == pen_inside_frame && pen.width > 1;
    return pen;
}

bool dash_on(std::span<const int> dashes, long long index) {
    if (dashes.empty()) return true;
    const long long period = std::accumulate(dashes.begin(), dashes.end(), 0LL);
    // Adding the period brings negative indexes into range. With runs 18/6, index 20 passes the
    // dash, leaves 2 in the gap and gives false.
    long long at = ((index % period) + period) % period;
    for (std::size_t i = 0; i < dashes.size(); ++i) {
        if (at < dashes[i]) return i % 2 == 0;
        at -= dashes[i];
    }
    return true;
}

}  // namespace platform
