// The properties panel: what each control sets on the board, in the selected shape and in
// vizar.ini; filling it never writes back; typed sizes stay within the board's limits.
#include "board/panel/user_sizes.h"
#include "board/panel_test_support.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/board_mouse.h"
#include "platform/ui/message_box.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using board_test::Boards;
using panel_test::choose;
using panel_test::PanelBoards;
using Board = platform::DrawingBoard;

// The fixture opens the panel before each test body runs, so these tests start with panel_ready
// set and the controls already filled from a fresh board. Edits go through the real widgets, and
// their effect is read back from the main board, the canvas, the selected shape, the global panel
// state and vizar.ini. Tests that need something in place before the panel exists, or that destroy
// it, use plain TEST with a PanelBoards of their own.
class PropertiesPanelTest : public ::testing::Test {
protected:
    // Must stay declared above ui: members are initialised in this order, and open_panel needs the
    // boards, timers and menu item that the PanelBoards constructor has set up.
    PanelBoards pb;
    // Refers to the form owned by the loaded panel, so it holds only until
    // destroy_properties_panel. Hiding or closing the panel keeps it valid.
    Ui::PropertiesPanel& ui = pb.open_panel();
};

// One control: what the user does, the board attribute it sets (on the main board, and on the
// canvas too unless main_only), and the one key it stores with its value ("" for none).
struct Mapping {
    const char* what;
    std::function<void(Ui::PropertiesPanel&)> act;
    // Returns long long so that widths, indexes, colours and the bold and italic flags all fit one
    // comparison; a set flag reads as 1.
    std::function<long long(const Board&)> attribute;
    long long expected;
    // True for the font and text colour rows, where only the main board's value is compared.
    bool main_only;
    // The key is compared as a whole-file match, so "" means that the edit must leave no key=value
    // line in vizar.ini at all.
    const char* key;
    const char* stored;
};

// The rows run in order on one panel, so each starts from what the earlier ones left in the
// controls and on the boards. The file is removed before each edit, which makes the final map
// comparison prove both that the right key was written and that no other was.
TEST_F(PropertiesPanelTest, EachControlSetsItsBoardAttributeAndStoresItsKey) {
    const Mapping mappings[] = {
        {"pen width", [](auto& u) { u.画笔粗细框->setText("3"); },
         [](const Board& b) { return b.pen_width(); }, 3, false, "画笔粗细", "3"},
        {"pen type", [](auto& u) { u.画笔类型框->setCurrentIndex(2); },
         [](const Board& b) { return b.pen_type(); }, 2, false, "", ""},
        {"brush type", [](auto& u) { u.刷子类型框->setCurrentIndex(55); },
         [](const Board& b) { return b.brush_type(); }, 55, false, "", ""},
        {"draw unit", [](auto& u) { u.绘画单位框->setCurrentIndex(5); },
         [](const Board& b) { return b.draw_unit(); }, 5, false, "", ""},
        {"draw mode 或非笑", [](auto& u) { u.画出方式框->setCurrentText("或非笑"); },
         [](const Board& b) { return b.draw_mode(); }, 11, false, "", ""},
        {"font size", [](auto& u) { u.字体大小框->setText("14"); },
         [](const Board& b) { return b.font_size(); }, 14, true, "字体大小", "14"},
        {"bold", [](auto& u) { u.字体大小框->blockSignals(true); u.字体大小框->setText("11");
                               // The size box is changed with its signals blocked so that its own
                               // handler does not run. The 11 found in the file can then come only
                               // from the click on the bold box, which shows that the click
                               // applies and stores the size along with the style. The italic row
                               // finds the same 11 because the box still holds it.
                               u.字体大小框->blockSignals(false); u.选择框1->click(); },
         [](const Board& b) { return b.font().bold; }, 1, true, "字体大小", "11"},
        {"italic", [](auto& u) { u.选择框2->click(); },
         [](const Board& b) { return b.font().italic; }, 1, true, "字体大小", "11"},
        {"board width", [](auto& u) { u.画板宽框->setText("300"); },
         [](const Board& b) { return b.width(); }, 300, false, "", ""},
        {"board height", [](auto& u) { u.画板高框->setText("200"); },
         [](const Board& b) { return b.height(); }, 200, false, "", ""},
        {"pen colour", [](auto& u) { choose(u.颜色器_画笔色, 0x123456); },
         [](const Board& b) { return b.pen_colour(); }, 0x123456, false, "画笔颜色", "1193046"},
        {"brush colour", [](auto& u) { choose(u.颜色器_刷子色, 0x00FF00); },
         [](const Board& b) { return b.brush_colour(); }, 0x00FF00, false, "刷子颜色", "65280"},
        {"text colour", [](auto& u) { choose(u.颜色器_字体色, 0x0000FF); },
         [](const Board& b) { return b.text_colour(); }, 0x0000FF, true, "文本颜色", "255"},
        {"text background", [](auto& u) { choose(u.颜色器_字体背景, 0xABCDEF); },
         [](const Board& b) { return b.text_back_colour(); }, 0xABCDEF, false, "", ""},
        {"board background", [](auto& u) { choose(u.颜色器_背景色, 0x202020); },
         [](const Board& b) { return b.background_colour(); }, 0x202020, false, "画板背景色", "2105376"},
    };
    for (const Mapping& m : mappings) {
        SCOPED_TRACE(m.what);
        // Has to come before the edit: the file would otherwise still hold the key from the
        // previous row and the exact comparison below would fail.
        pb.remove_ini();
        m.act(ui);
        EXPECT_EQ(m.attribute(pb.main()), m.expected);
        if (!m.main_only) {
            EXPECT_EQ(m.attribute(pb.canvas()), m.expected);
        }
        std::map<QString, QString> expected;
        // An empty key leaves the expected map empty, so the same comparison covers the rows that
        // store nothing.
        if (*m.key) expected[QString::fromUtf8(m.key)] = QString::fromUtf8(m.stored);
        EXPECT_EQ(pb.ini_values(), expected);
    }
}

// These controls act on the panel's global state, the eraser square and the file instead of on a
// board attribute. The typed spray range is a diameter and the state keeps half of it in whole
// numbers: 25 gives 12, while the file keeps 25.
TEST_F(PropertiesPanelTest, SprayEraserAndCornerControlsSetTheirGlobals) {
    pb.remove_ini();
    ui.编辑框1->setText("25");
    EXPECT_EQ(board::panel_state().spray_range, 12);
    ui.编辑框2->setText("70");
    EXPECT_EQ(board::panel_state().spray_speed, 70);
    choose(ui.颜色器_喷枪, 0x0000FF);
    // The whole map is compared, so the three spray edits must have added exactly these three keys
    // to the file removed at the start.
    EXPECT_EQ(pb.ini_values(), (std::map<QString, QString>{
                                   {"喷射范围", "25"}, {"喷射速度", "70"}, {"喷枪颜色", "255"}}));
    EXPECT_EQ(pb.main().pen_colour(), 0u) << "the spray colour is the control's own";

    ui.编辑框_橡皮宽->setText("30");
    ui.编辑框_橡皮高->setText("7");
    EXPECT_EQ(pb.eraser->size(), QSize(30, 7));
    ui.编辑框3->setText("6");
    ui.编辑框4->setText("4");
    ui.选择框_圆角矩->click();
    EXPECT_EQ(board::panel_state().corner_w, 6);
    EXPECT_EQ(board::panel_state().corner_h, 4);
    EXPECT_TRUE(board::panel_state().round_rect);
}

// The text box is a separate line edit laid over the board, so it has to be given the font and
// colour whenever the panel changes them. Board colours keep red in the low byte, which is why
// 0x0000FF arrives in the palette as QColor(255, 0, 0).
TEST_F(PropertiesPanelTest, TextBoxFollowsTheBoardsFontAndTextColour) {
    ui.字体大小框->setText("24");
    ui.选择框1->click();
    choose(ui.颜色器_字体色, 0x0000FF);
    EXPECT_EQ(pb.text_box->font().pixelSize(), 32);  // 24 points at 96 dpi
    EXPECT_TRUE(pb.text_box->font().bold());
    EXPECT_EQ(pb.text_box->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_TRUE(ui.选择框1->font().bold()) << "B shows its own state";
    ui.选择框1->click();
    EXPECT_FALSE(ui.选择框1->font().bold());
}

// With a shape selected an edit goes to that shape only (and, for the brush colour, also to
// the board); a shape of the wrong kind takes nothing.
struct ShapeCase {
    const char* what;
    board::ShapeKind kind;
    std::function<void(Ui::PropertiesPanel&)> act;
    // Applied to a copy of the shape's style from before the edit. When it is empty the copy stays
    // as it was, so the shape has to come through the edit unchanged.
    std::function<void(board::ShapeStyle&)> expected_change;  // nothing for an ignored edit
    // When this is empty the board's complete style must equal the snapshot taken just before the
    // edit.
    std::function<bool(const Board&)> board_changed;
    // The one key the edit may write, or "" when the file must stay empty; edits that reach only
    // the shape store nothing.
    const char* key;
};

// Each case puts two shapes in the list and selects the second, so an edit that went to the wrong
// entry would show up on the first. The brush colour is the exception among the edits: it reaches
// the board and the file even when the selected shape is a text, which itself takes nothing.
TEST_F(PropertiesPanelTest, WithAShapeSelectedOnlyThatShapeChanges) {
    const ShapeCase cases[] = {
        {"pen colour, rectangle", board::ShapeKind::rectangle, [](auto& u) { choose(u.颜色器_画笔色, 0x0000FF); },
         [](auto& s) { s.pen_colour = 0x0000FF; }, nullptr, ""},
        {"pen colour, text", board::ShapeKind::text, [](auto& u) { choose(u.颜色器_画笔色, 0x0000FF); }, nullptr,
         nullptr, ""},
        {"pen colour, picture", board::ShapeKind::picture, [](auto& u) { choose(u.颜色器_画笔色, 0x0000FF); },
         nullptr, nullptr, ""},
        {"brush colour, rectangle", board::ShapeKind::rectangle, [](auto& u) { choose(u.颜色器_刷子色, 0x00FF00); },
         [](auto& s) { s.brush_colour = 0x00FF00; }, [](const Board& b) { return b.brush_colour() == 0x00FF00; },
         "刷子颜色"},
        {"brush colour, text", board::ShapeKind::text, [](auto& u) { choose(u.颜色器_刷子色, 0x00FF00); }, nullptr,
         [](const Board& b) { return b.brush_colour() == 0x00FF00; }, "刷子颜色"},
        {"pen width, ellipse", board::ShapeKind::ellipse, [](auto& u) { u.画笔粗细框->setText("5"); },
         [](auto& s) { s.pen_width = 5; }, nullptr, ""},
        {"pen width, text", board::ShapeKind::text, [](auto& u) { u.画笔粗细框->setText("5"); }, nullptr, nullptr, ""},
        {"pen type, line", board::ShapeKind::line, [](auto& u) { u.画笔类型框->setCurrentIndex(3); },
         [](auto& s) { s.pen_type = 3; }, nullptr, ""},
        {"brush type, polygon", board::ShapeKind::polygon, [](auto& u) { u.刷子类型框->setCurrentIndex(7); },
         [](auto& s) { s.brush_type = 7; }, nullptr, ""},
        {"draw unit, arrow", board::ShapeKind::arrow, [](auto& u) { u.绘画单位框->setCurrentIndex(1); },
         [](auto& s) { s.draw_unit = 1; }, nullptr, ""},
        {"draw mode, freehand", board::ShapeKind::freehand, [](auto& u) { u.画出方式框->setCurrentIndex(6); },
         [](auto& s) { s.draw_mode = 6; }, nullptr, ""},
        {"draw mode, picture", board::ShapeKind::picture, [](auto& u) { u.画出方式框->setCurrentIndex(6); }, nullptr,
         nullptr, ""},
        {"font size, text", board::ShapeKind::text, [](auto& u) { u.字体大小框->setText("20"); },
         [](auto& s) { s.font.size = 20; }, nullptr, ""},
        {"font size, rectangle", board::ShapeKind::rectangle, [](auto& u) { u.字体大小框->setText("20"); }, nullptr,
         nullptr, ""},
        {"bold, text", board::ShapeKind::text, [](auto& u) { u.选择框1->click(); }, [](auto& s) { s.font.bold = true; },
         nullptr, ""},
        {"italic, rectangle", board::ShapeKind::rectangle, [](auto& u) { u.选择框2->click(); }, nullptr, nullptr, ""},
        {"text colour, text", board::ShapeKind::text, [](auto& u) { choose(u.颜色器_字体色, 0x0000FF); },
         [](auto& s) { s.text_colour = 0x0000FF; }, nullptr, ""},
        {"text colour, rectangle", board::ShapeKind::rectangle, [](auto& u) { choose(u.颜色器_字体色, 0x0000FF); },
         nullptr, nullptr, ""},
        {"text background, text", board::ShapeKind::text, [](auto& u) { choose(u.颜色器_字体背景, 0x00FFFF); },
         [](auto& s) { s.text_back_colour = 0x00FFFF; }, nullptr, ""},
    };
    for (const ShapeCase& c : cases) {
        // The label names the failing row, since all rows share the same expectations below.
        SCOPED_TRACE(c.what);
        // Fresh board attributes and check boxes for each case.
        Boards::reset_state();
        pb.main().set_font(platform::BoardFont{});
        pb.main().set_brush_colour(board_test::white);
        // A click flips the box, so both boxes must start unchecked. Left checked by an earlier
        // row, the bold click would switch bold off where the row expects it on.
        ui.选择框1->setChecked(false);
        ui.选择框2->setChecked(false);
        // The first shape stands apart from the selected one and serves as the control: its style
        // must be the same after every edit.
        board::ShapeRecord other = board_test::shape(board::ShapeKind::rectangle, {5, 5, 40, 40});
        board::ShapeRecord chosen = board_test::shape(c.kind, {50, 50, 120, 100});
        chosen.text = QStringLiteral("字");
        // A picture shape gets real pixels, 70 by 50 to match its rectangle from (50, 50) to (120,
        // 100).
        if (c.kind == board::ShapeKind::picture) chosen.picture = board_test::share(board_test::solid_picture(70, 50, board_test::red));
        board::owned_shape_state().shape_list.append(other);
        board::owned_shape_state().shape_list.append(chosen);
        // The list counts from 1, so 2 is the chosen shape and at(1) below is the other one.
        board::owned_shape_state().selected_shape = 2;
        // Taken after the resets and the selection but before the edit, so any difference found
        // later is due to the edit alone.
        const board::ShapeStyle board_style = board::style_from_board();
        pb.remove_ini();

        c.act(ui);

        // The local record still has the style from before the edit, because the panel works on
        // the entry in the shape list.
        board::ShapeStyle expected = chosen.style;
        if (c.expected_change) c.expected_change(expected);
        EXPECT_EQ(board::owned_shape_state().shape_list.at(2).style, expected);
        EXPECT_EQ(board::owned_shape_state().shape_list.at(1).style, other.style);
        if (c.board_changed) {
            EXPECT_TRUE(c.board_changed(pb.main()));
        } else {
            EXPECT_EQ(board::style_from_board(), board_style);
        }
        std::map<QString, QString> keys;
        // The value is taken from the file itself, so this compares which keys exist and not what
        // they hold. If the key was never written, the lookup yields an empty string under that
        // key, and the comparison with the empty file still fails.
        if (*c.key) keys[QString::fromUtf8(c.key)] = pb.ini_values()[QString::fromUtf8(c.key)];
        EXPECT_EQ(pb.ini_values(), keys);
    }
}

// The shape is appended without a redraw, so the red pixel at (30, 30), inside the rectangle from
// (10, 10) to (60, 60), can appear only if the colour edit itself paints the shapes again.
TEST_F(PropertiesPanelTest, ASelectedShapesChangeIsRedrawn) {
    board::owned_shape_state().shape_list.append(
        board_test::shape(board::ShapeKind::rectangle, {10, 10, 60, 60}, board_test::white));
    board::owned_shape_state().selected_shape = 1;
    choose(ui.颜色器_刷子色, board_test::red);
    EXPECT_EQ(board_test::pixel(pb.main().image(), 30, 30), board_test::red);
}

// Filling a control changes its text or index, which would normally run its handler. With a shape
// selected that handler would write the board's value into the shape, for example pen width 4 over
// the rectangle's 2. The test gives the board and the shapes different values so that any such
// write shows.
TEST_F(PropertiesPanelTest, SyncFillsFromTheBoardAndChangesNothing) {
    platform::DrawingBoard& main = pb.main();
    main.set_pen_colour(0x111111);
    main.set_brush_colour(0x222222);
    main.set_text_colour(0x333333);
    main.set_text_back_colour(0x444444);
    main.set_background_colour(0x555555);
    main.set_font_size(17);
    main.set_pen_width(4);
    main.set_pen_type(5);
    main.set_brush_type(20);
    board::ShapeRecord rectangle = board_test::shape(board::ShapeKind::rectangle, {10, 10, 60, 60});
    rectangle.style.pen_colour = 0x0000FF;
    rectangle.style.pen_width = 2;
    board::ShapeRecord text = board_test::shape(board::ShapeKind::text, {70, 70, 150, 90});
    text.text = QStringLiteral("字");
    text.style.font.size = 30;
    board::owned_shape_state().shape_list.append(rectangle);
    board::owned_shape_state().shape_list.append(text);
    // Paints the two shapes before the snapshots are taken, so the screen and canvas bytes
    // compared below include them.
    board::redraw_board(0);
    // The user's own edits earlier in the run.
    ui.编辑框1->setText("18");
    // The handlers are live at this point. If panel_ready were false they would be idle anyway,
    // and finding nothing changed after the sync would prove nothing about how the sync holds them
    // back.
    ASSERT_EQ(board::panel_state().panel_ready, true);

    // The two selections cover different handlers: the rectangle takes pen and brush edits, the
    // text takes font and text colour edits.
    for (int selected : {1, 2}) {
        SCOPED_TRACE(selected);
        board::owned_shape_state().selected_shape = selected;
        // Snapshots are renewed for each selection and cover the file, the main board's screen,
        // the canvas image and the board style, since a stray handler could touch one of them
        // without the others.
        const QByteArray ini = pb.ini_bytes();
        const QByteArray screen = main.screen_bmp();
        const QByteArray canvas = pb.canvas().image_bmp();
        const board::ShapeStyle board_style = board::style_from_board();

        board::sync_properties_panel();

        EXPECT_EQ(board::owned_shape_state().shape_list.at(1).style, rectangle.style);
        EXPECT_EQ(board::owned_shape_state().shape_list.at(2).style, text.style);
        EXPECT_EQ(pb.ini_bytes(), ini);
        EXPECT_EQ(main.screen_bmp(), screen);
        EXPECT_EQ(pb.canvas().image_bmp(), canvas);
        EXPECT_EQ(board::style_from_board(), board_style);
        EXPECT_EQ(main.size(), QSize(568, 387));
        EXPECT_EQ(board::panel_state().panel_ready, true) << "the panel stays live afterwards";
    }
    // A shape is still selected here, yet the controls show the board's own values: the width box
    // reads 4 and not the rectangle's 2, and the size box 17 and not the text's 30.
    EXPECT_EQ(ui.画板宽框->text(), "568");
    EXPECT_EQ(ui.画板高框->text(), "387");
    EXPECT_EQ(ui.颜色器_画笔色->colour(), 0x111111u);
    EXPECT_EQ(ui.颜色器_刷子色->colour(), 0x222222u);
    EXPECT_EQ(ui.颜色器_字体色->colour(), 0x333333u);
    EXPECT_EQ(ui.颜色器_字体背景->colour(), 0x444444u);
    EXPECT_EQ(ui.颜色器_背景色->colour(), 0x555555u);
    EXPECT_EQ(ui.字体大小框->text(), "17");
    EXPECT_EQ(ui.画笔粗细框->text(), "4");
    EXPECT_EQ(ui.画笔类型框->currentIndex(), 5);
    EXPECT_EQ(ui.刷子类型框->currentIndex(), 20);
    EXPECT_EQ(ui.编辑框1->text(), "18") << "the spray settings are not the board's";

    // Showing a shape on the panel holds the handlers too.
    const QByteArray ini = pb.ini_bytes();
    // Showing a shape does change the boxes, the pen width from 4 to 2 and the font size from 17
    // to 30, but neither the shapes nor the file may follow.
    board::show_shape_on_properties_panel(board::owned_shape_state().shape_list.at(1));
    board::show_shape_on_properties_panel(board::owned_shape_state().shape_list.at(2));
    EXPECT_EQ(ui.画笔粗细框->text(), "2");
    EXPECT_EQ(ui.字体大小框->text(), "30");
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).style, rectangle.style);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(2).style, text.style);
    EXPECT_EQ(pb.ini_bytes(), ini);
}

// Text that is no number counts as too small and becomes 1, and leading digits are used, so
// "12abc" gives 12. A side is held between 1 and 16384, and both boards must take the same result.
TEST_F(PropertiesPanelTest, TypedSizesStayWithinTheLimits) {
    const struct {
        const char* width;
        const char* height;
        QSize board;
    } cases[] = {
        {"0", "10", {1, 10}}, {"-5", "abc", {1, 1}}, {"99999", "20", {16384, 20}}, {"12abc", "7", {12, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Only the main board is put back to 100 by 100, so each row starts from a known size; the
        // canvas has to follow through the panel's handlers.
        pb.main().set_board_size(100, 100);
        ui.画板宽框->setText(c.width);
        ui.画板高框->setText(c.height);
        EXPECT_EQ(pb.main().size(), c.board);
        EXPECT_EQ(pb.canvas().size(), c.board);
    }
    pb.main().set_board_size(568, 387);
    // The area: the side being set gives way (boards that large are not made here).
    EXPECT_EQ(board::clamp_user_size(16384, 16384, false), QSize(3906, 16384));
    // 8000 by 8000 is 64,000,000 pixels and passes unchanged. In the call above the height of
    // 16384 is kept and the width drops to 3906, since 3906 times 16384 is 63,995,904 while 3907
    // would give 64,012,288.
    EXPECT_EQ(board::clamp_user_size(8000, 8000, false), QSize(8000, 8000));

    const struct {
        const char* text;
        int width;
    } erasers[] = {{"0", 1}, {"-3", 1}, {"x", 1}, {"99999", 16384}, {"25", 25}};
    for (const auto& e : erasers) {
        ui.编辑框_橡皮宽->setText(e.text);
        EXPECT_EQ(pb.eraser->width(), e.width) << e.text;
    }
    const struct {
        const char* text;
        // Half the typed number, rounded down and never below 1: 25 gives 12, 3 gives 1, and 1
        // would give 0 but is raised to 1.
        int radius;
    } ranges[] = {{"25", 12}, {"1", 1}, {"0", 1}, {"-8", 1}, {"3", 1}, {"4", 2}};
    for (const auto& r : ranges) {
        ui.编辑框1->setText(r.text);
        EXPECT_EQ(board::panel_state().spray_range, r.radius) << r.text;
        // The limit applies to the radius in use and not to the file, so "0" and "-8" are stored
        // just as they stand.
        EXPECT_EQ(pb.ini_values()["喷射范围"], QString::fromUtf8(r.text)) << "stored as typed";
    }
}

// Uses its own PanelBoards because the settings must be in the file and the pen width on the board
// before the panel is loaded. Two of the three spray keys are written beforehand, so the range has
// to fall back to its default.
TEST(PropertiesPanelCreation, ReadsTheSpraySettingsAndFillsWithoutWritingBack) {
    PanelBoards pb;
    settings::write_drawing_setting("喷射速度", "33");
    settings::write_drawing_setting("喷枪颜色", "255");
    pb.main().set_pen_width(6);
    Ui::PropertiesPanel& ui = pb.open_panel();
    EXPECT_EQ(ui.编辑框1->text(), "10") << "a missing range shows its default";
    EXPECT_EQ(board::panel_state().spray_range, 5);
    EXPECT_EQ(board::panel_state().spray_speed, 33);
    EXPECT_EQ(ui.颜色器_喷枪->colour(), 255u);
    EXPECT_EQ(ui.编辑框3->text(), "10");
    EXPECT_EQ(ui.画笔粗细框->text(), "6");
    // The default range of 10 is now in the file next to the two keys written above. There is no
    // pen width key although its box was filled with 6, so filling the board's controls stored
    // nothing.
    EXPECT_EQ(pb.ini_values(), (std::map<QString, QString>{
                                   {"喷射范围", "10"}, {"喷射速度", "33"}, {"喷枪颜色", "255"}}));
    EXPECT_EQ(board::panel_state().panel_ready, true) << "shown and filled";
    EXPECT_TRUE(pb.item.isChecked());
    EXPECT_EQ(board::properties_panel()->size(), QSize(187, 577));
    EXPECT_EQ(board::properties_panel()->windowTitle(), "属性设置");
    // The indexes therefore run from 0 to 55, which makes the 55 used in the first table the last
    // brush type.
    EXPECT_EQ(ui.刷子类型框->count(), 56);
    EXPECT_EQ(ui.画出方式框->currentIndex(), 12);
    EXPECT_TRUE(ui.标签_颜色指示->isHidden());
    EXPECT_FALSE(ui.选择框_圆角矩->isHidden());
}

// Closing is turned into hiding: close() returns false because the widget refuses to close, and
// the same panel object stays loaded for the next toggle. The menu item has to follow visibility
// on both routes, closing and toggling.
TEST_F(PropertiesPanelTest, ClosingHidesAndUnchecksAndTheToggleShowsItAgain) {
    board::PropertiesPanel* panel = board::properties_panel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->close());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(pb.item.isChecked());
    board::toggle_properties_panel();
    EXPECT_EQ(board::properties_panel(), panel) << "loaded once";
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(pb.item.isChecked());
    board::toggle_properties_panel();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(pb.item.isChecked());
}

// Pressing a colour control records it as the target before the dialog has an answer, so the
// record remains even when the dialog is cancelled. The chooser returning nullopt plays that
// cancelled dialog.
TEST_F(PropertiesPanelTest, PressingAColourControlMarksItForThePicker) {
    platform::ColourControl::set_chooser_for_tests([](std::uint32_t, QWidget*) { return std::nullopt; });
    QTest::mouseClick(ui.颜色器_刷子色, Qt::LeftButton);
    EXPECT_EQ(board::panel_state().colour_picked, true);
    EXPECT_EQ(board::panel_state().colour_target_ctl, board::ColourTarget::brush);
    EXPECT_EQ(pb.main().brush_colour(), board_test::white) << "a cancelled dialog changes nothing";

    // The picker's return: a colour put into the control, then applied as that control's.
    ui.颜色器_刷子色->set_colour(0x0000FF);
    EXPECT_EQ(pb.main().brush_colour(), board_test::white) << "a colour set from code reports nothing";
    // Needed as a separate step because set_colour sends no signal; without it the control would
    // show the new colour while the board and the file kept the old one.
    board::apply_colour(board::ColourTarget::brush, 0x0000FF);
    EXPECT_EQ(pb.main().brush_colour(), 0x0000FFu);
    EXPECT_EQ(board::panel_state().colour_target_ctl, board::ColourTarget::brush);
    EXPECT_EQ(pb.ini_values()["刷子颜色"], "255");
}

// Clearing panel_ready by hand puts the loaded panel back in the state it has while being filled.
// Board edits must then be ignored, whereas the spray boxes act regardless.
TEST_F(PropertiesPanelTest, HandlersWaitUntilThePanelIsReady) {
    board::owned_panel_state().panel_ready = false;
    pb.remove_ini();
    ui.画笔粗细框->setText("9");
    choose(ui.颜色器_画笔色, 0x0000FF);
    ui.画板宽框->setText("50");
    EXPECT_EQ(pb.main().pen_width(), 1);
    EXPECT_EQ(pb.main().pen_colour(), 0u);
    EXPECT_EQ(pb.main().width(), 568);
    // Looked at before the spray speed is typed, because that edit does not wait and would put its
    // own key in the file.
    EXPECT_TRUE(pb.ini_values().empty());
    ui.编辑框2->setText("5");
    EXPECT_EQ(board::panel_state().spray_speed, 5) << "the spray settings do not wait";
}

}  // namespace

namespace {

// The target left by the old panel must not carry over to a new one. Otherwise the picker would
// apply its colour to a control that was not pressed since the panel was made.
TEST(PropertiesPanelPicker, APanelMadeAgainGivesThePickerNoTarget) {
    PanelBoards pb;
    pb.open_panel();
    board::colour_control_pressed(board::ColourTarget::background);
    board::destroy_properties_panel();
    // Destroying the panel does not go through the toggle, so the item is unchecked here to let
    // the toggle in open_panel start from the hidden state, as on first opening.
    if (QAction* item = board::properties_panel_item()) item->setChecked(false);
    // A new reference is needed, since the form behind the earlier one went with the destroyed
    // panel.
    Ui::PropertiesPanel& ui = pb.open_panel();
    board::show_picked_colour(0x00FF00);
    board::apply_picked_colour();
    EXPECT_FALSE(board::panel_state().colour_target_ctl);
    EXPECT_NE(ui.颜色器_背景色->colour(), 0x00FF00u);
    EXPECT_EQ(pb.main().background_colour(), board_test::white);
}

// Follows the picker's whole return for each target: press, read-out, apply. The target alone must
// decide which control, which board attribute and which key take the colour.
TEST(PropertiesPanelPicker, EachColourTargetSetsItsAttribute) {
    const struct {
        board::ColourTarget target;
        const char* tag;  // the control's tag in the panel's form
        std::function<std::uint32_t(const Board&)> attribute;  // nullptr: the spray's, stored only
        const char* key;
    } cases[] = {
        {board::ColourTarget::pen, "1", [](const Board& b) { return b.pen_colour(); }, "画笔颜色"},
        {board::ColourTarget::brush, "2", [](const Board& b) { return b.brush_colour(); }, "刷子颜色"},
        {board::ColourTarget::spray, "3", nullptr, "喷枪颜色"},
        {board::ColourTarget::text, "4", [](const Board& b) { return b.text_colour(); }, "文本颜色"},
        {board::ColourTarget::text_back, "5", [](const Board& b) { return b.text_back_colour(); }, ""},
        {board::ColourTarget::background, "6", [](const Board& b) { return b.background_colour(); }, "画板背景色"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // Made anew for each row and destroyed before the next, because its constructor and
        // destructor set and clear the global text box, eraser, timers and menu item; two alive at
        // once would undo each other.
        PanelBoards pb;
        pb.open_panel();
        platform::ColourControl* control = board::properties_panel()->colour_control(c.target);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->tag(), QString::fromUtf8(c.tag));
        // The picker's return: the control pressed last takes the read-out's colour, which is
        // applied as that control's.
        board::colour_control_pressed(c.target);
        // Comes after the panel is opened, because opening stores the default spray range and that
        // key would upset the exact comparison at the end.
        pb.remove_ini();
        board::show_picked_colour(0xC0FFEE);
        board::apply_picked_colour();
        EXPECT_EQ(control->colour(), 0xC0FFEEu);
        EXPECT_EQ(board::panel_state().colour_target_ctl, c.target);
        if (c.attribute) {
            EXPECT_EQ(c.attribute(pb.main()), 0xC0FFEEu);
        }
        std::map<QString, QString> keys;
        // The file holds colours in decimal, so 0xC0FFEE is expected as 12648430.
        if (*c.key) keys[QString::fromUtf8(c.key)] = QString::number(0xC0FFEE);
        EXPECT_EQ(pb.ini_values(), keys);
    }
}

}  // namespace

namespace {

// The picker works in two steps. show_picked_colour changes only the read-out, and
// apply_picked_colour then hands that colour to the control pressed last, which sets both boards
// and the file. The target is kept, so a second pick goes to the same control.
TEST_F(PropertiesPanelTest, ThePickersReadOutAndReturnReachTheControlLastPressed) {
    board::colour_control_pressed(board::ColourTarget::background);
    board::show_picked_colour(0x00FF00);
    EXPECT_EQ(ui.编辑框_颜色值->text(), "65280");
    EXPECT_EQ(ui.标签_颜色指示->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(pb.main().background_colour(), board_test::white) << "the read-out alone changes nothing";

    board::apply_picked_colour();
    EXPECT_EQ(ui.颜色器_背景色->colour(), 0x00FF00u);
    EXPECT_EQ(pb.main().background_colour(), 0x00FF00u);
    EXPECT_EQ(pb.canvas().background_colour(), 0x00FF00u);
    EXPECT_EQ(pb.ini_values()["画板背景色"], "65280");
    EXPECT_EQ(board::panel_state().colour_target_ctl, board::ColourTarget::background) << "it stays the target";

    choose(ui.颜色器_喷枪, 0x0000FF);
    EXPECT_EQ(board::spray_colour_on_panel(), std::optional<std::uint32_t>(0x0000FF));
    // A size shown on the panel is not typed: the board keeps its own.
    board::show_board_size_on_panel(20, 30);
    EXPECT_EQ(ui.画板宽框->text(), "20");
    EXPECT_EQ(pb.main().size(), QSize(568, 387));
}

// Every key resizes the board at once, so it passes through a width of 3 on the way to 350. Pixels
// beyond that edge are gone by then, and the backdrop and the rectangle can reappear only by being
// drawn again from the shape list.
TEST_F(PropertiesPanelTest, TypingABoardSizeKeepsTheFrameAndTheShapesAtEveryKeystroke) {
    board::ShapeRecord backdrop =
        board_test::picture_shape(board_test::solid_picture(568, 387, board_test::blue), {0, 0, 568, 387});
    // The first point carries the mark that makes this picture the frame's backdrop instead of an
    // ordinary picture shape.
    backdrop.points.front() = board::Point(0, board::FRAME_BACKDROP_MARK);
    board::owned_shape_state().shape_list.append(backdrop);
    board::owned_shape_state().shape_list.append(
        board_test::shape(board::ShapeKind::rectangle, {300, 100, 340, 140}, board_test::green));
    board::redraw_board(0);
    board::place_board_grips();
    // The board is 3, then 35, then 350 pixels wide on the way.
    ui.画板宽框->selectAll();
    QTest::keyClicks(ui.画板宽框, "350");
    EXPECT_EQ(ui.画板宽框->text(), "350");
    // An assertion, because the pixel read at x = 349 below needs a board at least 350 wide.
    ASSERT_EQ(pb.main().size(), QSize(350, 387));
    EXPECT_EQ(pb.canvas().size(), QSize(350, 387));
    const QImage& shown = pb.main().screen();
    EXPECT_EQ(board_test::pixel(shown, 349, 10), board_test::blue) << "the frame";
    EXPECT_EQ(board_test::pixel(shown, 320, 120), board_test::green) << "the shape";
    // shown refers to the board's own image, so a copy is needed to keep the state before the
    // redraw. Equality afterwards means typing had already left the screen as a full redraw would.
    const QImage before = shown.copy();
    board::redraw_board(0);
    EXPECT_EQ(pb.main().screen(), before);
    EXPECT_EQ(pb.boards.grips[0]->x(), 350) << "the grips stand at the new edge";
}

// A drag from (50, 60) to (250, 160) crops the board to 200 by 100. The boxes must show that size
// without their handlers running, which would resize the board a second time.
TEST_F(PropertiesPanelTest, ACropShowsTheNewSizeInTheSizeBoxes) {
    platform::set_message_box_answerer([](const QString&, int, const QString&) { return int(platform::answer_yes); });
    board::owned_tool_state().current_tool = board::Tool::crop;
    board::board_left_down(50, 60, 0);
    board::board_mouse_move(100, 100, 0);
    board::board_mouse_move(250, 160, 0);
    board::board_left_up(250, 160, 0);
    // Removed before the first assertion, since a failed ASSERT leaves the test at once and would
    // leave the answerer in place for the tests that follow.
    platform::set_message_box_answerer(nullptr);
    ASSERT_EQ(pb.main().size(), QSize(200, 100));
    EXPECT_EQ(ui.画板宽框->text(), "200");
    EXPECT_EQ(ui.画板高框->text(), "100");
    EXPECT_EQ(pb.main().size(), QSize(200, 100)) << "showing the size does not type it";
}

// The panel is never opened here, so each call has to cope with there being no controls. The two
// queries about the panel's contents answer false and no value, and applying a pen colour directly
// must not write its key to the file.
TEST(PropertiesPanelAbsent, CallsWithoutAPanelDoNothing) {
    PanelBoards pb;
    board::sync_properties_panel();
    board::show_picked_colour(1);
    board::apply_picked_colour();
    board::apply_colour(board::ColourTarget::pen, 1);
    board::show_board_size_on_panel(1, 1);
    board::show_round_rect_controls(true);
    EXPECT_FALSE(board::round_rect_controls_shown());
    EXPECT_FALSE(board::spray_colour_on_panel());
    EXPECT_FALSE(board::properties_panel_loaded());
    EXPECT_TRUE(pb.ini_values().empty());
}

}  // namespace
