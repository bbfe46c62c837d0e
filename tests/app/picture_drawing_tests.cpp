/*
 * Checks picture drawing, text drawing, the memory stream and font lookup by painting on small
 * in-memory images and comparing pixels, return values and handles. A drawing case starts from a
 * white image. The cases that must fail compare it with a copy taken before the painter was
 * opened, so a call that returns false must also leave no trace. The text and font cases look up
 * the family "DejaVu Sans", so it has to be installed where the tests run.
 */
#include "app/picture_drawing.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// QRgb is laid out as 0xAARRGGBB. The alpha byte has to be FF here because QImage::pixel returns
// it too and the probes compare all four bytes.
constexpr QRgb white = 0xFFFFFFFF;
constexpr QRgb red = 0xFFFF0000;

// At 300 by 200 the image leaves a white margin around the default 200 by 100 picture, so spilling
// past an edge shows up.
QImage white_target() {
    QImage target(300, 200, QImage::Format_ARGB32);
    target.fill(white);
    return target;
}

// Encodes a plain red picture in memory. The byte array is declared before the buffer that writes
// into it, so it outlives the buffer.
QByteArray red_picture(const char* format, int width = 200, int height = 100) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// Text edges are blended with the background, so an exact match with red would be too strict.
// White fails the test because its green and blue are 255, and an empty image gives false.
bool has_reddish_pixel(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80) return true;
        }
    }
    return false;
}

// Red sits in the lowest byte of the colour and blue in the third, the reverse of QRgb, and alpha
// comes separately. For 0x00123456 with alpha 0, red is 56, green 34 and blue 12, giving
// 0x00563412.
TEST(GdiPlusColour, ColourToArgb) {
    struct Case {
        quint32 colour;
        int alpha;
        quint32 argb;
    } const cases[] = {
        {0x000000FF, 255, 0xFFFF0000}, {0x0000FF00, 255, 0xFF00FF00}, {0x00FF0000, 255, 0xFF0000FF},
        {0x00123456, 0, 0x00563412},   {0x00FFFFFF, 0x80, 0x80FFFFFF}, {0x00000000, 255, 0xFF000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::GdiPlusHelper::gdiplus_colour_to_argb(c.colour, c.alpha), c.argb)
            << std::hex << c.colour << " " << c.alpha;
    }
}

TEST(GdiPlusImageBytes, NotAPictureDrawsNothing) {
    app::GdiPlusHelper helper;
    // Forty bytes of a PNG keep its signature and header but no pixel data, so input that begins
    // like a real picture has to be refused as well.
    const QByteArray inputs[] = {QByteArray(), QByteArray("garbage, not a picture"),
                                 red_picture("PNG").left(40)};
    for (const QByteArray& bytes : inputs) {
        QImage target = white_target();
        // QImage shares its pixels until one side is changed, so painting on the target detaches
        // it and this copy stays white.
        const QImage before = target;
        {
            // The inner scope ends the painter before the image is compared.
            QPainter painter(&target);
            EXPECT_FALSE(helper.gdiplus_draw_image_bytes(&painter, bytes, 0, 0, 50, 50))
                << bytes.size();
        }
        EXPECT_EQ(target, before);
    }
}

TEST(GdiPlusImageBytes, DrawsAtOwnSizeWhateverWidthAndHeight) {
    app::GdiPlusHelper helper;
    for (const char* format : {"PNG", "BMP"}) {
        QImage target = white_target();
        {
            QPainter painter(&target);
            // The draw mode of the board does not apply to pictures.
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            ASSERT_TRUE(helper.gdiplus_draw_image_bytes(&painter, red_picture(format), 10, 20, 50,
                                                        50))
                << format;
            // The caller's mode must be back in place after the call.
            EXPECT_EQ(painter.compositionMode(), QPainter::RasterOp_SourceXorDestination);
        }
        // Drawn at (10, 20), the 200 by 100 picture covers x 10 to 209 and y 20 to 119. The pixel
        // (60, 70) lies just outside a 50 by 50 box, so it would be white if the size arguments
        // counted. The white probes sit one pixel beyond each edge.
        struct Probe {
            int x, y;
            QRgb colour;
        } const probes[] = {
            {10, 20, red},    {209, 119, red},  {59, 69, red},    {60, 70, red},
            {9, 20, white},   {10, 19, white},  {210, 119, white}, {209, 120, white},
        };
        for (const auto& p : probes) {
            EXPECT_EQ(target.pixel(p.x, p.y), p.colour) << format << " " << p.x << "," << p.y;
        }
    }
}

// Drawing from a file does honour the size, unlike drawing from bytes. Starting at 5, a width of
// 50 ends at x 54 and a height of 20 at y 24.
TEST(GdiPlusImageFile, ScalesToWidthAndHeight) {
    app::GdiPlusHelper helper;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(QImage::fromData(red_picture("PNG")).save(file));

    QImage target = white_target();
    {
        QPainter painter(&target);
        EXPECT_TRUE(helper.gdiplus_draw_image_file(&painter, file, 5, 5, 50, 20));
        EXPECT_FALSE(helper.gdiplus_draw_image_file(&painter, dir.filePath("missing.png"), 100,
                                                    100, 50, 20));
    }
    EXPECT_EQ(target.pixel(5, 5), red);
    EXPECT_EQ(target.pixel(54, 24), red);
    EXPECT_EQ(target.pixel(55, 24), white);
    EXPECT_EQ(target.pixel(54, 25), white);
    EXPECT_EQ(target.pixel(100, 100), white);
}

TEST(GdiPlusHelperState, NotStartedOrNoPainterFails) {
    app::GdiPlusHelper helper;
    // Both handles are made while the helper is started, which construction alone brings about, so
    // the later text failures come from the shutdown and not from bad arguments.
    const int brush = helper.gdiplus_solid_brush(0xFF, 255);
    const int font = helper.gdiplus_create_font(QStringLiteral("DejaVu Sans"), 12, 0, 0);
    ASSERT_NE(brush, 0);
    ASSERT_NE(font, 0);
    EXPECT_NE(helper.token(), 0u);

    QImage target = white_target();
    const QImage before = target;
    EXPECT_FALSE(helper.gdiplus_draw_image_bytes(nullptr, red_picture("PNG"), 0, 0, 0, 0));
    {
        // A painter without a device is never active and must be refused just like a null one.
        QPainter inactive;
        EXPECT_FALSE(helper.gdiplus_draw_image_bytes(&inactive, red_picture("PNG"), 0, 0, 0, 0));
    }

    // A copy carries the token; shutting the copy down leaves the helper it was copied
    // from started.
    {
        app::GdiPlusHelper copy(helper);
        EXPECT_EQ(copy.token(), helper.token());
    }
    EXPECT_NE(helper.token(), 0u);

    helper.gdiplus_shutdown();
    EXPECT_EQ(helper.token(), 0u);
    helper.gdiplus_shutdown();  // a second shutdown does nothing
    {
        QPainter painter(&target);
        EXPECT_FALSE(helper.gdiplus_draw_image_bytes(&painter, red_picture("PNG"), 0, 0, 0, 0));
        EXPECT_FALSE(helper.gdiplus_draw_string(&painter, QStringLiteral("H"), 0, 0, brush, font));
        EXPECT_FALSE(helper.gdiplus_draw_string_styled(&painter, QStringLiteral("H"), 0, 0, 0xFF,
                                                       QStringLiteral("DejaVu Sans"), 20, 0, 0));
    }
    EXPECT_EQ(target, before);
    // Zero is the failure value of the functions that create handles.
    EXPECT_EQ(helper.gdiplus_solid_brush(0xFF, 255), 0);
    EXPECT_EQ(helper.gdiplus_create_font(QStringLiteral("DejaVu Sans"), 12, 0, 0), 0);

    // A helper that was shut down can be started again and then draws as before.
    helper.gdiplus_start();
    EXPECT_NE(helper.token(), 0u);
    QPainter painter(&target);
    EXPECT_TRUE(helper.gdiplus_draw_image_bytes(&painter, red_picture("PNG"), 0, 0, 0, 0));
}

TEST(GdiPlusHandles, CreateDrawDelete) {
    app::GdiPlusHelper helper;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString texture_file = dir.filePath(QStringLiteral("tile.png"));
    // The tile is red too, so one pixel check serves both the solid and the texture brush.
    ASSERT_TRUE(QImage::fromData(red_picture("PNG", 4, 4)).save(texture_file));

    const int solid = helper.gdiplus_solid_brush(0x000000FF, 255);
    const int texture = helper.gdiplus_texture_brush(texture_file);
    const int font = helper.gdiplus_create_font(QStringLiteral("DejaVu Sans"), 24, 1, 2);
    EXPECT_NE(solid, 0);
    EXPECT_NE(texture, 0);
    EXPECT_NE(font, 0);
    EXPECT_NE(solid, texture);

    EXPECT_EQ(helper.gdiplus_texture_brush(dir.filePath("missing.png")), 0);
    // An unknown face gives no handle, although QFont itself would quietly fall back to another
    // family.
    EXPECT_EQ(helper.gdiplus_create_font(QStringLiteral("No Such Face Anywhere"), 12, 0, 0), 0);
    EXPECT_EQ(helper.gdiplus_create_font(QStringLiteral("DejaVu Sans"), 0, 0, 0), 0);
    EXPECT_EQ(helper.gdiplus_create_font(QStringLiteral("DejaVu Sans"), 12, 0, 1), 0);  // display

    for (const int brush : {solid, texture}) {
        QImage target = white_target();
        {
            QPainter painter(&target);
            EXPECT_TRUE(helper.gdiplus_draw_string(&painter, QStringLiteral("HW"), 10, 10, brush,
                                                   font));
        }
        EXPECT_TRUE(has_reddish_pixel(target)) << brush;
        // Drawn from the top-left corner down, not above it.
        EXPECT_EQ(target.copy(0, 0, 300, 10), white_target().copy(0, 0, 300, 10));
    }

    helper.gdiplus_delete_brush(solid);
    helper.gdiplus_delete_font(font);
    QImage target = white_target();
    const QImage before = target;
    {
        QPainter painter(&target);
        // Each of the next two calls has just one deleted handle: first the brush with a fresh
        // font, then the font with a live brush. Either alone must stop the drawing.
        EXPECT_FALSE(helper.gdiplus_draw_string(&painter, QStringLiteral("H"), 0, 0, solid,
                                                helper.gdiplus_create_font(
                                                    QStringLiteral("DejaVu Sans"), 12, 0, 0)));
        EXPECT_FALSE(helper.gdiplus_draw_string(&painter, QStringLiteral("H"), 0, 0, texture,
                                                font));
        EXPECT_FALSE(helper.gdiplus_draw_string_styled(&painter, QStringLiteral("H"), 0, 0, 0xFF,
                                                       QStringLiteral("No Such Face"), 20, 0, 0));
    }
    EXPECT_EQ(target, before);
    {
        QPainter painter(&target);
        // This call takes a colour and a face name in place of handles, so the deletions above
        // don't affect it.
        EXPECT_TRUE(helper.gdiplus_draw_string_styled(&painter, QStringLiteral("H"), 0, 0, 0xFF,
                                                      QStringLiteral("DejaVu Sans"), 30, 0, 7));
    }
    EXPECT_TRUE(has_reddish_pixel(target));
}

TEST(GdiPlusMemoryStream, BytesStreamAndCopies) {
    app::MemoryStream stream;
    EXPECT_EQ(stream.memstream_stream(), nullptr);

    // The device starts at position zero, so readAll below returns all seven bytes.
    QIODevice* device = stream.memstream_from_bytes("picture", true);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(stream.memstream_stream(), device);
    EXPECT_EQ(stream.memstream_size(), 7);
    EXPECT_EQ(device->readAll(), QByteArray("picture"));

    // A copy owns bytes of its own: changing one leaves the other.
    app::MemoryStream copy(stream);
    ASSERT_NE(copy.memstream_stream(), nullptr);
    EXPECT_NE(copy.memstream_stream(), device);
    // The device pointer isn't used again after this until a new one is assigned below.
    stream.memstream_release();
    EXPECT_EQ(stream.memstream_stream(), nullptr);
    EXPECT_EQ(stream.memstream_size(), 0);
    EXPECT_EQ(copy.memstream_to_bytes(), QByteArray("picture"));

    // Empty input still yields a usable device. Writing five bytes to it grows the stream, and
    // both the size and the bytes follow.
    device = copy.memstream_from_bytes(QByteArrayView(), false);
    EXPECT_EQ(copy.memstream_size(), 0);
    EXPECT_EQ(device->write("grown"), 5);
    EXPECT_EQ(copy.memstream_size(), 5);
    EXPECT_EQ(copy.memstream_to_bytes(), QByteArray("grown"));
}

// A lookup returns 0 and sets the handle on success. On failure it returns another status and
// clears any handle held from before.
TEST(GdiPlusFontFamily, ResolvesNamesAndSubstitutions) {
    app::FontFamily family;
    EXPECT_EQ(family.fontfamily_from_name(QStringLiteral("DejaVu Sans")), 0);
    ASSERT_TRUE(family.fontfamily_handle());
    EXPECT_EQ(*family.fontfamily_handle(), QStringLiteral("DejaVu Sans"));

    const app::FontFamily copy(family);
    EXPECT_EQ(copy.fontfamily_handle(), family.fontfamily_handle());

    EXPECT_EQ(family.fontfamily_from_name(QStringLiteral("No Such Face Anywhere")), 14);
    EXPECT_FALSE(family.fontfamily_handle());
    EXPECT_EQ(family.fontfamily_from_name(QString()), 2);
    EXPECT_TRUE(copy.fontfamily_handle());  // the copy keeps its family

    const QString alias = QStringLiteral("Welkmoor Test Alias Face");
    // Qt keeps substitutions in one table for the whole process, so the alias is removed again
    // below to keep it from other tests. The handle holds the name of the real family, not the
    // alias.
    QFont::insertSubstitution(alias, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(family.fontfamily_from_name(alias), 0);
    ASSERT_TRUE(family.fontfamily_handle());
    EXPECT_EQ(*family.fontfamily_handle(), QStringLiteral("DejaVu Sans"));
    QFont::removeSubstitutions(alias);

    family.fontfamily_attach(copy.fontfamily_handle());
    EXPECT_EQ(family.fontfamily_handle(), copy.fontfamily_handle());
    family.fontfamily_release();
    EXPECT_FALSE(family.fontfamily_handle());
}

}  // namespace
