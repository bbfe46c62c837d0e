// The frame list panel: duplicate-group numbering, the rows it keeps, its window rules.
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_state_owner.h"
#include "frames/editing/frame_panel.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_table.h"
#include "frames/store/frame_table_owner.h"
#include "platform/sys/paths.h"
#include "platform/ui/status_bar.h"
#include "support/board_test_support.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

using frames::frame_table;
using frames::owned_frame_table;

// Replaces the whole table with one record per key, in key order. Delays count up from
// first_delay, so keys A and B get 100 and 101 and a row can be told from its neighbours by its
// delay. The panel is not told: rows and group numbers change when frames_changed runs or the
// numbering is called directly.
void fill_frames(const std::vector<QString>& keys, int first_delay = 100) {
    owned_frame_table().clear();
    int delay = first_delay;
    for (const QString& key : keys) {
        frames::FrameRecord record;
        record.picture_key = key;
        record.delay_ms = delay++;
        owned_frame_table().append(record);
    }
}

// What frames_changed leaves: the groups numbered, as one text.
QString frames_changed_groups() {
    // Must run before the text is read: freshly appended records carry group 0 until the table is
    // numbered.
    frames::frames_changed();
    return frame_table.duplicate_group_text();
}

// Found by object name, so the name in the form must match this literal. frame_panel() makes a
// panel if there is none, which means this call can create one; look the list up again after
// destroy_frame_panel.
QTreeWidget* frame_list() {
    return frames::frame_panel()->findChild<QTreeWidget*>(QStringLiteral("帧列表框"));
}

// Reads the first section of the status bar, where the panel writes the frame count after a change
// and the current frame after a row is chosen.
QString status_text() {
    return frames::frame_panel()->findChild<platform::StatusBar*>(QStringLiteral("状态条1"))->panel_text(0);
}

// The panel and the frame table are shared by the whole process, so both are emptied before and
// after a test; otherwise rows or records of one test would show up in the next. No frame file is
// opened here: the records have keys but no stored pictures.
class FramePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        frames::destroy_frame_panel();
        owned_frame_table().clear();
    }
    void TearDown() override {
        frames::destroy_frame_panel();
        owned_frame_table().clear();
    }
};

// keys holds the picture key of frame 1, 2 and so on, numbers the group expected for the same
// positions, and groups those numbers written one after another without a separator.
struct GroupCase {
    std::vector<QString> keys;
    QString groups;
    std::vector<int> numbers;
};

// The first frame with a new key takes the next free number and later frames with that key reuse
// it. For A, B, A, C, B: A gets 1, B gets 2, A is 1 again, C gets 3, B is 2 again, hence "12132".
TEST_F(FramePanelTest, NumbersGroupsInOrderOfFirstOccurrence) {
    const std::vector<GroupCase> cases = {
        {{"A", "B", "A", "C", "B"}, "12132", {1, 2, 1, 3, 2}},
        {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"},
         "123456789101112",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        // The text alone cannot tell the last two frames' groups 11, 1 from 1, 11.
        {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "a"},
         "12345678910111",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1}},
        {{"x", "x", "x"}, "111", {1, 1, 1}},
        // Keys compare exactly: case matters.
        {{"k", "K", "k"}, "121", {1, 2, 1}},
        {{}, "", {}},
    };
    // The panel has to exist before the first frames_changed, because a panel made later starts
    // without rows and would fail the row checks of the first case.
    frames::frame_panel();
    for (const GroupCase& c : cases) {
        fill_frames(c.keys);
        const QString groups = frames_changed_groups();
        EXPECT_EQ(groups, c.groups) << groups.toStdString();
        EXPECT_EQ(frame_table.duplicate_groups(), c.numbers);
        // Numbering a second time must give the same result, so the groups depend on the keys and
        // not on numbers left in the records.
        EXPECT_EQ(owned_frame_table().number_duplicate_groups(), c.numbers);
        QTreeWidget* list = frame_list();
        // An assertion, not an expectation: the loop below dereferences a row for each frame and
        // would read a null pointer if one were missing.
        ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(c.keys.size()));
        // Frames count from 1 and rows from 0, so frame i stands in row i - 1. With no frames the
        // loop does not run and the count above is the whole check.
        for (int i = 1; i <= frame_table.count(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i - 1);
            // The columns are the frame number, the delay and the duplicate group, in that order.
            EXPECT_EQ(row->text(0), QString::number(i));
            EXPECT_EQ(row->text(1), QString::number(frame_table.at(i).delay_ms));
            EXPECT_EQ(row->text(2), QString::number(frame_table.at(i).duplicate_group));
        }
        EXPECT_EQ(status_text(), QStringLiteral("帧数：") + QString::number(c.keys.size()));
    }
}

// Runs the list functions once without a panel, where they must answer harmlessly, and once with a
// new panel, where the same functions must work on the new rows.
TEST_F(FramePanelTest, AGonePanelLeavesTheListEmptyAndANewOneTakesItOver) {
    frames::frame_panel();
    fill_frames({"A", "B"});
    frames::frames_changed();
    // Takes away the panel but not the records: the table still holds A and B, which the new panel
    // draws further down.
    frames::destroy_frame_panel();
    // Its form is detached: every call answers as an empty list and changes nothing.
    EXPECT_EQ(frames::frame_list_row_count(), 0);
    // Without a panel there is no current row, and -1 keeps that apart from row 0, the first
    // frame.
    EXPECT_EQ(frames::frame_list_current_row(), -1);
    EXPECT_TRUE(frames::frame_list_selected_rows().empty());
    EXPECT_TRUE(frames::frame_list_delay_text(0).isEmpty());
    // The delay answered while there is no box to read from.
    EXPECT_EQ(frames::delay_box_text(), QStringLiteral("300"));
    EXPECT_EQ(frames::delay_factor_box(), nullptr);
    // These calls give nothing back to compare. They must get through without a form, and the two
    // rows with delay 101 found afterwards show that the frames were left alone.
    frames::set_frame_list_delay_text(0, QStringLiteral("5"));
    frames::set_frame_panel_status(QStringLiteral("x"));
    frames::remove_frame_list_rows({0});
    frames::clear_frame_list();
    frames::refresh_frame_list();
    frames::show_current_frame();

    frames::frame_panel();
    // Making the panel draws nothing; this call fills its rows from the table.
    frames::frames_changed();
    EXPECT_EQ(frames::frame_list_row_count(), 2);
    // Row 1 is frame 2, whose delay is 100 + 1.
    EXPECT_EQ(frames::frame_list_delay_text(1), QStringLiteral("101"));
    ASSERT_NE(frames::delay_factor_box(), nullptr);
    // Takes row indexes counted from 0: removing row 0 leaves one of the two rows.
    frames::remove_frame_list_rows({0});
    EXPECT_EQ(frames::frame_list_row_count(), 1);
    frames::clear_frame_list();
    EXPECT_EQ(frames::frame_list_row_count(), 0);
}

// Takes the list from five rows to two, then four, then none, to show that surplus rows go,
// lacking rows are added and the kept ones are rewritten.
TEST_F(FramePanelTest, RowsFollowTheFramesAsTheyShrinkAndGrow) {
    frames::frame_panel();
    fill_frames({"A", "B", "A", "C", "B"});
    frames::frames_changed();

    fill_frames({"C", "C"}, 700);
    EXPECT_EQ(frames_changed_groups(), "11");
    // Fetched once and used to the end: the rows come and go, but the panel and its list stay the
    // same objects.
    QTreeWidget* list = frame_list();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // This row showed 101 before. Seeing 700 + 1 proves that a kept row gets new text.
    EXPECT_EQ(list->topLevelItem(1)->text(1), "701");
    // C was group 3 among the five frames and is group 1 now, since numbering starts afresh with
    // each change.
    EXPECT_EQ(list->topLevelItem(1)->text(2), "1");
    EXPECT_EQ(status_text(), "帧数：2");

    fill_frames({"A", "B", "C", "B"}, 40);
    EXPECT_EQ(frames_changed_groups(), "1232");
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "40");
    EXPECT_EQ(list->topLevelItem(3)->text(0), "4");
    // A, B, C, B number as 1, 2, 3, 2: the fourth frame repeats the second.
    EXPECT_EQ(list->topLevelItem(3)->text(2), "2");

    fill_frames({});
    EXPECT_EQ(frames_changed_groups(), "");
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(status_text(), "帧数：0");
}

// Separates the two halves of a change: numbering writes the groups into the records, while
// drawing is left to frames_changed.
TEST_F(FramePanelTest, CountingOnlyLeavesTheRowsButNumbersTheFrames) {
    frames::frame_panel();
    fill_frames({"A", "B"});
    frames::frames_changed();

    // From here the table has three frames and the list still shows the two drawn before.
    fill_frames({"A", "A", "B"});
    // Group 0 stands for a frame that has not been numbered; real groups start at 1.
    EXPECT_EQ(frame_table.duplicate_groups(), (std::vector<int>{0, 0, 0})) << "not numbered yet";
    EXPECT_EQ(owned_frame_table().number_duplicate_groups(), (std::vector<int>{1, 1, 2}));
    // The text is built from the numbers stored in the records, so it follows the call above
    // without frames_changed.
    EXPECT_EQ(frame_table.duplicate_group_text(), "112");
    EXPECT_EQ(frame_table.at(3).duplicate_group, 2);
    EXPECT_EQ(frame_list()->topLevelItemCount(), 2);
    EXPECT_EQ(status_text(), "帧数：2") << "the list is drawn only when frames_changed tells";
}

// A change after the panel is gone must still number the frames and must not reach the destroyed
// panel.
TEST_F(FramePanelTest, AGonePanelListensNoMore) {
    frames::frame_panel();
    frames::destroy_frame_panel();
    fill_frames({"A", "B", "A"});
    EXPECT_EQ(frames_changed_groups(), "121");
    frames::frame_panel();
    // The table already holds three frames here, yet the new list is empty until frames_changed
    // runs again.
    EXPECT_EQ(frame_list()->topLevelItemCount(), 0) << "a new panel draws at the next change";
    EXPECT_EQ(frames_changed_groups(), "121");
    EXPECT_EQ(frame_list()->topLevelItemCount(), 3);
}

// Numbering does not depend on a panel, and the delay has a fallback of 300 until there is a box.
TEST_F(FramePanelTest, RefreshWorksBeforeThePanelIsMade) {
    fill_frames({"A", "B", "A"});
    EXPECT_EQ(frames_changed_groups(), "121");
    EXPECT_EQ(frame_table.at(3).duplicate_group, 1);
    EXPECT_EQ(frames::delay_box_text(), "300");

    frames::frame_panel()->findChild<QLineEdit*>(QStringLiteral("延迟框"))->setText("120");
    // With a panel the text comes from the box itself, so what is typed there counts at once.
    EXPECT_EQ(frames::delay_box_text(), "120");
}

// Closing the panel must not destroy it: it disappears from the screen, emits its signal once and
// stays the same object for later callers.
TEST_F(FramePanelTest, CloseOnlyHidesAndReportsIt) {
    frames::FramePanel* panel = frames::frame_panel();
    int hidden = 0;
    QObject::connect(panel, &frames::FramePanel::hidden_by_close, [&hidden] { ++hidden; });
    panel->show();
    EXPECT_TRUE(panel->isVisible());
    // QWidget::close() answers false when the close event is not accepted; the panel refuses the
    // event and hides itself instead.
    EXPECT_FALSE(panel->close());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(hidden, 1);
    // Getting the same pointer shows that the panel was kept and not made anew.
    EXPECT_EQ(frames::frame_panel(), panel);
}

// The width is fixed and the height free; a taller panel gives the extra height to the list, and
// the controls below move down with the bottom edge.
TEST_F(FramePanelTest, ResizeKeepsControlsAgainstTheBottomAndTheWidth) {
    frames::FramePanel* panel = frames::frame_panel();
    // Shown first, because Qt holds back the resize event of a hidden widget until it is shown,
    // and the layout depends on that event.
    panel->show();
    panel->resize(250, 700);
    QCoreApplication::processEvents();
    // 250 was asked for, but the width stays at 179.
    EXPECT_EQ(panel->width(), 179);
    EXPECT_EQ(panel->height(), 700);
    // At height 700 the list is 585 high and starts at 3, so it ends before 588, leaving a gap of
    // 6 above the frame at 594.
    EXPECT_EQ(frame_list()->height(), 700 - 115);
    EXPECT_EQ(frame_list()->y(), 3);
    EXPECT_EQ(panel->findChild<QFrame*>(QStringLiteral("外形框1"))->y(), 700 - 106);
    const QWidget* status = panel->findChild<platform::StatusBar*>(QStringLiteral("状态条1"));
    // QRect::bottom() is the last row inside the rectangle, so a bar that touches the edge of a
    // 700 high panel ends at 699.
    EXPECT_EQ(status->geometry().bottom(), 700 - 1);
}

TEST_F(FramePanelTest, PopupMenuListsTheFrameCommandsInOrder) {
    const QStringList expected = {"删除帧", "全部删除", "插入空帧", "添加空帧", "插入画板内容",
                                  "添加画板内容", "插入图片", "添加图片", "-", "上移一帧",
                                  "下移一帧", "-", "选中帧添加到列表后", "选中帧颠倒帧序",
                                  "清除连续相同帧", "保存当前帧", "保存所有帧"};
    QStringList texts;
    // Separators are written as "-" so that one comparison covers both the commands and their
    // grouping.
    for (const QAction* action : frames::frame_panel()->frame_menu()->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(frames::frame_panel()->frame_menu()->objectName(), "帧操作");
}

// Showing frames on the board: the backdrop, the current row, the frame loaded onto the board.
QByteArray bmp_bytes(const QImage& image) {
    QByteArray bytes;
    // The buffer writes straight into bytes, so the picture is encoded in memory without a file.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Works with a real frame file in a temporary folder and with real boards, so that choosing a row
// can be followed from the list through the stored picture to the pixels on the screen.
class FrameBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Set before the working frame file is opened, so that the opening already sees the
        // temporary folder.
        platform::set_program_folder_for_tests(folder.path());
        ASSERT_TRUE(frames::open_working_frame_file());
        frames::destroy_frame_panel();
        frames::set_current_frame(0);
        // Frames 1 to 3: red 20 x 10, green 30 x 15, blue 40 x 20, delays 110, 120, 130.
        const std::uint32_t colours[] = {board_test::red, board_test::green, board_test::blue};
        for (int n = 1; n <= 3; ++n) {
            const QImage picture = board_test::solid_picture(10 + 10 * n, 5 + 5 * n, colours[n - 1]);
            // With these arguments a picture goes to the end of the table, which makes red, green
            // and blue frames 1, 2 and 3. Their different sizes and delays tell which one is
            // shown.
            ASSERT_TRUE(frames::add_frame_picture(bmp_bytes(picture), 0, false, 100 + 10 * n));
        }
        frames::frame_panel();
        frames::frames_changed();
    }
    // The panel goes before the frames it shows. The paths and the current frame are process-wide
    // and are put back for the next test.
    void TearDown() override {
        frames::destroy_frame_panel();
        frames::close_and_delete_working_frame_file();
        owned_frame_table().clear();
        frames::set_frame_file_path_for_tests(QString());
        frames::set_current_frame(0);
        platform::set_program_folder_for_tests(QString());
    }

    // Counts the backdrops instead of looking for one, so that an old one left in the list is
    // noticed.
    static int backdrop_count() {
        int count = 0;
        for (const board::ShapeRecord& shape : board::owned_shape_state().shape_list)
            count += shape.is_frame_backdrop();
        return count;
    }

    // The backdrop must be shape 1, the lowest in the drawing order; shape positions count from 1.
    // Apart from its marker point, bounds and picture it must have empty fields.
    static void expect_backdrop(int width, int height) {
        // Guards at(1) below. A failed assertion leaves this helper but not the test that called
        // it.
        ASSERT_FALSE(board::owned_shape_state().shape_list.empty());
        EXPECT_EQ(backdrop_count(), 1);
        const board::ShapeRecord& backdrop = board::owned_shape_state().shape_list.at(1);
        EXPECT_TRUE(backdrop.is_frame_backdrop());
        EXPECT_EQ(backdrop.kind, board::ShapeKind::picture);
        EXPECT_EQ(backdrop.point(1), board::Point(0, board::FRAME_BACKDROP_MARK));
        EXPECT_EQ(backdrop.bounds, (board::Rect{0, 0, width, height}));
        EXPECT_EQ(backdrop.bounds2, board::Rect{});
        EXPECT_TRUE(backdrop.text.isEmpty());
        EXPECT_EQ(backdrop.style, board::ShapeStyle{});
        ASSERT_TRUE(backdrop.picture);
        EXPECT_EQ(backdrop.picture->size(), QSize(width, height));
    }

    board_test::Boards boards;
    QTemporaryDir folder;
};

// Goes through the three rows with one drawn shape present: the backdrop must be replaced and not
// piled up, and the drawn shape must survive.
TEST_F(FrameBoardTest, ChoosingARowShowsItsFrameAsTheOnlyBackdrop) {
    board::owned_shape_state().shape_list.append(
        board_test::shape(board::ShapeKind::rectangle, {100, 100, 120, 120}, board_test::red));
    QTreeWidget* list = frame_list();
    // Changing the current item is enough: the list's signal makes the panel show the frame.
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_EQ(frames::frame_panel_state().current_frame, 2);
    EXPECT_EQ(frames::delay_box_text(), "120");
    EXPECT_EQ(status_text(), "当前帧：2");
    // One backdrop and the rectangle; a third shape would be a backdrop too many.
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 2);
    expect_backdrop(30, 15);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(2).kind, board::ShapeKind::rectangle)
        << "drawn shapes stay";
    EXPECT_EQ(board_test::pixel(boards.main->screen(), 5, 5), board_test::green);
    EXPECT_EQ(board_test::pixel(boards.main->screen(), 110, 110), board_test::red);

    list->setCurrentItem(list->topLevelItem(2));
    EXPECT_EQ(frames::frame_panel_state().current_frame, 3);
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 2);
    expect_backdrop(40, 20);
    // x = 35 lies outside the 30 wide green frame and inside the 40 wide blue one, so the colour
    // can come from the new backdrop alone.
    EXPECT_EQ(board_test::pixel(boards.main->screen(), 35, 5), board_test::blue);

    list->setCurrentItem(list->topLevelItem(0));
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 2);
    expect_backdrop(20, 10);
    // x = 25 was covered by the green and blue frames but lies beyond the 20 wide red one; white
    // shows that nothing of them remains.
    EXPECT_EQ(board_test::pixel(boards.main->screen(), 25, 5), board_test::white);
}

TEST_F(FrameBoardTest, UpAndDownReleasedShowTheCurrentRow) {
    QTreeWidget* list = frame_list();
    {
        // Keeps the list's signal from the panel, so the current row moves to frame 3 while the
        // shown frame stays 0. What follows is then the work of the key events.
        const QSignalBlocker quiet(list);
        list->setCurrentItem(list->topLevelItem(2));
    }
    EXPECT_EQ(frames::frame_panel_state().current_frame, 0);
    QKeyEvent other(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &other);
    EXPECT_EQ(frames::frame_panel_state().current_frame, 0);
    // A release does not move the row in the list. The handler shows the row that is already
    // current, row 2, which is frame 3.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &up);
    EXPECT_EQ(frames::frame_panel_state().current_frame, 3);
    expect_backdrop(40, 20);
}

TEST_F(FrameBoardTest, RowsOfDiscardedFramesShowNothing) {
    // The table shrinks without frames_changed, so the list still offers a third row that has no
    // frame behind it.
    owned_frame_table().remove(3);
    QTreeWidget* list = frame_list();
    list->setCurrentItem(list->topLevelItem(2));
    EXPECT_EQ(frames::frame_panel_state().current_frame, 0);
    EXPECT_TRUE(board::owned_shape_state().shape_list.empty());
    EXPECT_EQ(frames::delay_box_text(), "300");
}

TEST_F(FrameBoardTest, BackdropGoesUnderTheSelection) {
    board::owned_shape_state().shape_list.append(
        board_test::shape(board::ShapeKind::ellipse, {0, 0, 5, 5}));
    // Selects the ellipse while it is shape 1. The backdrop goes in before it and pushes it to 2,
    // and the selected index has to move along to name the same shape.
    board::owned_shape_state().selected_shape = 1;
    frames::show_frame_as_backdrop(1);
    expect_backdrop(20, 10);
    EXPECT_EQ(board::owned_shape_state().selected_shape, 2);
    EXPECT_EQ(
        board::owned_shape_state().shape_list.at(board::owned_shape_state().selected_shape).kind,
        board::ShapeKind::ellipse);
    frames::show_frame_as_backdrop(2);
    // The second backdrop takes the place of the first, so the ellipse stays at 2 and the index
    // must not be raised again.
    EXPECT_EQ(board::owned_shape_state().selected_shape, 2);
    expect_backdrop(30, 15);

    // Frame numbers out of range change nothing.
    frames::show_frame_as_backdrop(0);
    frames::show_frame_as_backdrop(4);
    EXPECT_EQ(board::owned_shape_state().shape_list.count(), 2);
    expect_backdrop(30, 15);
}

TEST_F(FrameBoardTest, FrameLoadedOntoTheBoardLeavesNoCanvasBackground) {
    frames::frame_load_into_board(3);
    // Frame 3 is 40 x 20, so (39, 19) is its last pixel and (40, 20) the first one outside it.
    EXPECT_EQ(board_test::pixel(boards.main->screen(), 39, 19), board_test::blue);
    EXPECT_EQ(board_test::pixel(boards.main->image(), 40, 20), board_test::white);
    // Clearing would bring back a background picture; white at a place the blue frame covered
    // shows that none was left behind.
    board::work_boards().board_canvas->clear();
    EXPECT_EQ(board_test::pixel(board::work_boards().board_canvas->image(), 5, 5), board_test::white);
    EXPECT_TRUE(board::owned_shape_state().shape_list.empty()) << "the frame is not a shape";

    // A deep copy, so that later drawing on the board cannot change what it is compared with.
    const QImage before = boards.main->image().copy();
    frames::frame_load_into_board(0);
    frames::frame_load_into_board(4);
    EXPECT_EQ(boards.main->image(), before);
}

TEST_F(FrameBoardTest, BoardHooksReachTheFrameRoutines) {
    frames::install_board_hooks();
    QTreeWidget* list = frame_list();
    {
        // Moves the current row without showing its frame, so that the hook called next has to do
        // it.
        const QSignalBlocker quiet(list);
        list->setCurrentItem(list->topLevelItem(1));
    }
    board::call_show_current_frame();
    EXPECT_EQ(board::call_current_frame(), 2);
    board::call_frame_load_into_board(1);
    EXPECT_EQ(board_test::pixel(boards.main->screen(), 15, 5), board_test::red);
    // The hooks are global pointers and would outlast the test. With none set, the board's
    // question for the current frame is answered with 0.
    board::show_current_frame_hook = nullptr;
    board::frame_load_into_board_hook = nullptr;
    board::current_frame_hook = nullptr;
    EXPECT_EQ(board::call_current_frame(), 0);
}

}  // namespace
