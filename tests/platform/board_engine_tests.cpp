/*
 * Checks the drawing board pixel by pixel: raster operations, figures, pens, brushes, units, text,
 * pictures and the copying of boards. A test typically makes a small board, draws on it and
 * compares the result with coordinates worked out in the test or with a second board drawn another
 * way. A board has two layers: the image, which holds the drawing, and the screen, which shows the
 * image and can carry marks that the image does not have. Colours go in as 0x00BBGGRR while QImage
 * pixels come out as 0xAARRGGBB, so small helpers bring both to one form before comparing. No test
 * leaves state for the next.
 */
#include "platform/board/brush_patterns.h"
#include "platform/board/colour.h"
#include "platform/board/drawing_board.h"
#include "platform/board/pens.h"
#include "platform/board/rop2.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using platform::DrawingBoard;

constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t red = 0x0000FF;    // 0x00BBGGRR
constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t blue = 0xFF0000;
// Positions in the table of sixteen draw modes, which counts from 0.
constexpr int copy_pen = 12, xor_pen = 6;

QRgb rgb(std::uint32_t bgr) { return platform::colour_from_bgr(bgr).rgb(); }
// The alpha byte is forced to 0xFF so that a pixel compares equal to the opaque value from rgb,
// whatever alpha the image gives.
QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

// A board with a thin black pen and a red brush, so outline and fill can be told apart by colour.
// Its pixels must all start in the background colour, since the tests take any other colour as
// drawn.
std::unique_ptr<DrawingBoard> make_board(int width, int height, std::uint32_t background = white) {
    auto board = std::make_unique<DrawingBoard>();
    board->set_board_size(width, height);
    board->set_background_colour(background);
    board->set_pen_width(1);
    board->set_pen_colour(black);
    board->set_brush_colour(red);
    return board;
}

using PixelSet = std::set<std::pair<int, int>>;

// Pixels of the image that are not the background colour.
PixelSet changed(const QImage& image, std::uint32_t background = white) {
    // A pixel drawn in the background colour is not noticed, so the figures need pens and brushes
    // of other colours. The set is ordered, which lets two drawings be compared with == or
    // std::includes.
    PixelSet set;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (at(image, x, y) != rgb(background)) set.insert({x, y});
        }
    }
    return set;
}

// Picks out one part of a figure, for example the black outline without the red fill.
PixelSet with_colour(const QImage& image, std::uint32_t colour) {
    PixelSet set;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (at(image, x, y) == rgb(colour)) set.insert({x, y});
        }
    }
    return set;
}

// A background with a different colour in every pixel, so that no operation passes by luck.
void paint_gradient(DrawingBoard& board) {
    QImage& image = board.image();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // 37 and 53 are odd, so red differs from column to column and green from row to row on
            // boards up to 256 pixels a side. Pixel (3, 2) gets red 111, green 106 and blue 73.
            image.setPixel(x, y, qRgb((x * 37) & 0xFF, (y * 53) & 0xFF, (x * y * 11 + 7) & 0xFF));
        }
    }
    // The pixels were written straight into the image, so the screen layer has to be renewed from
    // it.
    board.invalidate();
}

// ---- raster operations ----

TEST(BoardEngineRop2, SpanLoopsMatchTheTruthTableAndTheClassicFormulas) {
    using u32 = std::uint32_t;
    // Indexed by draw mode, with p the source pixel and d the one on the board. Some formulas also
    // flip the top byte; the comparison below masks it off.
    const std::function<u32(u32, u32)> classic[16] = {
        [](u32, u32) { return u32(0); },           // black
        [](u32 p, u32 d) { return ~(p | d); },     // not merge pen
        [](u32 p, u32 d) { return ~p & d; },       // mask not pen
        [](u32 p, u32) { return ~p; },             // not copy pen
        [](u32 p, u32 d) { return p & ~d; },       // mask pen not
        [](u32, u32 d) { return ~d; },             // not
        [](u32 p, u32 d) { return p ^ d; },        // xor pen
        [](u32 p, u32 d) { return ~(p & d); },     // not mask pen
        [](u32 p, u32 d) { return p & d; },        // mask pen
        [](u32 p, u32 d) { return ~(p ^ d); },     // not xor pen
        [](u32, u32 d) { return d; },              // no operation
        [](u32 p, u32 d) { return ~p | d; },       // merge not pen
        [](u32 p, u32) { return p; },              // copy pen
        [](u32 p, u32 d) { return p | ~d; },       // merge pen not
        [](u32 p, u32 d) { return p | d; },        // merge pen
        [](u32, u32) { return u32(0xFFFFFF); },    // white
    };
    // A fixed seed gives the same pixels in each run, so a failure can be repeated.
    std::mt19937 random(7);
    // One more than 256: a loop that works in blocks of 2, 4 or 8 pixels is left with a remainder
    // to handle.
    constexpr int n = 257;
    std::vector<u32> src(n), dst(n);
    for (int i = 0; i < n; ++i) {
        // A source pixel with a top byte of 0 is one the figure does not cover. Every fifth pixel,
        // from 0 to 255, is of that kind.
        src[i] = (random() & 0xFFFFFF) | (i % 5 == 0 ? 0 : 0xFF000000u);  // some skipped
        dst[i] = (random() & 0xFFFFFF) | 0xFF000000u;
    }
    for (int mode = 0; mode < 16; ++mode) {
        SCOPED_TRACE(mode);
        std::vector<u32> fast = dst, reference = dst;
        // Both loops start from the same pixels. The fast one is held against the reference here,
        // and the reference against the formulas below, so an error shared by both would still
        // show.
        platform::compose_rop2(mode, fast.data(), src.data(), n);
        platform::compose_rop2_reference(mode, reference.data(), src.data(), n);
        EXPECT_EQ(fast, reference);
        for (int i = 0; i < n; ++i) {
            // A skipped pixel keeps its old value in each mode, even in those that ignore the
            // board, such as 0 and 15. Elsewhere the lower 24 bits follow the formula and the
            // result is opaque.
            const u32 expected = i % 5 == 0 ? dst[i]
                                            : ((classic[mode](src[i], dst[i]) & 0xFFFFFF) | 0xFF000000u);
            ASSERT_EQ(reference[i], expected) << i;
        }
    }
    std::vector<u32> untouched = dst;
    platform::compose_rop2(16, untouched.data(), src.data(), n);
    EXPECT_EQ(untouched, dst) << "a mode out of range changes nothing";
}

TEST(BoardEngineRop2, DrawModesCombinePenAndBoard) {
    // The top bytes 0x5A and 0x33 already pair the bits in all four ways, so no two modes give the
    // same result. Mode 6, for example, gives 0x69F099 and mode 8 gives 0x120C06.
    const std::uint32_t d = 0x5A3C96, p = 0x33CC0F;  // 0x00BBGGRR
    const struct {
        int mode;
        std::uint32_t expected;
    } cases[] = {
        {0, 0x000000},        {1, ~(p | d) & 0xFFFFFF}, {2, ~p & d},           {3, ~p & 0xFFFFFF},
        {4, p & ~d},          {5, ~d & 0xFFFFFF},       {6, p ^ d},            {7, ~(p & d) & 0xFFFFFF},
        {8, p & d},           {9, ~(p ^ d) & 0xFFFFFF}, {10, d},               {11, (~p | d) & 0xFFFFFF},
        {12, p},              {13, (p | ~d) & 0xFFFFFF}, {14, p | d},          {15, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto board = make_board(12, 6, d);
        board->set_pen_colour(p);
        board->set_draw_mode(c.mode);
        // The row y = 2 from x = 1 to 8 is covered, so (4, 2) lies on the line and (4, 3) just
        // below it.
        board->line(1, 2, 9, 2);
        EXPECT_EQ(at(board->image(), 4, 2), rgb(c.expected));
        EXPECT_EQ(at(board->screen(), 4, 2), rgb(c.expected));
        EXPECT_EQ(at(board->image(), 4, 3), rgb(d)) << "off the line";
    }
}

// ---- geometry ----

TEST(BoardEngineGeometry, LinesOmitTheirEndPixel) {
    // Level, upright, diagonal and sloping lines, with pairs that run in opposite directions,
    // because the omitted pixel depends on which end comes last.
    const struct {
        int x1, y1, x2, y2;
    } cases[] = {
        {1, 1, 8, 1}, {8, 4, 1, 4}, {2, 9, 2, 2}, {3, 0, 3, 7}, {0, 0, 6, 6}, {9, 9, 2, 2},
        {7, 3, 1, 6}, {1, 2, 10, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
        auto board = make_board(12, 12);
        board->line(c.x1, c.y1, c.x2, c.y2);
        const PixelSet drawn = changed(board->image());
        EXPECT_TRUE(drawn.count({c.x1, c.y1}));
        EXPECT_FALSE(drawn.count({c.x2, c.y2}));
        // One pixel for each step along the longer axis: from (7, 3) to (1, 6) the distances are 6
        // and 3, so 6 pixels, and the end point would be the seventh.
        EXPECT_EQ(int(drawn.size()), std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)));
        EXPECT_EQ(with_colour(board->image(), black), drawn);
        for (const auto& [x, y] : drawn) {
            EXPECT_TRUE(x >= std::min(c.x1, c.x2) && x <= std::max(c.x1, c.x2));
            EXPECT_TRUE(y >= std::min(c.y1, c.y2) && y <= std::max(c.y1, c.y2));
        }
    }
    auto board = make_board(12, 12);
    board->line(5, 5, 5, 5);
    EXPECT_TRUE(changed(board->image()).empty()) << "a line of length 0 draws nothing";
}

TEST(BoardEngineGeometry, RectanglesCoverLeftToRightMinusOne) {
    // The right and bottom edges are exclusive: columns 3 to 10 and rows 2 to 7 are covered.
    const int l = 3, t = 2, r = 11, b = 8;
    // Pen type 0 draws no outline and brush type 0 no fill. Without an outline the fill reaches
    // out to the edge, which the expected colours below allow for.
    const struct {
        int pen_type;
        int brush_type;
        bool edge_pen;
        bool inside_brush;
    } cases[] = {
        {1, 1, true, true}, {0, 1, false, true}, {1, 0, true, false}, {6, 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pen " << c.pen_type << " brush " << c.brush_type);
        auto board = make_board(14, 11);
        board->set_pen_type(c.pen_type);
        board->set_brush_type(c.brush_type);
        board->rectangle(l, t, r, b);
        // The corners given in any order make the same rectangle.
        auto swapped = make_board(14, 11);
        swapped->set_pen_type(c.pen_type);
        swapped->set_brush_type(c.brush_type);
        swapped->rectangle(r, b, l, t);
        EXPECT_EQ(swapped->image(), board->image());
        for (int y = 0; y < 11; ++y) {
            for (int x = 0; x < 14; ++x) {
                const bool inside = x >= l && x < r && y >= t && y < b;
                const bool edge = inside && (x == l || x == r - 1 || y == t || y == b - 1);
                QRgb expected = rgb(white);
                if (edge) {
                    expected = c.edge_pen ? rgb(black) : rgb(red);
                } else if (inside && c.inside_brush) {
                    expected = rgb(red);
                }
                ASSERT_EQ(at(board->image(), x, y), expected) << x << "," << y;
            }
        }
    }
}

// Since r and b are exclusive, column x mirrors to l + r - 1 - x: in a box from 2 to 17, column 2
// pairs with 16. Mirroring twice leads back, so finding the partner of each pixel is enough.
bool mirror_symmetric(const PixelSet& set, int l, int t, int r, int b) {
    for (const auto& [x, y] : set) {
        if (!set.count({l + r - 1 - x, y}) || !set.count({x, t + b - 1 - y})) return false;
    }
    return true;
}

TEST(BoardEngineGeometry, EllipsesAreSymmetricAndInsideTheirBox) {
    // Boxes of odd and even sides, wide and tall, with a centre that falls on a pixel or between
    // two. The last two numbers are pen type and pen width.
    const struct {
        int l, t, r, b;
        int pen_type;
        int pen_width;
    } cases[] = {
        {2, 3, 17, 12, 1, 1}, {1, 1, 23, 23, 1, 1}, {4, 2, 9, 21, 1, 1}, {0, 0, 6, 5, 1, 1},
        {2, 2, 22, 16, 6, 4}, {3, 3, 21, 20, 2, 1}, {5, 4, 20, 19, 0, 1}, {6, 6, 18, 17, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b << " pen "
                                        << c.pen_type << "/" << c.pen_width);
        auto board = make_board(26, 26);
        board->set_pen_type(c.pen_type);
        board->set_pen_width(c.pen_width);
        board->ellipse(c.l, c.t, c.r, c.b);
        const PixelSet drawn = changed(board->image());
        ASSERT_FALSE(drawn.empty());
        EXPECT_TRUE(mirror_symmetric(drawn, c.l, c.t, c.r, c.b));
        if (c.pen_type != 2) {  // dashes run round the figure, not symmetric
            EXPECT_TRUE(mirror_symmetric(with_colour(board->image(), black), c.l, c.t, c.r, c.b));
        }
        // How far the outline reaches beyond the box: half the width, rounded down, for a wide
        // pen, and nothing for a thin one or for type 6, which stays inside. Width 3 on the box
        // from 6 to 18 gives columns 5 to 18.
        const int grow = c.pen_type == 6 || c.pen_width <= 1 ? 0 : c.pen_width / 2;
        // Start values that the first pixel replaces; the set was asserted not to be empty.
        int min_x = INT_MAX, max_x = INT_MIN, min_y = INT_MAX, max_y = INT_MIN;
        for (const auto& [x, y] : drawn) {
            min_x = std::min(min_x, x);
            max_x = std::max(max_x, x);
            min_y = std::min(min_y, y);
            max_y = std::max(max_y, y);
        }
        EXPECT_EQ(min_x, c.l - grow);
        EXPECT_EQ(max_x, c.r - 1 + grow);
        EXPECT_EQ(min_y, c.t - grow);
        EXPECT_EQ(max_y, c.b - 1 + grow);
        // Its corners stay free, the centre is filled.
        EXPECT_FALSE(drawn.count({c.l, c.t}));
        EXPECT_FALSE(drawn.count({c.r - 1, c.b - 1}));
        EXPECT_EQ(at(board->image(), (c.l + c.r) / 2, (c.t + c.b) / 2), rgb(red));
    }
}

TEST(BoardEngineGeometry, RoundedRectanglesTakeCornerDiameters) {
    auto square = make_board(24, 20);
    square->rectangle(2, 2, 22, 18);
    auto zero = make_board(24, 20);
    zero->round_rectangle(2, 2, 22, 18, 0, 0);
    EXPECT_EQ(zero->image(), square->image()) << "corners of 0 are square";

    auto round = make_board(24, 20);
    // Diameters of 8 and 6 mean radii of 4 and 3. The top edge is therefore straight from 2 + 4 =
    // 6 to 22 - 4 - 1 = 17, and the right edge from 2 + 3 = 5 to 18 - 3 - 1 = 14.
    round->round_rectangle(2, 2, 22, 18, 8, 6);
    const PixelSet drawn = changed(round->image());
    EXPECT_TRUE(mirror_symmetric(drawn, 2, 2, 22, 18));
    EXPECT_FALSE(drawn.count({2, 2})) << "the corner is cut";
    EXPECT_FALSE(drawn.count({3, 2}));
    // The straight parts lie on the box's edges from one corner arc to the other.
    for (int x = 6; x <= 17; ++x) EXPECT_EQ(at(round->image(), x, 2), rgb(black)) << x;
    for (int y = 5; y <= 14; ++y) EXPECT_EQ(at(round->image(), 21, y), rgb(black)) << y;
    EXPECT_EQ(at(round->image(), 2, 1), rgb(white));

    // Corners larger than the box make an ellipse.
    auto big = make_board(24, 20);
    // A diameter of 100 is more than the box of 20 x 16 can hold, so it is limited to the box and
    // the arcs meet.
    big->round_rectangle(2, 2, 22, 18, 100, 100);
    auto ellipse = make_board(24, 20);
    ellipse->ellipse(2, 2, 22, 18);
    EXPECT_EQ(big->image(), ellipse->image());
}

TEST(BoardEngineGeometry, PolygonsCloseAndFillInside) {
    auto board = make_board(20, 20);
    board->polygon({{2, 2}, {15, 2}, {15, 12}, {2, 12}});
    // The edges run through the vertices, the last back to the first.
    for (int x = 2; x <= 15; ++x) {
        EXPECT_EQ(at(board->image(), x, 2), rgb(black)) << x;
        EXPECT_EQ(at(board->image(), x, 12), rgb(black)) << x;
    }
    for (int y = 2; y <= 12; ++y) EXPECT_EQ(at(board->image(), 2, y), rgb(black)) << y;
    EXPECT_EQ(at(board->image(), 8, 7), rgb(red));
    // Unlike a rectangle, a polygon includes its largest coordinates: columns 2 to 15 by rows 2 to
    // 12 make 14 x 11 pixels.
    EXPECT_EQ(changed(board->image()).size(), 14u * 11u);

    // A polygon with one point draws nothing; one whose edges cross fills by even-odd.
    auto one = make_board(20, 20);
    one->polygon({{4, 4}});
    EXPECT_TRUE(changed(one->image()).empty());
    auto star = make_board(20, 20);
    star->set_pen_type(0);
    // The two diagonals cross at (8, 8) and leave a triangle on the left and one on the right.
    // Going right from (14, 8) meets one edge, which is odd, so it is inside; going up from (8, 3)
    // meets none.
    star->polygon({{0, 0}, {16, 16}, {16, 0}, {0, 16}});
    EXPECT_EQ(at(star->image(), 14, 8), rgb(red));
    EXPECT_EQ(at(star->image(), 8, 3), rgb(white)) << "between the crossing edges";
}

TEST(BoardEngineGeometry, WidePensHaveRoundCapsAndTheirWidth) {
    auto board = make_board(40, 24);
    // Width 5 reaches 2 pixels to each side of the line: rows 8 to 12, and columns from 8 on at
    // the left cap. The corner (8, 8) lies outside the round cap.
    board->set_pen_width(5);
    board->line(10, 10, 30, 10);
    for (int y = 8; y <= 12; ++y) EXPECT_EQ(at(board->image(), 20, y), rgb(black)) << y;
    EXPECT_EQ(at(board->image(), 20, 7), rgb(white));
    EXPECT_EQ(at(board->image(), 20, 13), rgb(white));
    EXPECT_EQ(at(board->image(), 8, 10), rgb(black)) << "the cap reaches half the width";
    EXPECT_EQ(at(board->image(), 7, 10), rgb(white));
    EXPECT_EQ(at(board->image(), 8, 8), rgb(white)) << "and is round";

    const struct {
        int width;
        int pen_type;
        int outside;  // pixels the outline reaches beyond the box
    } frames[] = {{3, 1, 1}, {4, 1, 2}, {3, 6, 0}, {4, 6, 0}, {2, 1, 1}};
    for (const auto& f : frames) {
        SCOPED_TRACE(testing::Message() << "width " << f.width << " type " << f.pen_type);
        auto rect = make_board(30, 30);
        rect->set_pen_width(f.width);
        rect->set_pen_type(f.pen_type);
        rect->rectangle(8, 8, 22, 22);
        // Along the middle row: outline pixels, then the fill.
        const int y = 15;
        // Only the left half of the row is scanned, so the count takes in the left side of the
        // outline and not the right. With width 4 and type 1, black covers x 6 to 9 and red starts
        // at 10.
        int first = -1, pen_pixels = 0;
        for (int x = 0; x < 15; ++x) {
            if (at(rect->image(), x, y) == rgb(black)) {
                if (first < 0) first = x;
                ++pen_pixels;
            }
        }
        EXPECT_EQ(first, 8 - f.outside);
        EXPECT_EQ(pen_pixels, f.width);
        // Fill follows the outline directly, with no gap of background between them.
        EXPECT_EQ(at(rect->image(), first + f.width, y), rgb(red));
        EXPECT_TRUE(mirror_symmetric(changed(rect->image()), 8, 8, 22, 22));
    }
}

// ---- single composition ----

TEST(BoardEngineCompose, XorTwiceRestoresTheBoard) {
    // The function may change pens and brushes before it draws. It runs twice on the same board,
    // and the second run sets the same values again, so both drawings are alike.
    struct Figure {
        const char* name;
        std::function<void(DrawingBoard&)> draw;
    };
    const Figure figures[] = {
        {"line", [](DrawingBoard& b) { b.line(1, 2, 27, 19); }},
        {"wide line", [](DrawingBoard& b) { b.set_pen_width(4); b.line(3, 20, 25, 4); }},
        {"rectangle", [](DrawingBoard& b) { b.rectangle(2, 3, 20, 18); }},
        {"wide rectangle", [](DrawingBoard& b) { b.set_pen_width(5); b.rectangle(4, 4, 22, 19); }},
        {"inside frame", [](DrawingBoard& b) {
             b.set_pen_width(3); b.set_pen_type(6); b.rectangle(4, 4, 22, 19); }},
        {"round rectangle", [](DrawingBoard& b) { b.round_rectangle(1, 1, 26, 20, 9, 7); }},
        {"ellipse", [](DrawingBoard& b) { b.ellipse(2, 1, 27, 21); }},
        {"wide ellipse", [](DrawingBoard& b) { b.set_pen_width(6); b.ellipse(4, 4, 24, 20); }},
        {"polygon", [](DrawingBoard& b) { b.polygon({{1, 1}, {25, 4}, {12, 20}, {14, 8}}); }},
        {"wide polygon", [](DrawingBoard& b) {
             b.set_pen_width(3); b.polygon({{3, 3}, {25, 6}, {10, 20}}); }},
        {"dashed, opaque gaps, hatched", [](DrawingBoard& b) {
             b.set_pen_type(4); b.set_brush_type(4); b.set_text_back_colour(0x00FF00);
             b.ellipse(1, 1, 28, 22); }},
        {"pattern, transparent gaps", [](DrawingBoard& b) {
             b.set_pen_type(3); b.set_brush_type(40); b.rectangle(0, 0, 28, 22); }},
        {"handles on the screen", [](DrawingBoard& b) { b.screen_rectangle(3, 3, 9, 9); }},
    };
    for (const Figure& figure : figures) {
        SCOPED_TRACE(figure.name);
        auto board = make_board(30, 24);
        paint_gradient(*board);
        // QImage copies share their pixels until one side is written to, so these keep the state
        // from before the drawing.
        const QImage image = board->image(), screen = board->screen();
        board->set_draw_mode(xor_pen);
        board->set_pen_colour(0x336699);
        board->set_brush_colour(0xC0FFEE);
        figure.draw(*board);
        // Either layer will do, because the handles are drawn on the screen and leave the image as
        // it was.
        EXPECT_TRUE(board->image() != image || board->screen() != screen) << "drew something";
        figure.draw(*board);
        EXPECT_EQ(board->image(), image);
        EXPECT_EQ(board->screen(), screen);
    }
}

TEST(BoardEngineCompose, TheOutlineWinsOverTheFillUnderXor) {
    auto board = make_board(16, 16);
    board->set_draw_mode(xor_pen);
    board->set_pen_colour(0x0000FF);
    board->set_brush_colour(0x00FF00);
    board->rectangle(2, 2, 12, 12);
    // Each pixel may be combined only once. Were the fill also laid under the outline, the edge
    // would come out as 0xFFFFFF ^ 0x00FF00 ^ 0x0000FF = 0xFF0000 instead of 0xFFFF00.
    const QRgb outline = rgb(0xFFFFFF ^ 0x0000FF), inside = rgb(0xFFFFFF ^ 0x00FF00);
    for (int i = 2; i < 12; ++i) {
        EXPECT_EQ(at(board->image(), i, 2), outline) << i;
        EXPECT_EQ(at(board->image(), 11, i), outline) << i;
    }
    EXPECT_EQ(at(board->image(), 6, 6), inside);
    EXPECT_EQ(at(board->image(), 3, 3), inside);
    EXPECT_EQ(at(board->image(), 12, 12), rgb(white));
}

// ---- pens and brushes ----

// Runs of drawn and undrawn pixels along row y from x = 0, as signed lengths (+ drawn).
std::vector<int> runs(const QImage& image, int y, int count, QRgb drawn) {
    std::vector<int> out;
    for (int x = 0; x < count; ++x) {
        const bool on = at(image, x, y) == drawn;
        // A change of state opens a new run at 0, which the next statement moves to 1 or -1, so
        // the last entry is not 0 when its sign is read. Two drawn pixels and a gap give {2, -1}.
        if (out.empty() || (out.back() > 0) != on) out.push_back(0);
        out.back() += on ? 1 : -1;
    }
    return out;
}

TEST(BoardEnginePens, ThinDashedPensHaveTheClassicRunsAndWidePensAreSolid) {
    // Lengths of dash and gap in pixels, gaps negative. The periods add up to 24, 6, 24 and 24.
    const struct {
        int type;
        std::vector<int> period;
    } cases[] = {
        {2, {18, -6}}, {3, {3, -3}}, {4, {9, -6, 3, -6}}, {5, {9, -3, 3, -3, 3, -3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Width 0 must look like width 1: both are thin pens and keep their dashes.
        for (int width : {0, 1}) {
            auto board = make_board(100, 8);
            board->set_pen_type(c.type);
            board->set_pen_width(width);
            board->line(0, 3, 96, 3);
            const std::vector<int> found = runs(board->image(), 3, 96, rgb(black));
            std::vector<int> expected;
            int length = 0;
            // Repeats the period until 96 pixels are filled. As 96 is a multiple of the four
            // period lengths, each row ends with a whole gap; the cut with std::min would matter
            // only for other lengths.
            while (length < 96) {
                for (int run : c.period) {
                    if (length >= 96) break;
                    const int take = std::min(std::abs(run), 96 - length);
                    expected.push_back(run > 0 ? take : -take);
                    length += take;
                }
            }
            EXPECT_EQ(found, expected);
        }
        // Opaque gaps take the text background.
        auto opaque = make_board(100, 8);
        opaque->set_pen_type(c.type);
        opaque->set_text_back_colour(green);
        opaque->line(0, 3, 96, 3);
        for (int x = 0; x < 96; ++x) {
            const QRgb p = at(opaque->image(), x, 3);
            EXPECT_TRUE(p == rgb(black) || p == rgb(green)) << x;
        }
        // The end pixel stays free with opaque gaps too.
        EXPECT_EQ(at(opaque->image(), 96, 3), rgb(white));
        // Wider dashed pens draw solid.
        auto wide = make_board(100, 8);
        wide->set_pen_type(c.type);
        wide->set_pen_width(3);
        wide->line(2, 3, 96, 3);
        // Column 96 is included here: the round cap of a wide pen covers the end that a thin line
        // leaves out.
        for (int x = 2; x <= 96; ++x) EXPECT_EQ(at(wide->image(), x, 3), rgb(black)) << x;
    }
}

TEST(BoardEnginePens, DashedOutlinesOfClosedFiguresHaveGaps) {
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        auto board = make_board(60, 60);
        board->set_pen_type(2);
        board->set_brush_type(0);
        if (kind == 0) {
            board->rectangle(5, 5, 55, 50);
        } else {
            board->ellipse(5, 5, 55, 50);
        }
        // The same figure with the solid default pen serves as the measure: dashes may leave
        // pixels out but must not put any elsewhere.
        auto solid = make_board(60, 60);
        solid->set_brush_type(0);
        if (kind == 0) {
            solid->rectangle(5, 5, 55, 50);
        } else {
            solid->ellipse(5, 5, 55, 50);
        }
        const PixelSet dashed = changed(board->image()), full = changed(solid->image());
        // std::includes needs sorted ranges, which std::set gives.
        EXPECT_TRUE(std::includes(full.begin(), full.end(), dashed.begin(), dashed.end()));
        // 18 on, 6 off: about three quarters of the outline.
        EXPECT_GT(dashed.size(), full.size() * 6 / 10);
        EXPECT_LT(dashed.size(), full.size() * 9 / 10);
    }
}

TEST(BoardEnginePens, PenTypeNoneDrawsNoOutline) {
    auto board = make_board(20, 20);
    board->set_pen_type(0);
    board->line(0, 0, 19, 19);
    // The line has no fill and vanishes with the pen alone. The closed figures would still be
    // filled, so the brush is switched off as well.
    board->set_brush_type(0);
    board->polygon({{1, 1}, {5, 1}, {5, 5}});
    board->ellipse(2, 2, 18, 18);
    board->round_rectangle(2, 2, 18, 18, 5, 5);
    EXPECT_TRUE(changed(board->image()).empty());
}

TEST(BoardEngineBrushes, BitmapsAreDistinctAndLookLikeTheirNames) {
    std::set<platform::BrushBitmap> seen;
    // Types 2 to 55 have a bitmap of 8 x 8 bits, one byte a row. Type 0 draws no fill and type 1
    // is solid, so neither has one.
    for (int type = 2; type < 56; ++type) {
        const platform::BrushBitmap* bitmap = platform::brush_bitmap(type);
        ASSERT_NE(bitmap, nullptr) << type;
        int set = 0;
        for (std::uint8_t row : *bitmap) set += std::popcount(row);
        // An empty or a full bitmap would be no pattern at all, so between 1 and 63 bits must be
        // set.
        EXPECT_GT(set, 0) << type;
        EXPECT_LT(set, 64) << type;
        EXPECT_TRUE(seen.insert(*bitmap).second) << type << " repeats another";
    }
    EXPECT_EQ(platform::brush_bitmap(0), nullptr);
    EXPECT_EQ(platform::brush_bitmap(1), nullptr);
    EXPECT_EQ(platform::brush_bitmap(56), nullptr);
    // The dot patterns (8-19) cover their percentage of the cell.
    const int percents[] = {5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90};
    for (int i = 0; i < 12; ++i) {
        int set = 0;
        for (std::uint8_t row : *platform::brush_bitmap(8 + i)) set += std::popcount(row);
        // Whole bits cannot meet the percentages exactly, hence the margin of one: 5 percent of 64
        // is 3.2, so 3 or 4 bits will do.
        EXPECT_NEAR(set, percents[i] * 64 / 100.0, 1.0) << percents[i];
    }
    // Horizontal and vertical hatches are what they say.
    const platform::BrushBitmap& horizontal = *platform::brush_bitmap(6);
    const platform::BrushBitmap& vertical = *platform::brush_bitmap(7);
    // One full row of eight makes a horizontal line; eight equal rows make upright ones.
    EXPECT_EQ(std::count(horizontal.begin(), horizontal.end(), 0xFF), 1);
    EXPECT_EQ(std::count(vertical.begin(), vertical.end(), vertical[0]), 8);
}

TEST(BoardEngineBrushes, PatternsAreAlignedToTheBoardOrigin) {
    for (int type = 2; type < 56; ++type) {
        SCOPED_TRACE(type);
        auto first = make_board(40, 40);
        auto second = make_board(40, 40);
        for (DrawingBoard* b : {first.get(), second.get()}) {
            b->set_pen_type(0);
            b->set_brush_type(type);
        }
        // The figures start at different places, (0, 0) and (5, 3). A pattern that began at the
        // figure's own corner would be shifted between them.
        first->rectangle(0, 0, 26, 26);
        second->ellipse(5, 3, 39, 37);
        // Where both figures fill, their pixels agree.
        int compared = 0;
        // This square is inside both fills: its farthest corner (12, 12) is about 13 pixels from
        // the ellipse's centre near (22, 20), and the radius is 17.
        for (int y = 12; y < 22; ++y) {
            for (int x = 12; x < 22; ++x) {
                ASSERT_EQ(at(first->image(), x, y), at(second->image(), x, y)) << x << "," << y;
                ++compared;
            }
        }
        const platform::BrushBitmap& bitmap = *platform::brush_bitmap(type);
        // Ties the pattern to fixed board coordinates, since two figures shifted by the same
        // amount would still agree with each other.
        EXPECT_EQ(at(first->image(), 9, 13), platform::brush_bit(bitmap, 9, 13) ? rgb(red) : rgb(white));
    }
}

TEST(BoardEngineBrushes, PatternGapsFollowTheTextBackground) {
    for (const bool opaque : {false, true}) {
        SCOPED_TRACE(opaque);
        auto board = make_board(20, 20, blue);
        board->set_pen_type(0);
        board->set_brush_type(6);  // horizontal hatch
        // Without this call the text background stays transparent, as on a new board, and the gaps
        // show the board's blue.
        if (opaque) board->set_text_back_colour(green);
        board->rectangle(0, 0, 16, 16);
        const platform::BrushBitmap& bitmap = *platform::brush_bitmap(6);
        for (int y = 0; y < 16; ++y) {
            const QRgb expected = platform::brush_bit(bitmap, 3, y) ? rgb(red)
                                  : opaque                          ? rgb(green)
                                                                    : rgb(blue);
            EXPECT_EQ(at(board->image(), 3, y), expected) << y;
        }
        EXPECT_EQ(at(board->image(), 17, 3), rgb(blue));
    }
}

// ---- draw units ----

TEST(BoardEngineUnits, DrawUnitsScaleToPixelsWithYUp) {
    // How many logical units make 96 pixels. With unit 3, 100 units are 96 pixels, so 50 units are
    // 48.
    const struct {
        int unit;
        int per_96_pixels;
    } cases[] = {{1, 254}, {2, 2540}, {3, 100}, {4, 1000}, {5, 1440}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        auto board = make_board(110, 110);
        board->set_draw_unit(c.unit);
        board->line(0, 0, c.per_96_pixels, 0);
        // A negative y leads down the board, so this line lies in row 96. It is half as long and
        // ends before column 48.
        board->line(0, -c.per_96_pixels, c.per_96_pixels / 2, -c.per_96_pixels);
        EXPECT_EQ(at(board->image(), 0, 0), rgb(black));
        EXPECT_EQ(at(board->image(), 95, 0), rgb(black));
        EXPECT_EQ(at(board->image(), 96, 0), rgb(white));
        EXPECT_EQ(at(board->image(), 0, 96), rgb(black)) << "y points up";
        EXPECT_EQ(at(board->image(), 47, 96), rgb(black));
        EXPECT_EQ(at(board->image(), 48, 96), rgb(white));
        // Two lines without their end pixels, 96 and 48 long, and nothing else on the board.
        EXPECT_EQ(changed(board->image()).size(), 96u + 48u);
    }
    // A rectangle above the origin in logical units is on the board; below it, off the board.
    auto board = make_board(110, 110);
    board->set_draw_unit(3);
    // From -100 to -50 is rows 48 to 95, and 0 to 50 is columns 0 to 47, again without the far
    // edges, which makes 48 x 48 pixels.
    board->rectangle(0, -100, 50, -50);
    EXPECT_EQ(at(board->image(), 0, 48), rgb(black));
    EXPECT_EQ(at(board->image(), 47, 95), rgb(black));
    EXPECT_EQ(at(board->image(), 20, 70), rgb(red));
    EXPECT_EQ(changed(board->image()).size(), 48u * 48u);
    board->clear();
    // Positive y lies above the top row, so nothing of this rectangle reaches the board.
    board->rectangle(0, 50, 50, 100);
    EXPECT_TRUE(changed(board->image()).empty());
}

// ---- text and pictures ----

TEST(BoardEngineText, TextGoesInTextColourInItsCellOnItsBackground) {
    for (const bool opaque : {false, true}) {
        SCOPED_TRACE(opaque);
        auto board = make_board(120, 50, blue);
        board->set_text_colour(red);
        board->set_font_size(15);
        if (opaque) board->set_text_back_colour(green);
        board->set_draw_mode(xor_pen);  // ignored by text
        board->text_out(10, 8, QStringLiteral("Hi 文字"));
        const QFontMetrics metrics(board->board_font());
        // The cell is as wide as the text's advance and as high as the font, measured with the
        // board's own font. The expected area thus follows whichever font the system provides.
        const int width = metrics.horizontalAdvance(QStringLiteral("Hi 文字"));
        const int height = metrics.height();
        int text_pixels = 0;
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 120; ++x) {
                const QRgb p = at(board->image(), x, y);
                const bool in_cell = x >= 10 && x < 10 + width && y >= 8 && y < 8 + height;
                if (p == rgb(red)) {
                    ++text_pixels;
                    EXPECT_TRUE(in_cell) << x << "," << y;
                } else if (in_cell) {
                    // Inside the cell a pixel is either text colour or background, so glyphs with
                    // smoothed edges, which mix the two, would fail here.
                    EXPECT_EQ(p, opaque ? rgb(green) : rgb(blue)) << x << "," << y;
                } else {
                    EXPECT_EQ(p, rgb(blue)) << x << "," << y;
                }
            }
        }
        // Keeps the test from passing when no glyph was drawn at all.
        EXPECT_GT(text_pixels, 20);
        EXPECT_EQ(board->screen(), board->image()) << "shown at once";
    }
}

TEST(BoardEngineText, FontAttributesAndAngleChangeTheText) {
    auto plain = make_board(120, 120);
    plain->text_out(40, 40, QStringLiteral("Text"));
    const PixelSet base = changed(plain->image());
    ASSERT_FALSE(base.empty());
    // Each entry changes one attribute of the default font, so an attribute that is ignored fails
    // by itself and is not hidden by another.
    const std::function<void(platform::BoardFont&)> changes[] = {
        [](platform::BoardFont& f) { f.bold = true; },
        [](platform::BoardFont& f) { f.italic = true; },
        [](platform::BoardFont& f) { f.underline = true; },
        [](platform::BoardFont& f) { f.strike_out = true; },
        [](platform::BoardFont& f) { f.size = 20; },
        [](platform::BoardFont& f) { f.angle = 900; },
    };
    for (const auto& change : changes) {
        auto board = make_board(120, 120);
        platform::BoardFont font = board->font();
        change(font);
        board->set_font(font);
        board->text_out(40, 40, QStringLiteral("Text"));
        EXPECT_NE(changed(board->image()), base);
    }
    // Turned a quarter counter-clockwise, the text runs upwards from its start.
    auto turned = make_board(120, 120);
    platform::BoardFont font = turned->font();
    // Angles count in tenths of a degree, so 900 is a quarter turn.
    font.angle = 900;
    turned->set_font(font);
    turned->text_out(40, 80, QStringLiteral("Text"));
    // The start point (40, 80) becomes the lower left corner of the turned text: its pixels lie at
    // or above row 80 and at or right of column 40.
    for (const auto& [x, y] : changed(turned->image())) {
        EXPECT_LE(y, 80);
        EXPECT_GE(x, 40);
    }
}

// Four different pixels, so a flipped or turned picture is noticed. The last has a different value
// in each channel, which also shows swapped channels.
QImage four_colours() {
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 255, 0));
    picture.setPixel(0, 1, qRgb(0, 0, 255));
    picture.setPixel(1, 1, qRgb(10, 20, 30));
    return picture;
}

TEST(BoardEnginePictures, PicturesStretchNearestAndLeaveOutTheTransparentColour) {
    auto board = make_board(12, 12);
    // Mode 0 turns whatever a pen draws black, so the picture's own colours show that the mode was
    // not applied.
    board->set_draw_mode(0);  // ignored by pictures
    board->draw_picture(four_colours(), 2, 3, 6, 4);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            QRgb expected = rgb(white);
            if (x >= 2 && x < 8 && y >= 3 && y < 7) {
                // From 2 x 2 to 6 x 4, each source pixel covers 3 x 2 on the board. Board pixel
                // (7, 6) comes from column 5 / 3 = 1 and row 3 / 2 = 1.
                expected = four_colours().pixel((x - 2) / 3, (y - 3) / 2);
            }
            ASSERT_EQ(at(board->image(), x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(board->screen(), board->image());

    auto keyed = make_board(12, 12);
    keyed->draw_picture(four_colours(), 0, 0, 4, 4, std::uint32_t(0x00FF00));  // green is left out
    EXPECT_EQ(at(keyed->image(), 0, 0), qRgb(255, 0, 0));
    // At twice the size, (3, 1) belongs to source pixel (1, 0), the green one, so the white board
    // shows through.
    EXPECT_EQ(at(keyed->image(), 3, 1), rgb(white));
    EXPECT_EQ(at(keyed->image(), 3, 3), qRgb(10, 20, 30));

    // Partly off the board, shrunk, or of no size.
    auto edge = make_board(12, 12);
    // Drawn from (-1, -1) at its own size, only the picture's lower right pixel falls on the
    // board.
    edge->draw_picture(four_colours(), -1, -1, 2, 2);
    EXPECT_EQ(at(edge->image(), 0, 0), qRgb(10, 20, 30));
    edge->draw_picture(four_colours(), 5, 5, 1, 1);
    // One pixel stands for the whole 2 x 2 picture. Its centre maps to 0.5 * 2 = 1 in both
    // directions, so source pixel (1, 1) is taken.
    EXPECT_EQ(at(edge->image(), 5, 5), qRgb(10, 20, 30)) << "the centre sample";
    const QImage before = edge->image();
    edge->draw_picture(four_colours(), 5, 5, 0, 3);
    edge->draw_picture(QImage(), 5, 5, 3, 3);
    // Left edge plus width goes beyond the range of int here; that sum must not wrap round to a
    // place on the board.
    edge->draw_picture(four_colours(), INT_MAX - 1, 5, INT_MAX, 3);
    EXPECT_EQ(edge->image(), before);
}

TEST(BoardEnginePictures, LoadPictureTakesPictureBytesOnly) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded in memory, so the test needs no file.
    four_colours().save(&buffer, "PNG");
    const platform::Picture picture = platform::load_picture(png);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(2, 2));
    EXPECT_EQ(picture->pixel(1, 1) | 0xFF000000u, qRgb(10, 20, 30));
    // Bytes that are no picture give a null pointer, not an empty picture, and so do no bytes at
    // all.
    EXPECT_EQ(platform::load_picture(QByteArray("not a picture")), nullptr);
    EXPECT_EQ(platform::load_picture(QByteArray()), nullptr);
}

// ---- layers and copies ----

TEST(BoardEngineLayers, CopiesMoveImagesAndResetScreens) {
    auto source = make_board(10, 10);
    paint_gradient(*source);
    auto target = make_board(8, 8, blue);
    // Takes 4 x 2 pixels from (2, 3) to (1, 5), so target pixel (x, y) comes from source pixel (x
    // + 1, y - 2).
    source->copy_area_to(*target, 2, 3, 4, 2, 1, 5);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 1 && x < 5 && y >= 5 && y < 7;
            const QRgb expected = inside ? at(source->image(), x + 1, y - 2) : rgb(blue);
            ASSERT_EQ(at(target->image(), x, y), expected) << x << "," << y;
            ASSERT_EQ(at(target->screen(), x, y), expected) << x << "," << y;
        }
    }
    // Clipped at every edge, and onto itself with an overlap.
    source->copy_area_to(*target, -3, -3, 5, 5, 2, 2);
    EXPECT_EQ(at(target->image(), 5, 5), at(source->image(), 0, 0));
    EXPECT_EQ(at(target->image(), 6, 6), at(source->image(), 1, 1));
    EXPECT_EQ(at(target->image(), 4, 4), rgb(blue));
    // The target ends at 7, so of the 5 x 5 pixels only a 2 x 2 corner arrives.
    source->copy_area_to(*target, 5, 4, 5, 5, 6, 6);
    EXPECT_EQ(at(target->image(), 6, 6), at(source->image(), 5, 4));
    EXPECT_EQ(at(target->image(), 7, 7), at(source->image(), 6, 5));
    const QImage original = source->image();
    // Source and target overlap. A plain copy from the top left would read pixels it had already
    // replaced; each result must come from the board as it was before.
    source->copy_area_to(*source, 0, 0, 6, 6, 2, 2);
    EXPECT_EQ(at(source->image(), 7, 7), original.pixel(5, 5) | 0xFF000000u);
    EXPECT_EQ(at(source->image(), 2, 2), original.pixel(0, 0) | 0xFF000000u);

    // A whole-board copy resets the target's screen from its new image.
    auto shown = make_board(10, 10);
    // A mark on the screen only, to make the two layers differ before the copy.
    shown->screen_rectangle(1, 1, 5, 5);
    ASSERT_NE(shown->screen(), shown->image());
    source->copy_to(*shown);
    EXPECT_EQ(shown->image(), source->image());
    EXPECT_EQ(shown->screen(), shown->image());
    // Of a different size: the common part at the top left.
    auto small = make_board(4, 3, blue);
    // The target keeps its own size of 4 x 3 and takes just that part.
    source->copy_to(*small);
    EXPECT_EQ(small->image(), source->image().copy(0, 0, 4, 3));
    auto large = make_board(14, 12, blue);
    small->copy_to(*large);
    // Pixel (3, 2) is the last one the small board covers; column 4 is already outside it and
    // stays blue.
    EXPECT_EQ(at(large->image(), 3, 2), at(source->image(), 3, 2));
    EXPECT_EQ(at(large->image(), 4, 2), rgb(blue));
}

TEST(BoardEngineLayers, ScreenMarksStayOffTheImageUntilInvalidate) {
    auto board = make_board(20, 20, blue);
    board->set_pen_colour(black);
    board->set_brush_colour(white);
    // Takes the current pen and brush like an ordinary rectangle, again without the right and
    // bottom edges: 4 to 9 is covered.
    board->screen_rectangle(4, 4, 10, 10);
    EXPECT_EQ(changed(board->image(), blue).size(), 0u);
    EXPECT_EQ(at(board->screen(), 4, 4), rgb(black));
    EXPECT_EQ(at(board->screen(), 9, 9), rgb(black));
    EXPECT_EQ(at(board->screen(), 6, 6), rgb(white));
    EXPECT_EQ(at(board->screen(), 10, 10), rgb(blue));
    // Reads of what is shown see the mark; the image's bytes do not.
    const QImage shown = QImage::fromData(board->screen_bmp());
    EXPECT_EQ(at(shown, 4, 4), rgb(black));
    EXPECT_EQ(at(QImage::fromData(board->image_bmp()), 4, 4), rgb(blue));
    // Renews the screen from the image, which removes the marks.
    board->invalidate();
    EXPECT_EQ(board->screen(), board->image());

    // Draw units do not move marks.
    board->set_draw_unit(1);
    // In unit 1 an ordinary rectangle with these numbers would be scaled and lie above the board;
    // a mark stays in pixels.
    board->screen_rectangle(4, 4, 10, 10);
    EXPECT_EQ(at(board->screen(), 9, 9), rgb(black));
    board->invalidate();

    // A focus rectangle inverts every other pixel of its frame; a second one takes it away.
    paint_gradient(*board);
    const QImage before = board->screen();
    // QRect takes a position and a size, so the frame runs from column 3 to 11 and from row 2 to
    // 8.
    board->screen_focus_rect(QRect(3, 2, 9, 7));
    int inverted = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const QRgb now = at(board->screen(), x, y), was = before.pixel(x, y) | 0xFF000000u;
            if (now == was) continue;
            ++inverted;
            // The colour bits are flipped whatever they were, which is why a second call brings
            // the old pixels back.
            EXPECT_EQ(now, (was ^ 0x00FFFFFFu)) << x << "," << y;
            const bool frame = (x == 3 || x == 11 || y == 2 || y == 8) && x >= 3 && x <= 11 &&
                               y >= 2 && y <= 8;
            EXPECT_TRUE(frame) << x << "," << y;
            // The dots sit where x + y is even, counted from the board's origin.
            EXPECT_EQ((x + y) % 2, 0);
        }
    }
    EXPECT_EQ(inverted, 14);  // half of the 28 frame pixels
    EXPECT_EQ(board->image(), before) << "the image stays";
    board->screen_focus_rect(QRect(3, 2, 9, 7));
    EXPECT_EQ(board->screen(), before);
}

TEST(BoardEngineLayers, ClearAreaFillsWithTheBackgroundColour) {
    auto board = make_board(10, 10, green);
    paint_gradient(*board);
    board->clear_area(2, 3, 4, 2);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
            // Compared both ways: inside must be green and outside must not be. The gradient has
            // no pure green here, as its green value does not reach 255 in the first ten rows.
            EXPECT_EQ(at(board->image(), x, y) == rgb(green), inside) << x << "," << y;
        }
    }
    EXPECT_EQ(board->screen(), board->image());
    // From (8, 8) with the largest possible size: the area must be cut to the board without its
    // far edge overflowing.
    board->clear_area(8, 8, INT_MAX, INT_MAX);
    EXPECT_EQ(at(board->image(), 9, 9), rgb(green));
}

TEST(BoardEngineLayers, BmpBytesDecodeBackToThePixels) {
    // An odd width matters for BMP, whose rows are padded to 4 bytes: 13 pixels of 3 bytes are 39
    // and would need one more. The gradient shows any row that is shifted or out of order.
    auto board = make_board(13, 7);
    paint_gradient(*board);
    board->ellipse(1, 1, 12, 6);
    const QByteArray bytes = board->image_bmp();
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    const QImage decoded = QImage::fromData(bytes);
    ASSERT_EQ(decoded.size(), QSize(13, 7));
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x) {
            ASSERT_EQ(at(decoded, x, y), at(board->image(), x, y)) << x << "," << y;
        }
    }
}

// ---- sizes, ranges and copies of the state ----

TEST(BoardEngineLimits, EmptyBoardsAndFarCoordinatesAreHarmless) {
    // A board without pixels must accept each call, as source and as target of a copy too, and
    // have nothing to give: a null image and no BMP bytes.
    auto empty = make_board(0, 0);
    empty->line(0, 0, 10, 10);
    empty->rectangle(0, 0, 5, 5);
    empty->ellipse(0, 0, 5, 5);
    empty->polygon({{0, 0}, {3, 0}, {0, 3}});
    empty->text_out(0, 0, QStringLiteral("x"));
    empty->draw_picture(four_colours(), 0, 0, 2, 2);
    empty->clear_area(0, 0, 3, 3);
    empty->screen_rectangle(0, 0, 3, 3);
    empty->screen_focus_rect(QRect(0, 0, 3, 3));
    auto other = make_board(5, 5);
    empty->copy_area_to(*other, 0, 0, 3, 3, 0, 0);
    other->copy_area_to(*empty, 0, 0, 3, 3, 0, 0);
    empty->copy_to(*other);
    other->copy_to(*empty);
    EXPECT_TRUE(empty->image_bmp().isEmpty());
    EXPECT_TRUE(empty->screen_bmp().isEmpty());
    EXPECT_TRUE(empty->image().isNull());
    // Copying from the empty board must not shrink or blacken the other one.
    EXPECT_EQ(changed(other->image()).size(), 0u);
    // One side of 0 is as empty as two, though the height is real.
    auto thin = make_board(0, 9);
    thin->ellipse(-3, 0, 4, 9);
    EXPECT_TRUE(thin->image_bmp().isEmpty());

    // Figures far beyond the board draw only their part on it, quickly.
    auto board = make_board(30, 30);
    board->line(-2000000000, 10, 2000000000, 10);
    for (int x = 0; x < 30; ++x) EXPECT_EQ(at(board->image(), x, 10), rgb(black)) << x;
    board->clear();
    // The distance between the ends is 4294967295 on each axis, more than 32 bits with a sign can
    // hold. The line must still pass exactly through the diagonal, 30 pixels of it.
    board->line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(with_colour(board->image(), black).size(), 30u);
    for (int x = 0; x < 30; ++x) EXPECT_EQ(at(board->image(), x, x), rgb(black)) << x;
    board->clear();
    board->set_pen_type(2);
    // From here on the exact pixels are not checked; the calls have to come back, and something
    // has to be on the board at the end.
    board->ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    board->set_pen_width(7);
    board->polygon({{INT_MIN, INT_MIN}, {INT_MAX, 0}, {0, INT_MAX}});
    board->rectangle(-1000000, 15, 1000000, 2000000);
    board->round_rectangle(-5, -5, INT_MAX, INT_MAX, INT_MAX, INT_MIN);
    board->text_out(INT_MAX, INT_MIN, QStringLiteral("far"));
    // Scaling comes on top of the extreme coordinates now, so the conversion to pixels is put to
    // the test as well.
    board->set_draw_unit(5);
    board->ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_FALSE(changed(board->image()).empty());
}

TEST(BoardEngineState, SettersKeepTheirRangesAndCopiesTakeTheState) {
    auto board = make_board(9, 7);
    // Each entry pairs a setter with its getter and the lowest and highest value accepted.
    const struct {
        std::function<void(int)> set;
        std::function<int()> get;
        int low, high;
    } ranges[] = {
        {[&](int v) { board->set_draw_unit(v); }, [&] { return board->draw_unit(); }, 0, 5},
        {[&](int v) { board->set_pen_type(v); }, [&] { return board->pen_type(); }, 0, 6},
        {[&](int v) { board->set_brush_type(v); }, [&] { return board->brush_type(); }, 0, 55},
        {[&](int v) { board->set_draw_mode(v); }, [&] { return board->draw_mode(); }, 0, 15},
    };
    for (const auto& r : ranges) {
        r.set(r.high);
        EXPECT_EQ(r.get(), r.high);
        // One above the range and one below it. The value set before must survive both, neither
        // replaced nor moved to the nearest limit.
        r.set(r.high + 1);
        r.set(-1);
        EXPECT_EQ(r.get(), r.high) << "out of range: ignored";
        r.set(r.low);
        EXPECT_EQ(r.get(), r.low);
    }

    board->set_draw_unit(3);
    board->set_pen_type(4);
    board->set_brush_type(30);
    board->set_draw_mode(xor_pen);
    board->set_text_back_colour(0x123456);
    platform::BoardFont font;
    font.angle = 450;
    font.bold = font.italic = font.underline = font.strike_out = true;
    font.size = 21;
    font.face = QStringLiteral("黑体");
    board->set_font(font);
    EXPECT_EQ(board->font_size(), 21);
    // Changes the size alone; the comparison with the whole font below shows that face, angle and
    // style stay.
    board->set_font_size(11);
    EXPECT_EQ(board->font().size, 11);
    font.size = 11;
    EXPECT_EQ(board->font(), font);
    const QFont qt_font = board->board_font();
    // QFont gives back the family that was asked for, so this holds even where that font is not
    // installed.
    EXPECT_EQ(qt_font.family(), QStringLiteral("黑体"));
    EXPECT_TRUE(qt_font.bold() && qt_font.italic() && qt_font.underline() && qt_font.strikeOut());
    // The size counts in points and Qt gets pixels: 11 points at 96 dots per inch are 11 * 96 / 72
    // = 14.67, rounded to 15.
    EXPECT_EQ(qt_font.pixelSize(), 15);

    // The values copied were all moved away from their defaults, so a copy that merely started
    // afresh would fail.
    const std::unique_ptr<DrawingBoard> copy = board->make_copy();
    EXPECT_EQ(copy->draw_unit(), 3);
    EXPECT_EQ(copy->pen_type(), 4);
    EXPECT_EQ(copy->brush_type(), 30);
    EXPECT_EQ(copy->draw_mode(), xor_pen);
    EXPECT_EQ(copy->text_back_colour(), 0x123456u);
    EXPECT_EQ(copy->font(), font);
    EXPECT_EQ(copy->board_font(), board->board_font());

    // The defaults of a board that no setter has touched: solid pen and brush, plain copying and
    // transparent gaps.
    const DrawingBoard fresh;
    EXPECT_EQ(fresh.draw_unit(), 0);
    EXPECT_EQ(fresh.pen_type(), 1);
    EXPECT_EQ(fresh.brush_type(), 1);
    EXPECT_EQ(fresh.draw_mode(), copy_pen);
    EXPECT_EQ(fresh.text_back_colour(), platform::transparent_text_background);
    EXPECT_EQ(fresh.font(), platform::BoardFont{});
}

}  // namespace
