// Pictures made free of the self-playing container's frame separator, and the reader that steps
// over a BMP by its own size.
#include "platform/codecs/bmp.h"
#include "platform/codecs/exe_pictures.h"
#include "platform/codecs/self_playing_container.h"
#include "support/codecs_test_support.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using platform::separator_free_picture;

const QByteArray separator("#!%^&$!*");

// An image whose BMP pixel bytes (blue, green, red) spell the separator at the start of row y,
// more than once across the picture.
QImage image_spelling_the_separator() {
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(0xFF808080u);
    for (int y : {0, 2, 4}) {
        image.setPixel(0, y, 0xFF252123u);  // bytes 23 21 25
        image.setPixel(1, y, 0xFF24265Eu);  // bytes 5E 26 24
        image.setPixel(2, y, 0xFF402A21u);  // bytes 21 2A, then 40
    }
    // Twice in one row: pixels 3..5.
    image.setPixel(3, 1, 0xFF252123u);
    image.setPixel(4, 1, 0xFF24265Eu);
    image.setPixel(5, 1, 0xFF402A21u);
    return image;
}

// Every pixel within one level of the source picture's in every channel.
void expect_nearly(const QImage& got, const QImage& want) {
    ASSERT_EQ(got.size(), want.size());
    for (int y = 0; y < want.height(); ++y) {
        for (int x = 0; x < want.width(); ++x) {
            const QRgb a = got.pixel(x, y);
            const QRgb b = want.pixel(x, y);
            EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 1)
                << x << "," << y;
        }
    }
}

QByteArray bmp_by_qt(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "BMP"));
    return bytes;
}

TEST(ExePictures, PixelBytesMoveByOneLevelAndNothingElseChanges) {
    const QImage image = image_spelling_the_separator();
    const QByteArray bmp = platform::encode_bmp24(image);
    ASSERT_EQ(bmp.count(separator), 4);
    const QByteArray mended = separator_free_picture(bmp);
    EXPECT_EQ(mended.indexOf(separator), -1);
    ASSERT_EQ(mended.size(), bmp.size());
    EXPECT_EQ(mended.left(54), bmp.left(54));  // the header as it was
    int changed = 0;
    for (qsizetype i = 0; i < bmp.size(); ++i) {
        if (bmp[i] != mended[i]) {
            ++changed;
            EXPECT_EQ(bmp[i] ^ mended[i], 1) << i;
        }
    }
    EXPECT_EQ(changed, 4);  // one byte for each occurrence
    expect_nearly(platform::decode_bmp(mended), image);
}

TEST(ExePictures, OtherPicturesBecomeA24BitBmpFirst) {
    const QImage image = image_spelling_the_separator();
    // An 8-bit BMP whose palette indexes spell the separator: no pixel byte is a colour.
    QImage indexed(10, 2, QImage::Format_Indexed8);
    QVector<QRgb> grey(256);
    for (int i = 0; i < 256; ++i) grey[i] = qRgb(i, i, i);
    indexed.setColorTable(grey);
    indexed.fill(7);
    for (int x = 0; x < 8; ++x) indexed.setPixel(x, 1, static_cast<uint>(static_cast<uchar>(separator[x])));
    const struct {
        const char* name;
        QByteArray picture;
        QImage looks_like;
    } cases[] = {
        {"PNG with the separator in a comment", codecs_test::png_with_comment(image, "x" + separator + "y"), image},
        {"BMP with a palette", bmp_by_qt(indexed), indexed.convertToFormat(QImage::Format_RGB32)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.picture.indexOf(separator), 0);
        const QByteArray mended = separator_free_picture(c.picture);
        EXPECT_EQ(mended.indexOf(separator), -1);
        ASSERT_TRUE(mended.startsWith("BM"));
        EXPECT_EQ(platform::bmp_pixel_rows(mended)->bytes_per_pixel, 3);
        expect_nearly(platform::decode_picture(mended), c.looks_like);
    }
}

// A bottom-up 32-bit BMP (blue, green, red, alpha) with the 54-byte header.
QByteArray bmp32(const QImage& image) {
    const int width = image.width();
    const int height = image.height();
    QByteArray bmp(54 + width * height * 4, '\0');
    auto put32 = [&bmp](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<quint32>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<quint32>(width));
    put32(22, static_cast<quint32>(height));
    bmp[26] = 1;
    bmp[28] = 32;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) put32(54 + ((height - 1 - y) * width + x) * 4, image.pixel(x, y));
    }
    return bmp;
}

TEST(ExePictures, A32BitBmpKeepsItsAlphaBytes) {
    // Bytes 23 21 25 5E | 26 24 21 2A: the alpha bytes are part of it.
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(0xFF808080u);
    image.setPixel(1, 0, 0x5E252123u);
    image.setPixel(2, 0, 0x2A212426u);
    const QByteArray bmp = bmp32(image);
    ASSERT_EQ(platform::bmp_pixel_rows(bmp)->bytes_per_pixel, 4);
    ASSERT_GE(bmp.indexOf(separator), 0);
    const QByteArray mended = separator_free_picture(bmp);
    EXPECT_EQ(mended.indexOf(separator), -1);
    ASSERT_EQ(mended.size(), bmp.size());
    const platform::BmpPixelRows rows = *platform::bmp_pixel_rows(bmp);
    for (qsizetype i = rows.data_at + 3; i < bmp.size(); i += 4) EXPECT_EQ(mended[i], bmp[i]) << i;
}

TEST(ExePictures, PicturesWithoutTheSeparatorStayAndNonPicturesEmpty) {
    const QByteArray plain = platform::encode_bmp24(QImage(3, 3, QImage::Format_RGB32));
    EXPECT_EQ(separator_free_picture(plain), plain);
    EXPECT_EQ(separator_free_picture(QByteArray()), QByteArray());
    EXPECT_EQ(separator_free_picture("not a picture " + separator), QByteArray());
    EXPECT_EQ(separator_free_picture("not a picture"), QByteArray());
    // A format Qt reads but the reader takes as no frame becomes a 24-bit BMP.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QByteArray ppm;
    QBuffer buffer(&ppm);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&buffer, "PPM"));
    ASSERT_FALSE(platform::starts_like_exe_picture(ppm));
    const QByteArray mended = separator_free_picture(ppm);
    ASSERT_TRUE(mended.startsWith("BM"));
    EXPECT_EQ(platform::decode_picture(mended).pixel(1, 1), qRgb(10, 200, 30));
}

TEST(ExePictures, TheReaderStepsOverABmpBySizeFromItsHeader) {
    // As an older writer made it: a BMP with the separator in its pixels, then a plain one.
    const QByteArray holding = platform::encode_bmp24(image_spelling_the_separator());
    const QByteArray plain = platform::encode_bmp24(QImage(2, 2, QImage::Format_RGB32));
    platform::ContainerContents contents;
    contents.frame_data = holding + separator + plain + separator + "40|50|";
    contents.settings_text = "7,5;0;t";
    const QByteArray file = platform::build_container("player image", contents);
    const std::optional<platform::ParsedContainer> parsed = platform::parse_container(file);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->frames.size(), 2u);
    EXPECT_EQ(parsed->picture(0), holding);
    EXPECT_EQ(parsed->picture(1), plain);
    EXPECT_EQ(parsed->frames[1].delay_ms, 50);
}

}  // namespace
