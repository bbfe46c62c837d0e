// Flipping and rotating pictures: sizes, directions and the fill of uncovered corners.
#include "platform/board/colour.h"
#include "platform/board/picture_transform.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Gives the colour as 0x00BBGGRR without its alpha. Red sits in the low byte, so a pixel of
// numbered() reads back as its plain number times ten, while pure blue reads as 0xFF0000.
std::uint32_t at(const QImage& image, int x, int y) {
    return platform::bgr_from_colour(QColor(image.pixel(x, y)));
}

// 3 x 2 with a different colour at every pixel: 0x000000 + 10 * (y * 3 + x) in red.
QImage numbered() {
    QImage image(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) image.setPixel(x, y, qRgb(10 * (y * 3 + x), 0, 0));
    }
    return image;
}

TEST(PictureTransform, FlipsMirrorEachWay) {
    const QImage source = numbered();
    struct Case {
        bool horizontal, vertical;
        int first;  // the number now at (0, 0)
    };
    // The source rows are 0 1 2 and 3 4 5. A horizontal flip brings 2 to the top left corner, a
    // vertical one 3, and both together 5.
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 2}, Case{false, true, 3},
                          Case{true, true, 5}}) {
        const QImage flipped = platform::flip_picture(source, c.horizontal, c.vertical);
        ASSERT_EQ(flipped.size(), source.size());
        EXPECT_EQ(at(flipped, 0, 0), std::uint32_t(10 * c.first));
    }
    EXPECT_TRUE(platform::flip_picture(QImage(), true, false).isNull());
}

TEST(PictureTransform, RotatedSizeFitsTheTurnedPicture) {
    struct Case {
        double degrees;
        QSize size;
    };
    // Sizes round up: at 45 degrees 150 * 0.7071 = 106.07 gives 107, and at 30 degrees 86.6 + 25 =
    // 111.6 gives 112. Quarter turns must come out exact, although a computed cosine of 90 degrees
    // is slightly off zero and rounding up could add a pixel.
    const Case cases[] = {
        {0, {100, 50}},  {90, {50, 100}},  {180, {100, 50}}, {270, {50, 100}},
        {-90, {50, 100}}, {450, {50, 100}}, {45, {107, 107}}, {30, {112, 94}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(platform::rotated_size(100, 50, c.degrees), c.size);
    }
    // Sizes beyond any limit are reported, not wrapped round.
    EXPECT_GT(platform::rotated_size(2000000000, 2000000000, 45).width(), 16384);
}

TEST(PictureTransform, QuarterTurnsMovePixelsExactly) {
    const QImage source = numbered();
    // The rows 0 1 2 and 3 4 5 become 2 5, 1 4 and 0 3, with no fill showing anywhere.
    const QImage left = platform::rotate_picture(source, 90, 0xFFFFFF);
    ASSERT_EQ(left.size(), QSize(2, 3));
    // Counter-clockwise: the right column comes to the top row.
    EXPECT_EQ(at(left, 0, 0), 20u);
    EXPECT_EQ(at(left, 1, 0), 50u);
    EXPECT_EQ(at(left, 0, 2), 0u);
    const QImage half = platform::rotate_picture(source, 180, 0xFFFFFF);
    ASSERT_EQ(half.size(), QSize(3, 2));
    EXPECT_EQ(at(half, 0, 0), 50u);
    EXPECT_EQ(at(half, 2, 1), 0u);
}

TEST(PictureTransform, UncoveredCornersTakeTheFillAndSeeThroughPixelsToo) {
    QImage source(20, 20, QImage::Format_ARGB32);
    source.fill(qRgba(0, 0, 255, 255));
    // The pixel has a green colour but zero alpha, so code that ignored alpha would leave green
    // here instead of the fill.
    source.setPixel(10, 10, qRgba(0, 255, 0, 0));
    const QImage turned = platform::rotate_picture(source, 45, 0x00123456);
    // 20 * 1.4142 = 28.28, rounded up to 29.
    ASSERT_EQ(turned.size(), QSize(29, 29));
    EXPECT_EQ(at(turned, 0, 0), 0x00123456u);
    EXPECT_EQ(at(turned, 28, 28), 0x00123456u);
    EXPECT_EQ(at(turned, 14, 3), 0xFF0000u);
    int fill_inside = 0;
    // Resampling may shift the centre pixel slightly, so any hit in the 5 x 5 block around (14,
    // 14) is accepted.
    for (int y = 12; y <= 16; ++y) {
        for (int x = 12; x <= 16; ++x) fill_inside += at(turned, x, y) == 0x00123456u;
    }
    EXPECT_GE(fill_inside, 1);  // the see-through centre pixel shows the fill
}

}  // namespace
