// Recording with the drawing board as the target: no X server needed, and the test decides what
// changes between ticks. Covers what a tick stores, the delays, the limits, pause, the status
// texts, the single capture and a store changed in the middle of a recording.
#include "board/panel/settings_file.h"
#include "frames/store/busy_guard.h"
#include "frames/store/frame_table_owner.h"
#include "frames/x11/recording_harness.h"
#include "platform/media/sound_recorder.h"
#include "platform/sys/paths.h"

#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using board_test::blue;
using board_test::green;
using board_test::red;
using frames::frame_table;
using frames::owned_frame_table;
using recording_test::Harness;

class BoardRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        frames::destroy_recording_panel();
        harness = std::make_unique<Harness>();
        h().check("选择框_录画板")->click();
        ASSERT_TRUE(frames::recording_target_state().record_board);
    }
    void TearDown() override { harness.reset(); }
    Harness& h() { return *harness; }

    // Paints a corner of the board in colour: the next capture differs.
    void paint(std::uint32_t colour) {
        // Covers the top left 40×40 pixels, which include the point (5, 5) that corner_of_frame
        // reads. Painting the colour that is already there makes no difference to the next
        // capture.
        h().boards.main->draw_picture(board_test::solid_picture(40, 40, colour), 0, 0, 40, 40);
    }
    void tick() { frames::recording_timer_tick(); }
    static std::uint32_t corner_of_frame(int n) {
        return board_test::pixel(Harness::frame_image(n), 5, 5);
    }

    std::unique_ptr<Harness> harness;
};

TEST_F(BoardRecordingTest, StoresOnlyChangesWithTheIntervalsOfEveryTickSummed) {
    h().frames_per_second()->setCurrentText(QStringLiteral("5"));
    frames::record_button();
    ASSERT_TRUE(h().recording());
    EXPECT_TRUE(h().pause_button()->isEnabled());
    EXPECT_EQ(h().recording_timer.interval(), 200);
    EXPECT_EQ(frames::mode(), frames::mode_recording);

    // Changes at ticks 1, 2 and 5.
    const std::uint32_t colours[] = {red, green, 0, 0, blue};
    for (std::uint32_t colour : colours) {
        if (colour) paint(colour);
        tick();
    }
    EXPECT_EQ(h().delays(), (std::vector<int>{200, 200, 600}));
    EXPECT_EQ(corner_of_frame(1), red);
    EXPECT_EQ(corner_of_frame(2), green);
    EXPECT_EQ(corner_of_frame(3), blue);

    frames::record_button();
    EXPECT_FALSE(h().recording());
    EXPECT_FALSE(h().pause_button()->isEnabled());
    EXPECT_FALSE(h().recording_timer.is_running());
    EXPECT_EQ(frames::mode(), frames::mode_idle);
    EXPECT_EQ(h().frame_list()->topLevelItemCount(), 3);
    EXPECT_EQ(h().selected_rows(), std::vector<int>{0});
    EXPECT_EQ(frames::frame_panel_state().current_frame, 1);
}

TEST_F(BoardRecordingTest, AStillBoardGivesOneFrameAndTicksBelowTheFloorAddTheFloor) {
    h().frames_per_second()->setCurrentText(QStringLiteral("自定"));
    frames::record_button();
    // The chosen interval of 1 ms is below what the timer will run at, and the delays must use the
    // effective 10 ms, or playback would be faster than the recording was.
    EXPECT_EQ(h().recording_timer.interval(), 1);
    EXPECT_EQ(h().recording_timer.effective_interval(), 10);
    tick();
    tick();
    paint(red);
    tick();
    tick();
    tick();
    // Tick 1 stores a frame with 10. Tick 2 is dropped, so the change at tick 3 gets 10 + 10 = 20.
    // Ticks 4 and 5 find no change and leave the stored delays as they are.
    EXPECT_EQ(h().delays(), (std::vector<int>{10, 20}));
    frames::record_button();
}

TEST_F(BoardRecordingTest, StartingDiscardsEarlierFramesAndStopsPlayback) {
    frames::record_button();
    tick();
    paint(red);
    tick();
    frames::record_button();
    ASSERT_EQ(frame_table.count(), 2);
    frames::play_playback();
    ASSERT_TRUE(frames::playing());

    frames::record_button();
    EXPECT_FALSE(frames::playing());
    EXPECT_TRUE(frame_table.empty());
    EXPECT_EQ(frames::frame_file_length(), 0);
    EXPECT_EQ(frames::mode(), frames::mode_recording);
    frames::record_button();
}

TEST_F(BoardRecordingTest, LimitsStopTheRecordingOnceSilentlyAndKeepTheFrames) {
    struct Case {
        const char* frames;
        const char* megabytes;
        int kept;
    };
    // One board picture is 659502 bytes, 0.63 MB.
    const Case cases[] = {
        {"5", "不限", 5},
        {"不限", "1", 2},
        {"2", "1", 2},  // both limits reached by the same frame
        {"不限", "2", 4},
    };
    for (const Case& c : cases) {
        h().frame_limit()->setCurrentText(QString::fromUtf8(c.frames));
        h().size_limit()->setCurrentText(QString::fromUtf8(c.megabytes));
        frames::record_button();
        std::uint32_t colour = 1;
        for (int i = 0; i < 8; ++i) {
            paint(colour++);
            tick();
        }
        EXPECT_FALSE(h().recording()) << c.frames << " " << c.megabytes;
        EXPECT_EQ(frames::mode(), frames::mode_idle);
        EXPECT_FALSE(h().recording_timer.is_running());
        EXPECT_EQ(frame_table.count(), c.kept) << c.frames << " " << c.megabytes;
        EXPECT_EQ(h().frame_list()->topLevelItemCount(), c.kept);
    }
    EXPECT_TRUE(h().messages.empty());
}

TEST_F(BoardRecordingTest, FramesDeletedOrAddedMidwayKeepTheTableAndFileInStep) {
    frames::record_button();
    paint(red);
    tick();
    paint(green);
    tick();
    ASSERT_EQ(frame_table.count(), 2);

    // The user deletes the first frame while the recording runs.
    const frames::FrameRecord first = frame_table.at(1);
    ASSERT_TRUE(frames::delete_frame_block(first.file_offset, first.picture_length + 8));
    owned_frame_table().remove(1);
    paint(blue);
    tick();
    ASSERT_EQ(frame_table.count(), 2);
    EXPECT_EQ(corner_of_frame(1), green);
    EXPECT_EQ(corner_of_frame(2), blue);
    EXPECT_EQ(h().status_bar->panel_text(1), QStringLiteral("帧数：3"));

    // And adds one.
    ASSERT_TRUE(frames::add_frame_picture(platform::encode_bmp24(board_test::solid_picture(8, 8, red)), 0, false, 70));
    paint(green);
    tick();
    ASSERT_EQ(frame_table.count(), 4);
    EXPECT_EQ(corner_of_frame(3), red);
    EXPECT_EQ(corner_of_frame(4), green);
    std::int64_t stored = 0;
    for (int n = 1; n <= frame_table.count(); ++n) {
        EXPECT_FALSE(Harness::frame_image(n).isNull()) << n;
        stored += frame_table.at(n).picture_length + 8;
    }
    EXPECT_EQ(stored, frames::frame_file_length());
    frames::record_button();
}

TEST_F(BoardRecordingTest, PauseStoresNothingAndTheDelayCountsOnlyTicks) {
    h().frames_per_second()->setCurrentText(QStringLiteral("5"));
    frames::pause_button_click();  // not recording: nothing
    EXPECT_EQ(h().pause_button()->text(), QStringLiteral("暂停(&T)"));

    frames::record_button();
    paint(red);
    tick();
    frames::pause_button_click();
    EXPECT_EQ(h().pause_button()->text(), QStringLiteral("继续(&T)"));
    // Pausing stops the timer but not the recording, so the frames and the recording state stay.
    EXPECT_FALSE(h().recording_timer.is_running());
    EXPECT_TRUE(h().recording());

    frames::pause_button_click();
    EXPECT_EQ(h().pause_button()->text(), QStringLiteral("暂停(&T)"));
    // Resuming has to start the timer again with the interval chosen before the pause.
    EXPECT_EQ(h().recording_timer.interval(), 200);
    paint(green);
    tick();
    // The second delay is one interval: the time spent paused isn't added.
    EXPECT_EQ(h().delays(), (std::vector<int>{200, 200}));

    // Stopping from the paused state must also bring back the pause label, or the next recording
    // would begin with a button that says continue.
    frames::pause_button_click();
    frames::record_button();
    EXPECT_EQ(h().pause_button()->text(), QStringLiteral("暂停(&T)"));
    EXPECT_FALSE(h().pause_button()->isEnabled());
}

TEST_F(BoardRecordingTest, StatusBarShowsCountSizeAndTimeSinceTheStart) {
    std::int64_t now = 5000;
    // Set before the recording starts, because the start time is taken from this clock; here it is
    // 5000.
    frames::set_clock_for_tests([&now] { return now; });
    frames::record_button();
    // 65400 ms is 65.4 seconds, shown as 1 minute 5 seconds with the fraction dropped. After
    // another 1000 ms it is 66.4, shown as 1 minute 6.
    now += 65400;
    paint(red);
    tick();
    EXPECT_EQ(h().status_bar->panel_text(1), QStringLiteral("帧数：1"));
    // 659502 / 1048576 is 0.629, rounded to two places.
    EXPECT_EQ(h().status_bar->panel_text(2), QStringLiteral("大小：0.63Mb"));
    EXPECT_EQ(h().status_bar->panel_text(3), QStringLiteral("时长：1分5秒"));
    now += 1000;
    tick();  // dropped, but the time goes on
    EXPECT_EQ(h().status_bar->panel_text(1), QStringLiteral("帧数：1"));
    EXPECT_EQ(h().status_bar->panel_text(3), QStringLiteral("时长：1分6秒"));
    frames::record_button();
}

TEST_F(BoardRecordingTest, SingleCaptureAddsOneFrameWithTheDelayBoxesDelayAsBackdrop) {
    paint(red);
    h().delay_box()->setText(QStringLiteral("250"));
    frames::capture_one_frame();
    ASSERT_EQ(frame_table.count(), 1);
    EXPECT_EQ(frame_table.at(1).delay_ms, 250);
    EXPECT_EQ(corner_of_frame(1), red);
    EXPECT_EQ(h().frame_list()->topLevelItemCount(), 1);
    ASSERT_FALSE(board::shape_state().shape_list.empty());
    EXPECT_TRUE(board::shape_state().shape_list.at(1).is_frame_backdrop());
    EXPECT_EQ(frames::mode(), frames::mode_idle);

    // Not while recording or playing.
    frames::record_button();
    tick();
    frames::capture_one_frame();
    EXPECT_EQ(frame_table.count(), 1);
    frames::record_button();
    frames::play_playback();
    ASSERT_TRUE(frames::playing());
    frames::capture_one_frame();
    EXPECT_EQ(frame_table.count(), 1);
    frames::stop_playback();
}

TEST_F(BoardRecordingTest, TargetChoosersDoNothingWhileRecordingOrPlaying) {
    // Were the selector to open, this would leave it.
    frames::set_region_selector_screen_for_tests(board_test::solid_picture(200, 100, red));
    bool selector_opened = false;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&selector_opened] {
        if (frames::RegionSelector* s = frames::active_region_selector()) {
            selector_opened = true;
            s->close();
        }
    });
    watchdog.start(20);
    paint(red);
    for (bool play : {false, true}) {
        if (play) {
            frames::play_playback();
            ASSERT_EQ(frames::mode(), frames::mode_playing);
        } else {
            frames::record_button();
            tick();
            ASSERT_EQ(frames::mode(), frames::mode_recording);
        }
        const frames::RecordMode running = frames::mode();
        frames::select_record_region();
        frames::pick_record_window();
        EXPECT_FALSE(selector_opened) << play;
        EXPECT_FALSE(h().pick_timer.is_running()) << play;
        EXPECT_EQ(frames::mode(), running) << play;
        tick();
        EXPECT_EQ(frames::mode(), running) << "the next tick still runs it: " << play;
        if (play) {
            frames::stop_playback();
        } else {
            EXPECT_TRUE(h().recording());
            frames::record_button();
        }
    }
    EXPECT_TRUE(h().missing.empty());
    frames::set_region_selector_screen_for_tests(QImage());
}

TEST_F(BoardRecordingTest, TicksWaitWhileALongOperationRunsAndTheirTimeGoesToTheNextFrame) {
    h().frames_per_second()->setCurrentText(QStringLiteral("5"));
    frames::record_button();
    paint(green);
    tick();
    {
        frames::BusyScope busy;
        paint(red);
        tick();
        tick();
        EXPECT_EQ(frame_table.count(), 1);
    }
    tick();
    ASSERT_EQ(frame_table.count(), 2);
    // Two ticks skipped and the one that stored it: the delays sum to the time recorded.
    EXPECT_EQ(h().delays(), (std::vector<int>{200, 600}));
    frames::record_button();
}

TEST_F(BoardRecordingTest, StopHookOfTheExportsStopsOnlyARunningRecording) {
    ASSERT_TRUE(frames::stop_recording_hook);
    // Called while idle it must do nothing. The record button toggles, so a hook that simply
    // pressed it would start a recording here.
    frames::stop_recording_hook();
    EXPECT_FALSE(h().recording());
    frames::record_button();
    frames::stop_recording_hook();
    EXPECT_FALSE(h().recording());
}

TEST(RecordingWithoutServices, NoXDisplaySaysSoAndNothingStarts) {
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    frames::reopen_screen_capturer();
    {
        frames::destroy_recording_panel();
        Harness h;
        frames::record_button();
        EXPECT_FALSE(h.recording());
        EXPECT_EQ(frames::mode(), frames::mode_idle);
        frames::capture_one_frame();
        EXPECT_TRUE(frame_table.empty());
        frames::pick_record_window();
        EXPECT_FALSE(h.pick_timer.is_running());
        EXPECT_EQ(h.missing, (std::vector<frames::MissingService>(3, frames::MissingService::x_display)));
        // The board needs no X server.
        h.check("选择框_录画板")->click();
        frames::record_button();
        EXPECT_TRUE(h.recording());
        frames::record_button();
    }
    if (!display.isNull()) qputenv("DISPLAY", display);
    frames::reopen_screen_capturer();
}

TEST(RecordingWithoutServices, NoWorkingFileUnderAnyNameSaysSoAndNothingStarts) {
    frames::destroy_recording_panel();
    Harness h;
    h.check("选择框_录画板")->click();
    frames::close_and_delete_working_frame_file();
    platform::set_program_folder_for_tests(QStringLiteral("/nonexistent/welkmoor-program-folder"));
    frames::record_button();
    EXPECT_FALSE(h.recording());
    EXPECT_EQ(frames::mode(), frames::mode_idle);
    frames::capture_one_frame();
    EXPECT_TRUE(frame_table.empty());
    EXPECT_EQ(h.missing, (std::vector<frames::MissingService>(2, frames::MissingService::frame_file)));
    EXPECT_TRUE(h.messages.empty());  // not the full-disk box
}

TEST(RecordingWithoutServices, NoSoundServerSaysSoAndRecordsThePicturesAnyway) {
    // Before the process's first multimedia object: there is no sound server to find.
    qputenv("PULSE_SERVER", "unix:/nonexistent/welkmoor-no-sound");
    // The machine may still offer an input by another route, and then the missing-server case
    // can't be produced.
    if (platform::SoundRecorder::available()) GTEST_SKIP() << "an audio input exists here";
    frames::destroy_recording_panel();
    Harness h;
    h.check("选择框_录画板")->click();
    h.check("选择框_录音")->click();
    frames::record_button();
    EXPECT_TRUE(h.recording());
    // The missing sound is reported once and doesn't stop the start: the recording is already
    // running and the next tick stores its picture.
    EXPECT_EQ(h.missing, std::vector<frames::MissingService>{frames::MissingService::sound_server});
    frames::recording_timer_tick();
    EXPECT_EQ(frame_table.count(), 1);
    frames::record_button();
    EXPECT_FALSE(h.recording());
}

}  // namespace

namespace {

struct StateCase {
    const char* name;
    std::function<void()> step;
    frames::RecordingState state;
    const char* record_caption;
    const char* pause_caption;
    bool pause_enabled;
    bool timer_running;
};

}  // namespace

TEST_F(BoardRecordingTest, TheButtonsShowTheStateAndEveryStepReadsTheState) {
    paint(red);
    const StateCase steps[] = {
        {"start",
         [this] {
             frames::record_button();
             tick();
         }, frames::RecordingState::recording, frames::stop_caption,
         frames::pause_caption, true, true},
        {"pause", [] { frames::pause_button_click(); }, frames::RecordingState::recording_paused,
         frames::stop_caption, frames::continue_caption, true, false},
        // The toolbar's playback buttons leave a recording alone.
        {"toolbar stop", [] { frames::stop_playback(); }, frames::RecordingState::recording_paused,
         frames::stop_caption, frames::continue_caption, true, false},
        {"toolbar pause", [] { frames::pause_playback(); }, frames::RecordingState::recording_paused,
         frames::stop_caption, frames::continue_caption, true, false},
        {"continue", [] { frames::pause_button_click(); }, frames::RecordingState::recording, frames::stop_caption,
         frames::pause_caption, true, true},
        {"stop", [] { frames::record_button(); }, frames::RecordingState::idle, frames::record_caption,
         frames::pause_caption, false, false},
        {"pause while idle", [] { frames::pause_button_click(); }, frames::RecordingState::idle,
         frames::record_caption, frames::pause_caption, false, false},
        {"play", [] { frames::play_playback(); }, frames::RecordingState::playing, frames::record_caption,
         frames::pause_caption, false, true},
        {"pause playback", [] { frames::pause_playback(); }, frames::RecordingState::playback_paused,
         frames::record_caption, frames::pause_caption, false, false},
        {"play again", [] { frames::play_playback(); }, frames::RecordingState::playing, frames::record_caption,
         frames::pause_caption, false, true},
        {"stop playback", [] { frames::stop_playback(); }, frames::RecordingState::idle, frames::record_caption,
         frames::pause_caption, false, false},
    };
    for (const StateCase& c : steps) {
        c.step();
        EXPECT_EQ(frames::recording_status().state, c.state) << c.name;
        EXPECT_EQ(h().record_button()->text(), QString::fromUtf8(c.record_caption)) << c.name;
        EXPECT_EQ(h().pause_button()->text(), QString::fromUtf8(c.pause_caption)) << c.name;
        EXPECT_EQ(h().pause_button()->isEnabled(), c.pause_enabled) << c.name;
        EXPECT_EQ(h().recording_timer.is_running(), c.timer_running) << c.name;
    }
}

TEST_F(BoardRecordingTest, ACaptionChangedByHandDecidesNothing) {
    h().record_button()->setText(QString::fromUtf8(frames::stop_caption));
    h().pause_button()->setText(QString::fromUtf8(frames::continue_caption));
    frames::pause_button_click();
    EXPECT_FALSE(h().recording_timer.is_running());
    frames::record_button();
    EXPECT_EQ(frames::recording_status().state, frames::RecordingState::recording) << "it starts, not stops";
    EXPECT_EQ(h().pause_button()->text(), QString::fromUtf8(frames::pause_caption));
    frames::record_button();
    EXPECT_FALSE(frames::recording_running());
}

TEST_F(BoardRecordingTest, ARecordingEndsWithThePanelThatShowedIt) {
    paint(red);
    frames::record_button();
    tick();
    ASSERT_TRUE(frames::recording_running());
    frames::destroy_recording_panel();
    EXPECT_FALSE(frames::recording_running());
    EXPECT_EQ(frames::mode(), frames::mode_idle);
    EXPECT_FALSE(h().recording_timer.is_running());
    EXPECT_EQ(frame_table.count(), 1) << "what was recorded stays";
}
