// Shapes into pixels: the arrow head, the whole-board redraw, the hit test, the erase
// rectangle and the drawing of one shape on the visible board.
#include "board/shapes/bmp_pixel.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "support/board_test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using board::Point;
using board::Rect;
using board::ShapeRecord;
using namespace board_test;

// The colour a cut leaves where nothing is painted. It is also stored as the cut picture's
// transparent colour, so the two must stay equal for holes to show through.
constexpr std::uint32_t grey = board::empty_pixel_colour;

// One line and the head expected for it: the tip first, then the two corners in the order
// arrow_head returns them. The order matters, as the vertices are compared one by one.
struct ArrowCase {
    Point start;
    Point end;
    std::array<Point, 3> head;
};

// The corners lie 10 pixels from the tip, 30 degrees to either side of the shaft, rounded to whole
// pixels. For the line to (100, 0) that is 100 - 10 cos 30 = 91.34, so 91, and 10 sin 30 = 5. For
// the diagonal the angles are 15 and 75 degrees, giving 100 - 9.66 = 90 and 100 - 2.59 = 97.
TEST(ArrowHead, TipAndTwoCornersTenPixelsBack) {
    const std::vector<ArrowCase> cases = {
        {{0, 0}, {100, 0}, {{{100, 0}, {91, 5}, {91, -5}}}},
        {{0, 0}, {100, 100}, {{{100, 100}, {90, 97}, {97, 90}}}},
        {{0, 0}, {0, 100}, {{{0, 100}, {-5, 91}, {5, 91}}}},
        // A line of length 0: a flat head across the tip.
        {{0, 0}, {0, 0}, {{{0, 0}, {5, -5}, {-5, 5}}}},
        {{30, 40}, {30, 40}, {{{30, 40}, {35, 35}, {25, 45}}}},
        // Leftwards and upwards: the mirror images.
        {{100, 0}, {0, 0}, {{{0, 0}, {9, -5}, {9, 5}}}},
        {{0, 100}, {0, 0}, {{{0, 0}, {5, 9}, {-5, 9}}}},
    };
    for (const ArrowCase& c : cases) {
        // arrow_head takes the start and the extent of the line, not its end point, so the extent
        // is worked out here.
        const auto head = board::arrow_head(c.start.x(), c.start.y(), c.end.x() - c.start.x(),
                                            c.end.y() - c.start.y());
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(head[k], c.head[k]) << "arrow to " << c.end.x() << "," << c.end.y()
                                          << " vertex " << k << ": " << head[k].x() << ","
                                          << head[k].y();
        }
    }
}

// The two functions behave as arcsine and arccosine: 0.5 gives pi/6 from the first and pi/3 from
// the second.
TEST(ArrowHead, AnglesAreExactAtTheEnds) {
    constexpr double pi = std::numbers::pi;
    EXPECT_DOUBLE_EQ(board::arrow_angle_a(-1), -pi / 2);
    EXPECT_DOUBLE_EQ(board::arrow_angle_a(1), pi / 2);
    // Values this close to 1 must give exactly pi/2. A plain arcsine would fall short by about the
    // square root of 2 * 5e-8, or 0.0003, far more than this comparison allows.
    EXPECT_DOUBLE_EQ(board::arrow_angle_a(1 - 5e-8), pi / 2);
    EXPECT_NEAR(board::arrow_angle_a(0.5), pi / 6, 1e-12);
    EXPECT_DOUBLE_EQ(board::arrow_angle_b(-1), pi);
    EXPECT_DOUBLE_EQ(board::arrow_angle_b(1), 0);
    EXPECT_NEAR(board::arrow_angle_b(0.5), pi / 3, 1e-12);
    EXPECT_NEAR(board::arrow_angle_b(0), pi / 2, 1e-12);
}

// Gives each test its own set of boards. The tests append shapes without clearing first and then
// count from 1, so they rely on starting with an empty list.
class ShapeBoardTest : public ::testing::Test {
protected:
    // Must stay the first member: members are initialised in declaration order, and the two
    // references below are bound to boards that have to exist by then.
    Boards boards;
    platform::DrawingBoard& main = *boards.main;
    platform::DrawingBoard& canvas = *board::work_boards().board_canvas;
};

TEST_F(ShapeBoardTest, RedrawShowsEveryShapeInItsOwnStyle) {
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {10, 10, 50, 50}, red));
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::ellipse, {100, 10, 140, 50}, blue));
    // A shape of no known kind draws nothing.
    ShapeRecord unknown = shape(board::ShapeKind::none, {200, 10, 240, 50}, green);
    // Setting a name that no kind has turns the kind from none to unknown, with the name kept in
    // the record.
    unknown.set_kind_from_name(QStringLiteral("圆弧"));
    board::owned_shape_state().shape_list.append(unknown);
    board::redraw_board(0);
    // Mode 0 leaves this flag true and mode 1 leaves it false, as the mode 1 test checks.
    EXPECT_EQ(board::tool_state().polygon_open, true);
    // (30, 30) and (120, 30) are the centres of the two boxes, so they show the fill, while x = 10
    // is the rectangle's left edge. (220, 30) is the centre of the unknown shape's box.
    EXPECT_EQ(pixel(main.screen(), 30, 30), red);
    EXPECT_EQ(pixel(main.screen(), 120, 30), blue);
    EXPECT_EQ(pixel(main.screen(), 10, 30), black) << "outline";
    EXPECT_EQ(pixel(main.screen(), 220, 30), white);
}

// For a rectangle the first point is not a position but the size of the corner rounding.
TEST_F(ShapeBoardTest, RectangleCornersFollowTheFirstPoint) {
    ShapeRecord square = shape(board::ShapeKind::rectangle, {10, 10, 50, 50}, red);
    square.points.front() = Point(0, 10);  // x = 0: square, whatever y says
    ShapeRecord rounded = shape(board::ShapeKind::rectangle, {100, 10, 140, 50}, red);
    rounded.points.front() = Point(20, 20);
    board::owned_shape_state().shape_list.append(square);
    board::owned_shape_state().shape_list.append(rounded);
    board::redraw_board(0);
    EXPECT_EQ(pixel(main.screen(), 10, 10), black);
    // A rounding of 20 leaves the very corner of the box unpainted, while the middle of the same
    // top edge still carries the outline.
    EXPECT_EQ(pixel(main.screen(), 100, 10), white);
    EXPECT_EQ(pixel(main.screen(), 120, 10), black);
}

TEST_F(ShapeBoardTest, PicturesStretchAndLeaveOutTheirTransparentColour) {
    QImage image = solid_picture(4, 4, red);
    image.setPixelColor(0, 0, platform::colour_from_bgr(blue));
    // The last argument becomes the x of the first point, which holds the picture's transparent
    // colour. Stretched from 4 to 40 pixels, each source pixel covers a block of 10 by 10, so the
    // blue one spans 0 to 9 both ways.
    board::owned_shape_state().shape_list.append(picture_shape(image, {0, 0, 40, 40}, int(blue)));
    // Black cannot be transparent: a first point x of 0 is opaque.
    QImage with_black = solid_picture(4, 4, black);
    board::owned_shape_state().shape_list.append(picture_shape(with_black, {100, 0, 104, 4}, 0));
    board::redraw_board(0);
    EXPECT_EQ(pixel(main.screen(), 5, 5), white) << "transparent: the board shows";
    // x = 15 falls in the second block, which is red, so just the one blue block is left out. (39,
    // 39) is the last pixel painted and (40, 40) lies outside, the right and bottom being
    // exclusive.
    EXPECT_EQ(pixel(main.screen(), 15, 5), red);
    EXPECT_EQ(pixel(main.screen(), 39, 39), red);
    EXPECT_EQ(pixel(main.screen(), 40, 40), white);
    EXPECT_EQ(pixel(main.screen(), 101, 1), black);
}

TEST_F(ShapeBoardTest, ModeOneKeepsTheVisibleBoardAndLeavesOutTheSelectedShape) {
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {10, 10, 50, 50}, red));
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {100, 10, 140, 50}, blue));
    // Covers the visible board with a colour that neither shape uses, so any drawing that reached
    // it would differ from the copy taken below.
    main.draw_picture(solid_picture(568, 387, green), 0, 0, 568, 387);
    main.invalidate();
    const QImage shown = main.screen().copy();

    board::owned_shape_state().selected_shape = 0;
    board::redraw_board(1);
    // Both the shown pixels and the board's own image have to stay as they were. The result of
    // mode 1 goes to the back buffer instead.
    EXPECT_EQ(main.screen(), shown);
    EXPECT_EQ(main.image(), shown);
    EXPECT_EQ(board::tool_state().polygon_open, false);
    EXPECT_EQ(pixel(board::work_boards().back_buffer->image(), 30, 30), red);
    EXPECT_EQ(pixel(board::work_boards().back_buffer->image(), 120, 30), blue);

    // Selection is by list position, so 2 leaves out the blue rectangle. The red one is still
    // drawn, which shows that the back buffer was redrawn rather than merely emptied.
    board::owned_shape_state().selected_shape = 2;
    board::redraw_board(1);
    EXPECT_EQ(main.screen(), shown);
    EXPECT_EQ(pixel(board::work_boards().back_buffer->image(), 30, 30), red);
    EXPECT_EQ(pixel(board::work_boards().back_buffer->image(), 120, 30), white);
}

TEST_F(ShapeBoardTest, PointListsAreOpenChains) {
    // draw_point_list draws on the canvas with whatever pen is set there, so the test fixes the
    // width and colour first.
    canvas.set_pen_width(1);
    canvas.set_pen_colour(black);
    board::draw_point_list({Point(10, 10)});
    board::draw_point_list({});
    EXPECT_EQ(pixel(canvas.image(), 10, 10), white) << "one point draws nothing";
    board::draw_point_list({Point(10, 10), Point(40, 10), Point(40, 40)});
    EXPECT_EQ(pixel(canvas.image(), 20, 10), black);
    EXPECT_EQ(pixel(canvas.image(), 40, 20), black);
    // (25, 25) is the middle of the line from (40, 40) back to (10, 10), the side that would
    // appear if the chain were closed.
    EXPECT_EQ(pixel(canvas.image(), 25, 25), white) << "never closed by itself";
}

// A point and the list position of the shape expected there, counted from 1, with 0 for no shape.
// The name is printed when the case fails.
struct HitCase {
    std::string name;
    int x;
    int y;
    int expected;
};

void expect_hits(const std::vector<HitCase>& cases) {
    for (const HitCase& c : cases) {
        EXPECT_EQ(board::shape_at_point(c.x, c.y), c.expected) << c.name;
    }
}

// Rectangles and ellipses count as hit inside their outline even when hollow, ellipses by their
// real form and not their box. Sloping lines are hit only on their own pixels, and a flat one
// anywhere in its box, since that box has no height.
TEST_F(ShapeBoardTest, HitTestFindsTheShapeUnderThePoint) {
    // 1: a hollow rectangle, 2: a hollow ellipse, 3: a thin diagonal line, 4: the same line
    // drawn leftwards, 5: a horizontal line.
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {10, 10, 50, 50}, white, 0));
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::ellipse, {100, 10, 160, 50}, white, 0));
    board::owned_shape_state().shape_list.append(shape(board::ShapeKind::line, {200, 10, 240, 50}));
    ShapeRecord leftwards = shape(board::ShapeKind::line, {300, 10, 340, 50});
    // An x of 1 in a line's first point selects the other diagonal of the box. The line then runs
    // from (340, 10) to (300, 50), through (330, 20) and not (310, 20).
    leftwards.points.front() = Point(1, 0);
    board::owned_shape_state().shape_list.append(leftwards);
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::line, {10, 100, 100, 100}));
    expect_hits({
        {"hollow rectangle middle", 30, 30, 1},
        {"rectangle edge included", 50, 50, 1},
        {"outside every box", 70, 30, 0},
        {"hollow ellipse middle", 130, 30, 2},
        {"ellipse box corner, outside the ellipse", 101, 11, 0},
        {"on the line", 220, 30, 3},
        {"a pixel right of the line", 221, 30, 0},
        {"a pixel below the line", 220, 31, 0},
        {"leftwards line runs from the top-right", 330, 20, 4},
        {"leftwards line misses the other diagonal", 310, 20, 0},
        {"zero-height line anywhere in its box", 55, 100, 5},
        {"zero-height line, right end", 100, 100, 5},
        {"zero-height line, a row below", 55, 101, 0},
    });
    // The table ends with a miss, so a known hit is made again before reading hit_rect, which
    // holds the box of the shape that was found.
    EXPECT_EQ(board::shape_at_point(55, 100), 5);
    EXPECT_EQ(board::owned_shape_state().hit_rect, (Rect{10, 100, 100, 100}));
}

// The list runs from bottom to top: backdrop 1, text box 2, picture 3. The search must take the
// topmost shape, go on down past transparent pixels and skip the backdrop even where nothing else
// lies.
TEST_F(ShapeBoardTest, HitTestSeesThroughTransparentPixelsButNeverTheBackdrop) {
    ShapeRecord backdrop = picture_shape(solid_picture(568, 387, green), {0, 0, 568, 387});
    backdrop.points.front() = Point(0, board::FRAME_BACKDROP_MARK);
    board::owned_shape_state().shape_list.append(backdrop);
    board::owned_shape_state().shape_list.append(shape(board::ShapeKind::text, {0, 0, 10, 10}));
    QImage image = solid_picture(20, 20, red);
    // Makes a transparent window over columns and rows 5 to 14. (8, 8) lies in it and over the
    // text box, which ends at 10, while (12, 12) lies in it but beyond the text.
    for (int y = 5; y < 15; ++y) {
        for (int x = 5; x < 15; ++x) image.setPixelColor(x, y, platform::colour_from_bgr(blue));
    }
    // The box's right edge counts as inside, yet the picture's columns end at 19. At x = 20 there
    // is no pixel to compare with the transparent colour, and the shape is hit.
    board::owned_shape_state().shape_list.append(picture_shape(image, {0, 0, 20, 20}, int(blue)));
    expect_hits({
        {"opaque picture pixel", 2, 2, 3},
        {"transparent pixel: the text box below", 8, 8, 2},
        {"transparent pixel, nothing below but the backdrop", 12, 12, 0},
        {"right edge of the picture box reads outside the picture", 20, 5, 3},
        {"backdrop only", 300, 300, 0},
    });
}

// The hit test has to draw with the shape's own width. (20, 18) is about 1.4 pixels from either
// arm of the V, within the 2.5 that a pen of 5 reaches, while (20, 8) is about 8.5 away.
TEST_F(ShapeBoardTest, HitTestUsesAFreehandLinesPenWidth) {
    ShapeRecord freehand = shape(board::ShapeKind::freehand, {0, 0, 40, 20});
    freehand.points = {Point(0, 0), Point(20, 20), Point(40, 0)};
    freehand.style.pen_width = 5;
    board::owned_shape_state().shape_list.append(freehand);
    expect_hits({{"beside the vertex, inside the wide pen", 20, 18, 1},
                 {"in the V", 20, 8, 0}});
    // The width is left set on the hit test board, which shows that the shape's value was used
    // there.
    EXPECT_EQ(board::work_boards().hit_test_board->pen_width(), 5);
}

// The first and third rectangles both lie wholly inside the area, so the third survives only
// because of the second argument. The unknown shape's box merely overlaps the area and there are
// no pixels to cut from.
TEST_F(ShapeBoardTest, CutRemovesShapesWhollyInsideAndLeavesThoseWithoutPixels) {
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {20, 20, 30, 30}, red));
    ShapeRecord unknown = shape(board::ShapeKind::unknown, {0, 0, 200, 200});
    unknown.unknown_kind = QStringLiteral("云朵");
    board::owned_shape_state().shape_list.append(unknown);
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {25, 25, 28, 28}, red));
    // all = 0 leaves the last shape alone.
    board::cut_area_from_shapes({10, 10, 40, 40}, 0);
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 2);
    // The first rectangle is gone, so the unknown shape has moved from 2 to 1 and the spared
    // rectangle from 3 to 2.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).kind, board::ShapeKind::unknown)
        << "an unknown kind is left as it is";
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).stored_kind_name(),
              QStringLiteral("云朵"));
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (Rect{0, 0, 200, 200}));
    EXPECT_EQ(board::owned_shape_state().shape_list.at(2).bounds, (Rect{25, 25, 28, 28}));

    // The line's box overlaps the area, its pixels do not.
    board::owned_shape_state().shape_list.clear();
    board::owned_shape_state().shape_list.append(shape(board::ShapeKind::line, {0, 0, 100, 100}));
    // The line runs along x = y. The area covers x from 70 to 99 and y from 0 to 19, so no point
    // of the line is in it. The shape must stay a line and not be turned into a picture.
    board::cut_area_from_shapes({70, 0, 100, 20}, 1);
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).kind, board::ShapeKind::line);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (Rect{0, 0, 100, 100}));
    EXPECT_FALSE(board::owned_shape_state().shape_list.at(1).picture);
}

TEST_F(ShapeBoardTest, CutLeavesATransparentHoleAndTheCanvasBackground) {
    // An unusual colour, so that a cut which changed the canvas background and did not put it back
    // would be noticed.
    canvas.set_background_colour(0x123456);
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::ellipse, {0, 0, 100, 60}, red));
    board::cut_area_from_shapes({40, 20, 60, 40}, 1);
    EXPECT_EQ(canvas.background_colour(), 0x123456u);

    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    const ShapeRecord& cut = board::owned_shape_state().shape_list.at(1);
    EXPECT_EQ(cut.kind, board::ShapeKind::picture);
    EXPECT_EQ(cut.bounds, (Rect{0, 0, 100, 60}));
    // The first point now has the meaning it has for any picture: its x is the transparent colour,
    // here the one that fills the hole.
    EXPECT_EQ(cut.first_point().x(), int(grey));
    EXPECT_EQ(cut.style.brush_colour, red) << "the style stays";
    ASSERT_TRUE(cut.picture);
    EXPECT_EQ(cut.picture->size(), QSize(100, 60));
    // The box starts at (0, 0), so picture and board coordinates are the same here. (50, 30) is in
    // the middle of the area cut out, and (20, 30) is on the ellipse to the left of it.
    EXPECT_EQ(pixel(*cut.picture, 50, 30), grey);
    EXPECT_EQ(pixel(*cut.picture, 20, 30), red);
    EXPECT_EQ(pixel(*cut.picture, 1, 1), grey) << "unpainted corner";

    canvas.set_background_colour(white);
    board::redraw_board(0);
    EXPECT_EQ(pixel(main.screen(), 50, 30), white);
    EXPECT_EQ(pixel(main.screen(), 20, 30), red);
    // The hole is open to the hit test as well as to the eye: a point in it finds nothing, while
    // the painted part is still hit.
    EXPECT_EQ(board::shape_at_point(50, 30), 0);
    EXPECT_EQ(board::shape_at_point(20, 30), 1);

    // Cut again: the picture's own picture is replaced.
    const std::weak_ptr<const QImage> first = cut.picture;
    board::cut_area_from_shapes({10, 20, 20, 40}, 1);
    // Watched through a weak pointer, which holds nothing, the earlier image must be freed once
    // the new one takes its place. The shape is fetched from the list again for the check that
    // follows.
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(pixel(*board::owned_shape_state().shape_list.at(1).picture, 15, 30), grey);
}

// A shape box, the area to cut, the box expected afterwards and one pixel at the new edge. That
// pixel must be painted, or a box trimmed one pixel too far would go unnoticed.
struct TrimCase {
    const char* name;
    Rect shape_box;
    Rect area;
    Rect trimmed;
    Point first_kept;  // the pixel just beside the area on the ellipse's middle line
};

TEST_F(ShapeBoardTest, CutTrimsTheBoxOfAShapeCutAcrossOneWay) {
    // The area clears area.left..area.right - 1: the box starts at the first column (row) left
    // and ends, exclusively, at the first one cleared.
    const TrimCase cases[] = {
        {"left end of a flat ellipse", {0, 40, 100, 60}, {-10, 30, 30, 70}, {30, 40, 100, 60},
         {30, 50}},
        {"right end of a flat ellipse", {0, 40, 100, 60}, {70, 30, 110, 70}, {0, 40, 70, 60},
         {69, 50}},
        {"top end of a tall ellipse", {40, 0, 60, 100}, {30, -10, 70, 30}, {40, 30, 60, 100},
         {50, 30}},
        {"bottom end of a tall ellipse", {40, 0, 60, 100}, {30, 70, 70, 110}, {40, 0, 60, 70},
         {50, 69}},
    };
    canvas.set_background_colour(white);
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.name);
        board::owned_shape_state().shape_list.clear();
        board::owned_shape_state().shape_list.append(
            shape(board::ShapeKind::ellipse, c.shape_box, red));
        board::redraw_board(0);
        // A copy is needed because the board is redrawn after the cut and this picture of the
        // whole ellipse is the reference for the comparison.
        const QImage whole = main.screen().copy();

        board::cut_area_from_shapes(c.area, 1);
        ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
        const ShapeRecord& cut = board::owned_shape_state().shape_list.at(1);
        EXPECT_EQ(cut.kind, board::ShapeKind::picture);
        // For the left end the area clears columns up to 29, so the box starts at 30. For the
        // right end it clears from 70 on, so the box ends at 70, which is also its exclusive right
        // edge.
        EXPECT_EQ(cut.bounds, c.trimmed);
        ASSERT_TRUE(cut.picture);
        EXPECT_EQ(cut.picture->size(), QSize(c.trimmed.width(), c.trimmed.height()));

        // Redrawn, the board shows the ellipse less exactly the cleared area: no cleared
        // column or row is left in the picture, no surviving one is lost.
        board::redraw_board(0);
        const QImage& shown = main.screen();
        int wrong = 0;
        int cleared_painted = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                // The same half-open rule as the cut: left and top belong to the area, right and
                // bottom do not.
                const bool cleared = c.area.left <= x && x < c.area.right && c.area.top <= y &&
                                     y < c.area.bottom;
                // Counts the pixels the area really took from the ellipse. Without that, a case
                // whose area missed the shape would pass with nothing tested.
                if (cleared && pixel(whole, x, y) != white) ++cleared_painted;
                const std::uint32_t expected = cleared ? white : pixel(whole, x, y);
                // The counter goes up on each mismatch, but only the first three are reported one
                // by one, which keeps a badly wrong board from flooding the output.
                if (pixel(shown, x, y) != expected && ++wrong <= 3) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(cleared_painted, 0) << "the area cut something away";
        EXPECT_NE(pixel(shown, c.first_kept.x(), c.first_kept.y()), white)
            << "the surviving edge is painted, so losing it would show";
    }

    // A flat line cut in its middle becomes a picture of no height: it shows nothing.
    board::owned_shape_state().shape_list.clear();
    // Top and bottom are both 50, so the box has height 0 and no image can be made for it. The
    // kind changes all the same, and drawing must cope with a picture shape whose picture is null.
    board::owned_shape_state().shape_list.append(shape(board::ShapeKind::line, {0, 50, 100, 50}));
    board::cut_area_from_shapes({40, 40, 60, 60}, 1);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).kind, board::ShapeKind::picture);
    EXPECT_FALSE(board::owned_shape_state().shape_list.at(1).picture);
    board::redraw_board(0);
    // (10, 50) was on the line and outside the area, so white here shows that the whole line has
    // gone, not just the part cut.
    EXPECT_EQ(pixel(main.screen(), 10, 50), white);
}

// Drawing a single shape on the visible board uses that board's pen, brush and background. The
// shape's own red fill, its corner rounding and its transparent colour are all left aside, unlike
// in redraw_board.
TEST_F(ShapeBoardTest, ShapeOnTheBoardTakesTheBoardsAttributes) {
    main.set_pen_colour(blue);
    main.set_brush_colour(green);
    ShapeRecord rounded = shape(board::ShapeKind::rectangle, {10, 10, 50, 50}, red);
    rounded.points.front() = Point(20, 20);
    board::owned_shape_state().shape_list.append(rounded);
    board::draw_shape_on_board(1);
    EXPECT_EQ(pixel(main.screen(), 10, 10), blue) << "square corners on the board";
    EXPECT_EQ(pixel(main.screen(), 30, 30), green);

    // A picture leaves out the board's background colour.
    main.set_background_colour(0x00FFFF);
    QImage image = solid_picture(10, 10, red);
    image.setPixelColor(0, 0, platform::colour_from_bgr(0x00FFFF));
    image.setPixelColor(1, 0, platform::colour_from_bgr(blue));
    // A green patch goes under the picture first, so a pixel that is left out shows green and
    // cannot be confused with a painted one.
    main.draw_picture(solid_picture(20, 20, green), 100, 100, 20, 20);
    board::owned_shape_state().shape_list.append(
        picture_shape(image, {100, 100, 110, 110}, int(blue)));
    board::draw_shape_on_board(2);
    EXPECT_EQ(pixel(main.screen(), 100, 100), green);
    // Blue is the picture's own transparent colour, yet it is painted, because only the board's
    // background colour is left out here.
    EXPECT_EQ(pixel(main.screen(), 101, 100), blue);
}

TEST_F(ShapeBoardTest, ShapeAreaToTheClipboardIsWhatTheBoardShows) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Puts a small image on the clipboard and reads it back. Where that gives nothing the test
    // cannot work, so it is skipped instead of failing.
    clipboard->setImage(solid_picture(2, 2, green));
    if (clipboard->image().isNull()) GTEST_SKIP() << "no clipboard on this platform";

    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {20, 20, 60, 50}, red));
    board::redraw_board(0);
    // Handles of a smaller selection lie inside the shape's box and go along.
    board::selection_state_for_tests().selected_rect = {30, 30, 40, 40};
    // Drawn after the redraw so that the handles are on the visible board when the area is copied.
    // They sit around the selected rectangle, whose corner (40, 40) is well inside the shape's
    // box.
    board::draw_selection_handles();
    board::copy_shape_area_to_clipboard(1);
    const QImage copied = clipboard->image();
    // The copy is the size of the shape's box, 60 - 20 by 50 - 20. Its pixels are counted from the
    // box's corner, so 20 is taken off each board coordinate: the handle corner at (40, 40) is
    // found at (20, 20).
    ASSERT_EQ(copied.size(), QSize(40, 30));
    EXPECT_EQ(pixel(copied, 10, 25), red);
    EXPECT_EQ(pixel(copied, 0, 0), black) << "the rectangle's outline";
    EXPECT_EQ(pixel(copied, 20, 20), black) << "the bottom-right handle's outline";
    EXPECT_EQ(pixel(copied, 22, 22), white) << "inside that handle";
}

}  // namespace
