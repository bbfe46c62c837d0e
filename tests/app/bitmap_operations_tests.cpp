// The bitmap helper's operations on bitmap handles (the captures are tested on X11).
#include "app/bitmap_operations.h"
#include "platform/board/drawing_board.h"
#include "platform/codecs/bmp.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using app::BitmapHandle;

// A picture 3 wide and 2 high. Its six colours all differ, so a swapped row, column or colour
// channel shows up in a comparison.
QImage two_by_three() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(2, 0, qRgb(0, 0, 255));
    image.setPixel(0, 1, qRgb(10, 20, 30));
    image.setPixel(1, 1, qRgb(40, 50, 60));
    image.setPixel(2, 1, qRgb(70, 80, 90));
    return image;
}

// Each test must delete every handle it receives: before is taken when the fixture is built, and
// TearDown expects the same count while bitmaps still exists, so its destructor plays no part in
// the result.
class BitmapHelperTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(app::live_bitmap_count(), before) << "every handle was deleted"; }
    // The picture goes through the 24-bit encoder and the file loader, so a handle made here also
    // depends on BMP reading.
    BitmapHandle from_image(const QImage& image) { return bitmaps.bitmap_from_file_bytes(platform::encode_bmp24(image)); }

    app::位图操作类 bitmaps;
    int before = app::live_bitmap_count();
};

TEST_F(BitmapHelperTest, BmpBytesHaveTheFiftyEightByteLayoutAndReadBottomUp) {
    const BitmapHandle bitmap = from_image(two_by_three());
    ASSERT_NE(bitmap, 0u);
    // The source bytes were 24-bit; the loaded bitmap is 32-bit whatever the file's depth was.
    EXPECT_EQ(bitmaps.bitmap_depth(bitmap), 32);
    const QByteArray bytes = bitmaps.bitmap_to_file_bytes(bitmap);
    bitmaps.bitmap_delete(bitmap);
    // The two usual BMP headers take 14 + 40 = 54 bytes, and the pixels start 4 bytes later, at
    // 58. A row is 3 pixels of 4 bytes, 12 in all and needing no padding. Two rows give 24, the
    // image size checked at offset 34, and 58 + 24 = 82 is the file size at offset 2.
    ASSERT_EQ(bytes.size(), 58 + 2 * 12);
    EXPECT_EQ(bytes.left(2), "BM");
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 2), 82u);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 10), 58u);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 14), 40u);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 18), 3);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 22), 2);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 26), 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 28), 32);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 30), 0u) << "no compression";
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 34), 24u);
    // Bottom-up: the file's first row is the picture's last, blue first.
    EXPECT_EQ(static_cast<unsigned char>(bytes[58]), 30);
    EXPECT_EQ(static_cast<unsigned char>(bytes[59]), 20);
    EXPECT_EQ(static_cast<unsigned char>(bytes[60]), 10);
    // Every reader honours the pixel offset.
    EXPECT_EQ(platform::decode_bmp(bytes), two_by_three());
}

TEST_F(BitmapHelperTest, CopyPartWithoutWidthTakesTheRestOfTheSource) {
    const BitmapHandle source = bitmaps.bitmap_blank(50, 40);
    bitmaps.bitmap_set_pixel(source, 12, 5, 0x0000FF);
    BitmapHandle part = 0;
    // part is 0, so the call creates a bitmap and stores its handle there. Without a size the copy
    // runs to the source's edges: 50 - 10 = 40 wide and 40 - 5 = 35 high. The marked pixel (12, 5)
    // lands at (12 - 10, 5 - 5) = (2, 0).
    ASSERT_TRUE(bitmaps.bitmap_copy_part(source, part, 10, 5));
    EXPECT_EQ(bitmaps.bitmap_width(part), 40);
    EXPECT_EQ(bitmaps.bitmap_height(part), 35);
    EXPECT_EQ(bitmaps.bitmap_depth(part), 32);
    EXPECT_EQ(bitmaps.bitmap_get_pixel(part, 2, 0), 0x0000FFu);

    // Into a bitmap that exists: at the destination point, the rest left as it was.
    BitmapHandle into = bitmaps.bitmap_blank(20, 20);
    bitmaps.bitmap_set_pixel(into, 0, 0, 0x00FF00);
    // The arguments after the handles are the source point (12, 5), the size 1 by 1 and the
    // destination point (7, 8).
    ASSERT_TRUE(bitmaps.bitmap_copy_part(source, into, 12, 5, 1, 1, 7, 8));
    EXPECT_EQ(bitmaps.bitmap_get_pixel(into, 7, 8), 0x0000FFu);
    EXPECT_EQ(bitmaps.bitmap_get_pixel(into, 0, 0), 0x00FF00u);
    EXPECT_EQ(bitmaps.bitmap_width(into), 20);

    BitmapHandle none = 0;
    EXPECT_FALSE(bitmaps.bitmap_copy_part(9999999, none, 0, 0));
    EXPECT_EQ(none, 0u);
    // The last column is 49, so starting at 50 leaves a width of 0. The call fails and none stays
    // 0, which is why it is missing from the clean-up.
    EXPECT_FALSE(bitmaps.bitmap_copy_part(source, none, 50, 0)) << "nothing left to copy";
    for (BitmapHandle handle : {source, part, into}) bitmaps.bitmap_delete(handle);
}

TEST_F(BitmapHelperTest, PixelsSizesAndCopies) {
    const BitmapHandle bitmap = bitmaps.bitmap_blank(4, 3);
    EXPECT_EQ(bitmaps.bitmap_get_pixel(bitmap, 1, 1), 0u);
    bitmaps.bitmap_set_pixel(bitmap, 1, 1, 0x123456);
    EXPECT_EQ(bitmaps.bitmap_get_pixel(bitmap, 1, 1), 0x123456u);
    // Columns run from 0 to 3. Outside them the answer is 0xFFFFFFFF, which no 24-bit colour can
    // equal, so it cannot be mistaken for a white pixel.
    EXPECT_EQ(bitmaps.bitmap_get_pixel(bitmap, 4, 0), 0xFFFFFFFFu);
    EXPECT_EQ(bitmaps.bitmap_get_pixel(bitmap, -1, 0), 0xFFFFFFFFu);
    bitmaps.bitmap_set_pixel(bitmap, 9, 9, 0xFF);  // ignored

    const BitmapHandle copy = bitmaps.bitmap_copy(bitmap);
    ASSERT_NE(copy, bitmap);
    bitmaps.bitmap_set_pixel(bitmap, 1, 1, 0);
    EXPECT_EQ(bitmaps.bitmap_get_pixel(copy, 1, 1), 0x123456u) << "a copy has pixels of its own";

    EXPECT_EQ(bitmaps.bitmap_blank(0, 5), 0u);
    EXPECT_EQ(bitmaps.bitmap_blank(5, 16385), 0u);
    // Zero and a number that was not handed out behave alike: sizes of 0, empty bytes and no copy.
    for (BitmapHandle unknown : {BitmapHandle(0), BitmapHandle(424242)}) {
        EXPECT_EQ(bitmaps.bitmap_width(unknown), 0);
        EXPECT_EQ(bitmaps.bitmap_depth(unknown), 0);
        EXPECT_TRUE(bitmaps.bitmap_to_file_bytes(unknown).isEmpty());
        EXPECT_EQ(bitmaps.bitmap_copy(unknown), 0u);
        // This must leave the live count alone too, since TearDown would notice a count that is
        // too low as well as one too high.
        bitmaps.bitmap_delete(unknown);
    }
    bitmaps.bitmap_delete(bitmap);
    bitmaps.bitmap_delete(copy);
}

TEST_F(BitmapHelperTest, FilesAndPictureBytesLoadOnlyBmp) {
    QTemporaryDir folder;
    const QString path = folder.filePath("p.bmp");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(platform::encode_bmp24(two_by_three()));
    file.close();
    const BitmapHandle loaded = bitmaps.bitmap_load_file(path);
    ASSERT_NE(loaded, 0u);
    // This pixel is qRgb(0, 0, 255), pure blue, and reads back as 0xFF0000: bitmap colours hold
    // red in the low byte and blue in the high one, the reverse of qRgb.
    EXPECT_EQ(bitmaps.bitmap_get_pixel(loaded, 2, 0), 0xFF0000u);

    const BitmapHandle from_bytes = bitmaps.bitmap_from_picture_bytes(platform::encode_bmp24(two_by_three()));
    ASSERT_NE(from_bytes, 0u);
    EXPECT_EQ(bitmaps.bitmap_width(from_bytes), 3);
    // Loading from picture bytes must leave no file of this name behind in the temporary folder.
    EXPECT_FALSE(QFile::exists(app::BitmapHelper::temp_folder_path(1) + "位图操作类_载入位图.bmp"));

    EXPECT_EQ(bitmaps.bitmap_load_file(folder.filePath("missing.bmp")), 0u);
    EXPECT_EQ(bitmaps.bitmap_from_picture_bytes(QByteArray("not a picture")), 0u);
    // Forty bytes end inside the 54 bytes of headers, so a truncated file has to give 0 instead of
    // a bitmap.
    EXPECT_EQ(bitmaps.bitmap_from_file_bytes(platform::encode_bmp24(two_by_three()).left(40)), 0u);
    bitmaps.bitmap_delete(loaded);
    bitmaps.bitmap_delete(from_bytes);
}

TEST_F(BitmapHelperTest, TempFolderPathIsThePrivateFolderWithASlash) {
    const QString path = app::BitmapHelper::temp_folder_path(1);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.endsWith('/'));
    EXPECT_EQ(path, app::BitmapHelper::temp_folder_path(0x22));
    // The slash is cut off to ask about the folder itself; neither its group nor other users may
    // read it.
    EXPECT_EQ(QFile::permissions(path.chopped(1)) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    EXPECT_TRUE(app::BitmapHelper::temp_folder_path(0x05).endsWith('/'));
    // A folder number that is not known gives an empty path, so callers have to check before
    // appending a file name.
    EXPECT_TRUE(app::BitmapHelper::temp_folder_path(0x7777).isEmpty());
}

TEST_F(BitmapHelperTest, ClipboardAndDrawingIntoOurWindows) {
    const BitmapHandle bitmap = bitmaps.bitmap_blank(6, 4);
    bitmaps.bitmap_set_pixel(bitmap, 2, 1, 0x00FF00);
    bitmaps.bitmap_to_clipboard(bitmap);
    const BitmapHandle back = bitmaps.bitmap_from_clipboard();
    ASSERT_NE(back, 0u);
    EXPECT_EQ(bitmaps.bitmap_get_pixel(back, 2, 1), 0x00FF00u);
    // Text replaces the picture on the clipboard, and a clipboard without a picture gives handle
    // 0.
    QGuiApplication::clipboard()->setText(QStringLiteral("text only"));
    EXPECT_EQ(bitmaps.bitmap_from_clipboard(), 0u);

    platform::DrawingBoard board;
    board.set_board_size(10, 10);
    board.set_background_colour(0xFFFFFF);
    EXPECT_TRUE(bitmaps.bitmap_draw(bitmap, board.winId()));
    // The 6 by 4 bitmap is drawn at the board's top-left corner at its own size, so (2, 1) keeps
    // its place and (8, 8) still shows the background.
    EXPECT_EQ(board.image().pixel(2, 1), qRgb(0, 255, 0));
    EXPECT_EQ(board.image().pixel(8, 8), qRgb(255, 255, 255));
    QLabel label;
    // A label takes the bitmap as its pixmap, while a board has it painted into its image.
    EXPECT_TRUE(bitmaps.bitmap_draw(bitmap, label.winId()));
    EXPECT_EQ(label.pixmap().size(), QSize(6, 4));
    EXPECT_FALSE(bitmaps.bitmap_draw(bitmap, 0));
    bitmaps.bitmap_delete(bitmap);
    bitmaps.bitmap_delete(back);
}

}  // namespace
