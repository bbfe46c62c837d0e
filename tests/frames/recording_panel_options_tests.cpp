// The capture interval a frames-per-second text gives, the recording's status texts, and the
// recording panel's options as the settings file keeps them.
#include "board/panel/settings_file.h"
#include "frames/x11/recording_harness.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using recording_test::Harness;

// A text ending in 秒 is a length in seconds, and other text is a rate, so its interval is 1000
// divided by the number with the fraction dropped: "3" gives 333. Trailing letters are ignored, so
// "12abc" counts as 12 and gives 83. Text without a positive number falls back to 1 ms.
TEST(CaptureInterval, TextsGiveIntervalsAndTheTimerRunsAtItsFloor) {
    struct Case {
        const char* text;
        int interval;
        // Differs from interval only below 10 ms: the conversion may return 1, and it is the timer
        // that raises the wait to its floor.
        int runs_at;
    };
    const Case cases[] = {
        {"2秒", 2000, 2000}, {"0.5秒", 500, 500}, {"1", 1000, 1000}, {"3", 333, 333},
        {"25", 40, 40},      {"100", 10, 10},     {"50", 20, 20},    {"1000", 1, 10},
        {"自定", 1, 10},     {"0", 1, 10},        {"-5", 1, 10},     {"0秒", 1, 10},
        {"-1秒", 1, 10},     {"", 1, 10},         {"12abc", 83, 83}, {"0.001秒", 1, 10},
    };
    // One timer serves all cases, so each set_interval must fully replace the value before it.
    platform::RuntimeTimer timer;
    for (const Case& c : cases) {
        const int interval = frames::capture_interval_from_text(QString::fromUtf8(c.text));
        EXPECT_EQ(interval, c.interval) << c.text;
        timer.set_interval(interval);
        EXPECT_EQ(timer.effective_interval(), c.runs_at) << c.text;
    }
    timer.set_interval(0);
}

TEST(RecordingTexts, SizeInMegabytesAndElapsedTime) {
    struct SizeCase {
        double bytes;
        const char* text;
    };
    // Bytes are divided by 1048576, rounded to two decimals and written without trailing zeros:
    // 1234567 is about 1.177 and shows 1.18, while 524288 shows 0.5. The exact half 1.125 must go
    // up to 1.13; rounding halves to the even digit would give 1.12.
    for (const SizeCase& c : {SizeCase{0, "大小：0Mb"}, SizeCase{524288, "大小：0.5Mb"},
                              SizeCase{10485760, "大小：10Mb"}, SizeCase{1234567, "大小：1.18Mb"},
                              SizeCase{659502, "大小：0.63Mb"}, SizeCase{1048576 * 1.125, "大小：1.13Mb"}}) {
        EXPECT_EQ(frames::recorded_size_text(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
    }
    struct TimeCase {
        std::int64_t ms;
        const char* text;
    };
    // Whole seconds are cut, not rounded, so 999 ms is still 0秒. Minutes do not carry into hours:
    // 3600999 ms reads 60分0秒.
    for (const TimeCase& c : {TimeCase{0, "时长：0分0秒"}, TimeCase{999, "时长：0分0秒"},
                              TimeCase{65000, "时长：1分5秒"}, TimeCase{3600999, "时长：60分0秒"}}) {
        EXPECT_EQ(frames::elapsed_time_text(c.ms), QString::fromUtf8(c.text)) << c.ms;
    }
}

class RecordingPanelOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The panel is kept between calls, so one left by an earlier test would bring its control
        // values along. It has to go before the harness is built.
        frames::destroy_recording_panel();
        harness = std::make_unique<Harness>();
    }
    void TearDown() override { harness.reset(); }
    // Reads through the settings store and not from the controls, so a value that only reached the
    // screen does not pass for a saved one.
    static QString read(const settings::Key& key) { return settings::read(key); }

    std::unique_ptr<Harness> harness;
};

TEST_F(RecordingPanelOptionsTest, FirstStartShowsTheDefaultsAndWritesNothing) {
    Harness& h = *harness;
    EXPECT_EQ(h.frames_per_second()->currentText(), QStringLiteral("3"));
    EXPECT_EQ(h.frame_limit()->currentText(), QStringLiteral("不限"));
    EXPECT_EQ(h.size_limit()->currentText(), QStringLiteral("512"));
    EXPECT_FALSE(h.check("选择框_记光标")->isChecked());
    EXPECT_FALSE(h.check("选择框_循环")->isChecked());
    // Filling the controls is not a change of the user's.
    EXPECT_FALSE(QFile::exists(settings::settings_file_path()));
}

// Shows both halves of keeping an option: a change is written at once, and a newly made panel
// starts from what was written. The size limit, 录音 and 客户区 are changed as well, to prove that
// these do not survive.
TEST_F(RecordingPanelOptionsTest, ChangesAreWrittenExceptTheSizeLimitAndAreReadBack) {
    Harness& h = *harness;
    h.check("选择框_记光标")->click();
    h.check("选择框_循环")->click();
    h.frames_per_second()->setCurrentText(QStringLiteral("10"));
    h.frame_limit()->setCurrentText(QStringLiteral("50"));
    h.size_limit()->setCurrentText(QStringLiteral("100"));
    h.check("选择框_录音")->click();
    h.check("选择框_客户区")->click();
    EXPECT_EQ(read(settings::record_cursor), QStringLiteral("真"));
    EXPECT_EQ(read(settings::loop_playback), QStringLiteral("真"));
    EXPECT_EQ(read(settings::frames_per_second), QStringLiteral("10"));
    EXPECT_EQ(read(settings::frame_limit), QStringLiteral("50"));
    // The box was set to 100 just above, yet the stored value still reads 512.
    EXPECT_EQ(read(settings::size_limit), QStringLiteral("512"));

    // Switching an option off has to be written too, as 假; otherwise the earlier 真 would come back
    // with the next panel.
    h.check("选择框_循环")->click();
    EXPECT_EQ(read(settings::loop_playback), QStringLiteral("假"));

    // Without destroying it first, the next call would return the same panel with its controls as
    // they stand, and nothing would be read back.
    frames::destroy_recording_panel();
    frames::recording_panel(h.boards.window.get());
    EXPECT_TRUE(h.check("选择框_记光标")->isChecked());
    EXPECT_FALSE(h.check("选择框_循环")->isChecked());
    EXPECT_EQ(h.frames_per_second()->currentText(), QStringLiteral("10"));
    EXPECT_EQ(h.frame_limit()->currentText(), QStringLiteral("50"));
    EXPECT_EQ(h.size_limit()->currentText(), QStringLiteral("512"));
    EXPECT_FALSE(h.check("选择框_录音")->isChecked());
    EXPECT_FALSE(h.check("选择框_客户区")->isChecked());
}

TEST_F(RecordingPanelOptionsTest, BoardBoxSetsTheBoardAsTarget) {
    Harness& h = *harness;
    EXPECT_EQ(frames::current_record_target(), frames::RecordTarget::full_screen);
    h.check("选择框_录画板")->click();
    EXPECT_TRUE(frames::recording_target_state().record_board);
    // The board wins whatever the menu says.
    h.window_item.setChecked(true);
    h.full_screen.setChecked(false);
    EXPECT_EQ(frames::current_record_target(), frames::RecordTarget::board);
    h.check("选择框_录画板")->click();
    EXPECT_FALSE(frames::recording_target_state().record_board);
    EXPECT_EQ(frames::current_record_target(), frames::RecordTarget::window);
    h.check("选择框_客户区")->click();
    EXPECT_EQ(frames::current_record_target(), frames::RecordTarget::window_client_area);
}

TEST_F(RecordingPanelOptionsTest, TheRecordingReadsTheBoxesOnlyWhileThePanelLives) {
    Harness& h = *harness;
    h.window_item.setChecked(true);
    h.full_screen.setChecked(false);
    // A change the program makes counts as the user's click does.
    h.check("选择框_客户区")->setChecked(true);
    EXPECT_EQ(frames::current_record_target(), frames::RecordTarget::window_client_area);
    h.frames_per_second()->setCurrentText(QStringLiteral("10"));
    h.check("选择框_循环")->setChecked(true);
    const frames::RecordingOptions options = frames::recording_options();
    EXPECT_EQ(options.frames_per_second, QStringLiteral("10"));
    EXPECT_TRUE(options.loop_playback);
    EXPECT_FALSE(options.record_sound);
    EXPECT_EQ(frames::capture_interval_from_panel(), 100);

    frames::destroy_recording_panel();
    EXPECT_EQ(frames::current_record_target(), frames::RecordTarget::window);
    EXPECT_TRUE(frames::recording_options().frames_per_second.isEmpty());
    EXPECT_FALSE(frames::recording_options().loop_playback);
}

TEST_F(RecordingPanelOptionsTest, RegionTargetNeedsARegionFirstAndTheTargetItemsAreOneChoice) {
    Harness& h = *harness;
    frames::choose_region_target();
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text, QStringLiteral("请先圈选录制区域再选择此项"));
    EXPECT_EQ(h.messages[0].title, QStringLiteral("提示："));
    EXPECT_EQ(h.messages[0].flags, platform::mb_icon_information);
    EXPECT_TRUE(h.full_screen.isChecked());
    EXPECT_FALSE(h.region.isChecked());

    frames::set_record_region({10, 20, 110, 90});
    frames::choose_region_target();
    EXPECT_TRUE(h.region.isChecked());
    EXPECT_FALSE(h.full_screen.isChecked());
    EXPECT_EQ(frames::current_record_target(), frames::RecordTarget::region);

    frames::choose_window_target();
    EXPECT_TRUE(h.window_item.isChecked());
    EXPECT_FALSE(h.region.isChecked());
    EXPECT_FALSE(h.full_screen.isChecked());
    // Choosing the checked item again changes nothing.
    frames::choose_window_target();
    EXPECT_TRUE(h.window_item.isChecked());
    EXPECT_EQ(h.messages.size(), 1u);
}

}  // namespace
