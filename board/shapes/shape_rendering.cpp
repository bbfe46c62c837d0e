/*
 * Draws the board's shapes and works by reading back the pixels it has drawn. Redrawing goes
 * through shape_list from 1 upwards on board_canvas, so a later shape covers an earlier one; the
 * hit test and the cut go downwards. The hit test draws one candidate at a time on hit_test_board
 * and looks at a single pixel. The cut draws each shape alone on board_canvas, compares through
 * scratch_board and builds the replacement picture on eraser_board. These work boards are shared
 * and overwritten freely, so nothing left on them may be relied on between calls.
 */
#include "board/shapes/shape_rendering.h"

#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/shapes/bmp_pixel.h"
#include "board/shapes/picture_clipboard.h"
#include "board/shapes/shape_state_owner.h"
#include "board/work_boards.h"
#include "platform/board/colour.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

namespace board {

namespace {

// This unit is one of the shapes' owners.
ShapeState& shapes = owned_shape_state();

// Head length in pixels and half-angle: pi / 6 as a single-precision value, which the corner
// positions depend on at their rounding points.
constexpr double arrow_length = 10.0;
constexpr double arrow_half_angle = static_cast<double>(static_cast<float>(std::numbers::pi / 6.0));
// Slack for values that should be exactly -1, 0 or 1 but come out of a division slightly off.
constexpr double tolerance = 1e-7;

// Rounds half away from zero.
int round_away(double value) { return static_cast<int>(std::lround(value)); }

// Gate for the cut: a shape of another kind that merely crosses the area stays as it was, since
// drawing it would give no pixels to keep.
bool is_known_kind(ShapeKind kind) { return kind != ShapeKind::none && kind != ShapeKind::unknown; }

// Start and end of a line or arrow in a box of the given corners, from the direction flags.
struct LineEnds {
    Point start;
    Point end;
};

// A flag of exactly 1 reverses its axis; any other value means rightwards or downwards. With flags
// (1, 0) and a box of 10, 20, 50, 80 the line runs from (50, 20) to (10, 80).
LineEnds line_ends(const Point& flags, int left, int top, int right, int bottom) {
    const bool leftwards = flags.x() == 1;
    const bool upwards = flags.y() == 1;
    return {Point(leftwards ? right : left, upwards ? bottom : top),
            Point(leftwards ? left : right, upwards ? top : bottom)};
}

// The box is passed separately from shape.bounds so that the hit test can draw the same line in a
// box moved to the origin.
void draw_line_shape(platform::DrawingBoard& target, const ShapeRecord& shape, int left, int top,
                     int right, int bottom) {
    const LineEnds ends = line_ends(shape.first_point(), left, top, right, bottom);
    target.line(ends.start.x(), ends.start.y(), ends.end.x(), ends.end.y());
    if (shape.kind == ShapeKind::arrow) {
        draw_arrow(target, ends.start.x(), ends.start.y(), ends.end.x() - ends.start.x(),
                   ends.end.y() - ends.start.y());
    }
}

// The transparent colour a picture shape carries in its first point's x; 0 means opaque.
std::optional<std::uint32_t> shape_transparent_colour(const ShapeRecord& shape) {
    // The first point's x depends on the kind: a direction flag for lines and arrows, the corner
    // rounding for rectangles, this colour for pictures. Call this for pictures only.
    const int colour = shape.first_point().x();
    if (colour == 0) return std::nullopt;
    return static_cast<std::uint32_t>(colour);
}

}  // namespace

// Arcsine by way of the arctangent: 0.5 gives atan(0.5 / 0.866), or pi / 6. The two tests come
// first because at the ends the square root reaches 0, and a v rounded just past 1 would make it
// the root of a negative number, giving NaN.
double arrow_angle_a(double v) {
    if (std::abs(v - (-1.0)) <= tolerance) return -std::numbers::pi / 2;
    if (std::abs(v - 1.0) <= tolerance) return std::numbers::pi / 2;
    return std::atan(v / std::sqrt(1 - v * v));
}

// Arccosine as pi / 2 minus the arcsine, where 2 * atan(1) is pi / 2: 0.5 gives -pi / 6 + pi / 2,
// or pi / 3. The ends are taken out first for the same reason as in arrow_angle_a.
double arrow_angle_b(double v) {
    if (std::abs(v - (-1.0)) <= tolerance) return std::numbers::pi;
    if (std::abs(v - 1.0) <= tolerance) return 0;
    return std::atan(-v / std::sqrt(1 - v * v)) + 2 * std::atan(1.0);
}

// Works with the unit vector (ux, uy) pointing from the tip back to the start, turned by the
// half-angle to each side. For (0, 0) with dx 100 and dy 0 that vector is (-1, 0), and the result
// is the tip (100, 0) with corners (91, 5) and (91, -5).
std::array<Point, 3> arrow_head(int x, int y, int dx, int dy) {
    const double d = std::sqrt(double(dx) * dx + double(dy) * dy);
    double ux = 0;
    double uy = 0;
    // A line of no length has no direction; ux and uy then stay 0 instead of being divided by 0.
    if (std::abs(d) > tolerance) {
        ux = -dx / d;
        uy = -dy / d;
    }
    const double a = arrow_angle_a(uy);
    double s1 = 0;
    double s2 = 0;
    // The arcsine covers only -90 to 90 degrees, so for a vector pointing left it returns the
    // mirrored angle. Swapping plus and minus there keeps s1 on the same corner as c1.
    if (ux >= -tolerance) {
        s1 = std::sin(a - arrow_half_angle);
        s2 = std::sin(a + arrow_half_angle);
    } else {
        s1 = std::sin(a + arrow_half_angle);
        s2 = std::sin(a - arrow_half_angle);
    }
    const double b = arrow_angle_b(ux);
    double c1 = 0;
    double c2 = 0;
    // The arccosine covers 0 to 180 degrees and loses the sign of uy, so the swap is made here for
    // vectors pointing up. Without both swaps the x of one corner would be paired with the y of
    // the other.
    if (uy >= -tolerance) {
        c1 = std::cos(b - arrow_half_angle);
        c2 = std::cos(b + arrow_half_angle);
    } else {
        c1 = std::cos(b + arrow_half_angle);
        c2 = std::cos(b - arrow_half_angle);
    }
    const Point tip(x + dx, y + dy);
    return {tip,
            Point(tip.x() + round_away(arrow_length * c1), tip.y() + round_away(arrow_length * s1)),
            Point(tip.x() + round_away(arrow_length * c2), tip.y() + round_away(arrow_length * s2))};
}

void draw_arrow(platform::DrawingBoard& target, int x, int y, int dx, int dy) {
    const std::array<Point, 3> head = arrow_head(x, y, dx, dy);
    target.polygon(std::vector<Point>(head.begin(), head.end()));
}

void draw_point_list_on(platform::DrawingBoard& target, const std::vector<Point>& points,
                        Point offset) {
    // A single point has no segment, so a chain of one point leaves no mark.
    if (points.size() < 2) return;
    Point previous = points.front() + offset;
    for (std::size_t k = 1; k < points.size(); ++k) {
        const Point next = points[k] + offset;
        target.line(previous.x(), previous.y(), next.x(), next.y());
        previous = next;
    }
}

void draw_point_list(const std::vector<Point>& points) {
    if (work_boards().board_canvas) draw_point_list_on(*work_boards().board_canvas, points);
}

// Freehand lines and polygons are drawn from their stored points and ignore bounds, so changing
// the box alone does not move them. Kinds none and unknown match no branch and draw nothing.
void draw_shape(platform::DrawingBoard& target, const ShapeRecord& shape, bool on_main_board) {
    const Rect& b = shape.bounds;
    if (shape.kind == ShapeKind::line || shape.kind == ShapeKind::arrow) {
        draw_line_shape(target, shape, b.left, b.top, b.right, b.bottom);
    } else if (shape.kind == ShapeKind::rectangle) {
        const Point corner = shape.first_point();
        // Only the x rounding decides between square and round; the y rounding is passed on as it
        // stands.
        if (corner.x() == 0 || on_main_board) {
            target.rectangle(b.left, b.top, b.right, b.bottom);
        } else {
            target.round_rectangle(b.left, b.top, b.right, b.bottom, corner.x(), corner.y());
        }
    } else if (shape.kind == ShapeKind::ellipse) {
        target.ellipse(b.left, b.top, b.right, b.bottom);
    } else if (shape.kind == ShapeKind::freehand || shape.kind == ShapeKind::polygon) {
        draw_point_list_on(target, shape.points);
    } else if (shape.kind == ShapeKind::text) {
        target.text_out(b.left, b.top, shape.text);
    } else if (shape.kind == ShapeKind::picture) {
        if (!shape.picture) return;
        std::optional<std::uint32_t> transparent;
        // The picture's own transparent colour is not consulted on the main board; a background of
        // 0 there means the picture is drawn opaque.
        if (on_main_board) {
            if (target.background_colour() != 0) transparent = target.background_colour();
        } else {
            transparent = shape_transparent_colour(shape);
        }
        target.draw_picture(*shape.picture, b.left, b.top, b.width(), b.height(), transparent);
    }
}

void redraw_board(int mode) {
    if (!work_boards().board_canvas) return;
    work_boards().board_canvas->clear();
    for (int i = 1; i <= shapes.shape_list.count(); ++i) {
        // selected_shape is a 1-based position in the same list, so a value of 0 skips nothing.
        if (mode == 1 && i == shapes.selected_shape) continue;
        const ShapeRecord& shape = shapes.shape_list.at(i);
        // The test is on the loaded image, not on the kind. draw_shape uses whatever attributes
        // are current, so the style has to be applied before it.
        if (!shape.picture) apply_shape_style(shape.style);
        draw_shape(*work_boards().board_canvas, shape);
    }
    if (mode == 1) {
        canvas_to_back_buffer();
    } else {
        present_canvas();
    }
}

void show_shapes_changed() {
    redraw_board(0);
    // Comes after the redraw, which shows the board afresh without handles.
    if (selection_state().handles_shown) draw_selection_handles();
}

// Narrows by box first, then draws the candidate with its box moved to (0, 0) and reads the pixel
// under the pointer: for a box at (100, 50), board pixel (120, 60) is read at (20, 10).
// shapes.hit_rect is shared state and is left holding the last box examined.
int shape_at_point(int x, int y) {
    if (!work_boards().hit_test_board) return 0;
    platform::DrawingBoard& test = *work_boards().hit_test_board;
    for (int i = shapes.shape_list.count(); i >= 1; --i) {
        const ShapeRecord& shape = shapes.shape_list.at(i);
        if (shape.is_frame_backdrop()) continue;
        // A box may have its edges the wrong way round; the comparisons below need left and top to
        // be the smaller ones.
        shapes.hit_rect = shape.bounds.normalised();
        if (x < shapes.hit_rect.left || x > shapes.hit_rect.right || y < shapes.hit_rect.top ||
            y > shapes.hit_rect.bottom) {
            continue;
        }
        const int w = shapes.hit_rect.width();
        const int h = shapes.hit_rect.height();
        // A box the board cannot take cannot be looked at: it counts as a hit, as an unreadable
        // image does.
        if (!test.set_board_size(w, h)) return i;
        // Wipes the previous candidate, whose pixels would otherwise count as hits on this one.
        test.clear();

        if (shape.kind == ShapeKind::ellipse) {
            test.ellipse(0, 0, w, h);
        } else if (shape.kind == ShapeKind::line || shape.kind == ShapeKind::arrow) {
            draw_line_shape(test, shape, 0, 0, w, h);
        } else if (shape.kind == ShapeKind::freehand || shape.kind == ShapeKind::polygon) {
            // The stroke needs its real thickness, so that a wide line can be hit away from its
            // centre.
            if (test.pen_width() != shape.style.pen_width) test.set_pen_width(shape.style.pen_width);
            // The points are in board coordinates, so the box's corner is taken off: with left at
            // 100, a point at x 130 is drawn at 30.
            draw_point_list_on(test, shape.points,
                               Point(-shapes.hit_rect.left, -shapes.hit_rect.top));
        } else if (shape.kind == ShapeKind::picture) {
            if (shape.picture) {
                // Pixels of the transparent colour stay unpainted, so a press in an area cut out
                // earlier falls through to the shape below.
                test.draw_picture(*shape.picture, 0, 0, shape.bounds.width(),
                                  shape.bounds.height(), shape_transparent_colour(shape));
            }
        } else {
            return i;  // rectangles, texts and unknown kinds: anywhere in the box
        }

        const int colour =
            bmp_pixel_colour(test.image_bmp(), x - shapes.hit_rect.left, y - shapes.hit_rect.top);
        // Any colour but the empty one is a hit. This needs a cleared hit_test_board to read as
        // empty_pixel_colour; a shape painted in that very colour is not found.
        if (colour != static_cast<int>(empty_pixel_colour)) return i;
    }
    return 0;
}

// Each shape touching the area is either removed whole, left alone because it shows nothing there,
// or drawn alone, cleared inside the area and stored back as a picture with a box that may be
// smaller.
void cut_area_from_shapes(const Rect& area, int all, bool keep_frame_backdrop) {
    if (!work_boards().board_canvas || !work_boards().scratch_board || !work_boards().eraser_board) return;
    platform::DrawingBoard& canvas = *work_boards().board_canvas;
    // Kept for the last line of the function. Leaving early after the next statement would strand
    // board_canvas with the empty colour as its background.
    const std::uint32_t background = canvas.background_colour();
    canvas.set_background_colour(empty_pixel_colour);
    canvas.clear();

    const int w = area.width();
    const int h = area.height();
    // The area as it looks with nothing drawn: a shape whose area looks the same shows no pixel
    // there.
    const bool area_fits = work_boards().scratch_board->set_board_size(w, h);
    canvas.copy_area_to(*work_boards().scratch_board, area.left, area.top, w, h, 0, 0);
    // A copy of its own, because scratch_board is overwritten for each shape compared with it.
    const QImage blank = work_boards().scratch_board->image().copy();

    const int last = all == 1 ? shapes.shape_list.count() : shapes.shape_list.count() - 1;
    // Downwards, because a removal shifts the later positions: taking out 3 of 5 turns 4 into 3,
    // which has already been dealt with.
    for (int i = last; i >= 1; --i) {
        ShapeRecord& shape = shapes.shape_list.at(i);
        // A reference into the list: assigning to b further down changes the shape itself, and
        // after a removal it must not be used again.
        Rect& b = shape.bounds;
        // Boxes that merely touch the area get past this test; the pixel comparison settles those.
        if (b.left > area.right || b.top > area.bottom || b.right < area.left ||
            b.bottom < area.top) {
            continue;
        }
        const bool keep = keep_frame_backdrop && i == 1 && shape.is_frame_backdrop();
        if (area.left <= b.left && b.right <= area.right && area.top <= b.top &&
            b.bottom <= area.bottom && !keep) {
            shapes.shape_list.remove(i);
            continue;
        }
        // When scratch_board could not take the area's size there is no valid comparison, so only
        // the removal of wholly covered shapes above still takes effect.
        if (!is_known_kind(shape.kind) || !area_fits) continue;

        apply_shape_style(shape.style);
        canvas.clear();
        draw_shape(canvas, shape);
        canvas.copy_area_to(*work_boards().scratch_board, area.left, area.top, w, h, 0, 0);
        // A box can overlap the area without any ink in it, such as the empty corner beside a
        // slanted line. Such a shape keeps its kind and stays editable as before.
        if (work_boards().scratch_board->image() == blank) continue;

        // Where the shape lies across the area in one direction only, the part that is cut
        // away leaves the box too. The area clears columns area.left..area.right - 1 (rows
        // likewise), so the first column left is area.right and the box's right edge, which
        // is exclusive, becomes area.left.
        Rect trimmed = b;
        if (keep) {
            // The backdrop keeps its box, however much of it goes.
        } else if (area.top <= b.top && b.bottom <= area.bottom) {
            // With the area at columns 40 to 60, a box from 50 to 90 becomes 60 to 90 and one from
            // 10 to 50 becomes 10 to 40. A box from 10 to 90 has neither edge in the area, so it
            // keeps its size and gets a hole.
            if (area.left <= b.left && b.left <= area.right) {
                trimmed.left = area.right;
            } else if (area.left <= b.right && b.right <= area.right) {
                trimmed.right = area.left;
            }
        } else if (area.left <= b.left && b.right <= area.right) {
            // The same choice for rows, when the area covers the box's whole width.
            if (area.top <= b.top && b.top <= area.bottom) {
                trimmed.top = area.bottom;
            } else if (area.top <= b.bottom && b.bottom <= area.bottom) {
                trimmed.bottom = area.top;
            }
        }

        // A box the eraser board cannot take keeps the shape as it was.
        if (!work_boards().eraser_board->set_board_size(trimmed.width(), trimmed.height())) continue;
        // The canvas still holds just this shape from the comparison, now with the area taken out.
        // Nothing in the shape has been changed before this point, so the skip above leaves it
        // intact.
        canvas.clear_area(area.left, area.top, w, h);
        // Parts of the box off the canvas stay empty, and so transparent.
        if (!work_boards().eraser_board->image().isNull()) {
            work_boards().eraser_board->image().fill(platform::colour_from_bgr(empty_pixel_colour));
        }
        canvas.copy_area_to(*work_boards().eraser_board, trimmed.left, trimmed.top, trimmed.width(),
                            trimmed.height(), 0, 0);

        b = trimmed;
        // Has to be asked before kind is overwritten on the next line.
        if (shape.kind == ShapeKind::picture) shape.unload_picture();
        shape.kind = ShapeKind::picture;
        // Refers to the eraser board's own image, which the next shape overwrites; the shape
        // therefore gets a copy.
        const QImage& cut = work_boards().eraser_board->image();
        // A box of zero width or height gives no picture: the shape then shows nothing.
        shape.picture = cut.isNull() ? platform::Picture()
                                     : std::make_shared<const QImage>(cut.copy());
        // The cleared area and every unpainted pixel show through.
        if (shape.points.empty()) shape.points.emplace_back(0, 0);
        // The slot shape_transparent_colour reads for pictures. It replaces the direction flag or
        // corner rounding the shape had there, which its new kind no longer uses.
        shape.points.front().setX(static_cast<int>(empty_pixel_colour));
    }

    canvas.set_background_colour(background);
}

void draw_shape_on_board(int n) {
    // Looked up before the board is tested, so n must be a valid 1-based position even when there
    // is no main board.
    const ShapeRecord& shape = shapes.shape_list.at(n);
    if (platform::DrawingBoard* board = main_board()) draw_shape(*board, shape, true);
}

void copy_shape_area_to_clipboard(int n) {
    const ShapeRecord& shape = shapes.shape_list.at(n);
    const platform::DrawingBoard* board = main_board();
    if (!board || !work_boards().scratch_board) return;
    const Rect& b = shape.bounds;
    // If the scratch board cannot take the shape's size, the clipboard is left as it was.
    if (!work_boards().scratch_board->set_board_size(b.width(), b.height())) return;
    work_boards().scratch_board->clear();
    // What the board shows: the backdrop, the other shapes and the handles if they are drawn.
    board->copy_screen_area_to(*work_boards().scratch_board, b.left, b.top, b.width(), b.height(), 0, 0);
    picture_to_clipboard(work_boards().scratch_board->image_bmp());
}

}  // namespace board
