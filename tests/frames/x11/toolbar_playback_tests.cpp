// The toolbar's playback buttons clicked on a real X server, with the real playback behind
// them: which of the three can be pressed in each state, and an empty animation.
#include "frames/store/frame_table_owner.h"
#include "frames/x11/recording_harness.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using recording_test::Harness;

class ToolbarPlaybackTest : public ::testing::Test {
protected:
    // An ASSERT that fails here makes gtest skip the test body, so no test clicks before the
    // window is exposed. The old recording panel goes before the new Harness is made, and TearDown
    // drops the Harness again, so each test starts with its own.
    void SetUp() override {
        frames::destroy_recording_panel();
        harness = std::make_unique<Harness>();
        harness->toolbar->setGeometry(0, 0, 650, 29);
        harness->boards.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(harness->boards.window.get(), test_support::patience_ms));
    }
    void TearDown() override { harness.reset(); }

    // Holds the enabled flags of toolbar buttons 14, 15 and 16, in that order. The defaulted
    // comparison lets one EXPECT_EQ check all three together.
    struct Buttons {
        bool play, stop, pause;
        bool operator==(const Buttons&) const = default;
    };
    static Buttons buttons() {
        return {board::toolbar_button_enabled(14), board::toolbar_button_enabled(15), board::toolbar_button_enabled(16)};
    }
    static void click(int index) { QTest::mouseClick(board::toolbar_button(index), Qt::LeftButton); }

    std::unique_ptr<Harness> harness;
};

TEST_F(ToolbarPlaybackTest, ButtonsFollowPlayPauseContinueAndStop) {
    // Puts two 20×20 frames of 100 ms straight into the table. One record goes through both calls:
    // the block is stored with it first, then the record is appended. frames_changed() follows
    // once, after the last frame.
    for (std::uint32_t colour : {board_test::red, board_test::green}) {
        frames::FrameRecord record;
        record.delay_ms = 100;
        ASSERT_TRUE(frames::append_frame_block(platform::encode_bmp24(board_test::solid_picture(20, 20, colour)), record));
        frames::owned_frame_table().append(record);
    }
    frames::frames_changed();
    EXPECT_EQ(buttons(), (Buttons{true, false, false}));

    click(14);
    EXPECT_TRUE(frames::playing());
    EXPECT_EQ(buttons(), (Buttons{false, true, true}));
    click(16);
    // While paused, playing() stays true and the timer's interval is 0. The interval is what tells
    // a pause from running playback, and a stop differs from a pause by playing() being false.
    EXPECT_EQ(harness->recording_timer.interval(), 0);
    EXPECT_TRUE(frames::playing()) << "paused, not stopped";
    EXPECT_EQ(buttons(), (Buttons{true, true, false}));
    // Button 14 both starts and continues: pressed during a pause, it sets the timer running
    // again.
    click(14);
    EXPECT_TRUE(harness->recording_timer.is_running());
    EXPECT_EQ(buttons(), (Buttons{false, true, true}));
    click(15);
    EXPECT_FALSE(frames::playing());
    EXPECT_EQ(harness->recording_timer.interval(), 0);
    EXPECT_EQ(buttons(), (Buttons{true, false, false}));
    EXPECT_TRUE(board::tool_state().current_tool == board::Tool::none) << "playback chooses no tool";
}

TEST_F(ToolbarPlaybackTest, PlayWithNoFramesSaysSoAndChangesNothing) {
    // Play is enabled even with an empty table, so the click gets through and is answered with one
    // message.
    click(14);
    ASSERT_EQ(harness->messages.size(), 1u);
    EXPECT_EQ(harness->messages[0].text, QStringLiteral("没有可播放的动画"));
    EXPECT_EQ(harness->messages[0].flags, 0x40);
    EXPECT_FALSE(frames::playing());
    EXPECT_EQ(buttons(), (Buttons{true, false, false}));
}

}  // namespace
