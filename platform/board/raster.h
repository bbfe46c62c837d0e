#pragma once
// Rasterises one figure into a coverage map, without antialiasing: each pixel is left alone or
// takes exactly one of the brush, pen and background colours. Where a figure has an outline
// and a fill, the outline wins, so every pixel is combined once when the map is composed.
// Coordinates are device pixels; pixel (x, y) is the unit square whose centre is
// (x + 0.5, y + 0.5). Thread: any.
#include "platform/board/brush_patterns.h"
#include "platform/board/pens.h"

#include <QRect>

#include <cstdint>
#include <vector>

namespace platform::raster {

enum Cell : std::uint8_t { cell_none = 0, cell_brush = 1, cell_pen = 2, cell_back = 3 };

struct Point {
    long long x = 0;
    long long y = 0;
};

struct DeviceBrush {
    bool present = false;
    const BrushBitmap* bitmap = nullptr;  // null: solid
    bool opaque_gaps = false;             // pattern gaps painted in the background colour
};

DeviceBrush device_brush(int brush_type, bool opaque_gaps);

// Device coordinates are kept within this bound, far beyond any board side, so that the
// arithmetic stays exact.
inline constexpr long long coord_limit = 1LL << 28;
long long clamp_coord(long long v);

// The cells of one figure, over the part of the board it may touch.
class Coverage {
public:
    Coverage() = default;
    // The box min..max (inclusive) clipped to the board.
    Coverage(const QRect& board, long long min_x, long long min_y, long long max_x,
             long long max_y);

    const QRect& area() const { return area_; }
    bool empty() const { return area_.isEmpty(); }
    bool contains(long long x, long long y) const {
        return x >= area_.left() && x <= area_.right() && y >= area_.top() && y <= area_.bottom();
    }
    std::uint8_t at(long long x, long long y) const {
        return contains(x, y) ? cells_[index(x, y)] : std::uint8_t(cell_none);
    }
    // One row of cells, area().width() long.
    const std::uint8_t* row(int y) const { return cells_.data() + index(area_.left(), y); }

    // Fill: the brush's pixels of a span; gaps stay empty unless they are opaque.
    void fill_span(long long y, long long x0, long long x1, const DeviceBrush& brush);
    // Outline: overwrites the fill. A transparent dash gap leaves what is there.
    void pen_pixel(long long x, long long y, bool on_dash, const DevicePen& pen);
    void pen_span(long long y, long long x0, long long x1);

private:
    std::size_t index(long long x, long long y) const {
        return std::size_t(y - area_.top()) * std::size_t(area_.width()) +
               std::size_t(x - area_.left());
    }
    QRect area_;
    std::vector<std::uint8_t> cells_;
};

// A line from a to b without its end pixel.
Coverage line(const QRect& board, Point a, Point b, const DevicePen& pen);

// A rectangle, rounded rectangle or ellipse in left..right-1 x top..bottom-1 (the box is
// normalised first); the corners are quarter ellipses of the given diameters (0: square, the
// box's own width and height: an ellipse).
Coverage round_box(const QRect& board, Point corner1, Point corner2, double corner_width,
                   double corner_height, const DevicePen& pen, const DeviceBrush& brush);

// A closed polygon: its edges with the pen, its inside (even-odd) with the brush.
Coverage polygon(const QRect& board, const std::vector<Point>& points, const DevicePen& pen,
                 const DeviceBrush& brush);

}  // namespace platform::raster
