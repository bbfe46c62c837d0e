// GIFs into the frame store: the open command and the split window.
#include "board/panel/panel_hooks.h"
#include "frames/import/gif_import.h"
#include "frames/store/busy_guard.h"
#include "frames_test_support.h"
#include "platform/codecs/gif_encoder.h"

#include "ui_gif_import.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QProgressBar>
#include <gtest/gtest.h>

#include <optional>

#include <vector>

namespace {

using frames::frame_table;
using frames_test::solid;

// Encodes small GIFs in memory, writes them to the test folder and hands them to the open command
// or the split window through answer_path, then compares the frame table, the stored pictures and
// the board with what went in. The fixture seeds two 4×3 frames first, so a failed import and a
// successful one are told apart by which frames remain. The split window is destroyed by a
// deferred delete, so the tests that use it flush those events before they end.
struct GifFrameSpec {
    QImage image;
    int delay_hundredths;
};

// The EXPECTs do not stop the encoding, because a fatal ASSERT cannot be used in a function that
// returns a value. After a failure the bytes gathered so far are still returned.
QByteArray encode_gif(int width, int height, const std::vector<GifFrameSpec>& frames) {
    QByteArray bytes;
    platform::GifEncoder encoder;
    platform::GifSettings settings;
    settings.width = width;
    settings.height = height;
    // The sink keeps a reference to bytes, which is declared before encoder and so outlives it.
    EXPECT_TRUE(encoder.begin(settings, [&bytes](const char* data, qsizetype size) {
        bytes.append(data, size);
        return true;
    }));
    for (const GifFrameSpec& spec : frames) {
        platform::GifFrame frame;
        frame.image = spec.image;
        frame.delay_hundredths = spec.delay_hundredths;
        EXPECT_TRUE(encoder.add_frame(frame));
    }
    EXPECT_TRUE(encoder.finish());
    return bytes;
}

// Three whole-screen frames of different colours, delays 7, 0 and 12 hundredths.
const std::vector<GifFrameSpec>& three_frames() {
    // Built on first use and shared. expect_three_frames() reads its expected colours from this
    // list but keeps its own list of delays, so a changed delay must be changed there too.
    static const std::vector<GifFrameSpec> frames = {
        {solid(10, 7, 0xFFFF0000), 7}, {solid(10, 7, 0xFF00FF00), 0}, {solid(10, 7, 0xFF0000FF), 12}};
    return frames;
}

class GifImportTest : public frames_test::FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before the boards are used.
        if (HasFatalFailure()) return;
        make_boards(QSize(4, 3));
        // Frames that an import must replace, or keep when it fails.
        for (QRgb colour : {0xFF123456u, 0xFF654321u}) add_frame(solid(4, 3, colour), 55);
    }

    // Samples both seeded frames: the delay of frame 1 and the pixels of frame 2. The ASSERT
    // leaves only this helper, so the calling test goes on after a failure.
    void expect_frames_untouched() {
        ASSERT_EQ(frame_table.count(), 2);
        EXPECT_EQ(frame_table.at(1).delay_ms, 55);
        EXPECT_EQ(platform::decode_picture(frames::read_frame_picture(2)).pixel(0, 0), 0xFF654321u);
        EXPECT_EQ(main_board->width(), 4);
        EXPECT_EQ(main_board->height(), 3);
    }

    void expect_three_frames() {
        ASSERT_EQ(frame_table.count(), 3);
        // Hundredths of a second become milliseconds: 7 gives 70 and 12 gives 120. A delay of 0
        // must stay 0 and not be raised to a minimum.
        const std::vector<int> delays = {70, 0, 120};
        for (int n = 1; n <= 3; ++n) {
            // Frames are numbered from 1 and the vectors from 0, so n = 1 reads delays[0].
            EXPECT_EQ(frame_table.at(n).delay_ms, delays[static_cast<std::size_t>(n - 1)]) << n;
            const QImage picture = platform::decode_picture(frames::read_frame_picture(n));
            EXPECT_EQ(picture.size(), QSize(10, 7)) << n;
            // (9, 6) is the last pixel of a 10×7 picture. The sources are solid, so their pixel
            // (0, 0) serves as the expected colour there.
            EXPECT_EQ(picture.pixel(9, 6), three_frames()[static_cast<std::size_t>(n - 1)].image.pixel(0, 0)) << n;
        }
        EXPECT_EQ(main_board->width(), 10);
        EXPECT_EQ(main_board->height(), 7);
        EXPECT_EQ(canvas->width(), 10);
        EXPECT_EQ(canvas->height(), 7);
    }
};

TEST_F(GifImportTest, OpenReplacesFramesAndSizesTheBoard) {
    answer_path = write_in_folder(QStringLiteral("three.gif"), encode_gif(10, 7, three_frames()));
    // Stays empty if the hook is never called, so the comparison below fails instead of matching
    // some default size.
    std::optional<QSize> panel_size;
    // Starts from the installed hooks and replaces one, which leaves the others in place during
    // the import.
    board::PanelHooks hooks = board::panel_hooks();
    hooks.show_board_size = [&panel_size](int w, int h) { panel_size = QSize(w, h); };
    board::install_panel_hooks(hooks);
    frames::open_gif();
    // The hook refers to the local panel_size, so it is removed before an ASSERT can leave the
    // test early.
    board::install_panel_hooks({});
    EXPECT_EQ(panel_size, QSize(10, 7)) << "the panel's size boxes";
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back().kind, 0);
    EXPECT_EQ(dialogs.back().filter, QStringLiteral("*.GIF|*.gif"));
    EXPECT_TRUE(messages.empty());
    expect_three_frames();
}

TEST_F(GifImportTest, OpenKeepsTheFramesOfAFileWithoutItsTrailer) {
    QByteArray bytes = encode_gif(10, 7, three_frames());
    // Makes sure that the byte chopped next is the trailer and not image data.
    ASSERT_EQ(bytes.back(), '\x3B');
    bytes.chop(1);
    answer_path = write_in_folder(QStringLiteral("no_trailer.gif"), bytes);
    frames::open_gif();
    EXPECT_TRUE(messages.empty());
    expect_three_frames();
}

TEST_F(GifImportTest, DamagedOrMissingFilesLeaveTheFramesAlone) {
    const QByteArray good = encode_gif(10, 7, three_frames());
    // The byte strings that contain zeros are given explicit lengths, since a QByteArray made from
    // a bare literal ends at its first zero.
    const std::vector<QByteArray> damaged = {
        good.left(good.size() - 6),  // cut inside the last frame
        QByteArray("GIF89a\x0A\x00\x07\x00\x00\x00\x00", 13) + QByteArray("\x2C\x00", 2),
        QByteArray("not a gif at all"),
        QByteArray(),
        QByteArray("GIF89a\x0A\x00\x07\x00\x00\x00\x00\x3B", 14),  // no frames
    };
    int index = 0;
    for (const QByteArray& bytes : damaged) {
        // index goes up here, so a failure reported below carries one more than the file's number:
        // bad0.gif is reported as 1.
        answer_path = write_in_folder(QStringLiteral("bad%1.gif").arg(index++), bytes);
        messages.clear();
        frames::open_gif();
        EXPECT_EQ(message_texts(), std::vector<QString>{QStringLiteral("打开失败！")}) << index;
        expect_frames_untouched();
    }
    answer_path = folder.filePath(QStringLiteral("nowhere.gif"));
    messages.clear();
    frames::open_gif();
    EXPECT_EQ(message_texts(), std::vector<QString>{QStringLiteral("打开失败！")});
    expect_frames_untouched();

    answer_path.clear();  // cancelled
    messages.clear();
    frames::open_gif();
    // Cancelling is silent, unlike a file that cannot be read.
    EXPECT_TRUE(messages.empty());
    expect_frames_untouched();
}

TEST_F(GifImportTest, PartialFramesOpenAndSplitAsWholeScreens) {
    // The second frame changes only a 2×2 corner, so the file stores just that rectangle.
    QImage second = solid(10, 7, 0xFFFF0000);
    // Covers x 8 to 9 and y 5 to 6, the four pixels at the bottom right. Pixel (0, 0) therefore
    // has to come from the first frame and (9, 6) from the second.
    for (int y = 5; y < 7; ++y) {
        for (int x = 8; x < 10; ++x) second.setPixel(x, y, 0xFF00FF00);
    }
    answer_path = write_in_folder(QStringLiteral("partial.gif"),
                             encode_gif(10, 7, {{solid(10, 7, 0xFFFF0000), 3}, {second, 4}}));
    frames::open_gif();
    ASSERT_EQ(frame_table.count(), 2);
    // Composited, not the stored fragment: what the frame looks like when it plays.
    const QImage opened = platform::decode_picture(frames::read_frame_picture(2));
    ASSERT_EQ(opened.size(), QSize(10, 7));
    EXPECT_EQ(opened.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(opened.pixel(9, 6), 0xFF00FF00u);

    // answer_path still names partial.gif, so the split reads the same file as the open command
    // did.
    QPointer<frames::GifSplitWindow> window = frames::open_gif_split_window(nullptr);
    window->open_for_split();
    window->split();
    ASSERT_EQ(frame_table.count(), 2);
    const QImage whole = platform::decode_picture(frames::read_frame_picture(2));
    ASSERT_EQ(whole.size(), QSize(10, 7));
    EXPECT_EQ(whole.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(whole.pixel(9, 6), 0xFF00FF00u);
    EXPECT_EQ(frame_table.at(2).delay_ms, 40);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(GifImportTest, SplitWindowSplitsThePlayingGif) {
    // The window destroys itself after closing, and a QPointer turns null when that happens.
    QPointer<frames::GifSplitWindow> window = frames::open_gif_split_window(nullptr);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("GIF动画分解"));
    EXPECT_EQ(window->size(), QSize(563, 426));
    EXPECT_EQ(frames::open_gif_split_window(nullptr), window.data());  // one at a time
    EXPECT_TRUE(window->gif_path().isEmpty());

    // Splitting before a GIF is open changes nothing.
    window->ui()->按钮_分解->click();
    EXPECT_EQ(message_texts(), std::vector<QString>{QStringLiteral("请先打开要分解的GIF动画")});
    expect_frames_untouched();

    answer_path = write_in_folder(QStringLiteral("three.gif"), encode_gif(10, 7, three_frames()));
    window->ui()->按钮2->click();
    EXPECT_EQ(window->gif_path(), answer_path);
    EXPECT_EQ(window->shown_frame(), 0);  // it plays
    EXPECT_FALSE(window->ui()->动画框1->pixmap().isNull());

    std::vector<int> values;
    std::vector<bool> blocked;
    // The slot runs inside the split, at the moment the bar moves, so it sees the guard and the
    // window as they are mid-work.
    QObject::connect(&progress, &QProgressBar::valueChanged, [&](int value) {
        values.push_back(value);
        blocked.push_back(!frames::frame_command_allowed() && !window->isEnabled());
        if (value == 1) {
            // Mid-split: neither the open command nor a second split runs.
            frames::open_gif();
            window->split();
        }
    });
    // Counted after the GIF was chosen, so a dialog raised by the nested open command would show
    // as a difference.
    const std::size_t dialogs_before = dialogs.size();
    messages.clear();
    window->ui()->按钮_分解->click();
    EXPECT_EQ(dialogs.size(), dialogs_before);
    // One step for each frame, then back to 0. A nested split that ran would add values of its
    // own.
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 0}));
    // The last entry belongs to the reset to 0, which must still happen while commands are refused
    // and the window is disabled.
    EXPECT_EQ(blocked, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(progress.maximum(), 3);
    ASSERT_EQ(message_texts(), std::vector<QString>{QStringLiteral("分解完毕！")});
    EXPECT_EQ(messages[0].flags, int{platform::mb_icon_information});
    expect_three_frames();
    EXPECT_TRUE(frames::frame_command_allowed());
    // A finished split closes the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

TEST_F(GifImportTest, SplitOfADamagedFileLeavesTheFramesAlone) {
    QPointer<frames::GifSplitWindow> window = frames::open_gif_split_window(nullptr);
    const QByteArray good = encode_gif(10, 7, three_frames());
    answer_path = write_in_folder(QStringLiteral("bad.gif"), good.left(good.size() - 6));
    window->open_for_split();
    window->split();
    EXPECT_EQ(message_texts(), std::vector<QString>{QStringLiteral("分解GIF动画失败！请确定你提供的图片是否正确。")});
    expect_frames_untouched();
    // Unlike a finished split, a failed one keeps the window open with its button back at the
    // starting text, so the user can try another file.
    ASSERT_TRUE(window);
    EXPECT_EQ(window->ui()->按钮_分解->text(), QStringLiteral("开始分解"));
    EXPECT_TRUE(window->isVisible());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

}  // namespace
