#pragma once
// Pens as the rasteriser takes them: resolved from the board's pen type and width to device
// pixels. Thread: any.
#include <span>

namespace platform {

inline constexpr int pen_none = 0;
inline constexpr int pen_solid = 1;
inline constexpr int pen_dash = 2;
inline constexpr int pen_dot = 3;
inline constexpr int pen_dash_dot = 4;
inline constexpr int pen_dash_dot_dot = 5;
inline constexpr int pen_inside_frame = 6;
inline constexpr int pen_type_count = 7;

struct DevicePen {
    bool present = true;
    int width = 1;              // pixels; 1 is the thin pen that steps from pixel to pixel
    bool inside_frame = false;  // a wide pen kept inside the figure's box
    std::span<const int> dashes;  // on, off, on, off... run lengths in pixels; empty: solid
    bool opaque_gaps = false;     // dash gaps painted in the background colour
};

// The thin pens' classic runs (dash 18/6, dot 3/3, dash-dot 9/6/3/6, dash-dot-dot
// 9/3/3/3/3/3); empty for the other types.
std::span<const int> pen_dashes(int pen_type);

// The pen for a logical width in draw units of `scale` pixels. Widths 0 and 1 give the thin
// pen; only a thin pen keeps its dashes, wider dashed pens draw solid; wide pens have round
// caps and joins.
DevicePen device_pen(int pen_type, int logical_width, double scale, bool opaque_gaps);

// Whether step `index` of a dashed run falls on a dash.
bool dash_on(std::span<const int> dashes, long long index);

}  // namespace platform
