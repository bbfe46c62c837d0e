// The recording's writer thread: frames get their records only once written, in order; a failed
// write keeps what came before it whole; a stop with writes queued stores them all first.
#include "frames/store/frame_writer.h"
#include "frames/x11/recording_harness.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using frames::frame_table;
using recording_test::Harness;

class RecordingWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        frames::destroy_recording_panel();
        harness = std::make_unique<Harness>();
        h().check("选择框_录画板")->click();
        ASSERT_TRUE(frames::recording_target_state().record_board);
    }
    void TearDown() override {
        frames::hold_frame_writes_for_tests(false);
        frames::fail_frame_file_write_for_tests(0);
        harness.reset();
    }
    Harness& h() { return *harness; }

    // One tick whose board differs from the last one: colour n in the corner.
    void tick_with(std::uint32_t colour) {
        h().boards.main->draw_picture(board_test::solid_picture(40, 40, colour), 0, 0, 40, 40);
        frames::recording_timer_tick();
    }
    static std::uint32_t colour_of(int n) { return std::uint32_t(n * 0x10203); }
    // The file's length as the disk has it, without waiting for the writer.
    static qint64 bytes_on_disk() { return QFileInfo(frames::frame_file_path()).size(); }

    std::unique_ptr<Harness> harness;
};

TEST_F(RecordingWriterTest, AFailedWriteKeepsTheFramesBeforeItWholeAndSaysSoOnce) {
    struct Case {
        int failing;  // the frame whose write fails
        // Held: every frame is queued before the writer starts, so the failure is known before
        // the next tick. Free: the writer runs beside the ticks, at whatever pace the machine
        // gives it, and the failure is seen at a tick or at the stop.
        bool held;
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{3, true}, Case{1, false}, Case{2, false},
                         Case{3, false}}) {
        SCOPED_TRACE(testing::Message() << "frame " << c.failing << (c.held ? ", held" : ", free"));
        h().messages.clear();
        frames::record_button();
        frames::hold_frame_writes_for_tests(c.held);
        frames::fail_frame_file_write_for_tests(c.failing);
        if (c.held) {
            // Two frames queued behind the failing one, within the queue's length.
            for (int n = 1; n <= c.failing + 2; ++n) tick_with(colour_of(n));
            frames::settle_frame_writes();
            EXPECT_TRUE(h().recording());
            EXPECT_TRUE(h().messages.empty());
            // The next tick stops the recording and says so.
            tick_with(colour_of(c.failing + 3));
            EXPECT_FALSE(h().recording());
        } else {
            for (int n = 1; n <= c.failing + 4 && h().recording(); ++n) tick_with(colour_of(n));
            if (h().recording()) frames::record_button();
        }
        // Only now is the armed write surely behind: the stop waited for every write.
        frames::hold_frame_writes_for_tests(false);
        frames::fail_frame_file_write_for_tests(0);

        EXPECT_FALSE(h().recording());
        ASSERT_EQ(h().messages.size(), 1u);
        EXPECT_EQ(h().messages[0].text, QStringLiteral("写入帧文件失败"));
        ASSERT_EQ(frame_table.count(), c.failing - 1);
        // The ticks counted what they queued; the status bar counts what the list holds.
        EXPECT_EQ(h().status_bar->panel_text(1), QStringLiteral("帧数：") + QString::number(frame_table.count()));
        double stored = 0;
        for (const frames::FrameRecord& record : frame_table) stored += double(record.picture_length);
        EXPECT_EQ(h().status_bar->panel_text(2), frames::recorded_size_text(stored));
        EXPECT_EQ(h().frame_list()->topLevelItemCount(), frame_table.count());
        std::int64_t end = 0;
        for (int n = 1; n <= frame_table.count(); ++n) {
            EXPECT_EQ(frame_table.at(n).file_offset, end) << n;
            EXPECT_EQ(board_test::pixel(Harness::frame_image(n), 5, 5), colour_of(n)) << n;
            end += frame_table.at(n).picture_length + 8;
        }
        // The file ends at the last whole picture: no half block of the failed write, nothing
        // of the frames queued behind it.
        EXPECT_EQ(frames::frame_file_length(), end);
        EXPECT_EQ(bytes_on_disk(), end);
        EXPECT_FALSE(frames::frame_store_broken());
        EXPECT_EQ(frames::outstanding_frame_writes_for_tests(), 0);
    }
    // The next recording writes again.
    frames::record_button();
    tick_with(colour_of(9));
    frames::record_button();
    ASSERT_EQ(frame_table.count(), 1);
    EXPECT_EQ(board_test::pixel(Harness::frame_image(1), 5, 5), colour_of(9));
    EXPECT_EQ(h().messages.size(), 1u) << "no second report";
}

TEST_F(RecordingWriterTest, StopWithWritesQueuedStoresEveryQueuedFrameFirst) {
    h().frames_per_second()->setCurrentText(QStringLiteral("5"));
    frames::record_button();
    frames::hold_frame_writes_for_tests(true);
    for (int n = 1; n <= frames::frame_write_queue_length; ++n) tick_with(colour_of(n));
    // Nothing written yet: the ticks only queued their pictures.
    EXPECT_EQ(frames::outstanding_frame_writes_for_tests(), frames::frame_write_queue_length);
    EXPECT_EQ(bytes_on_disk(), 0);

    frames::record_button();
    EXPECT_EQ(frames::outstanding_frame_writes_for_tests(), 0);
    ASSERT_EQ(frame_table.count(), frames::frame_write_queue_length);
    EXPECT_EQ(h().frame_list()->topLevelItemCount(), frames::frame_write_queue_length);
    EXPECT_EQ(h().delays(), std::vector<int>(frames::frame_write_queue_length, 200));
    for (int n = 1; n <= frame_table.count(); ++n) {
        EXPECT_EQ(board_test::pixel(Harness::frame_image(n), 5, 5), colour_of(n)) << n;
    }
    EXPECT_TRUE(h().messages.empty());
}

TEST_F(RecordingWriterTest, ATickFindingTheQueueFullWaitsAndTheTableSeesEveryFrame) {
    frames::record_button();
    frames::hold_frame_writes_for_tests(true);
    // More frames than the queue holds: a held writer goes on once a tick waits for a slot.
    const int frames_recorded = 2 * frames::frame_write_queue_length + 1;
    for (int n = 1; n <= frames_recorded; ++n) tick_with(colour_of(n));
    EXPECT_LE(frames::outstanding_frame_writes_for_tests(), frames_recorded);
    // Any use of the table waits for the writes, while the recording still runs.
    EXPECT_EQ(frame_table.count(), frames_recorded);
    EXPECT_EQ(board_test::pixel(Harness::frame_image(frames_recorded), 5, 5), colour_of(frames_recorded));
    EXPECT_TRUE(h().recording());
    frames::record_button();
    EXPECT_EQ(frame_table.count(), frames_recorded);
}

}  // namespace
