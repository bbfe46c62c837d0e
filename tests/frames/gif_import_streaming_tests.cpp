// GIFs into the frame store frame by frame: memory that does not grow with the frame count,
// full disks and huge screens that change nothing, and what the windows show afterwards.
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_state_owner.h"
#include "frames/import/gif_import.h"
#include "frames/recording/recording.h"
#include "frames_test_support.h"
#include "platform/ui/status_bar.h"

#include "ui_frame_panel.h"
#include "ui_gif_import.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define UNDER_SANITIZER 1
#endif
#endif

namespace {

using frames::frame_table;
using frames_test::solid;

void put_u16(QByteArray& bytes, int value) {
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
}

// A GIF of a width × height screen (red background) whose frames each draw one pixel at the
// top-left corner, red or blue by turns, frame i (0-based) lasting (i + 1) seconds: a
// few bytes a frame however large the screen.
QByteArray tiny_frames_gif(int width, int height, int frames) {
    QByteArray bytes("GIF89a");
    put_u16(bytes, width);
    put_u16(bytes, height);
    bytes.append("\x80\x00\x00", 3);                    // a global table of 2 colours
    bytes.append("\xFF\x00\x00\x00\x00\xFF", 6);        // red, blue
    for (int i = 0; i < frames; ++i) {
        bytes.append("\x21\xF9\x04\x00", 4);
        put_u16(bytes, (i + 1) * 100);
        bytes.append("\x00\x00", 2);
        bytes.append('\x2C');
        put_u16(bytes, 0);
        put_u16(bytes, 0);
        put_u16(bytes, 1);
        put_u16(bytes, 1);
        bytes.append('\x00');
        // LZW of 3-bit codes: clear (4), the colour index, end (5).
        const int codes = 4 | (i % 2) << 3 | 5 << 6;
        bytes.append('\x02');
        bytes.append('\x02');
        bytes.append(static_cast<char>(codes & 0xFF));
        bytes.append(static_cast<char>(codes >> 8));
        bytes.append('\x00');
    }
    bytes.append('\x3B');
    return bytes;
}

std::size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

enum class Way { open, split };

class GifStreamingTest : public frames_test::FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        if (HasFatalFailure()) return;
        make_boards(QSize(4, 3));
        status_bar.set_panels(4, 100);
        frames::RecordingParts parts;
        parts.status_bar = &status_bar;
        frames::set_recording_parts(parts);
        for (QRgb colour : {0xFF123456u, 0xFF654321u}) add_frame(solid(4, 3, colour), 55);
        old_file = frames_test::file_bytes(frames::frame_file_path());
    }

    void TearDown() override {
        frames::set_recording_parts({});
        board::owned_shape_state().shape_list.clear();
        FramesTest::TearDown();
    }

    void expect_frames_untouched() {
        ASSERT_EQ(frame_table.count(), 2);
        EXPECT_EQ(frame_table.at(1).delay_ms, 55);
        EXPECT_EQ(frames_test::file_bytes(frames::frame_file_path()), old_file);
        EXPECT_EQ(main_board->width(), 4);
        EXPECT_EQ(main_board->height(), 3);
    }

    // Opens or splits the bytes as a file, as the user does.
    void import(Way way, const QByteArray& bytes) {
        answer_path = write_in_folder(QStringLiteral("in%1.gif").arg(files++), bytes);
        messages.clear();
        if (way == Way::open) {
            frames::open_gif();
            return;
        }
        QPointer<frames::GifSplitWindow> window = frames::open_gif_split_window(nullptr);
        window->ui()->按钮2->click();
        window->ui()->按钮_分解->click();
        if (window) window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The most heap in use, above what was in use before, at any pass of the event loop while
    // run runs (imports let events run once per frame).
    static std::size_t peak_heap_during(const std::function<void()>& run) {
        const std::size_t before = heap_in_use();
        std::size_t peak = before;
        QTimer sampler;
        sampler.setInterval(0);
        QObject::connect(&sampler, &QTimer::timeout, [&peak] { peak = std::max(peak, heap_in_use()); });
        sampler.start();
        run();
        return peak - before;
    }

    platform::StatusBar status_bar;
    QByteArray old_file;
    int files = 0;
};

TEST_F(GifStreamingTest, MemoryDoesNotGrowWithTheNumberOfFrames) {
#ifdef UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizers' allocator keeps its own books";
#else
    // One screen of 1200 × 1000 is 4.8 MB: a decoder that held every frame would need 20 of
    // them more for the longer file.
    constexpr int width = 1200;
    constexpr int height = 1000;
    constexpr std::size_t screen_bytes = std::size_t{width} * height * 4;
    for (Way way : {Way::open, Way::split}) {
        SCOPED_TRACE(way == Way::open ? "opened" : "split");
        const std::size_t few = peak_heap_during([&] { import(way, tiny_frames_gif(width, height, 4)); });
        ASSERT_EQ(frame_table.count(), 4);
        const std::size_t many = peak_heap_during([&] { import(way, tiny_frames_gif(width, height, 24)); });
        ASSERT_EQ(frame_table.count(), 24);
        EXPECT_LT(many, few + 2 * screen_bytes) << few << " bytes for 4 frames, " << many << " for 24";
    }
#endif
}

TEST_F(GifStreamingTest, TheBoardListAndStatusBarShowTheNewFrames) {
    for (Way way : {Way::open, Way::split}) {
        SCOPED_TRACE(way == Way::open ? "opened" : "split");
        board::owned_shape_state().shape_list.clear();
        frames::frame_panel()->ui()->帧列表框->setCurrentItem(nullptr);
        import(way, tiny_frames_gif(20, 10, 3));
        ASSERT_EQ(frame_table.count(), 3);
        EXPECT_EQ(frame_table.at(3).delay_ms, 3000);
        EXPECT_EQ(main_board->width(), 20);
        EXPECT_EQ(main_board->height(), 10);
        // Frame 1 (all red) is the backdrop, drawn on the board.
        ASSERT_FALSE(board::owned_shape_state().shape_list.empty());
        EXPECT_TRUE(board::owned_shape_state().shape_list.at(1).is_frame_backdrop());
        EXPECT_EQ(main_board->image().pixel(0, 0), 0xFFFF0000u);
        EXPECT_EQ(main_board->image().pixel(19, 9), 0xFFFF0000u);
        Ui::FramePanel* panel = frames::frame_panel()->ui();
        ASSERT_NE(panel->帧列表框->currentItem(), nullptr);
        EXPECT_EQ(panel->帧列表框->indexOfTopLevelItem(panel->帧列表框->currentItem()), 0);
        EXPECT_EQ(panel->延迟框->text(), QStringLiteral("1000"));
        EXPECT_EQ(status_bar.panel_text(1), QStringLiteral("帧数：3"));
        double bytes = 0;
        for (const frames::FrameRecord& record : frame_table) bytes += static_cast<double>(record.picture_length);
        EXPECT_EQ(status_bar.panel_text(2), frames::recorded_size_text(bytes));
        EXPECT_EQ(status_bar.panel_text(3), QStringLiteral("时长：0分6秒"));
    }
}

TEST_F(GifStreamingTest, AFullDiskLeavesTheFramesAsTheyWere) {
    for (Way way : {Way::open, Way::split}) {
        SCOPED_TRACE(way == Way::open ? "opened" : "split");
        {
            const QByteArray gif = tiny_frames_gif(100, 100, 20);  // 30 KB a frame once stored
            frames_test::FileSizeLimit limit(static_cast<rlim_t>(old_file.size() + 100000));
            ASSERT_TRUE(limit.ok());
            import(way, gif);
        }
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front().text, QStringLiteral("写入帧文件失败"));
        expect_frames_untouched();
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("DOvad")),
                  QStringList{QStringLiteral("DOvad.lz")});
    }
}

TEST_F(GifStreamingTest, HugeScreensAreRefusedAtOnce) {
    const struct {
        int width;
        int height;
    } screens[] = {{16384, 16384}, {8001, 8000}, {16384, 4000}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        const QByteArray gif = tiny_frames_gif(screen.width, screen.height, 1);
        ASSERT_LT(gif.size(), 70);
        const std::size_t peak = peak_heap_during([&] { import(Way::open, gif); });
        EXPECT_EQ(message_texts(), std::vector<QString>{QStringLiteral("打开失败！")});
        expect_frames_untouched();
#ifndef UNDER_SANITIZER
        EXPECT_LT(peak, std::size_t{16} << 20);
#else
        (void)peak;
#endif
    }
}

}  // namespace
