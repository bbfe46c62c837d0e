// The toolbar on a real X server: the exclusive tool group, the playback buttons, what each
// click does to the tool, the selection, the board and the properties panel, and where the
// panel opens.
#include "board/board_canvases.h"
#include "board/panel_test_support.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "support/waiting.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using panel_test::PanelBoards;

// Each test gets a toolbar of its own on a shown window. Clicks go straight to the button widgets,
// so the real pointer does not matter, and the playback hooks only count their calls.
class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window owns the bar and deletes it. The bar is made before show(), so it appears
        // together with its parent.
        bar = new QWidget(pb.boards.window.get());
        bar->setGeometry(0, 0, 650, 29);
        board::build_toolbar(bar);
        // The hooks are given in the order play, stop, pause, the order of buttons 14, 15 and 16.
        board::install_playback_hooks({[this] { ++plays; }, [this] { ++stops; }, [this] { ++pauses; }});
        // Moved away from the left edge to leave room for the panel that opens there.
        pb.boards.window->move(400, 100);
        pb.boards.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pb.boards.window.get(), test_support::patience_ms));
    }
    void TearDown() override {
        // The hooks outlive a test but capture the fixture, and in one test a local counter, so
        // they are dropped before either can be called after its end.
        board::install_playback_hooks({});
        board::show_current_frame_hook = nullptr;
        board::current_frame_hook = nullptr;
    }
    static QAbstractButton* button(int index) { return board::toolbar_button(index); }
    void click(int index) { QTest::mouseClick(button(index), Qt::LeftButton); }
    // Returns the pressed indices in rising order. The separator is asked too and has to count as
    // not pressed, although it has no button.
    std::vector<int> checked() const {
        std::vector<int> pressed;
        for (int i = 0; i < board::toolbar_button_count; ++i) {
            if (board::toolbar_button_checked(i)) pressed.push_back(i);
        }
        return pressed;
    }

    PanelBoards pb;
    QWidget* bar = nullptr;
    int plays = 0, stops = 0, pauses = 0;
};

TEST_F(ToolbarTest, ToolButtonsAreOneExclusiveGroupWithNonePressedAtStart) {
    EXPECT_TRUE(checked().empty());
    // Buttons 0 to 11 are the tools. 清空 and the playback buttons stay outside the group, so
    // clicking them cannot release a tool.
    EXPECT_EQ(board::toolbar_tool_group()->buttons().size(), 12);
    EXPECT_EQ(button(board::toolbar_separator), nullptr);
    const char* captions[board::toolbar_button_count] = {"选择", "文字", "画线", "直线", "矩形", "椭圆",
                                                      "多边", "箭头", "喷枪", "剪裁", "橡皮", "取色",
                                                      "清空", "",     "播放", "停止", "暂停"};
    for (int i = 0; i < board::toolbar_button_count; ++i) {
        if (i == board::toolbar_separator) continue;
        SCOPED_TRACE(i);
        // Stops the test before a null button is used below.
        ASSERT_NE(button(i), nullptr);
        EXPECT_EQ(button(i)->text(), QString::fromUtf8(captions[i]));
        EXPECT_EQ(button(i)->toolTip(), QString::fromUtf8(captions[i]));
        EXPECT_FALSE(button(i)->icon().isNull()) << "every button has its picture";
        EXPECT_EQ(button(i)->isCheckable(), i < 12);
        // Stop (15) and pause (16) start disabled; play does not.
        EXPECT_EQ(button(i)->isEnabled(), i != 15 && i != 16);
        const auto* tool_button = static_cast<QToolButton*>(button(i));
        // Buttons 8 to 11 show only their picture, yet still carry the caption as text.
        EXPECT_EQ(tool_button->toolButtonStyle() == Qt::ToolButtonIconOnly, i >= 8 && i <= 11);
        // The whole row fits the bar.
        EXPECT_LE(button(i)->geometry().right(), bar->width());
    }

    click(2);
    EXPECT_EQ(checked(), std::vector<int>{2});
    EXPECT_EQ(board::tool_state().current_tool, board::Tool::freehand);
    click(5);
    EXPECT_EQ(checked(), std::vector<int>{5});
    EXPECT_EQ(board::tool_state().current_tool, board::Tool::ellipse);
    click(5);
    EXPECT_EQ(checked(), std::vector<int>{5}) << "a pressed tool stays pressed";
    for (int other : {12, 14}) {
        click(other);
        EXPECT_EQ(checked(), std::vector<int>{5});
        EXPECT_EQ(board::tool_state().current_tool, board::Tool::ellipse) << other;
    }
    const char* names[] = {"选择", "文字", "画线", "直线", "矩形", "椭圆", "多边", "箭头", "喷枪", "剪裁", "橡皮", "取色"};
    for (int i = 0; i < 12; ++i) {
        // Ties the three numberings together: the button index, the tool that toolbar_tool() gives
        // for it and that tool's name.
        click(i);
        EXPECT_EQ(board::tool_state().current_tool, board::toolbar_tool(i));
        EXPECT_EQ(board::tool_name(board::tool_state().current_tool), QString::fromUtf8(names[i]));
        EXPECT_EQ(checked(), std::vector<int>{i});
    }

    // The colour picker's return presses the tool before it.
    board::set_toolbar_button_checked(3, true);
    // Pressing 3 has already released 11 through the group, so this call changes nothing and must
    // not disturb 3.
    board::set_toolbar_button_checked(11, false);
    EXPECT_EQ(checked(), std::vector<int>{3});
    // Qt ignores setChecked(false) on the pressed button of an exclusive group, so reaching the
    // empty state takes more than that plain call.
    board::set_toolbar_button_checked(3, false);
    EXPECT_TRUE(checked().empty());
}

TEST_F(ToolbarTest, PlaybackButtonsRunTheirHooksAndLeaveTheTool) {
    click(0);
    board::owned_shape_state().shape_list.append(
        board_test::shape(board::ShapeKind::rectangle, {1, 1, 9, 9}));
    board::owned_shape_state().selected_shape = 1;
    click(14);
    // Both start disabled, and a click on a disabled button would not reach its hook.
    board::set_toolbar_button_enabled(15, true);
    board::set_toolbar_button_enabled(16, true);
    click(16);
    click(15);
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(board::tool_state().current_tool, board::Tool::select);
    EXPECT_EQ(board::owned_shape_state().selected_shape, 1)
        << "the select tool keeps its selection";
    click(2);
    // Selected after the tool click, so that it is the play click that has to drop the selection.
    board::owned_shape_state().selected_shape = 1;
    click(14);
    EXPECT_EQ(board::owned_shape_state().selected_shape, 0) << "any other tool drops it";
    board::set_toolbar_button_enabled(14, false);
    click(14);
    // The count stays at the 2 reached by the two earlier clicks.
    EXPECT_EQ(plays, 2) << "a disabled button does nothing";
}

TEST_F(ToolbarTest, FirstDrawingToolOpensThePanelLeftOfTheWindowAndNotAgainOnceHidden) {
    click(14);
    EXPECT_FALSE(board::properties_panel_loaded()) << "playback does not open it";
    click(0);
    EXPECT_FALSE(board::properties_panel_loaded()) << "nor does the select tool";
    click(3);
    ASSERT_TRUE(board::properties_panel_loaded());
    board::PropertiesPanel* panel = board::properties_panel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(pb.item.isChecked());
    EXPECT_EQ(board::panel_state().panel_ready, true);
    const QRect main = pb.boards.window->frameGeometry();
    // QRect::right() is the last column inside the rectangle, so adding 1 means the frames touch
    // without a gap: a window starting at 400 has the panel end at 399.
    EXPECT_EQ(panel->frameGeometry().right() + 1, main.left());
    EXPECT_EQ(panel->frameGeometry().top(), main.top());

    // Closing only hides the panel: the same object is asked again after the next click.
    panel->close();
    EXPECT_FALSE(pb.item.isChecked());
    click(5);
    EXPECT_FALSE(panel->isVisible()) << "a hidden panel stays hidden";
}

TEST_F(ToolbarTest, ThePanelStaysOnTheScreenBesideAWindowAtTheLeftEdge) {
    // At x 0 there is no room left of the window, so the usual place would lie off the screen.
    pb.boards.window->move(0, 0);
    // The panel goes beside the window where the program has it.
    ASSERT_TRUE(test_support::wait_until([&] { return pb.boards.window->frameGeometry().topLeft() == QPoint(0, 0); }));
    // Opens the panel without a tool click, so the tool plays no part in where it lands.
    board::toggle_properties_panel();
    board::PropertiesPanel* panel = board::properties_panel();
    const QRect screen = panel->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(panel->frameGeometry())) << "at " << panel->x() << "," << panel->y();
}

TEST_F(ToolbarTest, ToolControlsOfThePanelFollowTheTool) {
    // The first drawing tool loads the panel, so its controls can be fetched only after this
    // click.
    click(2);
    Ui::PropertiesPanel& ui = *board::properties_panel()->ui();
    // isHidden() tells of the control itself, while isVisible() would also be false whenever the
    // panel around it is hidden.
    auto shown = [](QWidget* w) { return !w->isHidden(); };
    EXPECT_FALSE(shown(ui.选择框_圆角矩));
    EXPECT_FALSE(shown(ui.编辑框_橡皮宽));
    EXPECT_FALSE(shown(ui.标签_颜色指示));

    click(4);
    for (QWidget* w : {static_cast<QWidget*>(ui.选择框_圆角矩), static_cast<QWidget*>(ui.标签4), static_cast<QWidget*>(ui.编辑框3),
                       static_cast<QWidget*>(ui.标签5), static_cast<QWidget*>(ui.编辑框4)}) {
        EXPECT_TRUE(shown(w));
    }
    // A second click must set the same state again, not toggle it.
    click(4);
    EXPECT_TRUE(shown(ui.选择框_圆角矩)) << "twice stays";
    click(5);
    EXPECT_FALSE(shown(ui.选择框_圆角矩));
    EXPECT_FALSE(shown(ui.编辑框4));

    board::properties_panel()->hide();  // the controls' own state counts, not the window's
    click(10);
    EXPECT_TRUE(shown(ui.标签12));
    EXPECT_TRUE(shown(ui.编辑框_橡皮宽));
    EXPECT_TRUE(shown(ui.编辑框_橡皮高));
    // Choosing the eraser also shows its square, sets its timer to 50 and stores the board's place
    // on the screen.
    EXPECT_TRUE(pb.eraser->isVisible());
    EXPECT_EQ(pb.eraser_timer.interval(), 50);
    EXPECT_EQ(board::tool_state().board_screen_origin, pb.main().mapToGlobal(QPoint(0, 0)));
    // Holds the button's index, 10 for the eraser, so that the picker can hand back to it.
    EXPECT_EQ(board::tool_state().previous_tool, 10);

    click(11);
    EXPECT_TRUE(shown(ui.标签_颜色指示));
    EXPECT_TRUE(shown(ui.编辑框_颜色值));
    EXPECT_FALSE(shown(ui.编辑框_橡皮宽));
    EXPECT_FALSE(pb.eraser->isVisible());
    EXPECT_EQ(board::tool_state().previous_tool, 10) << "the picker is not a tool to return to";
    click(12);
    click(14);
    EXPECT_EQ(board::tool_state().previous_tool, 10) << "nor are 清空 and playback";
    // 清空 and playback leave the controls of the current tool as they were.
    EXPECT_TRUE(shown(ui.标签_颜色指示));
    click(1);
    EXPECT_FALSE(shown(ui.标签_颜色指示));
    EXPECT_FALSE(shown(ui.编辑框_颜色值));
    EXPECT_EQ(board::tool_state().previous_tool, 1);
}

TEST_F(ToolbarTest, EveryClickHidesTheTextBoxAndStopsTheSpray) {
    click(8);
    // The timer and the text box are set up after the tool click, which would itself have reset
    // them. An interval of 0 means the timer is stopped.
    pb.spray_timer.set_interval(10);
    pb.text_box->show();
    click(14);
    EXPECT_EQ(pb.spray_timer.interval(), 0);
    EXPECT_FALSE(pb.text_box->isVisible());
}

TEST_F(ToolbarTest, ClearEmptiesTheShapesAndTheBoardShowsIt) {
    platform::DrawingBoard& main = pb.main();
    board::owned_shape_state().shape_list.append(
        board_test::shape(board::ShapeKind::rectangle, {10, 10, 60, 60}, board_test::red));
    board::owned_shape_state().shape_list.append(board_test::picture_shape(
        board_test::solid_picture(20, 20, board_test::blue), {80, 80, 100, 100}));
    // The test's own reference to the picture. Once the list lets its reference go, use_count()
    // falls to 1.
    const platform::Picture picture = board::owned_shape_state().shape_list.at(2).picture;
    board::redraw_board(0);
    board::owned_shape_state().selected_shape = 1;
    // Proves that the red was there before, so the white after the click means something.
    ASSERT_EQ(board_test::pixel(main.image(), 30, 30), board_test::red);

    click(12);
    EXPECT_TRUE(board::owned_shape_state().shape_list.empty());
    EXPECT_EQ(board::owned_shape_state().selected_shape, 0);
    EXPECT_EQ(picture.use_count(), 1) << "the shapes' pictures are let go";
    EXPECT_EQ(board_test::pixel(main.image(), 30, 30), board_test::white);
    EXPECT_EQ(board_test::pixel(main.screen(), 90, 90), board_test::white);

    // With a current frame the frame comes back instead.
    int shown_frames = 0;
    // A current frame of 1 makes 清空 call the show hook; the shapes are emptied all the same.
    board::current_frame_hook = [] { return 1; };
    board::show_current_frame_hook = [&shown_frames] { ++shown_frames; };
    board::owned_shape_state().shape_list.append(
        board_test::shape(board::ShapeKind::ellipse, {1, 1, 5, 5}));
    click(12);
    EXPECT_EQ(shown_frames, 1);
    EXPECT_TRUE(board::owned_shape_state().shape_list.empty());
}

TEST_F(ToolbarTest, DroppingTheHandlesRefillsThePanelWithoutWritingBack) {
    // Opens the panel so that its controls exist; the select tool is chosen only afterwards, as it
    // would not open it.
    click(2);
    Ui::PropertiesPanel& ui = *board::properties_panel()->ui();
    click(0);
    board::ShapeRecord rectangle = board_test::shape(board::ShapeKind::rectangle, {10, 10, 60, 60});
    // The shape's width 7 and the board's 2 differ, so the field tells whose value it shows.
    rectangle.style.pen_width = 7;
    board::owned_shape_state().shape_list.append(rectangle);
    board::owned_shape_state().selected_shape = 1;
    // Puts the selection in place by hand, as no pointer selects the shape here.
    board::selection_state_for_tests().selected_rect = rectangle.bounds;
    board::draw_selection_handles();
    board::show_shape_on_properties_panel(rectangle);
    ASSERT_EQ(ui.画笔粗细框->text(), "7");
    pb.main().set_pen_width(2);
    // Taken just before the click, so any write the refill sets off would show as a difference.
    const QByteArray ini = pb.ini_bytes();

    click(9);  // the crop tool keeps the selection, but the handles go
    EXPECT_FALSE(board::selection_state().handles_shown);
    EXPECT_EQ(board::owned_shape_state().selected_shape, 1);
    EXPECT_EQ(ui.画笔粗细框->text(), "2");
    // The field now reads 2 while the shape is still selected; its own width must stay 7.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).style, rectangle.style);
    EXPECT_EQ(pb.ini_bytes(), ini);
    EXPECT_EQ(pb.main().screen_bmp(), pb.main().image_bmp()) << "the handles are off the board";
}

}  // namespace
