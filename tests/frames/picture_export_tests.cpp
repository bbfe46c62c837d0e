// Picture export: the format by the chosen name, the board, the selected frame, every frame.
#include "frames/export/picture_export.h"
#include "frames/store/busy_guard.h"
#include "frames_test_support.h"
#include "platform/codecs/gif_decoder.h"

#include "ui_frame_panel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProgressBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

using frames::frame_table;
using frames_test::file_bytes;
using frames_test::solid;

// Runs the save commands on a red 6×4 board and on small solid frames, then reads the written
// files back and checks their leading bytes, sizes and colours. answer_path stands for the name
// picked in the save dialog, while dialogs and messages record what the commands asked and
// reported. Format conversion and numbered names are also tested directly, without a dialog. The
// last tests cover the progress bar, failed writes and the refusal to run while the store is busy.
enum class Magic { bmp, jpeg, png, gif, tiff };

bool has_magic(const QByteArray& bytes, Magic magic) {
    switch (magic) {
    case Magic::bmp: return bytes.startsWith("BM");
    case Magic::jpeg: return bytes.startsWith("\xFF\xD8\xFF");
    case Magic::png: return bytes.startsWith("\x89PNG\r\n\x1A\n");
    case Magic::gif: return bytes.startsWith("GIF89a") || bytes.startsWith("GIF87a");
    // TIFF has two byte orders, each with its own mark. The marks contain a zero byte, so they are
    // built with an explicit length of 4.
    case Magic::tiff: return bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4));
    }
    // Reached only by a value outside the enum, since the switch returns for each named one.
    return false;
}

class PictureExportTest : public frames_test::FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        if (HasFatalFailure()) return;
        make_main_board(QSize(6, 4));
        // The colour is set before clear() so that the board is filled with it. Decoded pictures
        // show the same red as 0xFFFF0000, because QRgb keeps red in the higher byte.
        main_board->set_background_colour(0x0000FF);  // red, 0x00BBGGRR
        main_board->clear();
    }
};

TEST_F(PictureExportTest, BoardPictureIsWrittenInTheFormatTheNameAsksFor) {
    struct Case {
        QString name;
        Magic magic;
    };
    // Upper case is accepted for JPG, but tif, jpeg and a name without an extension are not
    // recognised and fall back to BMP.
    const std::vector<Case> cases = {
        {"a.bmp", Magic::bmp},  {"a.jpg", Magic::jpeg}, {"a.JPG", Magic::jpeg},
        {"a.png", Magic::png},  {"a.gif", Magic::gif},  {"a.tiff", Magic::tiff},
        {"a.tif", Magic::bmp},  {"a.jpeg", Magic::bmp}, {"a", Magic::bmp},
    };
    for (const Case& item : cases) {
        answer_path = folder.filePath(item.name);
        frames::save_board_picture();
        const QByteArray bytes = file_bytes(answer_path);
        EXPECT_TRUE(has_magic(bytes, item.magic)) << item.name.toStdString();
        // Every format but JPEG keeps the board's pixels exactly.
        const QImage image = platform::decode_picture(bytes);
        ASSERT_EQ(image.size(), QSize(6, 4)) << item.name.toStdString();
        if (item.magic != Magic::jpeg) {
            // The OR sets the alpha bits, so only the colour is compared. JPEG is left out because
            // its compression may shift the colour slightly.
            EXPECT_EQ(image.pixel(5, 3) | 0xFF000000u, 0xFFFF0000u) << item.name.toStdString();
        }
        // Removed so that no case can pass on a file left by an earlier one: a.jpg and a.JPG are
        // one file where the file system ignores case.
        QFile::remove(answer_path);
    }
    EXPECT_EQ(dialogs.front().kind, 1);
    // The suggested extension agrees with the format used for unrecognised names.
    EXPECT_EQ(dialogs.front().extension, QStringLiteral("bmp"));
    EXPECT_TRUE(dialogs.front().filter.isEmpty());  // the default picture filter
    EXPECT_TRUE(messages.empty());
}

TEST_F(PictureExportTest, ConvertImageFormat) {
    const QByteArray bmp = platform::encode_bmp24(solid(3, 3, 0xFF00FF00));
    const std::vector<std::pair<int, Magic>> formats = {
        {frames::image_bmp, Magic::bmp}, {frames::image_jpeg, Magic::jpeg},
        {frames::image_gif, Magic::gif}, {frames::image_tiff, Magic::tiff},
        {frames::image_png, Magic::png}};
    for (const auto& [format, magic] : formats) {
        QByteArray out;
        EXPECT_TRUE(frames::convert_image_format(bmp, format, out)) << format;
        EXPECT_TRUE(has_magic(out, magic)) << format;
        // A PNG source converts too.
        QByteArray again;
        // out holds the format just produced, so over the loop each of the five formats is also
        // read as a source.
        EXPECT_TRUE(frames::convert_image_format(out, frames::image_png, again)) << format;
    }
    // The source and destination may be one object.
    QByteArray same = bmp;
    // Works only if the source is fully used before the destination is overwritten.
    EXPECT_TRUE(frames::convert_image_format(same, frames::image_png, same));
    EXPECT_TRUE(has_magic(same, Magic::png));
    EXPECT_EQ(platform::decode_picture(same).pixel(1, 1), 0xFF00FF00u);

    // Failures leave the destination alone.
    for (int bad : {0, 6, -1}) {
        // The source is good here and only the format number is wrong, so the refusal must come
        // from the number.
        QByteArray out = "keep";
        EXPECT_FALSE(frames::convert_image_format(bmp, bad, out)) << bad;
        EXPECT_EQ(out, QByteArray("keep"));
    }
    QByteArray out = "keep";
    // Now the format is valid and the source is not. Both calls share out, so the check after them
    // covers unreadable and empty input together.
    EXPECT_FALSE(frames::convert_image_format("not a picture", frames::image_png, out));
    EXPECT_FALSE(frames::convert_image_format(QByteArray(), frames::image_png, out));
    EXPECT_EQ(out, QByteArray("keep"));
}

TEST_F(PictureExportTest, NumberedNames) {
    struct Case {
        QString path;
        int n;
        QString name;
    };
    // The number goes before the last dot of the file name, without padding: a.b.gif with 2 gives
    // a.b2.gif. A dot in a folder name does not count, so /out.d/pic with 3 gives /out.d/pic3.
    for (const Case& item : {Case{"/out/pic.png", 1, "/out/pic1.png"},
                             Case{"/out/pic.png", 12, "/out/pic12.png"},
                             Case{"/out/a.b.gif", 2, "/out/a.b2.gif"},
                             Case{"/out.d/pic", 3, "/out.d/pic3"},
                             Case{"pic.bmp", 4, "pic4.bmp"}}) {
        EXPECT_EQ(frames::numbered_picture_path(item.path, item.n), item.name) << item.path.toStdString();
    }
}

TEST_F(PictureExportTest, CurrentFrameNeedsASelectedRow) {
    // The two frames differ in size from each other and from the 6×4 board, so the size of the
    // saved picture shows which one was written.
    add_frame(solid(2, 2, 0xFF0000FF));
    add_frame(solid(5, 3, 0xFF00FF00));
    // Brings the list up to date with the table, so that it has rows to select.
    frames::frames_changed();
    answer_path = folder.filePath(QStringLiteral("frame.png"));
    QTreeWidget* list = frames::frame_panel()->ui()->帧列表框;
    list->setCurrentItem(nullptr);
    list->clearSelection();
    frames::frames_changed();
    frames::save_current_frame();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("请选择要保存的帧"));
    EXPECT_EQ(messages[0].flags, int{platform::mb_icon_information});
    // The missing selection is noticed before any file name is asked for.
    EXPECT_TRUE(dialogs.empty());
    EXPECT_FALSE(QFile::exists(answer_path));

    // Rows count from 0, so row 1 is frame 2, the 5×3 green one.
    list->setCurrentItem(list->topLevelItem(1));
    frames::save_current_frame();
    // The frame in its own size, not the board's.
    const QByteArray bytes = file_bytes(answer_path);
    EXPECT_TRUE(has_magic(bytes, Magic::png));
    const QImage image = platform::decode_picture(bytes);
    EXPECT_EQ(image.size(), QSize(5, 3));
    EXPECT_EQ(image.pixel(4, 2), 0xFF00FF00u);
}

TEST_F(PictureExportTest, AllFramesAsANumberedSeries) {
    answer_path = folder.filePath(QStringLiteral("a.gif"));
    // With an empty table the command reports this and stops before the dialog.
    frames::save_all_frames();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("没有可保存的帧"));
    EXPECT_TRUE(dialogs.empty());

    const std::vector<QRgb> colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    // The widths come out as 2, 3 and 4, so each file can be matched to its frame by size as well
    // as by colour.
    for (std::size_t i = 0; i < colours.size(); ++i) add_frame(solid(static_cast<int>(i) + 2, 2, colours[i]));
    frames::save_all_frames();
    EXPECT_TRUE(dialogs.back().extension.isEmpty());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const QString name = folder.filePath(QStringLiteral("a%1.gif").arg(i + 1));
        const platform::DecodedGif gif = platform::decode_gif(file_bytes(name));
        // Stops here on a failed decode, before frames[0] is read below.
        ASSERT_TRUE(gif.ok()) << name.toStdString();
        ASSERT_EQ(gif.frame_count, 1);
        EXPECT_EQ(gif.width, static_cast<int>(i) + 2);
        EXPECT_EQ(gif.frames[0].pixel(0, 0), colours[i]);
    }
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("a4.gif"))));
    // The chosen name only supplies the pattern; no file is written under it.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("a.gif"))));
}

TEST_F(PictureExportTest, AllFramesRunTheProgressBarBehindTheBusyGuard) {
    for (int i = 0; i < 4; ++i) add_frame(solid(2, 2, 0xFF0000FF));
    answer_path = folder.filePath(QStringLiteral("f.bmp"));
    std::vector<std::pair<int, bool>> seen;  // value, store busy
    // The slot runs while the export is moving the bar, so each entry pairs a value with the busy
    // state at that moment.
    const QMetaObject::Connection watch = QObject::connect(
        &progress, &QProgressBar::valueChanged, [&](int value) { seen.emplace_back(value, frames::frame_store_busy()); });
    frames::save_all_frames();
    // The slot refers to the local seen, so it is disconnected before the test ends and the bar
    // can change again.
    QObject::disconnect(watch);
    EXPECT_EQ(progress.maximum(), 4);
    // The final reset to 0 still happens inside the guard, and the store is free only once the
    // command has returned.
    const std::vector<std::pair<int, bool>> expected = {{1, true}, {2, true}, {3, true}, {4, true}, {0, true}};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(frames::frame_store_busy());
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("f4.bmp"))));
}

TEST_F(PictureExportTest, FailedWriteIsReportedAndLeavesNothing) {
    add_frame(solid(2, 2, 0xFF0000FF));
    // The folder named missing does not exist, so neither command can create its file.
    answer_path = folder.filePath(QStringLiteral("missing/pic.png"));
    frames::save_board_picture();
    frames::save_all_frames();
    // One message from each command. The table holds a single frame, so the series fails on its
    // first file.
    EXPECT_EQ(message_texts(), (std::vector<QString>{QStringLiteral("保存失败"), QStringLiteral("保存失败")}));
    EXPECT_EQ(messages[0].title, QStringLiteral("提示信息"));
    // The export must not create the missing folder to make the write succeed.
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("missing"))).exists());
}

TEST_F(PictureExportTest, NothingRunsWhileTheStoreIsBusy) {
    add_frame(solid(2, 2, 0xFF0000FF));
    answer_path = folder.filePath(QStringLiteral("pic.png"));
    {
        // Holds the store busy until the end of the block, so all three commands are called under
        // it.
        frames::BusyScope busy;
        frames::save_board_picture();
        frames::save_current_frame();
        frames::save_all_frames();
    }
    EXPECT_TRUE(dialogs.empty());
    // The refusal is silent. Not even the message about a missing selection appears, so the busy
    // check comes before the other checks.
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(QFile::exists(answer_path));
}

}  // namespace
