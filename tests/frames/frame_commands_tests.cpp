// The frame commands and delay editing of the frame panel, driven as the user would.
#include "frames/editing/frame_commands.h"
#include "frames/editing/frame_delay_editing.h"
#include "frames/editing/frame_panel.h"
#include "frames/frames_test_support.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_store_batch.h"
#include "frames/store/frame_table.h"
#include "frames/store/frame_table_owner.h"
#include "platform/codecs/bmp.h"
#include "platform/codecs/digest.h"
#include "platform/ui/arrow_edit.h"
#include "platform/ui/status_bar.h"
#include "ui_frame_panel.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

using frames::frame_table;
using frames::owned_frame_table;
using frames_test::solid;

// Opaque, distinct and neither white nor 0, so one pixel identifies a frame and cannot be mistaken
// for a cleared board or an empty frame. The index wraps at six, so a seventh frame repeats the
// first colour.
constexpr QRgb colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};

// The tests use two numberings: list rows count from 0, while frame numbers in frame_table and
// current_frame count from 1. Row 2 is frame 3, and a current_frame of 0 means no frame.
class FrameCommandsTest : public frames_test::FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so this keeps the
        // rest from running on a half-built fixture.
        if (HasFatalFailure()) return;
        make_boards(QSize(8, 6));
        frames::set_current_frame(0);
        frames::reset_delay_editing_for_tests();
        ui = frames::frame_panel()->ui();
    }

    // count frames of distinct colours, delays 100, 101, ..., listed.
    void add_frames(int count) {
        for (int i = 0; i < count; ++i) add_frame(solid(8, 6, colours[i % 6]), 100 + i);
        frames::frames_changed();
    }

    // Rows must exist, since topLevelItem returns null past the end and the result is
    // dereferenced. Selection and current row are set separately because deletion works on the
    // first and insertion on the second; with current at -1 the list keeps the current row it had.
    void select_rows(const std::vector<int>& rows, int current = -1) {
        QTreeWidget* list = ui->帧列表框;
        list->clearSelection();
        if (current >= 0) list->setCurrentItem(list->topLevelItem(current));
        // Making an item current can also select it, so the selection is emptied again; otherwise
        // the current row could join the rows a command acts on.
        list->clearSelection();
        for (const int row : rows) list->topLevelItem(row)->setSelected(true);
    }

    // The colour each frame shows at its top-left pixel, in list order (0 for an empty frame).
    std::vector<QRgb> frame_colours() const {
        std::vector<QRgb> result;
        for (int n = 1; n <= frame_table.count(); ++n) {
            const QImage image = platform::decode_picture(frames::read_frame_picture(n));
            result.push_back(image.isNull() ? 0 : image.pixel(0, 0));
        }
        return result;
    }

    QRgb board_colour() const { return main_board->screen().pixel(0, 0); }
    QString status() const { return ui->状态条1->panel_text(0); }

    // Borrowed from the frame panel in SetUp and not owned here.
    Ui::FramePanel* ui = nullptr;
};

TEST_F(FrameCommandsTest, DeletingRowsOneAndThreeShowsTheFrameNowInRowOne) {
    add_frames(5);
    // Swapping table entries makes the list order differ from the order in which the pictures were
    // added. The table now reads colours 1, 0, 2, 3, 4, and removing rows 0 and 2 leaves 0, 3, 4.
    std::swap(owned_frame_table().at(1), owned_frame_table().at(2));
    frames::frames_changed();
    frames::set_current_frame(5);
    select_rows({0, 2});
    frames::delete_selected_frames();
    EXPECT_EQ(frame_colours(), (std::vector<QRgb>{colours[0], colours[3], colours[4]}));
    EXPECT_EQ(board_colour(), colours[0]);
    EXPECT_EQ(status(), QStringLiteral("帧数：3"));
    EXPECT_EQ(ui->帧列表框->topLevelItemCount(), 3);
    EXPECT_TRUE(frames::frame_list_selected_rows().empty());
    // The old current frame, 5, survives as frame 3; the 1 comes from showing the frame that moved
    // up into row 0.
    EXPECT_EQ(frames::frame_panel_state().current_frame, 1);

    // The last row: no row remains at its index, so nothing is loaded and current_frame, which
    // named the deleted frame's neighbour, follows it.
    frames::set_current_frame(2);
    // White matches none of the colours, so the check below would notice a frame being loaded onto
    // the board.
    main_board->clear();
    select_rows({2});
    frames::delete_selected_frames();
    EXPECT_EQ(frame_table.count(), 2);
    EXPECT_EQ(board_colour(), 0xFFFFFFFFu);
    EXPECT_EQ(frames::frame_panel_state().current_frame, 2);
    // Here the deleted frame is itself the current one and no row follows it, so nothing is
    // current although one frame remains.
    select_rows({1});
    frames::set_current_frame(2);
    frames::delete_selected_frames();
    EXPECT_EQ(frames::frame_panel_state().current_frame, 0);

    // One frame is still in the table, so the message comes from the empty selection and not from
    // an empty list.
    select_rows({});
    frames::delete_selected_frames();
    EXPECT_EQ(message_texts().back(), QStringLiteral("请选择要删除的帧"));
}

TEST_F(FrameCommandsTest, InsertsAtTheStartTheMiddleAndTheEnd) {
    add_frames(3);
    select_rows({0}, 0);  // shows frame 1
    frames::frame_insert_empty();  // before frame 1
    EXPECT_EQ(frames::frame_panel_state().current_frame, 2);  // still the same frame
    // The empty frame moved the others down by one, so row 2 is now the frame with colours[1] and
    // delay 101.
    select_rows({2}, 2);
    // Painted after the row is made current, because that shows the row's frame on the board and
    // would overwrite the fill.
    main_board->image().fill(colours[5]);
    main_board->invalidate();
    frames::insert_board_as_frame();  // before the old frame 2
    frames::frame_append_empty();
    EXPECT_EQ(frame_colours(),
              (std::vector<QRgb>{0, colours[0], colours[5], colours[1], colours[2], 0}));
    EXPECT_EQ(frames::frame_list_current_row(), 5);
    EXPECT_EQ(frame_table.at(3).delay_ms, 101);  // the delay box's: the current row's delay
    EXPECT_EQ(frames::frame_panel_state().current_frame, 6);          // the appended frame became current

    // Deleting the inserted frames gives the others back unchanged.
    select_rows({0, 2, 5});
    frames::delete_selected_frames();
    EXPECT_EQ(frame_colours(), (std::vector<QRgb>{colours[0], colours[1], colours[2]}));

    // Without a current row there is no insertion position, and the command refuses instead of
    // falling back to the start or the end.
    ui->帧列表框->setCurrentItem(nullptr);
    frames::frame_insert_empty();
    EXPECT_EQ(message_texts().back(), QStringLiteral("请在帧列表框选择插入位置"));
    EXPECT_EQ(frame_table.count(), 3);
}

TEST_F(FrameCommandsTest, MovesReversesAndAppendsCopies) {
    add_frames(4);
    select_rows({1}, 1);
    frames::move_frame_up();
    frames::move_frame_up();  // the current row stays: the same two frames swap back
    EXPECT_EQ(frame_colours(), (std::vector<QRgb>{colours[0], colours[1], colours[2], colours[3]}));
    select_rows({3}, 3);
    frames::move_frame_down();  // the last: nothing
    frames::move_frame_up();
    EXPECT_EQ(frame_colours(), (std::vector<QRgb>{colours[0], colours[1], colours[3], colours[2]}));

    select_rows({0, 1, 2, 3});
    frames::reverse_selected_frames();
    EXPECT_EQ(frame_colours(), (std::vector<QRgb>{colours[2], colours[3], colours[1], colours[0]}));
    select_rows({0});
    frames::reverse_selected_frames();
    EXPECT_EQ(message_texts().back(), QStringLiteral("至少选中两帧才能颠倒！"));

    select_rows({0, 3});
    // The second call relies on the selection surviving the first. Each call copies frames 1 and
    // 4, giving frames 5 and 6, then 7 and 8.
    frames::append_selected_frames();
    frames::append_selected_frames();
    ASSERT_EQ(frame_table.count(), 8);
    for (int n : {5, 7}) {
        EXPECT_EQ(frame_table.at(n).picture_key, frame_table.at(1).picture_key);
        EXPECT_EQ(frame_table.at(n).delay_ms, frame_table.at(1).delay_ms);
        EXPECT_EQ(frame_table.at(n).duplicate_group, frame_table.at(1).duplicate_group);
        EXPECT_EQ(frame_table.at(n + 1).delay_ms, frame_table.at(4).delay_ms);
    }
    EXPECT_EQ(frame_colours()[7], colours[0]);

    // A failed copy takes back every copy of the command.
    const QByteArray file = frames_test::file_bytes(frames::frame_file_path());
    select_rows({0, 1, 2});
    frames::fail_frame_file_write_for_tests(2);
    frames::append_selected_frames();
    frames::fail_frame_file_write_for_tests(0);
    EXPECT_EQ(frame_table.count(), 8);
    EXPECT_TRUE(frames_test::file_bytes(frames::frame_file_path()) == file);
}

// A cycle must start at the first frame and repeat at once, and the shortest length wins: 1 1 1 1
// gives 1, not 2. Later frames may break the pattern, like the 3 in 1 2 1 2 3. A result of 0 means
// no cycle. In the last case 1 11 and 11 1 both join to 111, yet the groups differ.
TEST_F(FrameCommandsTest, FindsTheRepeatedCycleOnGroupNumbers) {
    const struct {
        std::vector<int> groups;
        int cycle;
    } cases[] = {
        {{1, 2, 3, 1, 2, 3, 1, 2, 3}, 3},
        {{1, 1, 1, 1}, 1},
        {{1, 2, 1, 2, 3}, 2},
        {{1, 2, 3, 4}, 0},
        {{1}, 0},
        // Digits alone would read "1 11" as "11 1".
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 11},
        {{1, 11, 11, 1}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(frames::repeated_cycle_length(c.groups), c.cycle);
}

TEST_F(FrameCommandsTest, RemovesEverythingAfterTheFirstCycle) {
    // The pictures run 0 1 2 0 1 2 0 while the delays all differ, so repetition is judged by
    // picture. The cycle length is 3, and frames 4 to 7 go, including the incomplete third round.
    for (int i = 0; i < 7; ++i) add_frame(solid(8, 6, colours[i % 3]), 100 + i);
    frames::frames_changed();
    frames::frames_remove_consecutive_duplicates();
    EXPECT_EQ(frame_colours(), (std::vector<QRgb>{colours[0], colours[1], colours[2]}));
    EXPECT_EQ(ui->帧列表框->topLevelItemCount(), 3);
    EXPECT_EQ(status(), QStringLiteral("原帧数：7 新帧数：3"));
    // Three distinct frames hold no cycle, so a second run removes nothing but still reports both
    // counts.
    frames::frames_remove_consecutive_duplicates();
    EXPECT_EQ(status(), QStringLiteral("原帧数：3 新帧数：3"));

    ASSERT_TRUE(frames::reset_frame_store());
    frames::frames_remove_consecutive_duplicates();
    EXPECT_EQ(message_texts().back(), QStringLiteral("请先录制动画"));
}

TEST_F(FrameCommandsTest, DeletesAllOnlyWhenAnsweredYes) {
    add_frames(2);
    frames::set_current_frame(2);
    platform::set_message_box_answerer([](const QString&, int, const QString&) { return int{platform::answer_no}; });
    frames::delete_all_frames();
    EXPECT_EQ(frame_table.count(), 2);
    platform::set_message_box_answerer([](const QString&, int, const QString&) { return int{platform::answer_yes}; });
    frames::delete_all_frames();
    EXPECT_EQ(frame_table.count(), 0);
    // Deleting everything empties the frame file too, not just the table and the list.
    EXPECT_EQ(frames::frame_file_length(), 0);
    EXPECT_EQ(ui->帧列表框->topLevelItemCount(), 0);
    EXPECT_EQ(frames::frame_panel_state().current_frame, 0);
}

TEST_F(FrameCommandsTest, TypedDelaysGoToTheSelectedFramesOnly) {
    add_frames(4);
    select_rows({1, 3});
    ui->延迟框->clear();
    QTest::keyClicks(ui->延迟框, QStringLiteral("50"));
    EXPECT_EQ(frame_table.at(2).delay_ms, 50);
    EXPECT_EQ(frame_table.at(4).delay_ms, 50);
    EXPECT_EQ(frame_table.at(3).delay_ms, 102);
    EXPECT_EQ(ui->帧列表框->topLevelItem(3)->text(1), QStringLiteral("50"));
    // The program filling the box applies nothing.
    ui->延迟框->setText(QStringLiteral("7"));
    EXPECT_EQ(frame_table.at(2).delay_ms, 50);
    // The box holds 7, so this key makes it 7x. The selected frames get the leading number, while
    // the list shows the text as typed.
    QTest::keyClicks(ui->延迟框, QStringLiteral("x"));
    EXPECT_EQ(frame_table.at(2).delay_ms, 7);
    EXPECT_EQ(ui->帧列表框->topLevelItem(1)->text(1), QStringLiteral("7x"));
}

// Scaling gives delay × (1 + factor), with the fraction cut off, the sign dropped and the size
// capped at max_scaled_delay. As a float, -0.1 lies slightly beyond -0.1, so 300 becomes
// 269.9999996 and then 269, not 270; factor -3 gives -600 and then 600. For stepping, 1 means up
// and 0 means down.
TEST_F(FrameCommandsTest, TheFactorStepsInSinglePrecisionAndScalesEveryDelay) {
    EXPECT_EQ(frames::stepped_factor_text(QStringLiteral("0"), 1), QStringLiteral("0.1"));
    EXPECT_EQ(frames::stepped_factor_text(QStringLiteral("0.1"), 1), QStringLiteral("0.2"));
    EXPECT_EQ(frames::stepped_factor_text(QStringLiteral("0"), 0), QStringLiteral("-0.1"));
    const struct {
        double delay;
        float factor;
        int scaled;
    } cases[] = {
        {300, 0.1f, 330}, {300, -0.1f, 269}, {300, 0.2f, 360}, {300, 1, 600},
        {300, -3, 600},   {300, -1, 0},      {300, 1e9f, frames::max_scaled_delay},
        {-40, 0.5f, 60},  {1e300, 1, frames::max_scaled_delay},
    };
    for (const auto& c : cases) EXPECT_EQ(frames::scaled_delay(c.delay, c.factor), c.scaled) << c.delay;

    add_frames(2);
    platform::ArrowEdit* box = ui->增减框;
    // Stepping marks the box as edited, and losing focus then applies the factor once: 100 × 1.2
    // is 120, and 101 × 1.2 is 121.2, cut to 121.
    box->stepBy(2);
    EXPECT_EQ(box->text(), QStringLiteral("0.2"));
    EXPECT_TRUE(frames::delay_box_edited());
    emit box->focus_lost();
    EXPECT_EQ(frame_table.at(1).delay_ms, 120);
    EXPECT_EQ(ui->帧列表框->topLevelItem(1)->text(1), QStringLiteral("121"));
    emit box->focus_lost();  // the flag is clear: nothing
    EXPECT_EQ(frame_table.at(1).delay_ms, 120);
    // Enter does not need the edited flag, and it scales the delays as they now stand: 120 × 1.2
    // is 144.
    QTest::keyClick(box, Qt::Key_Return);  // Enter applies again
    EXPECT_EQ(frame_table.at(1).delay_ms, 144);
    // Scaling by this factor would give 144.00000144, which is cut back to 144.
    box->set_text(QStringLiteral("0.00000001"));
    emit box->focus_lost();
    EXPECT_EQ(frame_table.at(1).delay_ms, 144);
    EXPECT_FALSE(frames::delay_box_edited());
    emit box->focus_gained();
    EXPECT_EQ(status(), QStringLiteral("输入完按回车键"));
    // The arrow keys step the factor as the arrows do.
    box->set_text(QStringLiteral("0"));
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->text(), QStringLiteral("0.1"));
}

TEST_F(FrameCommandsTest, ModifyingTheCurrentFrameStoresTheBoardAndItsKey) {
    add_frames(3);
    select_rows({1}, 1);
    main_board->image().fill(colours[0]);  // the same picture as frame 1
    main_board->invalidate();
    QTest::mouseClick(ui->按钮1, Qt::LeftButton);
    EXPECT_EQ(frame_colours()[1], colours[0]);
    // The key is the digest of the stored picture bytes, so it has to change together with the
    // picture.
    EXPECT_EQ(frame_table.at(2).picture_key, platform::digest_text(frames::read_frame_picture(2)));
    EXPECT_EQ(frames::frame_panel_state().current_frame, 2);

    // A current row past the frames (rows of a discarded recording) modifies nothing.
    ASSERT_TRUE(frames::delete_frames({3}));
    frames::modify_current_frame();
    select_rows({2}, 2);
    frames::modify_current_frame();
    EXPECT_EQ(message_texts().back(), QStringLiteral("请选择要修改的帧"));
    EXPECT_EQ(frame_table.count(), 2);
}

}  // namespace
