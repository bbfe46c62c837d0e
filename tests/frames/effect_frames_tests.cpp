// The effects' shared frame work: where new frames go, the attach procedure's arithmetic, and
// that a run which fails to write leaves the frames as they were.
#include "frames/editing/frame_panel.h"
#include "frames/effects/effect_frames.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_table_owner.h"
#include "frames_test_support.h"

#include <QByteArray>

#include <ostream>
#include <string>
#include <vector>

namespace {

using frames::EffectFrameList;

// Pictures in these tests are labels: "f1" for stored frame 1, and a painted step adds "+s<k>".
class EffectFramesTest : public frames_test::WorkingFrameFileTest {
protected:
    // Labels run from f1 to match the store's 1-based frame numbers. ASSERT_TRUE inside a helper
    // leaves just the helper, so after a failed add the calling test still goes on with fewer
    // frames.
    void store(const std::vector<int>& delays) {
        for (std::size_t i = 0; i < delays.size(); ++i) {
            const QByteArray label = "f" + QByteArray::number(static_cast<int>(i) + 1);
            ASSERT_TRUE(frames::add_frame_picture(label, 0, false, delays[i]));
            // The frame just added is the last one, so count() is its number.
            frames::owned_frame_table().at(frames::owned_frame_table().count()).delay_ms = delays[i];
        }
    }

    // Steps arrive 0-based and are labelled from 1. The suffix is added to whatever the picture
    // already holds, so painting over a painted frame shows up as "f1+s1+s2" and not as "f1+s2".
    static QByteArray painted(int step, const QByteArray& picture) {
        return picture + "+s" + QByteArray::number(step + 1);
    }

    // Picture and delay are compared together. PrintTo makes googletest print a readable list when
    // two runs of frames differ.
    struct Frame {
        std::string picture;
        int delay;
        bool operator==(const Frame&) const = default;
        friend void PrintTo(const Frame& frame, std::ostream* out) {
            *out << frame.picture << " " << frame.delay << " ms";
        }
    };
    // Pictures come back through the store's own read and delays from the table, so a comparison
    // covers both halves of a frame.
    static std::vector<Frame> stored_frames() {
        std::vector<Frame> list;
        for (int n = 1; n <= frames::frame_table.count(); ++n) {
            list.push_back({frames::read_frame_picture(n).toStdString(),
                            frames::frame_table.at(n).delay_ms});
        }
        return list;
    }
    static int total_delay() {
        int total = 0;
        for (const frames::FrameRecord& record : frames::frame_table) total += record.delay_ms;
        return total;
    }
};



// The delay is 100 ms throughout. In the first case the 250 ms frame becomes three pieces of 100
// (rounded up), and f2 fits one step. Three 30 ms frames make only 90, so a fourth joins step 5.
// Step 6 has no frame left and gets an appended copy of f6 as it was before painting.
TEST_F(EffectFramesTest, AttachCutsLongFramesAndJoinsShortOnes) {
    struct Case {
        const char* name;
        std::vector<int> delays;
        int first;
        int steps;
        std::vector<std::pair<std::string, int>> expected;
        // The number of the frame showing the last step, which attach_effect_steps returns. It
        // need not be the last frame: in the 300 ms case it is 2 of 3, since the third piece
        // repeats the picture of step 1.
        int last_shown;
    };
    const std::vector<Case> cases = {
        {"250, 100 and four 30 ms frames, six steps",
         {250, 100, 30, 30, 30, 30},
         1,
         6,
         {{"f1+s1", 100},
          {"f1+s2", 100},
          {"f1+s3", 100},
          {"f2+s4", 100},
          {"f3+s5", 30},
          {"f4+s5", 30},
          {"f5+s5", 30},
          {"f6+s5", 30},
          {"f6+s6", 100}},
         9},
        {"last frame of 40 ms, three steps",
         {100, 40},
         2,
         3,
         {{"f1", 100}, {"f2+s1", 100}, {"f2+s2", 100}, {"f2+s3", 100}},
         4},
        {"a run that reaches the end below the delay appends copies of the last frame",
         {100, 30, 30},
         2,
         2,
         {{"f1", 100}, {"f2+s1", 30}, {"f3+s1", 30}, {"f3+s1", 30}, {"f3+s1", 30}, {"f3+s2", 100}},
         6},
        {"a long last frame is cut into appended pieces with the step",
         {300},
         1,
         2,
         {{"f1+s1", 100}, {"f1+s1+s2", 100}, {"f1+s1", 100}},
         2},
        {"steps that end before the last frame leave the rest alone",
         {100, 100, 100},
         1,
         1,
         {{"f1+s1", 100}, {"f2", 100}, {"f3", 100}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, and first counts from frame 1 of the case's own frames, so
        // the previous case must be gone.
        frames::reset_frame_store();
        store(c.delays);
        EffectFrameList list;
        const int last = frames::attach_effect_steps(list, c.first, 100, c.steps, &painted);
        // The stored frames are read back after this, so a failed commit has to end the test here.
        ASSERT_TRUE(list.commit());
        std::vector<Frame> expected;
        for (const auto& [picture, delay] : c.expected) expected.push_back({picture, delay});
        EXPECT_EQ(stored_frames(), expected);
        EXPECT_EQ(last, c.last_shown);
    }
}

// The delays are chosen to divide evenly by 100: 300 gives three pieces, 100 one, 50 + 50 share
// step 5, and 200 gives two, of which the first takes step 6. That is 3 + 1 + 2 + 2 = 8 frames and
// still 700 ms. A 250 ms frame would be rounded up and lengthen the total.
TEST_F(EffectFramesTest, AttachOverFramesKeepsTheirTotalDuration) {
    store({300, 100, 50, 50, 200});
    const int before = total_delay();
    EffectFrameList list;
    frames::attach_effect_steps(list, 1, 100, 6, &painted);
    ASSERT_TRUE(list.commit());
    EXPECT_EQ(total_delay(), before);
    EXPECT_EQ(frames::frame_table.count(), 8);
    // Added frames get keys of their own pictures.
    for (int n = 1; n <= frames::frame_table.count(); ++n) {
        EXPECT_EQ(frames::frame_table.at(n).picture_length, frames::read_frame_picture(n).size());
    }
}

TEST_F(EffectFramesTest, AFailedWriteHalfwayLeavesTheFramesAsTheyWere) {
    store({250, 100, 30, 30, 30, 30});
    const std::vector<Frame> before = stored_frames();
    std::vector<QString> keys;
    for (const frames::FrameRecord& record : frames::frame_table) keys.push_back(record.picture_key);
    const std::int64_t length = frames::frame_file_length();

    // Armed before the steps are attached, so the test holds whether a write happens while the
    // list is built or at commit.
    frames::fail_frame_file_write_for_tests(4);
    EffectFrameList list;
    frames::attach_effect_steps(list, 1, 100, 6, &painted);
    EXPECT_FALSE(list.commit());
    // The setting outlives the list, so it is put back to 0 before anything else uses the store.
    frames::fail_frame_file_write_for_tests(0);

    EXPECT_EQ(stored_frames(), before);
    // An equal length shows that pictures written before the failure do not stay behind in the
    // file, which the table alone could not tell.
    EXPECT_EQ(frames::frame_file_length(), length);
    for (int n = 1; n <= frames::frame_table.count(); ++n) {
        // The table counts from 1 and the saved keys from 0.
        EXPECT_EQ(frames::frame_table.at(n).picture_key, keys[n - 1]);
    }
}

// Row 2 is frame 3, so "after" puts the new frames at 4 to 6. Row 4 of five frames is the last
// one, where "after" amounts to appending. Appending works with row -1, which means nothing is
// selected.
TEST_F(EffectFramesTest, NewFramesGoAfterBeforeOrAtTheEnd) {
    struct Case {
        frames::EffectInsertion insertion;
        int row;  // 0-based selected row
        int frames;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {frames::EffectInsertion::after_selected, 2, 5, {"f1", "f2", "f3", "n1", "n2", "n3", "f4", "f5"}},
        {frames::EffectInsertion::after_selected, 4, 5, {"f1", "f2", "f3", "f4", "f5", "n1", "n2", "n3"}},
        {frames::EffectInsertion::before_selected, 0, 3, {"n1", "n2", "n3", "f1", "f2", "f3"}},
        {frames::EffectInsertion::append, -1, 2, {"f1", "f2", "n1", "n2", "n3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        frames::reset_frame_store();
        // The parentheses matter: they give c.frames entries of 100, while braces would give a
        // list of two entries, the count and 100.
        store(std::vector<int>(static_cast<std::size_t>(c.frames), 100));
        EffectFrameList list;
        // One placement serves all three additions and moves on after each. A new one per picture
        // would aim at the same spot each time and could turn n1, n2, n3 around.
        frames::EffectPlacement placement(c.insertion, c.row);
        for (int i = 1; i <= 3; ++i) placement.add(list, "n" + QByteArray::number(i), 40);
        ASSERT_TRUE(list.commit());
        std::vector<std::string> pictures;
        for (const Frame& frame : stored_frames()) pictures.push_back(frame.picture);
        EXPECT_EQ(pictures, c.expected);
    }
}

// Zero steps return 0, which is no valid frame number, and committing the empty list still counts
// as success. The equal file length shows that nothing was written for it.
TEST_F(EffectFramesTest, ARunThatChangesNothingLeavesTheStoreAlone) {
    store({100, 100});
    const std::int64_t length = frames::frame_file_length();
    EffectFrameList list;
    EXPECT_EQ(frames::attach_effect_steps(list, 1, 100, 0, &painted), 0);
    EXPECT_TRUE(list.commit());
    EXPECT_EQ(frames::frame_file_length(), length);
    EXPECT_EQ(frames::frame_table.count(), 2);
}

// The choice is recognised by the exact text of the box entry, so rewording an entry in a form
// means changing the mapping too. Appending is the choice that works without a selected frame.
TEST(EffectInsertion, BoxTextsNameTheirChoices) {
    EXPECT_EQ(frames::effect_insertion(QStringLiteral("选中帧后")), frames::EffectInsertion::after_selected);
    EXPECT_EQ(frames::effect_insertion(QStringLiteral("附加到选中帧及后面帧")), frames::EffectInsertion::attach);
    EXPECT_EQ(frames::effect_insertion(QStringLiteral("选中帧前")), frames::EffectInsertion::before_selected);
    EXPECT_EQ(frames::effect_insertion(QStringLiteral("帧列表后")), frames::EffectInsertion::append);
    EXPECT_FALSE(frames::insertion_needs_selection(frames::EffectInsertion::append));
}

}  // namespace
