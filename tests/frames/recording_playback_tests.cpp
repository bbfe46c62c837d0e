// Playback on the board: each frame at its own delay, once or looped, the list row following
// it, pause and continue, stop, and the toolbar buttons' states.
#include "frames/store/frame_table_owner.h"
#include "frames/x11/recording_harness.h"

#include <gtest/gtest.h>

namespace {

using board_test::blue;
using board_test::green;
using board_test::red;
using frames::frame_table;
using frames::owned_frame_table;
using recording_test::Harness;

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        frames::destroy_recording_panel();
        harness = std::make_unique<Harness>();
    }
    void TearDown() override { harness.reset(); }
    Harness& h() { return *harness; }

    // Frames of one colour each, with the given delays.
    void add_frames(const std::vector<std::pair<std::uint32_t, int>>& frames_wanted) {
        for (const auto& [colour, delay] : frames_wanted) {
            frames::FrameRecord record;
            record.delay_ms = delay;
            ASSERT_TRUE(frames::append_frame_block(platform::encode_bmp24(board_test::solid_picture(30, 30, colour)), record));
            owned_frame_table().append(record);
        }
        frames::frames_changed();
    }
    std::uint32_t board_colour() { return board_test::pixel(h().boards.main->image(), 5, 5); }
    struct Buttons {
        bool play, stop, pause;
        bool operator==(const Buttons&) const = default;
    };
    Buttons buttons() {
        return {board::toolbar_button_enabled(14), board::toolbar_button_enabled(15), board::toolbar_button_enabled(16)};
    }

    std::unique_ptr<Harness> harness;
};

TEST_F(PlaybackTest, ShowsEachFrameForItsDelayOnceAndTheListFollows) {
    add_frames({{red, 0}, {green, 50}, {blue, 120}});
    EXPECT_EQ(buttons(), (Buttons{true, false, false}));
    h().frame_list()->topLevelItem(2)->setSelected(true);

    frames::play_playback();
    EXPECT_EQ(frames::mode(), frames::mode_playing);
    EXPECT_TRUE(frames::playing());
    EXPECT_EQ(h().recording_timer.interval(), 1);
    EXPECT_TRUE(h().selected_rows().empty());
    EXPECT_EQ(buttons(), (Buttons{false, true, true}));

    struct Step {
        std::uint32_t colour;
        const char* status;
        int row;
        int interval;
        int runs_at;
    };
    // A delay of 0 shows the frame for the timer's shortest wait, its 10 ms floor.
    const Step steps[] = {{red, "第1帧", 0, 1, 10}, {green, "第2帧", 1, 50, 50}, {blue, "第3帧", 2, 120, 120}};
    for (const Step& step : steps) {
        frames::recording_timer_tick();
        EXPECT_EQ(board_colour(), step.colour) << step.status;
        EXPECT_EQ(h().status_bar->panel_text(1), QString::fromUtf8(step.status));
        EXPECT_EQ(h().selected_rows(), std::vector<int>{step.row});
        EXPECT_EQ(h().recording_timer.interval(), step.interval);
        EXPECT_EQ(h().recording_timer.effective_interval(), step.runs_at);
    }
    frames::recording_timer_tick();  // the last frame's delay has passed
    EXPECT_FALSE(frames::playing());
    EXPECT_EQ(frames::mode(), frames::mode_idle);
    EXPECT_FALSE(h().recording_timer.is_running());
    EXPECT_EQ(buttons(), (Buttons{true, false, false}));
    EXPECT_EQ(board_colour(), blue) << "the last frame stays on the board";
}

TEST_F(PlaybackTest, LoopShowsTheFirstFrameAgainAtOnce) {
    add_frames({{red, 30}, {green, 40}});
    h().check("选择框_循环")->click();
    frames::play_playback();
    frames::recording_timer_tick();
    frames::recording_timer_tick();
    frames::recording_timer_tick();
    EXPECT_TRUE(frames::playing());
    EXPECT_EQ(frames::recording_status().frame_counter, 1);
    EXPECT_EQ(h().recording_timer.interval(), 1);
    EXPECT_TRUE(h().selected_rows().empty());
    frames::recording_timer_tick();
    EXPECT_EQ(board_colour(), red);
    EXPECT_EQ(h().selected_rows(), std::vector<int>{0});
    frames::stop_playback();
}

TEST_F(PlaybackTest, PauseKeepsThePlaceAndPlayContinuesFromIt) {
    add_frames({{red, 30}, {green, 40}, {blue, 50}});
    board::toolbar_click(14);
    frames::recording_timer_tick();
    frames::recording_timer_tick();
    board::toolbar_click(16);
    EXPECT_FALSE(h().recording_timer.is_running());
    EXPECT_TRUE(frames::playing());
    EXPECT_EQ(frames::mode(), frames::mode_playing);
    EXPECT_EQ(buttons(), (Buttons{true, true, false}));

    board::toolbar_click(14);
    EXPECT_EQ(buttons(), (Buttons{false, true, true}));
    EXPECT_EQ(h().recording_timer.interval(), 1);
    frames::recording_timer_tick();
    EXPECT_EQ(board_colour(), blue);

    board::toolbar_click(15);
    EXPECT_FALSE(frames::playing());
    EXPECT_EQ(frames::recording_status().frame_counter, 0);
    EXPECT_EQ(buttons(), (Buttons{true, false, false}));
}

TEST_F(PlaybackTest, NothingToPlaySaysSoAndChangesNothing) {
    board::toolbar_click(14);
    ASSERT_EQ(h().messages.size(), 1u);
    EXPECT_EQ(h().messages[0].text, QStringLiteral("没有可播放的动画"));
    EXPECT_EQ(h().messages[0].flags, platform::mb_icon_information);
    EXPECT_FALSE(frames::playing());
    EXPECT_EQ(frames::mode(), frames::mode_idle);
    EXPECT_EQ(buttons(), (Buttons{true, false, false}));
}

TEST_F(PlaybackTest, MenuItemPlaysWhenStoppedAndStopsWhenPlaying) {
    add_frames({{red, 30}});
    frames::play_stop_menu();
    EXPECT_TRUE(frames::playing());
    board::toolbar_click(16);
    frames::play_stop_menu();
    EXPECT_FALSE(frames::playing());
    EXPECT_EQ(buttons(), (Buttons{true, false, false}));
}

TEST_F(PlaybackTest, PlayDuringARecordingStopsTheRecordingFirst) {
    h().check("选择框_录画板")->click();
    frames::record_button();
    frames::recording_timer_tick();
    ASSERT_TRUE(h().recording());
    frames::play_playback();
    EXPECT_FALSE(h().recording());
    EXPECT_TRUE(frames::playing());
    frames::recording_timer_tick();
    EXPECT_EQ(h().status_bar->panel_text(1), QStringLiteral("第1帧"));
    frames::stop_playback();
}

TEST_F(PlaybackTest, FramesDeletedDuringPlaybackEndIt) {
    add_frames({{red, 30}, {green, 40}, {blue, 50}});
    frames::play_playback();
    frames::recording_timer_tick();
    owned_frame_table().clear();
    frames::frames_changed();
    frames::recording_timer_tick();
    EXPECT_FALSE(frames::playing());
}

}  // namespace
