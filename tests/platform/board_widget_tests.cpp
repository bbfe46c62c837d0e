/*
 * Drives a DrawingBoard through its public calls and reads the results back from its two layers.
 * Drawing goes into image(), invalidate() carries it to screen(), and painting the widget shows
 * screen(). clear() and a change of background reset both layers, while a resize keeps what still
 * fits at the top left. Further tests cover the copy made by make_copy(), the drawing state set as
 * a whole, and the fonts. Colours go into the board as 0x00BBGGRR but are read back as QRgb, so
 * the helpers below bring both to one form.
 */
#include "platform/board/colour.h"
#include "platform/board/drawing_board.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontInfo>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::DrawingBoard;

// The low byte is red and the high one blue, the reverse of qRgb()'s order.
constexpr std::uint32_t red_bgr = 0x0000FF;
constexpr std::uint32_t blue_bgr = 0xFF0000;

QRgb rgb_of(std::uint32_t bgr) { return platform::colour_from_bgr(bgr).rgb(); }
// Forces the alpha byte to 255, so the result can be compared with qRgb(), which is opaque,
// whatever the image's format.
QRgb pixel(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

// Encodes in memory, because the board takes its background picture as file bytes. PNG is
// lossless, so the tests can expect exact colours back.
QByteArray png_bytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 4×3 picture, green.
QByteArray green_picture() {
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(QColor(0, 255, 0));
    return png_bytes(picture);
}

TEST(DrawingBoardWidget, LayersFollowTheSizeAndStartInTheBackground) {
    DrawingBoard board;
    ASSERT_TRUE(board.set_board_size(30, 20));
    EXPECT_EQ(board.size(), QSize(30, 20));
    EXPECT_EQ(board.image().size(), QSize(30, 20));
    EXPECT_EQ(board.screen().size(), QSize(30, 20));
    EXPECT_EQ(board.image().format(), QImage::Format_RGB32);
    EXPECT_EQ(board.screen().format(), QImage::Format_RGB32);
    // (29, 19) is the last pixel of a 30×20 layer. White is the background of a board that was
    // given no other.
    EXPECT_EQ(pixel(board.image(), 29, 19), rgb_of(0xFFFFFF));
}

TEST(DrawingBoardWidget, SizesOutsideTheRangeAreRefused) {
    DrawingBoard board;
    ASSERT_TRUE(board.set_board_size(12, 8));
    // Each refused case has one bad side and one good one, so either side alone is enough to
    // refuse. Zero is a valid size for either side.
    const struct {
        int width;
        int height;
        bool accepted;
    } cases[] = {
        {-1, 8, false}, {12, -1, false}, {20000, 8, false}, {12, 16385, false},
        {0, 0, true},   {0, 7, true},    {5, 0, true},       {12, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // Taken afresh in each round, because an accepted case changes the size that a refused one
        // must leave alone.
        const QSize before = board.size();
        EXPECT_EQ(board.set_board_size(c.width, c.height), c.accepted);
        const QSize expected = c.accepted ? QSize(c.width, c.height) : before;
        EXPECT_EQ(board.size(), expected);
        // isEmpty() is true when either side is 0, so 0×7 and 5×0 have null layers as well. The
        // last case, 12×8, follows 5×0 and shows that the layers come back.
        if (expected.isEmpty()) {
            EXPECT_TRUE(board.image().isNull());
            EXPECT_TRUE(board.screen().isNull());
        } else {
            EXPECT_EQ(board.image().size(), expected);
        }
    }
}

TEST(DrawingBoardWidget, EmptyBoardClearsInvalidatesAndPaintsWithoutHarm) {
    DrawingBoard board;
    ASSERT_TRUE(board.set_board_size(0, 0));
    // The picture is accepted although there is no layer to draw it on. The calls that follow all
    // run with null layers.
    ASSERT_TRUE(board.set_background_picture(green_picture()));
    board.clear();
    board.set_background_colour(red_bgr);
    board.invalidate();
    board.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(board.grab().isNull());
    EXPECT_TRUE(board.image().isNull());
}

TEST(DrawingBoardWidget, ResizeKeepsTheContentAtTopLeftAndFillsTheRestWithBackground) {
    DrawingBoard board;
    board.set_background_colour(blue_bgr);
    ASSERT_TRUE(board.set_board_size(10, 10));
    board.image().setPixel(9, 9, qRgb(1, 2, 3));
    // Copies the marked pixel to the screen layer; without this the loop below would not find it
    // in both layers.
    board.invalidate();

    ASSERT_TRUE(board.set_board_size(20, 15));
    for (const QImage* layer : {&board.image(), &board.screen()}) {
        EXPECT_EQ(layer->size(), QSize(20, 15));
        // (9, 9) was the old last pixel and must survive. (19, 14) is the new last pixel, and (10,
        // 0) lies in the first column added.
        EXPECT_EQ(pixel(*layer, 9, 9), qRgb(1, 2, 3));
        EXPECT_EQ(pixel(*layer, 19, 14), rgb_of(blue_bgr));
        EXPECT_EQ(pixel(*layer, 10, 0), rgb_of(blue_bgr));
    }
    // Shrinking and growing again loses what was cut off.
    ASSERT_TRUE(board.set_board_size(9, 9));
    // At 9×9 the last row and column are 8, so the mark at (9, 9) was cut off and this growth
    // fills its place with background.
    ASSERT_TRUE(board.set_board_size(10, 10));
    EXPECT_EQ(pixel(board.image(), 9, 9), rgb_of(blue_bgr));

    // A shown board follows the widget's own resizing too.
    board.show();
    // Uses QWidget's own resize() instead of set_board_size(). The board is shown first because Qt
    // holds back the resize event of a hidden widget until it is shown.
    board.resize(25, 12);
    QCoreApplication::processEvents();
    EXPECT_EQ(board.image().size(), QSize(25, 12));
    EXPECT_EQ(board.screen().size(), QSize(25, 12));
}

TEST(DrawingBoardWidget, BackgroundChangeClearsBothLayersToIt) {
    DrawingBoard board;
    ASSERT_TRUE(board.set_board_size(8, 8));
    // Both layers are blackened separately, so each check below fails unless the colour change
    // repaints that layer itself; neither clear() nor invalidate() is called.
    board.image().fill(Qt::black);
    board.screen().fill(Qt::black);
    board.set_background_colour(red_bgr);
    EXPECT_EQ(board.background_colour(), red_bgr);
    EXPECT_EQ(pixel(board.image(), 3, 4), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(board.screen(), 3, 4), qRgb(255, 0, 0));
}

TEST(DrawingBoardWidget, ImageShowsOnlyAfterInvalidateAndPaintShowsTheScreen) {
    DrawingBoard board;
    ASSERT_TRUE(board.set_board_size(16, 16));
    board.image().fill(qRgb(10, 20, 30));
    EXPECT_EQ(pixel(board.screen(), 0, 0), rgb_of(0xFFFFFF)) << "not shown before invalidate";
    board.invalidate();
    EXPECT_EQ(pixel(board.screen(), 0, 0), qRgb(10, 20, 30));

    // Handles go on the screen only; painting shows them.
    board.screen().setPixel(5, 5, qRgb(200, 0, 0));
    // grab() paints the widget into a pixmap. The mark at (5, 5) exists only in screen(), so
    // finding it here shows that painting reads that layer and not image().
    const QImage shown = board.grab().toImage();
    ASSERT_EQ(shown.size(), QSize(16, 16));
    EXPECT_EQ(pixel(shown, 5, 5), qRgb(200, 0, 0));
    EXPECT_EQ(pixel(shown, 0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(pixel(board.image(), 5, 5), qRgb(10, 20, 30));
}

TEST(DrawingBoardWidget, BackgroundPictureShowsAfterClear) {
    DrawingBoard board;
    ASSERT_TRUE(board.set_board_size(10, 10));
    board.set_background_colour(blue_bgr);
    ASSERT_TRUE(board.set_background_picture(green_picture()));
    EXPECT_EQ(pixel(board.image(), 0, 0), rgb_of(blue_bgr)) << "shows only on the next clear";
    board.clear();
    // The 4×3 picture is drawn once at the top left, neither tiled nor stretched: (3, 2) is its
    // last pixel, while (4, 2) and (3, 3) lie just outside it.
    for (const QImage* layer : {&board.image(), &board.screen()}) {
        EXPECT_EQ(pixel(*layer, 0, 0), qRgb(0, 255, 0));
        EXPECT_EQ(pixel(*layer, 3, 2), qRgb(0, 255, 0));
        EXPECT_EQ(pixel(*layer, 4, 2), rgb_of(blue_bgr));
        EXPECT_EQ(pixel(*layer, 3, 3), rgb_of(blue_bgr));
    }

    EXPECT_FALSE(board.set_background_picture(QByteArray("not a picture")));
    board.clear();
    EXPECT_EQ(pixel(board.image(), 0, 0), qRgb(0, 255, 0)) << "bad bytes keep the picture";

    // Empty bytes are a valid request and return true, unlike bytes that cannot be decoded, which
    // return false.
    EXPECT_TRUE(board.set_background_picture(QByteArray()));
    board.clear();
    EXPECT_EQ(pixel(board.image(), 0, 0), rgb_of(blue_bgr)) << "empty bytes remove it";
}

TEST(DrawingBoardWidget, CopyCarriesPropertiesSizeAndPictureAndStaysHidden) {
    QWidget window;
    DrawingBoard board(&window);
    window.show();
    ASSERT_TRUE(board.set_board_size(21, 13));
    // The values differ from the defaults, such as pen width 3 against 1, so a copy that merely
    // started afresh would fail.
    board.set_pen_width(3);
    board.set_pen_colour(0x102030);
    board.set_brush_colour(0x405060);
    board.set_text_colour(0x708090);
    board.set_font_size(15);
    board.set_background_colour(red_bgr);
    board.set_auto_redraw(true);
    ASSERT_TRUE(board.set_background_picture(green_picture()));

    // The copy has both a unique_ptr and a Qt parent. Being declared last, it is destroyed first
    // and leaves the window's list of children, so it is not deleted twice.
    const std::unique_ptr<DrawingBoard> copy = board.make_copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parentWidget(), &window);
    EXPECT_EQ(copy->size(), QSize(21, 13));
    EXPECT_EQ(copy->image().size(), QSize(21, 13));
    EXPECT_EQ(copy->pen_width(), 3);
    EXPECT_EQ(copy->pen_colour(), 0x102030u);
    EXPECT_EQ(copy->brush_colour(), 0x405060u);
    EXPECT_EQ(copy->text_colour(), 0x708090u);
    EXPECT_EQ(copy->font_size(), 15);
    EXPECT_EQ(copy->background_colour(), red_bgr);
    EXPECT_TRUE(copy->auto_redraw());
    EXPECT_EQ(copy->board_font(), board.board_font());
    EXPECT_EQ(copy->drawing_state(), board.drawing_state()) << "every drawing attribute";
    copy->clear();
    EXPECT_EQ(pixel(copy->image(), 0, 0), qRgb(0, 255, 0)) << "the picture came along";
    // (20, 12) is the last pixel, outside the picture, so it shows the copied background colour.
    EXPECT_EQ(pixel(copy->image(), 20, 12), qRgb(255, 0, 0));

    QCoreApplication::processEvents();
    EXPECT_FALSE(copy->isVisible()) << "a work board is never shown";
    // Showing a parent also shows its children, except those hidden explicitly. Hiding and showing
    // the window again tests that the copy is one of these.
    window.hide();
    window.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(copy->isVisible()) << "not even when its parent is shown again";
}

TEST(DrawingBoardWidget, TheDrawingStateStartsAtTheDefaultsAndIsSetAsTheSingleSettersSetIt) {
    DrawingBoard board;
    const platform::DrawingState defaults = board.drawing_state();
    EXPECT_EQ(defaults.draw_unit, 0);
    EXPECT_EQ(defaults.pen_type, 1);
    EXPECT_EQ(defaults.draw_mode, 12);
    EXPECT_EQ(defaults.pen_width, 1);
    EXPECT_EQ(defaults.pen_colour, 0u);
    EXPECT_EQ(defaults.brush_type, 1);
    EXPECT_EQ(defaults.brush_colour, 0xFFFFFFu);
    EXPECT_EQ(defaults.text_colour, 0u);
    EXPECT_EQ(defaults.text_back_colour, 0xFF000000u);
    EXPECT_EQ(defaults.font, platform::BoardFont{});

    // Filled by position, so it depends on the order of DrawingState's members: the fifth value is
    // the pen colour and the inner braces are the font, with its size sixth.
    platform::DrawingState state{3, 2, 6, 4, 0x010203, 9, 0x040506, 0x070809, 0x0A0B0C,
                                 {900, true, false, true, false, 20, QStringLiteral("黑体")}};
    board.set_drawing_state(state);
    EXPECT_EQ(board.drawing_state(), state);
    EXPECT_EQ(board.pen_colour(), 0x010203u);
    EXPECT_EQ(board.font_size(), 20);

    // Values out of their ranges are ignored one by one, as by the single setters.
    platform::DrawingState wild = state;
    // Four values are out of range and the pen width 7 is good. The result takes the 7 and keeps
    // the earlier draw unit, pen type, draw mode and brush type, so one bad value does not reject
    // the rest.
    wild.draw_unit = 6;
    wild.pen_type = -1;
    wild.draw_mode = 16;
    wild.brush_type = 56;
    wild.pen_width = 7;
    board.set_drawing_state(wild);
    platform::DrawingState kept = state;
    kept.pen_width = 7;
    EXPECT_EQ(board.drawing_state(), kept);
}

TEST(DrawingBoardWidget, FontPixelSizeFollowsPointsAt96Dpi) {
    // Pixels are points × 96 / 72, rounded: 9 gives 12, and 10 gives 13.33, so 13. Size 0 becomes
    // 1, as QFont needs a pixel size above zero.
    const struct {
        int points;
        int pixels;
    } cases[] = {{9, 12}, {10, 13}, {12, 16}, {15, 20}, {36, 48}, {0, 1}};
    DrawingBoard board;
    for (const auto& c : cases) {
        board.set_font_size(c.points);
        const QFont font = board.board_font();
        EXPECT_EQ(font.pixelSize(), c.pixels) << c.points;
        EXPECT_EQ(font.family(), QStringLiteral("宋体"));
        // Masked, because the style strategy is a set of flags and others may be set beside this
        // one.
        EXPECT_EQ(font.styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
    }
}

TEST(DrawingBoardWidget, ChineseFacesShowInTheInstalledCjkFont) {
    DrawingBoard board;  // registers the substitutions
    for (const char* face : {"宋体", "黑体", "隶书", "楷体_GB2312", "仿宋_GB2312", "新宋体", "微软雅黑"}) {
        // Substitutions belong to the whole application, not to one board. Exactly one entry is
        // expected however many boards earlier tests have created.
        const QStringList substitutes = QFont::substitutes(QString::fromUtf8(face));
        ASSERT_EQ(substitutes.size(), 1) << face;
        EXPECT_EQ(substitutes[0].compare(QStringLiteral("WenQuanYi Micro Hei"), Qt::CaseInsensitive), 0)
            << face;
    }
    // QFontInfo reports the font actually matched, not the one asked for, so this passes only
    // where that font is installed.
    EXPECT_EQ(QFontInfo(board.board_font()).family(), QStringLiteral("WenQuanYi Micro Hei"));
}

}  // namespace
