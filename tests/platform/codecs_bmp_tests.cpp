// BMP reading and writing, and pictures of the other formats.
#include "platform/codecs/bmp.h"
#include "platform/codecs/bmp_rows.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <random>

using namespace platform;

namespace {

// Stores the low byte first, as BMP fields need. The array must already reach past `at` + 1.
void put16(QByteArray& b, int at, unsigned v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
// Two little-endian halves, low half first. Negative numbers pass through as their unsigned
// pattern: a height of -2 is stored as 0xFFFFFFFE.
void put32(QByteArray& b, int at, unsigned v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// The image in a format Qt writes; empty when it cannot.
QByteArray saved(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) return {};
    return bytes;
}

// The expected colours of the 3×2 test picture, top row first.
const QRgb kPicture[2][3] = {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, {0xFFFFFFFF, 0xFF000000, 0xFF808080}};

// One BMP variant. Tests build files from it and also use its name as the test name or in failure
// messages.
struct Layout {
    const char* name;
    int header;       // 12, 40, 56, 108, 124
    int bpp;
    // The header's own code: 0 for plain pixels, 3 for bit fields with colour masks.
    unsigned compression;
    // Stored as a negative height, which only headers of 40 bytes or more can express; build()
    // ignores it in the 12-byte header's fields.
    bool top_down;
    int gap;          // bytes between palette and pixels, reached only through the offset field
};

// Builds a BMP of the test picture. 16-bit pictures use 5-5-5 (BI_RGB) or 5-6-5 (bit fields),
// where the expected colours are those the reduced channels widen back to.
QByteArray build(const Layout& l, std::vector<QRgb>* expected = nullptr) {
    const int w = 3, h = 2;
    const bool bitfields = l.compression == 3;
    // 2, 16 or 256 entries for 1, 4 or 8 bits; deeper pictures have none.
    const int palette_count = l.bpp <= 8 ? 1 << l.bpp : 0;
    // The 12-byte core header goes with three-byte palette entries; later headers add a fourth
    // byte, which stays zero here.
    const int entry = l.header == 12 ? 3 : 4;
    // After a 40-byte header the three masks are 12 bytes of their own. Longer headers already
    // contain them, so nothing is added.
    const int masks = bitfields && l.header == 40 ? 12 : 0;
    const int palette_at = 14 + l.header + masks;
    // For "offset_565" this is 14 + 40 + 12 + 0 + 3 = 69.
    const int data_at = palette_at + palette_count * entry + l.gap;
    // Rows are padded to whole 32-bit words: three pixels take 12 bytes at 24 bits, 8 at 16 bits
    // and 4 at 8 bits or fewer.
    const int stride = (w * l.bpp + 31) / 32 * 4;
    // The zero fill matters: it supplies the padding and the fields not set below, and the 1-bit
    // and 4-bit cases OR their pixels into it.
    QByteArray b(data_at + stride * h, '\0');
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, unsigned(b.size()));
    put32(b, 10, unsigned(data_at));
    put32(b, 14, unsigned(l.header));
    // The core header has 16-bit width and height, so all fields after them sit at different
    // offsets than in the later headers.
    if (l.header == 12) {
        put16(b, 18, w);
        put16(b, 20, h);
        put16(b, 22, 1);
        put16(b, 24, unsigned(l.bpp));
    } else {
        put32(b, 18, w);
        put32(b, 22, unsigned(l.top_down ? -h : h));
        put16(b, 26, 1);
        put16(b, 28, unsigned(l.bpp));
        put32(b, 30, l.compression);
        if (bitfields) {
            const unsigned m16[3] = {0xF800, 0x07E0, 0x001F}, m32[3] = {0xFF0000, 0xFF00, 0xFF};
            // 54 is 14 + 40, the place of the masks both behind a 40-byte header and inside a
            // longer one.
            for (int i = 0; i < 3; ++i) put32(b, 54 + 4 * i, l.bpp == 16 ? m16[i] : m32[i]);
        }
    }
    // Palette: the six colours at indices 1..6, the rest a dark filler.
    std::vector<QRgb> colours;
    for (auto& row : kPicture)
        for (QRgb c : row) colours.push_back(c);
    // One bit cannot hold six colours, so the picture becomes a chequerboard: white, black, white
    // above black, white, black.
    if (l.bpp == 1) colours = {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000};
    for (int i = 0; i < palette_count; ++i) {
        // Pixels use indices 1 to 6 for colours[0] to colours[5]. Index 0 is filler, so a reader
        // that is off by one entry shows wrong colours. With one bit, 0 is white and 1 black.
        const QRgb c = i >= 1 && i <= 6 && l.bpp > 1 ? colours[size_t(i - 1)] : (l.bpp == 1 ? (i ? 0xFF000000 : 0xFFFFFFFF) : 0xFF101010);
        const int at = palette_at + i * entry;
        b[at] = char(qBlue(c));
        b[at + 1] = char(qGreen(c));
        b[at + 2] = char(qRed(c));
    }
    // A reader that assumes the pixels start right after the palette would read these bytes as
    // colour.
    for (int i = 0; i < l.gap; ++i) b[palette_at + palette_count * entry + i] = char(0xEE);  // must be skipped
    if (expected) expected->clear();
    for (int y = 0; y < h; ++y) {
        // Bottom-up files store the last row first: in the plain 24-bit layout, picture row 0 is
        // stored row 1, at 54 + 12 = 66.
        const int stored = l.top_down ? y : h - 1 - y;
        const int row = data_at + stored * stride;
        for (int x = 0; x < w; ++x) {
            const int k = y * 3 + x;
            const QRgb c = colours[size_t(k)];
            QRgb shown = c;
            switch (l.bpp) {
            case 1: {
                const int index = c == 0xFFFFFFFF ? 0 : 1;
                // The leftmost pixel is the highest bit. The top row has indices 0, 1, 0 and
                // becomes 0x40, the bottom row 1, 0, 1 and becomes 0xA0.
                b[row] = char(b[row] | index << (7 - x));
                break;
            }
            case 4:
                // The left pixel of each pair takes the high half of the byte: indices 1, 2, 3 are
                // stored as 0x12, 0x30.
                b[row + x / 2] = char(b[row + x / 2] | (k + 1) << (x % 2 ? 0 : 4));
                break;
            case 8:
                b[row + x] = char(k + 1);
                break;
            case 16: {
                unsigned v;
                if (bitfields) {
                    v = unsigned(qRed(c) >> 3) << 11 | unsigned(qGreen(c) >> 2) << 5 | unsigned(qBlue(c) >> 3);
                    const int r5 = qRed(c) >> 3, g6 = qGreen(c) >> 2, b5 = qBlue(c) >> 3;
                    // Widens each channel back to 0..255 with rounding. The grey 0x80 has r5 = 16
                    // and g6 = 32, giving 4095 / 31 = 132 and 8191 / 63 = 130, so it returns as
                    // (132, 130, 132).
                    shown = qRgb((r5 * 255 + 15) / 31, (g6 * 255 + 31) / 63, (b5 * 255 + 15) / 31);
                } else {
                    v = unsigned(qRed(c) >> 3) << 10 | unsigned(qGreen(c) >> 3) << 5 | unsigned(qBlue(c) >> 3);
                    const int r5 = qRed(c) >> 3, g5 = qGreen(c) >> 3, b5 = qBlue(c) >> 3;
                    // Here green has five bits like the others, so the same grey returns as 132 in
                    // all three channels.
                    shown = qRgb((r5 * 255 + 15) / 31, (g5 * 255 + 15) / 31, (b5 * 255 + 15) / 31);
                }
                put16(b, row + 2 * x, v);
                break;
            }
            default: {
                const int step = l.bpp / 8;
                b[row + step * x] = char(qBlue(c));
                b[row + step * x + 1] = char(qGreen(c));
                b[row + step * x + 2] = char(qRed(c));
                if (step == 4) b[row + step * x + 3] = char(0x7F);  // ignored
            }
            }
            // The loop follows the picture and not the file, so the expected colours are top row
            // first for both row orders.
            if (expected) expected->push_back(shown);
        }
    }
    return b;
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
const Layout kLayouts[] = {
    {"core_24", 12, 24, 0, false, 0},       {"core_8", 12, 8, 0, false, 0},
    {"info_1", 40, 1, 0, false, 0},         {"info_4", 40, 4, 0, false, 0},
    {"info_8", 40, 8, 0, false, 0},         {"info_555", 40, 16, 0, false, 0},
    {"info_565", 40, 16, 3, false, 0},      {"info_24", 40, 24, 0, false, 0},
    {"info_32", 40, 32, 0, false, 0},       {"info_32_fields", 40, 32, 3, false, 0},
    {"v3_565", 56, 16, 3, false, 0},        {"v4_24", 108, 24, 0, false, 0},
    {"v5_32_fields", 124, 32, 3, true, 0},  {"top_down_24", 40, 24, 0, true, 0},
    {"top_down_8", 40, 8, 0, true, 0},      {"offset_24", 40, 24, 0, false, 10},
    {"offset_8", 40, 8, 0, false, 7},       {"offset_565", 40, 16, 3, true, 3},
};

class CodecsBmpLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(CodecsBmpLayouts, Decodes) {
    std::vector<QRgb> expected;
    const QByteArray bytes = build(GetParam(), &expected);
    // The BMP reader and the general entry point must agree on every layout, down to the image
    // format.
    for (const QImage& image : {decode_bmp(bytes), decode_picture(bytes)}) {
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(3, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(image.pixel(x, y), expected[size_t(y * 3 + x)]) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(All, CodecsBmpLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodecsBmp, BadFilesGiveANullImage) {
    const QByteArray good = build({"", 40, 24, 0, false, 0});
    // The unchanged file has to decode first; otherwise the null images below would prove nothing
    // about the changed field.
    ASSERT_FALSE(decode_bmp(good).isNull());
    // Changes one field of a copy. The bit depth at 28 is 16 bits wide, so it is patched with
    // `wide` false, which leaves the compression at 30 alone.
    auto with = [&](int at, unsigned v, bool wide = true) {
        QByteArray b = good;
        if (wide) put32(b, at, v); else put16(b, at, v);
        return b;
    };
    // The file is 54 bytes of headers plus two rows of 12, 78 in all. A row is 9 bytes of pixels
    // and 3 of padding, so dropping four bytes loses one pixel byte, while dropping three loses
    // none.
    const QByteArray cases[] = {
        QByteArray(),
        good.left(20),
        good.left(good.size() - 4),      // the last row is short of pixels, not only padding
        with(30, 1),                     // RLE8
        with(30, 2),                     // RLE4
        with(14, 20),                    // unknown header size
        with(18, 0),                     // no width
        with(22, 0),                     // no height
        with(18, 16385),                 // too wide
        with(22, 0x80000000u),           // absurd negative height
        with(18, 0x7FFFFFFF),            // absurd width
        with(28, 7, false),              // 7 bits per pixel
        with(10, 20),                    // pixel offset inside the header
        with(10, 0x7FFFFFF0),            // pixel offset past the end
        with(14, 0x7FFFFFFF),            // header past the end
    };
    int i = 0;
    for (const QByteArray& bytes : cases) EXPECT_TRUE(decode_bmp(bytes).isNull()) << "case " << i++;
    // A file whose last row lacks only its padding is still whole.
    EXPECT_FALSE(decode_bmp(good.left(good.size() - 3)).isNull());
}

TEST(CodecsBmp, WriterPadsWithZerosAndRoundTrips) {
    // A fixed seed gives the same pictures in each run, so a failure can be repeated.
    std::mt19937 rng(6);
    // These widths cover every padding: 1, 2, 3, 0, 1 and 3 bytes.
    for (int w : {1, 2, 3, 4, 5, 7}) {
        QImage image(w, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x) image.setPixel(x, y, 0xFF000000u | (rng() & 0xFFFFFF));
        const QByteArray bytes = encode_bmp24(image);
        const int stride = (w * 3 + 3) / 4 * 4;
        // 54 is the 14-byte file header plus a 40-byte info header; a 24-bit file needs no
        // palette.
        ASSERT_EQ(bytes.size(), 54 + stride * 3);
        EXPECT_EQ(bytes.left(2), "BM");
        for (int y = 0; y < 3; ++y)
            for (int p = w * 3; p < stride; ++p) EXPECT_EQ(bytes[54 + y * stride + p], '\0');
        const QImage back = decode_bmp(bytes);
        EXPECT_EQ(back, image);
        // Equal pictures give equal bytes, whatever their format or hidden bytes.
        QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        // Lowers the alpha to 0x55 and keeps the colours. An encoder that blended or premultiplied
        // would produce other bytes.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x) argb.setPixel(x, y, argb.pixel(x, y) & 0x55FFFFFF);
        EXPECT_EQ(encode_bmp24(argb), bytes);
        EXPECT_EQ(encode_bmp24(image.convertToFormat(QImage::Format_RGB888)), bytes);
        // Qt reads what we write.
        QImage qt;
        ASSERT_TRUE(qt.loadFromData(bytes, "BMP"));
        EXPECT_EQ(qt.convertToFormat(QImage::Format_RGB32), image);
    }
    // A null image has no pixels to write, and the result is empty instead of a bare header.
    EXPECT_TRUE(encode_bmp24(QImage()).isEmpty());
}

TEST(CodecsBmp, RowConversionsMatchScalar) {
    std::mt19937 rng(8);
    // Widths 0 to 18 take in the empty row, and full blocks with leftovers for a row function that
    // works on up to 16 pixels at a time.
    for (int w = 0; w < 19; ++w) {
        // Four bytes a pixel serve both source formats, as the 24-bit one reads only three of
        // them.
        std::vector<unsigned char> src(size_t(w) * 4 + 4);
        for (auto& c : src) c = static_cast<unsigned char>(rng());
        // The extra element starts as zero and is compared too, so a version that writes one pixel
        // too far is noticed.
        std::vector<std::uint32_t> fast(size_t(w) + 1), slow(size_t(w) + 1);
        bgr24_to_rgb32_row(src.data(), fast.data(), w);
        bgr24_to_rgb32_row_scalar(src.data(), slow.data(), w);
        EXPECT_EQ(fast, slow);
        bgrx32_to_rgb32_row(src.data(), fast.data(), w);
        bgrx32_to_rgb32_row_scalar(src.data(), slow.data(), w);
        EXPECT_EQ(fast, slow);
        std::vector<unsigned char> out_fast(size_t(w) * 3 + 1), out_slow(size_t(w) * 3 + 1);
        // The source is the result of the 32-bit conversion, just shown to be equal in `fast` and
        // `slow`; both versions must read the same row.
        rgb32_to_bgr24_row(fast.data(), out_fast.data(), w);
        rgb32_to_bgr24_row_scalar(fast.data(), out_slow.data(), w);
        EXPECT_EQ(out_fast, out_slow);
    }
}

TEST(CodecsPicture, OtherFormatsGoThroughQt) {
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(0xFF336699);
    // One pixel off the centre makes a flipped or shifted result differ.
    image.setPixel(2, 1, 0xFFFF0000);
    for (const char* format : {"PNG", "TIFF", "JPEG"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setQuality(100);
        if (!writer.write(image)) continue;  // a format without its plug-in
        const QImage back = decode_picture(bytes);
        ASSERT_FALSE(back.isNull()) << format;
        EXPECT_EQ(back.format(), QImage::Format_RGB32);
        EXPECT_EQ(back.size(), image.size());
        // JPEG is lossy even at quality 100, so only its size and format are checked above.
        if (std::string(format) != "JPEG") {
            EXPECT_EQ(back, image) << format;
        }
        // The check decodes these, and hands the picture to a caller who asks for it.
        QImage checked;
        EXPECT_EQ(check_picture(bytes, &checked).fault, PictureFault::none) << format;
        // The check's picture must equal that of decode_picture, so a caller who has checked need
        // not decode a second time.
        EXPECT_EQ(checked, back) << format;
    }
    QImage alpha(3, 3, QImage::Format_ARGB32);
    alpha.fill(0x80FF0000);
    const QByteArray png = saved(alpha, "PNG");
    ASSERT_FALSE(png.isEmpty());
    // Transparency must survive: unlike the opaque pictures above, this one stays ARGB32.
    EXPECT_EQ(decode_picture(png).format(), QImage::Format_ARGB32);
    EXPECT_TRUE(decode_picture(QByteArray("not a picture")).isNull());
    // A BMP that our reader leaves to Qt: 8-bit RLE.
    QByteArray rle = build({"", 40, 8, 0, false, 0});
    // Keeps 1078 bytes, the headers and 256 palette entries of four bytes, and drops the
    // uncompressed pixels.
    rle.truncate(14 + 40 + 1024);
    put32(rle, 30, 1);
    const char data[] = {3, 1, 0, 0, 3, 4, 0, 1};  // row of three index-1, end of line, three index-4, end
    rle.append(data, sizeof data);
    put32(rle, 2, unsigned(rle.size()));
    // Compressed pictures state the size of their pixel data at offset 34, since it does not
    // follow from width and height.
    put32(rle, 34, sizeof data);
    EXPECT_TRUE(decode_bmp(rle).isNull());
    const QImage from_qt = decode_picture(rle);
    ASSERT_FALSE(from_qt.isNull());
    // Index 1 is the first palette colour, the picture's top left red.
    EXPECT_EQ(from_qt.pixel(0, 1), kPicture[0][0]);  // bottom-up: the first stored row is the bottom
}

// What the check says of a whole file, and that its first bytes alone never say otherwise.
void expect_check(const QByteArray& bytes, PictureFault fault, QSize size, const std::string& name) {
    const PictureCheck whole = check_picture(bytes);
    EXPECT_EQ(whole.fault, fault) << name;
    if (fault == PictureFault::none) EXPECT_EQ(whole.size, size) << name;
    // Tries every prefix from empty to complete, always passing the full length, as a caller would
    // who has received only part of a file.
    for (qsizetype head = 0; head <= bytes.size(); ++head) {
        const std::optional<PictureCheck> early = check_picture_head(bytes.left(head), bytes.size());
        // No answer means that more bytes are needed, which is allowed at any length. An answer
        // once given must match that for the whole file.
        if (!early) continue;
        EXPECT_EQ(early->fault, whole.fault) << name << ", first " << head << " bytes";
        EXPECT_EQ(early->size, whole.size) << name << ", first " << head << " bytes";
    }
}

TEST(CodecsPicture, TheCheckAgreesWithDecodingAndTellsPicturesBeyondTheLimits) {
    for (const Layout& layout : kLayouts) {
        const QByteArray bytes = build(layout);
        expect_check(bytes, PictureFault::none, QSize(3, 2), layout.name);
        // Uncompressed BMPs are settled by their headers, without a decoder.
        EXPECT_TRUE(check_picture_head(bytes, bytes.size()).has_value()) << layout.name;
        // The picture stays null because the headers settled the matter. For a BMP of this kind a
        // caller must decode it separately, unlike the formats that are checked by decoding.
        QImage decoded;
        check_picture(bytes, &decoded);
        EXPECT_TRUE(decoded.isNull()) << layout.name;
    }
    const QByteArray good = build({"", 40, 24, 0, false, 0});
    auto with = [&](int at, unsigned v) {
        QByteArray b = good;
        put32(b, at, v);
        return b;
    };
    QByteArray flipped = good;
    flipped.replace(0, 2, "MB");
    // Width 5 makes rows of 16 bytes, so 54 + 32 = 86 exceeds the 78 present; width 4 would still
    // fit in 12. The oversized cases lack pixels too but must be reported as too large, so the
    // limits count before the length.
    const struct {
        const char* name;
        QByteArray bytes;
        PictureFault fault;
    } cases[] = {
        {"empty", QByteArray(), PictureFault::damaged},
        {"header cut short", good.left(20), PictureFault::damaged},
        {"pixels cut short", good.left(good.size() - 4), PictureFault::damaged},
        {"\"BM\" flipped", flipped, PictureFault::damaged},
        {"RLE8 on 24 bits", with(30, 1), PictureFault::damaged},
        {"no width", with(18, 0), PictureFault::damaged},
        {"rows longer than the file", with(18, 5), PictureFault::damaged},
        {"header past the end", with(14, 0x7FFFFFFF), PictureFault::damaged},
        {"too wide", with(18, 16385), PictureFault::too_large},
        {"absurd negative height", with(22, 0x80000000u), PictureFault::too_large},
        {"not a picture", "not a picture", PictureFault::damaged},
    };
    for (const auto& c : cases) expect_check(c.bytes, c.fault, QSize(), c.name);
    // Either side alone is below the 16385 refused above, so this tests the limit on the area:
    // 67,108,864 pixels are too many, while the 64,000,000 below pass.
    QByteArray square = with(18, 8192);
    put32(square, 22, 8192);
    expect_check(square, PictureFault::too_large, QSize(), "8192 x 8192");

    // The pixels are checked against the length alone: a picture at the limits needs only its
    // headers at hand.
    QByteArray header = good.left(54);
    put32(header, 18, 8000);
    put32(header, 22, 8000);
    // Rows of 24,000 bytes need no padding, so the file would have 192,000,054 bytes, of which
    // only the first 54 are ever built.
    const qint64 whole = 54 + qint64{8000} * 3 * 8000;
    const std::optional<PictureCheck> at_limit = check_picture_head(header, whole);
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(at_limit->fault, PictureFault::none);
    EXPECT_EQ(at_limit->size, QSize(8000, 8000));
    // Without padding the last byte belongs to a pixel, so a length one byte shorter already means
    // damage.
    EXPECT_EQ(check_picture_head(header, whole - 1)->fault, PictureFault::damaged);

    // Other formats are decoded: a whole JPEG passes, a cut one does not; the head alone never
    // settles them.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(0xFF336699);
    const QByteArray jpeg = saved(image, "JPEG");
    ASSERT_FALSE(jpeg.isEmpty());
    // Gives no answer even with all bytes at hand, because only decoding can tell whether a JPEG
    // is whole.
    EXPECT_FALSE(check_picture_head(jpeg, jpeg.size()));
    expect_check(jpeg, PictureFault::none, QSize(40, 30), "JPEG");
    expect_check(jpeg.left(100), PictureFault::damaged, QSize(), "JPEG cut short");
}

}  // namespace
