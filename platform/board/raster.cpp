/*
 * Works out which pixels a line, a box with elliptical corners or a polygon takes, and writes them
 * into a map of the figure's visible part. Each figure function first bounds the figure, with a
 * margin for the pen, and stops when nothing of it can be on the board. The fill is written before
 * the outline, because later writes replace earlier ones. Boxes are handled row by row as single
 * spans, while lines and polygon edges are stepped along or tested pixel by pixel. Nothing is kept
 * between calls.
 */
#include "platform/board/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::raster {

namespace {

// Slack for rounding errors, so that a pixel centre lying exactly on an edge counts as inside.
constexpr double eps = 1e-9;
// Figures taller or wider than this draw thin dashed outlines solid: ordering their whole
// outline would cost more than it is worth for a figure mostly off the board.
constexpr long long max_dashed_side = 1LL << 16;

long long floor_ll(double v) { return static_cast<long long>(std::floor(v)); }
long long ceil_ll(double v) { return static_cast<long long>(std::ceil(v)); }

struct Span {
    long long x0 = 0;
    long long x1 = -1;
    bool empty() const { return x1 < x0; }
};

// The pixels k whose centres lie within `half` of the centre c (given as 2c, an integer, in
// pixel-index space, where pixel k's centre is k): |k - c| <= half. Symmetric about c by
// construction, so mirrored pixels are always treated alike.
Span centred_span(long long twice_centre, double half) {
    // An even twice_centre puts the centre on a pixel, an odd one between two. Columns 0..3 have
    // twice_centre 3 and half 2: m is 1, j is 1, and the span is 0..3.
    Span s;
    if (twice_centre % 2 == 0) {
        const long long c = twice_centre / 2;
        const long long k = floor_ll(half + eps);
        if (k >= 0) s = {c - k, c + k};
    } else {
        const long long m = (twice_centre - 1) / 2;  // c = m + 0.5
        const long long j = floor_ll(half - 0.5 + eps);
        if (j >= 0) s = {m - j, m + 1 + j};
    }
    return s;
}

// A box with elliptical corners of radii rx, ry, in continuous coordinates. Pixels belong to
// it when their centres lie inside.
struct RoundBox {
    double l = 0, t = 0, r = 0, b = 0, rx = 0, ry = 0;
    RoundBox(double left, double top, double right, double bottom, double radius_x,
             double radius_y)
        : l(left), t(top), r(right), b(bottom) {
        // Radii are cut to half the box, so oversized corners give an ellipse. A box whose sides
        // have crossed has a negative half width; the 0 keeps the clamp's bounds in order.
        rx = std::clamp(radius_x, 0.0, std::max(half_width(), 0.0));
        ry = std::clamp(radius_y, 0.0, std::max(half_height(), 0.0));
    }
    bool valid() const { return r > l && b > t; }
    double half_width() const { return (r - l) / 2; }
    double half_height() const { return (b - t) / 2; }
    // Pixel-index space lies half a unit below box coordinates, and doubling keeps the centre
    // whole: sides 0 and 10 give 9, for 4.5. Sides may be fractional, but their sum must be whole,
    // which the mirrored offsets in round_box preserve.
    long long twice_cx() const { return std::llround(l + r - 1); }
    long long twice_cy() const { return std::llround(t + b - 1); }
    Span rows() const { return valid() ? centred_span(twice_cy(), half_height()) : Span{}; }
    // Full width between the corners, narrowed along the ellipse within them. In a 10 x 10 circle,
    // row 0 is 4.5 from the centre, qy is 0.9, the extent about 2.18, and the span 3..6.
    Span row(long long y) const {
        if (!valid()) return {};
        const double hh = half_height();
        const double dy = std::abs(double(2 * y - twice_cy())) / 2;
        if (dy > hh + eps) return {};
        double extent = half_width();
        if (ry > 0) {
            const double qy = std::max(dy - (hh - ry), 0.0) / ry;
            extent = half_width() - rx + rx * std::sqrt(std::max(0.0, 1 - qy * qy));
        }
        return centred_span(twice_cx(), extent);
    }
};

// Only rows on the board are visited, however far the box reaches outside; fill_span clips the
// columns.
void fill_box(Coverage& c, const RoundBox& box, const DeviceBrush& brush) {
    if (!brush.present || c.empty()) return;
    const Span rows = box.rows();
    const long long y0 = std::max<long long>(rows.x0, c.area().top());
    const long long y1 = std::min<long long>(rows.x1, c.area().bottom());
    for (long long y = y0; y <= y1; ++y) {
        const Span s = box.row(y);
        if (!s.empty()) c.fill_span(y, s.x0, s.x1, brush);
    }
}

// The pixels of row y of the box that touch the outside through one of their four sides:
// up to two spans.
int boundary_spans(const RoundBox& box, long long y, Span out[2]) {
    const Span s = box.row(y);
    if (s.empty()) return 0;
    const Span above = box.row(y - 1), below = box.row(y + 1);
    Span inner;
    // A pixel is inner when its left, right, upper and lower neighbours all belong to the box. As
    // a row is one span, that is an intersection of spans: with columns 0..4, a rectangle's middle
    // row has inner 1..3 and leaves 0 and 4. The first and last rows have no inner part and are
    // returned whole.
    if (!above.empty() && !below.empty()) {
        inner = {std::max({s.x0 + 1, above.x0, below.x0}), std::min({s.x1 - 1, above.x1, below.x1})};
    }
    if (inner.empty()) {
        out[0] = s;
        return 1;
    }
    int n = 0;
    if (inner.x0 > s.x0) out[n++] = {s.x0, inner.x0 - 1};
    if (inner.x1 < s.x1) out[n++] = {inner.x1 + 1, s.x1};
    return n;
}

// The thin outline: the box's own boundary pixels. Dashes run round it clockwise from the
// middle of the left side.
void thin_outline(Coverage& c, const RoundBox& box, const DevicePen& pen) {
    const Span rows = box.rows();
    if (rows.empty() || c.empty()) return;
    const bool dashed = !pen.dashes.empty() && rows.x1 - rows.x0 <= max_dashed_side &&
                        box.r - box.l <= double(max_dashed_side);
    // Solid outlines need no order, so rows off the board can be skipped.
    if (!dashed) {
        const long long y0 = std::max<long long>(rows.x0, c.area().top());
        const long long y1 = std::min<long long>(rows.x1, c.area().bottom());
        for (long long y = y0; y <= y1; ++y) {
            Span spans[2];
            const int n = boundary_spans(box, y, spans);
            for (int i = 0; i < n; ++i) c.pen_span(y, spans[i].x0, spans[i].x1);
        }
        return;
    }
    struct Pixel {
        double angle;
        long long x, y;
    };
    // A dash depends on the pixel's place in the whole outline, so pixels off the board are
    // collected too; without them the pattern would shift as the figure is clipped.
    std::vector<Pixel> outline;
    const double cx = double(box.twice_cx()) / 2, cy = double(box.twice_cy()) / 2;
    const double sx = std::max(box.half_width(), 0.5), sy = std::max(box.half_height(), 0.5);
    for (long long y = rows.x0; y <= rows.x1; ++y) {
        Span spans[2];
        const int n = boundary_spans(box, y, spans);
        for (int i = 0; i < n; ++i) {
            for (long long x = spans[i].x0; x <= spans[i].x1; ++x) {
                // With y pointing down, growing angles run clockwise: from -pi just above the
                // middle left, through -pi/2 at the top and 0 at the right. Dividing by the half
                // sizes measures the angle as if the box were square.
                outline.push_back({std::atan2((double(y) - cy) / sy, (double(x) - cx) / sx), x, y});
            }
        }
    }
    // Equal angles are ordered by y, then x, since std::sort promises no order among equal
    // elements.
    std::sort(outline.begin(), outline.end(), [](const Pixel& a, const Pixel& b) {
        if (a.angle != b.angle) return a.angle < b.angle;
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    for (std::size_t i = 0; i < outline.size(); ++i) {
        c.pen_pixel(outline[i].x, outline[i].y, dash_on(pen.dashes, (long long)i), pen);
    }
}

// The wide outline: the pixels of `outer` that are not in `inner`.
void band_outline(Coverage& c, const RoundBox& outer, const RoundBox& inner) {
    const Span rows = outer.rows();
    const long long y0 = std::max<long long>(rows.x0, c.area().top());
    const long long y1 = std::min<long long>(rows.x1, c.area().bottom());
    for (long long y = y0; y <= y1; ++y) {
        const Span s = outer.row(y);
        if (s.empty()) continue;
        const Span hole = inner.row(y);
        if (hole.empty()) {
            c.pen_span(y, s.x0, s.x1);
            continue;
        }
        if (hole.x0 > s.x0) c.pen_span(y, s.x0, hole.x0 - 1);
        if (hole.x1 < s.x1) c.pen_span(y, hole.x1 + 1, s.x1);
    }
}

// A thin line step by step: step k of n lies at major + k, minor + round(k * dminor / n).
// Only the steps on the board are visited; `phase` counts the steps for the dashes.
void thin_line(Coverage& c, Point a, Point b, const DevicePen& pen, long long& phase) {
    const long long dx = b.x - a.x, dy = b.y - a.y;
    const long long n = std::max(std::llabs(dx), std::llabs(dy));
    if (n == 0) return;
    const bool x_major = std::llabs(dx) >= std::llabs(dy);
    const long long major0 = x_major ? a.x : a.y, minor0 = x_major ? a.y : a.x;
    const long long dmajor = x_major ? dx : dy, dminor = x_major ? dy : dx;
    const long long smajor = dmajor < 0 ? -1 : 1, sminor = dminor < 0 ? -1 : 1;
    const long long aminor = std::llabs(dminor);
    const QRect& area = c.area();
    const long long lo = x_major ? area.left() : area.top();
    const long long hi = x_major ? area.right() : area.bottom();
    // Turns the board's range on the major axis into step numbers; for a line running backwards
    // the two ends swap. The cap at n - 1 leaves out the end pixel.
    long long k0 = smajor > 0 ? lo - major0 : major0 - hi;
    long long k1 = smajor > 0 ? hi - major0 : major0 - lo;
    k0 = std::max(k0, 0LL);
    k1 = std::min(k1, n - 1);
    for (long long k = k0; k <= k1; ++k) {
        const long long major = major0 + smajor * k;
        // Sides reach 2^32 pixels between int coordinates: the product needs 128 bits.
        const long long step = static_cast<long long>(
            (static_cast<__int128>(2 * k) * aminor + n) / (static_cast<__int128>(2) * n));
        // The sign is put back after rounding the absolute offset, so mirrored lines stay
        // mirrored. From (0, 0) to (5, 2), steps 0 to 4 get minor offsets 0, 0, 1, 1, 2.
        const long long minor = minor0 + sminor * step;
        const long long x = x_major ? major : minor, y = x_major ? minor : major;
        if (c.contains(x, y)) c.pen_pixel(x, y, dash_on(pen.dashes, phase + k), pen);
    }
    // The full step count is added even when steps were clipped, so the next edge's dashes start
    // where they would on an endless board.
    phase += n;
}

// A wide line: the pixels whose centres lie within half the width of the segment, which
// gives round caps, and round joins where segments meet. Even widths cannot centre on a pixel;
// their path runs half a pixel right and down.
void wide_line(Coverage& c, Point a, Point b, const DevicePen& pen) {
    if (c.empty()) return;
    // A horizontal line at y 5 with width 2 runs at 6.0 with radius 1, which takes the centres 5.5
    // and 6.5: rows 5 and 6.
    const double shift = pen.width % 2 == 0 ? 1.0 : 0.5;
    const double ax = double(a.x) + shift, ay = double(a.y) + shift;
    const double bx = double(b.x) + shift, by = double(b.y) + shift;
    const double radius = pen.width / 2.0, r2 = radius * radius + eps;
    const double vx = bx - ax, vy = by - ay, length2 = vx * vx + vy * vy;
    const QRect& area = c.area();
    const long long x0 = std::max<long long>(floor_ll(std::min(ax, bx) - radius), area.left());
    const long long x1 = std::min<long long>(ceil_ll(std::max(ax, bx) + radius), area.right());
    const long long y0 = std::max<long long>(floor_ll(std::min(ay, by) - radius), area.top());
    const long long y1 = std::min<long long>(ceil_ll(std::max(ay, by) + radius), area.bottom());
    // Only the part of the segment within reach of a row can put pixels on it: per row, the
    // pixels tested are those within reach of that part (a pixel of margin on either side),
    // not the whole box of a long slanted line.
    const double reach = radius + 1.0;
    for (long long y = y0; y <= y1; ++y) {
        const double py = double(y) + 0.5;
        long long rx0 = x0, rx1 = x1;
        if (vy != 0) {
            // The stretch of the segment, as fractions of its length, whose y is within reach of
            // this row. A negative vy reverses the ends, hence the swap.
            double t0 = (py - reach - ay) / vy, t1 = (py + reach - ay) / vy;
            if (t0 > t1) std::swap(t0, t1);
            t0 = std::max(t0, 0.0);
            t1 = std::min(t1, 1.0);
            if (t0 > t1) continue;
            const double xa = ax + t0 * vx, xb = ax + t1 * vx;
            rx0 = std::max<long long>(rx0, floor_ll(std::min(xa, xb) - reach));
            rx1 = std::min<long long>(rx1, ceil_ll(std::max(xa, xb) + reach));
        }
        for (long long x = rx0; x <= rx1; ++x) {
            const double px = double(x) + 0.5;
            // Projects the centre on the segment and clamps to its ends, which makes the caps
            // round. The length test avoids a division by zero.
            double t = length2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / length2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = px - (ax + t * vx), ey = py - (ay + t * vy);
            if (ex * ex + ey * ey <= r2) c.pen_pixel(x, y, true, pen);
        }
    }
}

Point normalised_min(Point a, Point b) { return {std::min(a.x, b.x), std::min(a.y, b.y)}; }
Point normalised_max(Point a, Point b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }

}  // namespace

// A type that is not solid and has no bitmap leaves the brush absent, so nothing is filled. The
// bitmap is only pointed to and must outlive the brush.
DeviceBrush device_brush(int brush_type, bool opaque_gaps) {
    DeviceBrush brush;
    brush.opaque_gaps = opaque_gaps;
    if (brush_type == brush_solid) {
        brush.present = true;
    } else if (const BrushBitmap* bitmap = brush_bitmap(brush_type)) {
        brush.present = true;
        brush.bitmap = bitmap;
    }
    return brush;
}

// The figure functions below take their points as given, so the bound has to be applied before
// calling them.
long long clamp_coord(long long v) { return std::clamp(v, -coord_limit, coord_limit); }

Coverage::Coverage(const QRect& board, long long min_x, long long min_y, long long max_x,
                   long long max_y) {
    if (board.isEmpty()) return;
    const long long x0 = std::max<long long>(min_x, board.left());
    const long long x1 = std::min<long long>(max_x, board.right());
    const long long y0 = std::max<long long>(min_y, board.top());
    const long long y1 = std::min<long long>(max_y, board.bottom());
    // A box wholly off the board leaves the map empty, with no cells allocated. Past this test the
    // values lie within the board's sides, so they fit int.
    if (x0 > x1 || y0 > y1) return;
    area_ = QRect(int(x0), int(y0), int(x1 - x0 + 1), int(y1 - y0 + 1));
    cells_.assign(std::size_t(area_.width()) * std::size_t(area_.height()), cell_none);
}

// Must run before the pen: transparent pattern gaps are written as cell_none, which would erase an
// outline already there.
void Coverage::fill_span(long long y, long long x0, long long x1, const DeviceBrush& brush) {
    if (!brush.present || y < area_.top() || y > area_.bottom()) return;
    x0 = std::max<long long>(x0, area_.left());
    x1 = std::min<long long>(x1, area_.right());
    if (x0 > x1) return;
    std::uint8_t* cells = cells_.data() + index(x0, y);
    if (brush.bitmap == nullptr) {
        std::fill(cells, cells + (x1 - x0 + 1), std::uint8_t(cell_brush));
        return;
    }
    const std::uint8_t gap = brush.opaque_gaps ? cell_back : cell_none;
    // The bit is looked up by board coordinates, not by the place within the figure, so patterns
    // of neighbouring figures line up.
    for (long long x = x0; x <= x1; ++x) {
        *cells++ = brush_bit(*brush.bitmap, x, y) ? std::uint8_t(cell_brush) : gap;
    }
}

void Coverage::pen_pixel(long long x, long long y, bool on_dash, const DevicePen& pen) {
    // Needed because thin_outline passes pixels off the board too when it draws dashes.
    if (!contains(x, y)) return;
    if (on_dash) {
        cells_[index(x, y)] = cell_pen;
    } else if (pen.opaque_gaps) {
        cells_[index(x, y)] = cell_back;
    }
}

void Coverage::pen_span(long long y, long long x0, long long x1) {
    if (y < area_.top() || y > area_.bottom()) return;
    x0 = std::max<long long>(x0, area_.left());
    x1 = std::min<long long>(x1, area_.right());
    if (x0 > x1) return;
    std::uint8_t* cells = cells_.data() + index(x0, y);
    std::fill(cells, cells + (x1 - x0 + 1), std::uint8_t(cell_pen));
}

Coverage line(const QRect& board, Point a, Point b, const DevicePen& pen) {
    if (!pen.present) return {};
    // Half the width, plus room for the path's shift and for rounding; a smaller reach could cut
    // the outline at the map's edge.
    const long long reach = pen.width / 2 + 2;
    const Point lo = normalised_min(a, b), hi = normalised_max(a, b);
    Coverage c(board, lo.x - reach, lo.y - reach, hi.x + reach, hi.y + reach);
    if (c.empty()) return c;
    if (pen.width <= 1) {
        long long phase = 0;
        thin_line(c, a, b, pen, phase);
    } else if (a.x != b.x || a.y != b.y) {
        wide_line(c, a, b, pen);
    }
    return c;
}

Coverage round_box(const QRect& board, Point corner1, Point corner2, double corner_width,
                   double corner_height, const DevicePen& pen, const DeviceBrush& brush) {
    const Point lo = normalised_min(corner1, corner2), hi = normalised_max(corner1, corner2);
    // The right and bottom sides are exclusive, so equal coordinates leave no pixel to cover.
    if (hi.x <= lo.x || hi.y <= lo.y) return {};
    if (!pen.present && !brush.present) return {};
    const long long reach = pen.present ? pen.width / 2 + 2 : 1;
    Coverage c(board, lo.x - reach, lo.y - reach, hi.x + reach, hi.y + reach);
    if (c.empty()) return c;
    const double l = double(lo.x), t = double(lo.y), r = double(hi.x), b = double(hi.y);
    const double rx = std::abs(corner_width) / 2, ry = std::abs(corner_height) / 2;
    const RoundBox box(l, t, r, b, rx, ry);
    if (!pen.present || pen.width <= 1) {
        // The fill takes the whole box and the outline then overwrites its rim, so transparent
        // dash gaps show the fill.
        fill_box(c, box, brush);
        if (pen.present) thin_outline(c, box, pen);
        return c;
    }
    const double w = pen.width, h = w / 2;
    if (pen.inside_frame) {
        // These are the radii of the pen's centre line; the band's edges lie h further out and h
        // further in. A 20-wide ellipse with a 4-wide pen has 8 here, 10 outside and 6 inside. A
        // square corner has 0 here, so its outer edge is rounded by h.
        const double prx = std::max(box.rx - h, 0.0), pry = std::max(box.ry - h, 0.0);
        const RoundBox outer(l, t, r, b, prx + h, pry + h);
        const RoundBox inner(l + w, t + w, r - w, b - w, std::max(prx - h, 0.0),
                             std::max(pry - h, 0.0));
        fill_box(c, inner, brush);
        band_outline(c, outer, inner);
        return c;
    }
    // Centred on the path through the centres of the box's outermost pixels.
    const double prx = std::max(box.rx - 0.5, 0.0), pry = std::max(box.ry - 0.5, 0.0);
    // A box from 0 to 20 with a pen 3 wide gets outer sides -1 and 21 and inner sides 2 and 18, so
    // the pen covers columns -1..1 and 18..20.
    const RoundBox outer(l + 0.5 - h, t + 0.5 - h, r - 0.5 + h, b - 0.5 + h, prx + h, pry + h);
    const RoundBox inner(l + 0.5 + h, t + 0.5 + h, r - 0.5 - h, b - 0.5 - h,
                         std::max(prx - h, 0.0), std::max(pry - h, 0.0));
    fill_box(c, inner, brush);
    band_outline(c, outer, inner);
    return c;
}

Coverage polygon(const QRect& board, const std::vector<Point>& points, const DevicePen& pen,
                 const DeviceBrush& brush) {
    // Two points are enough for a pen: the edges go there and back, and with a thin pen the second
    // paints the end pixel the first leaves out.
    if (points.size() < 2 || (!pen.present && !brush.present)) return {};
    Point lo = points[0], hi = points[0];
    for (const Point& p : points) {
        lo = normalised_min(lo, p);
        hi = normalised_max(hi, p);
    }
    const long long reach = pen.present ? pen.width / 2 + 2 : 1;
    Coverage c(board, lo.x - reach, lo.y - reach, hi.x + reach, hi.y + reach);
    if (c.empty()) return c;
    const std::size_t n = points.size();
    if (brush.present) {
        // Pixels whose centres lie inside, by the even-odd rule; centres never fall on a vertex
        // row, so no crossing is ambiguous.
        const long long y0 = std::max<long long>(lo.y, c.area().top());
        const long long y1 = std::min<long long>(hi.y - 1, c.area().bottom());
        std::vector<double> crossings;
        for (long long y = y0; y <= y1; ++y) {
            const double yc = double(y) + 0.5;
            crossings.clear();
            for (std::size_t i = 0; i < n; ++i) {
                const Point& p = points[i];
                const Point& q = points[(i + 1) % n];
                // Horizontal edges never cross a row of centres, and would divide by zero below.
                if (p.y == q.y) continue;
                if (yc < double(std::min(p.y, q.y)) || yc > double(std::max(p.y, q.y))) continue;
                crossings.push_back(double(p.x) + (yc - double(p.y)) * double(q.x - p.x) /
                                                      double(q.y - p.y));
            }
            std::sort(crossings.begin(), crossings.end());
            for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
                // A centre on the left crossing is taken and one on the right crossing is not, so
                // that polygons sharing an edge do not both fill it. Crossings 2.5 and 5.5 give
                // pixels 2..4.
                const long long x0 = ceil_ll(crossings[i] - 0.5);
                const long long x1 = ceil_ll(crossings[i + 1] - 0.5) - 1;
                if (x0 <= x1) c.fill_span(y, x0, x1, brush);
            }
        }
    }
    if (pen.present) {
        // One phase for all edges keeps the dashes running on round the corners. Each thin edge
        // omits its end pixel, which the next edge starts with.
        long long phase = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Point& p = points[i];
            const Point& q = points[(i + 1) % n];
            if (pen.width <= 1) {
                thin_line(c, p, q, pen, phase);
            } else if (p.x != q.x || p.y != q.y) {
                wide_line(c, p, q, pen);
            }
        }
    }
    return c;
}

}  // namespace platform::raster
