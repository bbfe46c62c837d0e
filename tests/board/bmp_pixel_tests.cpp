// Reading one pixel straight out of BMP bytes: every depth and layout, and every way the bytes
// can fail to hold the pixel.
#include "board/shapes/bmp_pixel.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// BMP fields are little-endian, so the low byte goes first: 0x1234 is stored as 34 12. Bits above
// the lowest 16 are dropped. The array must already reach offset + 1; make_bmp gives it its full
// size before the first write.
void put16(QByteArray& bytes, int offset, std::uint32_t value) {
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char((value >> 8) & 0xFF);
}

// The low half goes first, so 0x00112233 becomes 33 22 11 00: the blue, green, red, unused order
// of a palette entry and of a 32-bit pixel.
void put32(QByteArray& bytes, int offset, std::uint32_t value) {
    put16(bytes, offset, value & 0xFFFF);
    put16(bytes, offset + 2, value >> 16);
}

// A BMP with a 40-byte information header. pixels are the stored values as seen, top row
// first: palette indexes for 1, 4 and 8 bits, the 16-bit word, 0x00RRGGBB for 24 and 32 bits.
// between is what follows the header: palette entries (0x00RRGGBB) or colour masks.
struct BmpLayout {
    // The tests fill these fields by position, as in {24, 3, 2, 0, 0, {}, {...}}, so adding or
    // moving a field changes what the tables below mean.
    int bits = 24;
    int width = 1;
    int height = 1;  // negative: stored top row first
    // 0 is plain uncompressed pixels; 3 says that colour masks follow the header.
    std::uint32_t compression = 0;
    // 0 stands for the full table of the depth: two of the 4-bit cases write 0 and still supply
    // sixteen entries.
    std::uint32_t colours_used = 0;
    std::vector<std::uint32_t> between;
    std::vector<std::uint32_t> pixels;
};

QByteArray make_bmp(const BmpLayout& layout) {
    const int rows = layout.height < 0 ? -layout.height : layout.height;
    // Rows are padded to a multiple of 4 bytes. Three 24-bit pixels take (72 + 31) / 32 * 4 = 12
    // bytes, 9 of them pixels; nine 1-bit pixels take 40 / 32 * 4 = 4 bytes.
    const int stride = (layout.width * layout.bits + 31) / 32 * 4;
    const int header_end = 14 + 40;
    const int data = header_end + int(layout.between.size()) * 4;
    // The zero fill matters: the packed depths OR their bits into these bytes, and header fields
    // not written below stay 0.
    QByteArray bytes(data + stride * rows, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, std::uint32_t(bytes.size()));
    put32(bytes, 10, std::uint32_t(data));
    put32(bytes, 14, 40);
    put32(bytes, 18, std::uint32_t(layout.width));
    // A negative height is stored as two's complement, -2 as FE FF FF FF, which marks the top row
    // as coming first.
    put32(bytes, 22, std::uint32_t(layout.height));
    put16(bytes, 26, 1);
    put16(bytes, 28, std::uint32_t(layout.bits));
    put32(bytes, 30, layout.compression);
    put32(bytes, 46, layout.colours_used);
    for (std::size_t i = 0; i < layout.between.size(); ++i) {
        put32(bytes, header_end + int(i) * 4, layout.between[i]);
    }
    for (int y = 0; y < rows; ++y) {
        // With a positive height the bottom row comes first in the file: of 2 rows, y = 0 is
        // stored as row 1 and y = 1 as row 0.
        const int stored = layout.height > 0 ? rows - 1 - y : y;
        const int row = data + stored * stride;
        for (int x = 0; x < layout.width; ++x) {
            // pixels must hold width * rows values; the index is not checked.
            const std::uint32_t v = layout.pixels[std::size_t(y * layout.width + x)];
            switch (layout.bits) {
            case 24:
                bytes[row + x * 3] = char(v & 0xFF);
                bytes[row + x * 3 + 1] = char((v >> 8) & 0xFF);
                bytes[row + x * 3 + 2] = char((v >> 16) & 0xFF);
                break;
            case 32: put32(bytes, row + x * 4, v); break;
            case 16: put16(bytes, row + x * 2, v); break;
            default: {
                // The leftmost pixel takes the highest bits of a byte. At 4 bits, x = 1 gives bit
                // 4 and shift 0, the low half of byte 0. At 1 bit, x = 8 gives bit 8 and shift 7,
                // the top bit of byte 1. At 8 bits the shift is 0.
                const int bit = x * layout.bits;
                const int shift = 8 - layout.bits - bit % 8;
                // The OR keeps the neighbours already packed into this byte. A value has to fit
                // the depth, or it would spill into them.
                bytes[row + bit / 8] = char(static_cast<unsigned char>(bytes[row + bit / 8]) |
                                            (v << shift));
            }
            }
        }
    }
    return bytes;
}

// 0x00BBGGRR from red, green and blue.
constexpr int rgb(int r, int g, int b) { return r + g * 256 + b * 65536; }

struct PixelCase {
    std::string name;
    BmpLayout layout;
    int x;
    int y;
    int expected;
};

const std::vector<std::uint32_t> two_colours = {0x000000, 0x112233};
const std::vector<std::uint32_t> sixteen_colours = [] {
    std::vector<std::uint32_t> palette;
    // Entry i is the grey i * 0x10101, so 5 gives 0x050505 and the colour read back tells which
    // index was used.
    for (std::uint32_t i = 0; i < 16; ++i) palette.push_back(i * 0x10101);
    return palette;
}();

TEST(BmpPixelColour, ReadsEveryDepthAndLayout) {
    const std::vector<std::uint32_t> masks565 = {0xF800, 0x07E0, 0x001F};
    const std::vector<std::uint32_t> masks555 = {0x7C00, 0x03E0, 0x001F};
    // The 565 fields are widened by value * 255 / maximum, cut down: 16 of 31 gives 131, 32 of 63
    // gives 129 and 1 of 31 gives 8. The top byte of a 32-bit pixel does not count, so 0xFF112233
    // reads as 0x112233. With 3 colours used, the 8-bit pixels begin 12 bytes after the header,
    // not after 256 entries.
    const std::vector<PixelCase> cases = {
        {"24 red", {24, 3, 2, 0, 0, {}, {0, 0, 0xFF0000, 0, 0, 0}}, 2, 0, 255},
        {"24 blue", {24, 3, 2, 0, 0, {}, {0, 0, 0, 0, 0, 0x0000FF}}, 2, 1, 16711680},
        {"24 mixed", {24, 1, 1, 0, 0, {}, {0x123456}}, 0, 0, rgb(0x12, 0x34, 0x56)},
        {"24 top row first", {24, 2, -2, 0, 0, {}, {1, 2, 0x123456, 4}}, 0, 1,
         rgb(0x12, 0x34, 0x56)},
        {"32", {32, 2, 2, 0, 0, {}, {0, 0xFF112233, 0, 0}}, 1, 0, rgb(0x11, 0x22, 0x33)},
        {"32 masks skipped", {32, 2, 1, 3, 0, {0xFF0000, 0xFF00, 0xFF}, {0, 0x00ABCDEF}}, 1, 0,
         rgb(0xAB, 0xCD, 0xEF)},
        {"565 red", {16, 2, 1, 3, 0, masks565, {0, 0xF800}}, 1, 0, 255},
        {"565 green", {16, 2, 1, 3, 0, masks565, {0x07E0, 0}}, 0, 0, 65280},
        {"565 blue", {16, 1, 1, 3, 0, masks565, {0x001F}}, 0, 0, 16711680},
        {"565 widened", {16, 1, 1, 3, 0, masks565, {(16u << 11) | (32u << 5) | 1u}}, 0, 0,
         rgb(16 * 255 / 31, 32 * 255 / 63, 255 / 31)},
        {"555 red", {16, 1, 1, 0, 0, {}, {0x7C00}}, 0, 0, 255},
        {"555 green", {16, 1, 1, 0, 0, {}, {0x03E0}}, 0, 0, 65280},
        {"555 masks", {16, 1, 1, 3, 0, masks555, {0x7C00}}, 0, 0, 255},
        {"555 top row first", {16, 1, -2, 0, 0, {}, {0, 0x001F}}, 0, 1, 16711680},
        {"1 bit first pixel is the high bit",
         {1, 9, 1, 0, 2, two_colours, {1, 0, 0, 0, 0, 0, 0, 0, 0}}, 0, 0,
         rgb(0x11, 0x22, 0x33)},
        {"1 bit high bit clear", {1, 9, 1, 0, 2, two_colours, {0, 1, 1, 1, 1, 1, 1, 1, 1}}, 0, 0,
         0},
        {"1 bit eighth pixel is the low bit",
         {1, 9, 1, 0, 2, two_colours, {0, 0, 0, 0, 0, 0, 0, 1, 0}}, 7, 0,
         rgb(0x11, 0x22, 0x33)},
        {"1 bit ninth pixel", {1, 9, 1, 0, 2, two_colours, {0, 0, 0, 0, 0, 0, 0, 0, 1}}, 8, 0,
         rgb(0x11, 0x22, 0x33)},
        {"4 bit even is high half", {4, 3, 1, 0, 0, sixteen_colours, {5, 9, 12}}, 0, 0,
         rgb(5, 5, 5)},
        {"4 bit odd is low half", {4, 3, 1, 0, 0, sixteen_colours, {5, 9, 12}}, 1, 0,
         rgb(9, 9, 9)},
        {"4 bit next byte", {4, 3, 1, 0, 16, sixteen_colours, {5, 9, 12}}, 2, 0,
         rgb(12, 12, 12)},
        {"8 bit with colours used", {8, 2, 2, 0, 3, {0x010203, 0x040506, 0x0708090}, {0, 1, 2, 0}},
         1, 0, rgb(0x04, 0x05, 0x06)},
        {"8 bit bottom row", {8, 2, 2, 0, 3, {0x010203, 0x040506, 0x0708090}, {0, 1, 2, 0}}, 0,
         1, rgb(0x70, 0x80, 0x90)},
        {"8 bit top row first", {8, 2, -2, 0, 3, {0x010203, 0x040506, 0x0708090}, {0, 1, 2, 0}},
         0, 1, rgb(0x70, 0x80, 0x90)},
    };
    for (const PixelCase& c : cases) {
        EXPECT_EQ(board::bmp_pixel_colour(make_bmp(c.layout), c.x, c.y), c.expected) << c.name;
    }
}

TEST(BmpPixelColour, PixelOffsetFollowsTheRowPadding) {
    // 3 pixels of 24 bits: rows of 12 bytes; pixel (2, 0) of 2 rows lies at 14 + 40 + 12 + 6.
    QByteArray bytes = make_bmp({24, 3, 2, 0, 0, {}, std::vector<std::uint32_t>(6, 0)});
    // The raw offsets below hold only for this size, so a change in make_bmp's padding stops the
    // test here.
    ASSERT_EQ(bytes.size(), 14 + 40 + 24);
    bytes[72] = char(0x00);
    bytes[73] = char(0x00);
    bytes[74] = char(0xFF);
    EXPECT_EQ(board::bmp_pixel_colour(bytes, 2, 0), 255);
    // The bottom row is stored first, so this pixel lies at 54 + 6 = 60 and is still black.
    EXPECT_EQ(board::bmp_pixel_colour(bytes, 2, 1), 0);
}

TEST(BmpPixelColour, IgnoresTheDataOffsetField) {
    QByteArray bytes = make_bmp({24, 1, 1, 0, 0, {}, {0x00FF00}});
    // 1000 lies far past the end of this 58-byte file. The pixel is still found, because its place
    // is worked out from the sizes of what precedes it.
    put32(bytes, 10, 1000);
    EXPECT_EQ(board::bmp_pixel_colour(bytes, 0, 0), 65280);
}

TEST(BmpPixelColour, TopRowFirstReadsLikeBottomRowFirst) {
    const std::vector<std::uint32_t> pixels = {0x010203, 0x040506, 0x070809,
                                               0x0A0B0C, 0x0D0E0F, 0x101112};
    const QByteArray bottom_up = make_bmp({24, 3, 2, 0, 0, {}, pixels});
    const QByteArray top_down = make_bmp({24, 3, -2, 0, 0, {}, pixels});
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(board::bmp_pixel_colour(bottom_up, x, y),
                      board::bmp_pixel_colour(top_down, x, y));
        }
    }
    // A fixed value as well: two readings that were wrong in the same way would pass the
    // comparison above.
    EXPECT_EQ(board::bmp_pixel_colour(top_down, 0, 1), rgb(0x0A, 0x0B, 0x0C));
}

struct FailureCase {
    std::string name;
    QByteArray bytes;
    int x;
    int y;
};

// The array is taken by value, so the caller's picture stays as it was and calls can be nested to
// change several fields.
QByteArray with32(QByteArray bytes, int offset, std::uint32_t value) {
    put32(bytes, offset, value);
    return bytes;
}

TEST(BmpPixelColour, AnswersMinusOneWhenThePixelCannotBeRead) {
    const QByteArray good = make_bmp({24, 3, 2, 0, 0, {}, std::vector<std::uint32_t>(6, 0xAB)});
    const QByteArray palette = make_bmp({8, 2, 1, 0, 2, {0x111111, 0x222222}, {0, 1}});
    // Both starting pictures must be readable, otherwise a -1 below would say nothing about the
    // one thing changed in each case.
    ASSERT_EQ(board::bmp_pixel_colour(good, 2, 1), rgb(0, 0, 0xAB));
    ASSERT_EQ(board::bmp_pixel_colour(palette, 1, 0), 0x222222);
    // Only the bytes of the pixel itself must be there, not the row's padding.
    EXPECT_EQ(board::bmp_pixel_colour(good.left(good.size() - 3), 2, 0), rgb(0, 0, 0xAB));

    QByteArray two_bits = good;
    // Offset 28 holds the bits per pixel.
    put16(two_bits, 28, 2);
    QByteArray index_beyond_palette = palette;
    index_beyond_palette[14 + 40 + 8 + 1] = char(200);  // entry 200 lies past the end
    // The JPEG and PNG bytes are padded with 60 zeros, which makes them longer than the 54 bytes
    // of BMP headers, so shortness alone does not explain their -1. Coordinates run from 0 to
    // width - 1 and rows - 1; the equal and negative ones are refused.
    const std::vector<FailureCase> cases = {
        {"empty", QByteArray(), 0, 0},
        {"one byte", QByteArray("B"), 0, 0},
        {"signature only", QByteArray("BM"), 0, 0},
        {"jpeg", QByteArray::fromHex("FFD8FFE000104A464946000101") + QByteArray(60, '\0'), 0, 0},
        {"png", QByteArray::fromHex("89504E470D0A1A0A0000000D49484452") + QByteArray(60, '\0'),
         0, 0},
        {"run-length 8", with32(good, 30, 1), 0, 0},
        {"run-length 4", with32(good, 30, 2), 0, 0},
        {"jpeg inside", with32(good, 30, 4), 0, 0},
        {"x equal to width", good, 3, 0},
        {"y equal to rows", good, 0, 2},
        {"negative x", good, -1, 0},
        {"negative y", good, 0, -1},
        {"2 bits", two_bits, 0, 0},
        {"last pixel cut short", good.left(good.size() - 4), 2, 0},
        {"truncated header", good.left(30), 0, 0},
        {"palette cut short", palette.left(14 + 40 + 5), 0, 0},
        {"index beyond the palette", index_beyond_palette, 1, 0},
        {"zero width", with32(good, 18, 0), 0, 0},
        {"zero height", with32(good, 22, 0), 0, 0},
    };
    for (const FailureCase& c : cases) {
        EXPECT_EQ(board::bmp_pixel_colour(c.bytes, c.x, c.y), -1) << c.name;
    }
}

TEST(BmpPixelColour, NoHeaderValueOverflowsThePosition) {
    const QByteArray good = make_bmp({32, 2, 2, 0, 0, {}, {1, 2, 3, 4}});
    // In 32 bits, 14 + 0xFFFFFFFF would wrap to 13 and put the pixels back inside the file.
    QByteArray huge_header = with32(good, 14, 0xFFFFFFFF);
    // The height is the lowest 32-bit integer, whose negation does not fit an int. The coordinates
    // used below lie inside the claimed picture, so a range check on x and y does not catch them.
    QByteArray huge_picture = with32(with32(good, 18, 0x7FFFFFFF), 22, 0x80000000);
    QByteArray huge_palette = make_bmp({8, 1, 1, 0, 1, {0}, {0}});
    // Four bytes for each of 0xFFFFFFFF entries wraps to -4 in 32 bits, which would place the
    // pixel before the end of the header.
    put32(huge_palette, 46, 0xFFFFFFFF);
    QByteArray huge_everything = with32(with32(huge_picture, 14, 0xFFFFFFFF), 30, 3);
    const std::vector<FailureCase> cases = {
        {"header size", huge_header, 1, 1},
        {"width and height", huge_picture, 0x7FFFFFFE, 0x7FFFFFFF},
        {"width and height, first row", huge_picture, 0x7FFFFFFE, 0},
        {"colours used", huge_palette, 0, 0},
        {"everything", huge_everything, 0x7FFFFFFE, 0x7FFFFFFF},
    };
    for (const FailureCase& c : cases) {
        EXPECT_EQ(board::bmp_pixel_colour(c.bytes, c.x, c.y), -1) << c.name;
    }
}

}  // namespace
