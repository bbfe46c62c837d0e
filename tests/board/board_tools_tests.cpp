// The freehand, polygon and text tools, the spray, the eraser and the board's grips, driven
// through the board's own input signals (and the text box's keys, the timers' ticks, the
// eraser square's and the grips' mouse events).
#include "board/board_canvases.h"
#include "board/panel/settings_file.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/board_grips.h"
#include "board/tools/polygon_tool.h"
#include "board/tools/spray_eraser.h"
#include "board/tools/text_tool.h"
#include "board/work_boards.h"
#include "platform/sys/paths.h"
#include "platform/text/gbk.h"
#include "support/board_tools_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using board::Point;
using board::Rect;
using namespace board_test;

// Each test gets its own boards. The fixtures for the spray, the eraser and the grips build on
// this one and add their starting state in SetUp.
class BoardTools : public ::testing::Test {
protected:
    ToolBoards boards;
};

// ---- Freehand and polygon ----

TEST_F(BoardTools, FreehandRecordsThePressAndEveryMove) {
    board::owned_tool_state().current_tool = board::Tool::freehand;
    std::vector<Point> moves;
    // x runs from 101 to 150, and y zigzags between 100 (k % 7 is 0) and 118 (k % 7 is 6).
    for (int k = 1; k <= 50; ++k) moves.emplace_back(100 + k, 100 + (k % 7) * 3);
    boards.drag({100, 100}, moves);
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    const board::ShapeRecord& line = board::owned_shape_state().shape_list.at(1);
    EXPECT_EQ(line.kind, board::ShapeKind::freehand);
    // The press point plus the 50 moves.
    ASSERT_EQ(line.point_count(), 51);
    EXPECT_EQ(line.points.front(), Point(100, 100));
    EXPECT_EQ(line.points.back(), moves.back());
    // The left edge 100 comes from the press alone, and the bottom edge 118 from the highest
    // zigzag, 100 + 6 * 3.
    EXPECT_EQ(line.bounds, (Rect{100, 100, 150, 118}));
    EXPECT_EQ(line.style, board::style_from_board());
    EXPECT_EQ(board::tool_state().polygon_open, false);
}

TEST_F(BoardTools, FreehandBoundsSpanAPressPointOnTheRightOrBelow) {
    board::owned_tool_state().current_tool = board::Tool::freehand;
    // The moves go up and to the left, so the press supplies the right and bottom edges. Bounds
    // taken from the moves alone would stop at 150 and 170.
    boards.drag({200, 200}, {{150, 170}, {120, 160}});
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (Rect{120, 160, 200, 200}));
}

TEST_F(BoardTools, FreehandClickMakesNothing) {
    board::owned_tool_state().current_tool = board::Tool::freehand;
    // With no moves the drag is a bare press and release, and a single point is not kept as a
    // shape.
    boards.drag({200, 200}, {});
    EXPECT_EQ(board::owned_shape_state().shape_list.count(), 0);
}

TEST_F(BoardTools, FreehandStrokesAreTheShapesImage) {
    board::owned_tool_state().current_tool = board::Tool::freehand;
    boards.main->set_pen_colour(red);
    boards.drag({10, 10}, {{40, 10}, {40, 60}, {90, 90}});
    // The strokes drawn live are kept here, so that the redraw from the shape record can be
    // compared with them pixel by pixel.
    const QImage shown = boards.main->screen().copy();
    EXPECT_EQ(pixel(shown, 25, 10), red);
    board::redraw_board(0);
    EXPECT_EQ(boards.main->screen(), shown);
}

// The steps fed to the board, and the record expected from them. For a case that makes no shape
// the bounds are not looked at.
struct PolygonCase {
    const char* what;
    std::vector<Step> steps;
    std::vector<Point> points;  // empty: no shape
    Rect bounds;
};

TEST_F(BoardTools, PolygonTable) {
    // The first press stores a point and its release stores another, so a plain first click at
    // (10, 10) gives that point twice; each later click adds one. A polygon is kept from three
    // stored points on: one click gives two and makes nothing, two clicks give three and make a
    // shape. The right click itself adds no point, or one click followed by a right click at (60,
    // 60) would already make a shape.
    const std::vector<PolygonCase> cases = {
        {"three clicks and a right click",
         {{Step::press, 10, 10}, {Step::release, 10, 10}, {Step::move, 50, 10},
          {Step::move, 100, 10}, {Step::press, 100, 10}, {Step::release, 100, 10},
          {Step::move, 100, 100}, {Step::press, 100, 100}, {Step::release, 100, 100},
          {Step::right, 100, 100}},
         {{10, 10}, {10, 10}, {100, 10}, {100, 100}},
         {10, 10, 100, 100}},
        {"one click and a right click", {{Step::press, 10, 10}, {Step::release, 10, 10},
          {Step::move, 60, 60}, {Step::right, 60, 60}}, {}, {}},
        {"two clicks and a right click",
         {{Step::press, 10, 10}, {Step::release, 10, 10}, {Step::move, 60, 20},
          {Step::press, 60, 20}, {Step::release, 60, 20}, {Step::right, 60, 20}},
         {{10, 10}, {10, 10}, {60, 20}},
         {10, 10, 60, 20}},
        {"a first press dragged gives the first edge",
         {{Step::press, 10, 10}, {Step::move, 40, 30}, {Step::release, 40, 30},
          {Step::move, 80, 5}, {Step::press, 80, 5}, {Step::release, 80, 5},
          {Step::right, 80, 5}},
         {{10, 10}, {40, 30}, {80, 5}},
         {10, 5, 80, 30}},
        // A press is ignored while building (it only moves last_point); a drag that comes back
        // to rest exactly there finishes the polygon on release.
        {"resting on the last point",
         {{Step::press, 10, 10}, {Step::release, 10, 10}, {Step::move, 100, 10},
          {Step::press, 100, 10}, {Step::release, 100, 10}, {Step::move, 100, 60},
          {Step::press, 100, 60}, {Step::release, 100, 60}, {Step::move, 150, 60},
          {Step::press, 150, 60}, {Step::move, 151, 61}, {Step::move, 150, 60},
          {Step::release, 150, 60}},
         {{10, 10}, {10, 10}, {100, 10}, {100, 60}},
         {10, 10, 100, 60}},
        // A right click while resting there finishes it too (and opens no menu).
        {"right click resting on the last vertex",
         {{Step::press, 10, 10}, {Step::release, 10, 10}, {Step::move, 100, 10},
          {Step::press, 100, 10}, {Step::release, 100, 10}, {Step::move, 100, 60},
          {Step::press, 100, 60}, {Step::release, 100, 60}, {Step::move, 99, 60},
          {Step::move, 100, 60}, {Step::right, 100, 60}},
         {{10, 10}, {10, 10}, {100, 10}, {100, 60}},
         {10, 10, 100, 60}},
    };
    board::owned_tool_state().current_tool = board::Tool::polygon;
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases run on the same boards, so the list is emptied and the menu hidden before
        // each. The tool needs no reset, because every case must end with mouse_state 0 and no
        // open polygon.
        board::owned_shape_state().shape_list.clear();
        boards.menu->hide();
        boards.run(c.steps);
        EXPECT_EQ(board::tool_state().mouse_state, 0);
        EXPECT_EQ(board::tool_state().polygon_open, false);
        // A right click that ends a polygon is used up by it and must not open the menu as well.
        EXPECT_FALSE(boards.menu->isVisible());
        if (c.points.empty()) {
            EXPECT_EQ(board::owned_shape_state().shape_list.count(), 0);
            continue;
        }
        ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
        EXPECT_EQ(board::owned_shape_state().shape_list.at(1).kind, board::ShapeKind::polygon);
        EXPECT_EQ(board::owned_shape_state().shape_list.at(1).points, c.points);
        EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, c.bounds);
    }
}

TEST_F(BoardTools, PolygonPlainClickDoesNotRestOnTheVertex) {
    // The server's sub-pixel move after a click lands on the same pixel: the board drops it.
    board::owned_tool_state().current_tool = board::Tool::polygon;
    boards.run({{Step::press, 10, 10}, {Step::release, 10, 10}, {Step::move, 10, 10},
                {Step::move, 60, 10}, {Step::press, 60, 10}, {Step::release, 60, 10},
                {Step::move, 60, 10}});
    // State 1 means the polygon is still being built, and state 2 that the pointer rests on the
    // last vertex. Had the repeated move at (60, 10) counted as resting, the next press would
    // start a new polygon instead of adding to this one.
    EXPECT_EQ(board::tool_state().mouse_state, 1);
    boards.run({{Step::move, 60, 70}, {Step::press, 60, 70}, {Step::release, 60, 70}});
    // The list holds (10, 10) twice, then (60, 10) and (60, 70).
    EXPECT_EQ(board::tool_state().point_list.size(), 4u) << "the third click added a vertex";
    EXPECT_EQ(board::owned_shape_state().shape_list.count(), 0);
}

TEST_F(BoardTools, PolygonPressWhileRestingStartsAnew) {
    board::owned_tool_state().current_tool = board::Tool::polygon;
    // Moving off to (51, 10) and back is what makes the pointer rest on the vertex; a move that
    // stays on the same pixel does not.
    boards.run({{Step::press, 10, 10}, {Step::release, 10, 10}, {Step::move, 50, 10},
                {Step::press, 50, 10}, {Step::release, 50, 10}, {Step::move, 51, 10},
                {Step::move, 50, 10}});
    ASSERT_EQ(board::tool_state().mouse_state, 2);
    boards.run({{Step::press, 200, 200}});
    // The press drops the points gathered so far and begins again with its own.
    EXPECT_EQ(board::tool_state().point_list, (std::vector<Point>{{200, 200}}));
    EXPECT_EQ(board::tool_state().mouse_state, 1);
    // The release adds a second point, which is still too few, so the right click ends the polygon
    // without a shape.
    boards.run({{Step::release, 200, 200}, {Step::right, 200, 200}});
    EXPECT_EQ(board::owned_shape_state().shape_list.count(), 0);
}

// ---- Text ----

void key(QWidget* target, int code, Qt::KeyboardModifiers modifiers) {
    // sendEvent delivers the key straight to the target and returns once it is handled, so the
    // event can live on the stack and the target needs no keyboard focus. No key release follows.
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(target, &press);
}

TEST_F(BoardTools, TextBandPlacesTheBox) {
    board::owned_tool_state().current_tool = board::Tool::text;
    boards.box->setText(QStringLiteral("kept"));
    // The band is pulled up and to the left, so its corners have to be put in order before they
    // become the box's place and size.
    boards.drag({200, 150}, {{180, 120}, {100, 50}});
    EXPECT_FALSE(boards.box->isHidden());
    EXPECT_EQ(boards.box->geometry(), QRect(100, 50, 100, 100));
    // This rectangle holds the right and bottom edges, 200 and 150, where the box's geometry holds
    // a width and a height of 100.
    EXPECT_EQ(board::selection_state().selected_rect, (Rect{100, 50, 200, 150}));
    // Zero means that the box belongs to no shape yet, so committing it would add a new one.
    EXPECT_EQ(board::tool_state().edited_text_shape, 0);
    EXPECT_EQ(boards.box->text(), QStringLiteral("kept")) << "placing keeps the text";
    EXPECT_TRUE(board::selection_state().handles_shown);
    // A right edge of 0 stands for no band on the board.
    EXPECT_EQ(board::tool_state().rubber_band.right, 0);
}

TEST_F(BoardTools, TextBandTooSmallIsErased) {
    board::owned_tool_state().current_tool = board::Tool::text;
    const QImage before = boards.main->screen().copy();
    // The band ends 5 pixels wide and 40 high: one short side is enough to refuse it. The screen
    // must then match the earlier copy, with no trace of the band left.
    boards.drag({100, 100}, {{103, 120}, {105, 140}});
    EXPECT_TRUE(boards.box->isHidden());
    EXPECT_EQ(boards.main->screen(), before);
    EXPECT_EQ(board::tool_state().rubber_band.right, 0);
}

TEST_F(BoardTools, TextBoxHandleSevenWidensIt) {
    board::owned_tool_state().current_tool = board::Tool::text;
    boards.drag({100, 50}, {{200, 150}});
    const QRect placed = boards.box->geometry();
    // Handle 7 sits on the left edge. Its rectangle supplies the height to press at, and the box
    // supplies x, one pixel outside its edge.
    const Rect h = board::handle_rect(7);
    const int y = (h.top + h.bottom) / 2;
    boards.run({{Step::press, placed.x() - 1, y}});
    EXPECT_EQ(board::tool_state().drag_part, 7);
    // From x - 1 to x - 21 is 20 pixels to the left, so the box grows by 20 while its right edge
    // stays where it was.
    boards.run({{Step::move, placed.x() - 21, y}, {Step::release, placed.x() - 21, y}});
    EXPECT_EQ(boards.box->width(), placed.width() + 20);
    EXPECT_EQ(boards.box->x() + boards.box->width(), placed.x() + placed.width());
    EXPECT_EQ(board::selection_state().selected_rect, (Rect{80, 50, 200, 150})) << "handles round the new box";
}

TEST_F(BoardTools, TextOpensOnAShapeAndCommitsWithCtrlEnterOnly) {
    board::ShapeRecord text = shape(board::ShapeKind::text, {10, 10, 60, 30});
    text.text = QStringLiteral("甲乙丙");
    text.style.font.size = 12;
    text.style.text_colour = blue;
    board::owned_shape_state().shape_list.append(text);
    board::owned_tool_state().current_tool = board::Tool::text;
    boards.drag({20, 20}, {});
    ASSERT_FALSE(boards.box->isHidden());
    // The box opens one pixel up and left of the shape and 10 larger each way: the shape is 50 by
    // 20, so the box is 60 by 30 at (9, 9).
    EXPECT_EQ(boards.box->geometry(), QRect(9, 9, 60, 30));
    EXPECT_EQ(boards.box->text(), QStringLiteral("甲乙丙"));
    // 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels.
    EXPECT_EQ(boards.box->font().pixelSize(), 16) << "the shape's own font";
    EXPECT_EQ(boards.box->palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(board::tool_state().edited_text_shape, 1);
    EXPECT_EQ(board::owned_shape_state().selected_shape, 0);

    // The spy counts how often the box itself handles Enter. That tells a key that reached the box
    // from one taken before it got there.
    QSignalSpy returned(boards.box, &QLineEdit::returnPressed);
    key(boards.box, Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(returned.count(), 1) << "a plain Enter goes to the box";
    EXPECT_FALSE(boards.box->isHidden());
    // The keypad's Enter has its own key code and carries an extra modifier, and it must commit
    // just like the main one.
    key(boards.box, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(returned.count(), 1) << "Ctrl+Enter is swallowed";
    EXPECT_TRUE(boards.box->isHidden());
    EXPECT_TRUE(boards.box->text().isEmpty());
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    // The commit adds one pixel to the box's corner and keeps the box's size: (9, 9) with 60 by 30
    // becomes 10, 10, 70, 40. The shape is thus 10 wider and 10 higher than before it was opened.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (Rect{10, 10, 70, 40}));
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).text, QStringLiteral("甲乙丙"));
    // The commit replaces the style as well as the text and the bounds.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).style, board::style_from_board());
}

TEST_F(BoardTools, DoubleByteTextEditedAndCommittedTwice) {
    board::owned_tool_state().current_tool = board::Tool::text;
    // The band gives a box at (100, 100) of 60 by 30, which the commit turns into the bounds 101,
    // 101, 161, 131.
    boards.drag({100, 100}, {{160, 130}});
    boards.box->setText(QStringLiteral("第一行"));
    key(boards.box, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (Rect{101, 101, 161, 131}));
    for (const QString& edit : {QStringLiteral("第一行，改过"), QStringLiteral("再改：中文ＡＢ")}) {
        // A click without moves, inside the shape's bounds, opens the box on that shape instead of
        // placing a new one.
        boards.drag({120, 110}, {});
        ASSERT_EQ(boards.box->text(), board::owned_shape_state().shape_list.at(1).text);
        boards.box->setText(edit);
        key(boards.box, Qt::Key_Return, Qt::ControlModifier);
        // Committing an opened shape replaces its record, so the list must not grow.
        ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
        EXPECT_EQ(board::owned_shape_state().shape_list.at(1).text, edit);
        // GBK can hold every character of these strings, full-width letters and comma included, so
        // the way there and back must change nothing.
        EXPECT_EQ(
            platform::from_gbk(platform::to_gbk(board::owned_shape_state().shape_list.at(1).text)),
            edit);
    }
    // Each unchanged commit of an opened box widens and heightens the shape by 10.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (Rect{101, 101, 181, 151}));
}

TEST_F(BoardTools, CommitIntoAShapeReplacedMeanwhileMakesANewText) {
    board::ShapeRecord first = shape(board::ShapeKind::text, {10, 10, 60, 30});
    first.text = QStringLiteral("一");
    board::ShapeRecord second = shape(board::ShapeKind::text, {200, 10, 260, 30});
    second.text = QStringLiteral("二");
    board::owned_shape_state().shape_list.append(first);
    board::owned_shape_state().shape_list.append(second);
    board::owned_tool_state().current_tool = board::Tool::text;
    boards.drag({220, 20}, {});
    ASSERT_EQ(board::tool_state().edited_text_shape, 2);
    // The remembered number 2 now points at the other text. Writing to it by number alone would
    // overwrite the first shape.
    board::owned_shape_state().shape_list.move(2, 1);  // reordered while the box is open
    boards.box->setText(QStringLiteral("三"));
    key(boards.box, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 3);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).text, QStringLiteral("二"));
    EXPECT_EQ(board::owned_shape_state().shape_list.at(2).text, QStringLiteral("一"));
    EXPECT_EQ(board::owned_shape_state().shape_list.at(2).bounds, first.bounds);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(3).text, QStringLiteral("三"));
    // The new shape is placed from the box, which had opened on the second text: 200, 10, 260, 30
    // grows by 10 each way.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(3).bounds, (Rect{200, 10, 270, 40}));
}

// ---- Spray ----

class Spray : public BoardTools {
protected:
    void SetUp() override {
        board::owned_tool_state().current_tool = board::Tool::spray;
        // A fixed seed gives the same dots on every run, so the checks on their number and place
        // do not vary.
        board::seed_spray_random(7);
        board::owned_panel_state().spray_speed = 50;
        board::owned_panel_state().spray_range = 10;
        // The hooks are copied, changed in one place and installed again, which leaves the others
        // as they were.
        board::PanelHooks hooks = board::panel_hooks();
        hooks.spray_colour = [] { return std::optional<std::uint32_t>(red); };
        board::install_panel_hooks(hooks);
    }
    // Ticks are sent by hand, so the tests need no waiting and know exactly how many happened.
    void tick(int times) {
        for (int k = 0; k < times; ++k) emit boards.spray_timer.tick();
    }
};

TEST_F(Spray, AHugeSpeedIsBoundedPerTick) {
    // Unbounded, one tick of this speed would draw two thousand million dots.
    board::owned_panel_state().spray_speed = std::numeric_limits<int>::max();
    boards.run({{Step::press, 200, 150}});
    tick(1);
    boards.run({{Step::release, 200, 150}});
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    const Rect& b = board::owned_shape_state().shape_list.at(1).bounds;
    // At a range of 10 the dots may span at most 21 columns, from 10 left of the centre to 10
    // right of it.
    EXPECT_LE(b.width(), 2 * board::owned_panel_state().spray_range + 1);  // the dots stay within the range
    // The limit must still leave enough dots to spread over at least half of the sprayed circle's
    // width.
    EXPECT_GE(b.width(), board::owned_panel_state().spray_range);
}

TEST_F(Spray, DotsBecomeOnePictureShape) {
    const Point centre(200, 150);
    boards.run({{Step::press, centre.x(), centre.y()}});
    EXPECT_EQ(boards.spray_timer.interval(), board::spray_interval_ms);
    // While the press lasts the canvas has a background of its own, which tells bare pixels from
    // dots when the picture is made. The release gives it the main board's background again.
    EXPECT_EQ(board::work_boards().board_canvas->background_colour(), board::SPRAY_BACKGROUND);
    tick(3);
    // The second centre is sprayed within the same press, so the dots of both places must end up
    // in one shape.
    boards.run({{Step::move, 220, 160}});
    tick(2);
    boards.run({{Step::release, 220, 160}});
    // An interval of 0 means the timer is stopped.
    EXPECT_EQ(boards.spray_timer.interval(), 0);
    EXPECT_EQ(board::work_boards().board_canvas->background_colour(), boards.main->background_colour());

    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    EXPECT_EQ(board::owned_shape_state().selected_shape, 1);
    const board::ShapeRecord& spray = board::owned_shape_state().shape_list.at(1);
    EXPECT_EQ(spray.kind, board::ShapeKind::picture);
    // The first point's x carries the colour that is left out when the picture is drawn.
    EXPECT_EQ(spray.first_point().x(), int(board::SPRAY_BACKGROUND));
    ASSERT_TRUE(spray.picture);
    const Rect& b = spray.bounds;
    // One picture pixel for each board pixel, which lets the loop below turn picture positions
    // into board positions by adding the bounds' corner.
    EXPECT_EQ(spray.picture->size(), QSize(b.width(), b.height()));

    // Every dot in the spray colour, within the range of a centre, on the board too; the
    // picture's last row and column hold dots.
    int dots = 0;
    // These two catch a picture cut one pixel too short or left one too large: its last row and
    // its last column must each hold a dot.
    bool last_row = false;
    bool last_column = false;
    const QImage& image = *spray.picture;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t c = pixel(image, x, y);
            if (c == board::SPRAY_BACKGROUND) continue;
            ++dots;
            EXPECT_EQ(c, red);
            const Point at(b.left + x, b.top + y);
            const double near = std::min(std::hypot(at.x() - 200, at.y() - 150),
                                         std::hypot(at.x() - 220, at.y() - 160));
            // The radius is at most the range; truncating the dot may add up to a diagonal.
            EXPECT_LE(near, 10 + std::sqrt(2.0));
            EXPECT_EQ(pixel(boards.main->screen(), at.x(), at.y()), red);
            last_row |= y == image.height() - 1;
            last_column |= x == image.width() - 1;
        }
    }
    // Dots can fall on each other, so only a lower bound can be asked of the count.
    EXPECT_GT(dots, 50);
    EXPECT_TRUE(last_row);
    EXPECT_TRUE(last_column);
    // Drawn with its transparent grey, only the dots cover the board.
    const QImage shown = boards.main->screen().copy();
    board::redraw_board(0);
    EXPECT_EQ(boards.main->screen(), shown);
}

TEST_F(Spray, TicksPaintOnlyWhileThePressLasts) {
    // The right click comes while the spray's press is still held and ends the spraying. The ticks
    // after it must paint nothing, and the late release must find nothing to turn into a shape.
    boards.run({{Step::press, 100, 100}, {Step::right, 100, 100}});
    const QImage before = boards.main->screen().copy();
    tick(2);
    EXPECT_EQ(boards.main->screen(), before);
    boards.run({{Step::release, 100, 100}});
    EXPECT_EQ(board::owned_shape_state().shape_list.count(), 0);
}

TEST_F(Spray, ReleaseBeforeTheFirstTickMakesNoShape) {
    // A shape already in the list shows that a release without dots neither adds one nor selects
    // the last one present.
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {0, 0, 50, 50}));
    boards.run({{Step::press, 100, 100}, {Step::release, 100, 100}});
    EXPECT_EQ(board::owned_shape_state().shape_list.count(), 1);
    EXPECT_EQ(board::owned_shape_state().selected_shape, 0);
    EXPECT_EQ(boards.spray_timer.interval(), 0);
}

TEST_F(Spray, ColourWithoutAPanelIsTheStoredOne) {
    QTemporaryDir folder;
    // The settings file is now looked for in a temporary folder, so the test neither reads nor
    // changes real settings.
    platform::set_program_folder_for_tests(folder.path());
    board::PanelHooks hooks = board::panel_hooks();
    // Without this hook the colour has to come from the settings, which hold nothing yet and so
    // give 0.
    hooks.spray_colour = nullptr;
    board::install_panel_hooks(hooks);
    EXPECT_EQ(board::spray_colour(), 0u);
    // The colour is stored as a decimal number: 65280 is 0x00FF00, full green.
    settings::write(settings::spray_colour, QStringLiteral("65280"));
    EXPECT_EQ(board::spray_colour(), green);
    platform::set_program_folder_for_tests(QString());
}

// ---- Eraser ----

class Eraser : public BoardTools {
protected:
    // The rectangle, the picture and the ellipse become shapes 1, 2 and 3. The ellipse, 6 by 6,
    // fits entirely under the 10 by 10 eraser square; the other two can only be cut into.
    void SetUp() override {
        board::owned_tool_state().current_tool = board::Tool::eraser;
        boards.eraser->show();
        board::owned_shape_state().shape_list.append(
            shape(board::ShapeKind::rectangle, {100, 100, 200, 150}, green));
        board::owned_shape_state().shape_list.append(
            picture_shape(solid_picture(40, 40, blue), {300, 100, 340, 140}));
        board::owned_shape_state().shape_list.append(
            shape(board::ShapeKind::ellipse, {50, 50, 56, 56}, red));
        board::redraw_board(0);
    }
};

TEST_F(Eraser, SquareFollowsThePointerWithoutErasing) {
    const QImage before = boards.main->screen().copy();
    boards.status->set_panel_text(0, QStringLiteral("kept"));
    boards.run({{Step::move, 150, 120}});
    // The square's corner lies 5 pixels before the pointer plus 1, so (150, 120) puts it at (146,
    // 116).
    EXPECT_EQ(boards.eraser->pos(), QPoint(146, 116));
    EXPECT_EQ(boards.main->screen(), before);
    EXPECT_EQ(boards.status->panel_text(0), QStringLiteral("kept")) << "no status text";
}

TEST_F(Eraser, PressOnTheSquareErasesThenMovesEraseAlong) {
    // Half over the rectangle's left edge, then along to the picture.
    boards.run({{Step::move, 100, 120}});
    // The square lies over the board and takes the press itself, so the position is relative to
    // the square. It must act like a press on the board.
    mouse(boards.eraser, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(board::tool_state().mouse_state, 1);
    EXPECT_EQ(board::tool_state().drag_rect, (Rect{96, 116, 106, 126}));
    // Cutting a hole turns the rectangle into a picture at the same place in the list.
    const board::ShapeRecord& cut = board::owned_shape_state().shape_list.at(1);
    EXPECT_EQ(cut.kind, board::ShapeKind::picture);
    ASSERT_TRUE(cut.picture);
    // This pixel lies near the top of the shape, above the hole, which starts at y = 116, so the
    // fill must have survived the change into a picture.
    EXPECT_EQ(pixel(*cut.picture, 2, 2), green);
    EXPECT_EQ(pixel(boards.main->screen(), 102, 120), white) << "cleared on the board";

    // A move over the square reaches the board in board pixels.
    mouse(boards.eraser, QEvent::MouseMove, {5 + 200, 5}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(boards.eraser->pos(), QPoint(96 + 205 - 5 + 1, 116 + 5 - 5 + 1));
    mouse(boards.eraser, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(board::tool_state().mouse_state, 0);

    // The holes must be in the shape records too, or a redraw would bring the erased parts back.
    board::redraw_board(0);
    const QImage& shown = boards.main->screen();
    EXPECT_EQ(pixel(shown, 101, 120), white) << "the rectangle has a hole";
    // The first hole ends at x = 106. One long move erases where it arrives and not along the way,
    // so this pixel stays green.
    EXPECT_EQ(pixel(shown, 110, 120), green);
    EXPECT_EQ(pixel(shown, 301, 120), white) << "so has the picture";
    EXPECT_EQ(pixel(shown, 310, 120), blue);
    EXPECT_EQ(board::owned_shape_state().shape_list.count(), 3);
}

TEST_F(Eraser, ShapesWhollyUnderTheSquareGoButNeverTheFrameBackdrop) {
    // The backdrop is also only 6 by 6, so its size alone would let the square remove it. Just the
    // mark in its first point sets it apart.
    board::ShapeRecord backdrop = picture_shape(solid_picture(6, 6, blue), {50, 200, 56, 206});
    backdrop.points.front().setY(board::FRAME_BACKDROP_MARK);
    board::owned_shape_state().shape_list.insert(1, backdrop);
    // The square first covers the ellipse at 50 to 56, then jumps to y = 199 to 209 and covers the
    // whole backdrop at 200 to 206.
    boards.run({{Step::move, 53, 53}, {Step::press, 53, 53}, {Step::move, 53, 52},
                {Step::move, 53, 203}, {Step::release, 53, 203}});
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 3)
        << "the ellipse went, the backdrop stayed";
    EXPECT_TRUE(board::owned_shape_state().shape_list.at(1).is_frame_backdrop());
    board::redraw_board(0);
    // The backdrop keeps its place in the list, yet its pixels are erased like those of other
    // pictures.
    EXPECT_EQ(pixel(boards.main->screen(), 53, 203), white);
}

TEST_F(Eraser, TimerPlacesTheSquareOnceUnderThePointer) {
    // The origin is worked out back from the real cursor, so the pointer counts as being at (50,
    // 60) on the board wherever the cursor stands.
    board::owned_tool_state().board_screen_origin = QCursor::pos() - QPoint(50, 60);
    board::owned_tool_state().eraser_last_pointer = {};
    boards.eraser_timer.set_interval(board::eraser_interval_ms);
    emit boards.eraser_timer.tick();
    EXPECT_EQ(boards.eraser_timer.interval(), 0);
    // The timer's offset across differs from that of a pointer move: x is 50 - 5 - 1 = 44, while y
    // is 60 - 5 + 1 = 56.
    EXPECT_EQ(boards.eraser->pos(), QPoint(50 - 5 - 1, 60 - 5 + 1));
    // The square is moved away by hand. A tick that placed it again without a pointer move would
    // bring it back and fail the check below.
    boards.eraser->move(0, 0);
    emit boards.eraser_timer.tick();
    EXPECT_EQ(boards.eraser->pos(), QPoint(0, 0)) << "the pointer has not moved since";
}

// ---- Grips ----

class Grips : public BoardTools {
protected:
    // The grips are placed at the start, and the hooks record what the grip code reports: the size
    // shown and the number of the frame loaded. The current frame is always 3 here, so a reload
    // appears in the record as a 3.
    void SetUp() override {
        board::redirect_grip_events(boards.window.get());
        board::place_board_grips();
        board::PanelHooks hooks = board::panel_hooks();
        hooks.loaded = [] { return true; };
        hooks.show_board_size = [this](int w, int h) { shown = QSize(w, h); };
        board::install_panel_hooks(hooks);
        board::frame_load_into_board_hook = [this](int n) { loaded.push_back(n); };
        board::current_frame_hook = [] { return 3; };
    }
    void TearDown() override {
        // The load hook holds a pointer to this fixture and outlives it unless it is removed.
        board::frame_load_into_board_hook = nullptr;
        board::current_frame_hook = nullptr;
    }
    // Presses the grip at (x, y) within it, moves the pointer by (dx, dy) and releases.
    // The grip moves with the board: later positions within it come from the pointer's place.
    void drag_grip(QLabel* grip, QPoint at, QPoint by) {
        const QPoint start = grip->mapToGlobal(at);
        mouse(grip, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        // The pointer arrives in two moves. The size must follow from the distance to the press,
        // not from adding up moves, or the one pixel lost per drag would be lost twice.
        mouse(grip, QEvent::MouseMove, grip->mapFromGlobal(start + by / 2), Qt::NoButton,
              Qt::LeftButton);
        mouse(grip, QEvent::MouseMove, grip->mapFromGlobal(start + by), Qt::NoButton,
              Qt::LeftButton);
    }
    // Separate from drag_grip, so that a test can look at the board while the grip is still held.
    // The position given here has no effect on the size.
    void release(QLabel* grip) {
        mouse(grip, QEvent::MouseButtonRelease, {0, 0}, Qt::LeftButton, Qt::NoButton);
    }
    QSize shown;
    // One entry for each reload, so the length counts the reloads as well.
    std::vector<int> loaded;
};

TEST_F(Grips, RightGripDraggedFortyPixelsWidensByThirtyNine) {
    QLabel* right = boards.grips[0];
    // The right grip uses only the sideways part: 40 gives 568 + 39 = 607, and the 10 downwards
    // are ignored.
    drag_grip(right, {3, 4}, {40, 10});
    EXPECT_EQ(board::tool_state().grip_kind, 9);
    EXPECT_EQ(board::tool_state().grip_drag, 2);
    EXPECT_EQ(boards.main->size(), QSize(568 + 39, 387)) << "live";
    EXPECT_EQ(shown, QSize(607, 387));
    EXPECT_EQ(right->x(), 607) << "the grips follow";
    EXPECT_EQ(board::work_boards().board_canvas->width(), 568) << "canvases follow on release";
    release(right);
    EXPECT_EQ(board::tool_state().grip_drag, 0);
    // The canvases take the new size only now, and the frame is then loaded again once, since its
    // picture has to fill the resized board.
    EXPECT_EQ(board::work_boards().board_canvas->size(), QSize(607, 387));
    EXPECT_EQ(loaded, std::vector<int>{3});
}

TEST_F(Grips, CornerAndBottomGrips) {
    // The corner grip works both ways and loses one pixel in each: 568 - 101 = 467 and 387 - 51 =
    // 336.
    drag_grip(boards.grips[1], {0, 0}, {-100, -50});
    EXPECT_EQ(board::tool_state().grip_kind, 10);
    EXPECT_EQ(boards.main->size(), QSize(568 - 101, 387 - 51));
    release(boards.grips[1]);
    // The bottom grip ignores the 300 sideways and adds 20 - 1 to the height. Pressing it at (7,
    // 7) makes no difference, as only the distance moved counts.
    drag_grip(boards.grips[2], {7, 7}, {300, 20});
    EXPECT_EQ(board::tool_state().grip_kind, 11);
    EXPECT_EQ(boards.main->size(), QSize(467, 336 + 19));
    release(boards.grips[2]);
}

TEST_F(Grips, DraggedPastTheEdgeTheBoardKeepsOnePixel) {
    // A board without width or height is never made; each side stops at 1.
    drag_grip(boards.grips[1], {0, 0}, {-2000, -2000});
    EXPECT_EQ(boards.main->size(), QSize(1, 1));
    release(boards.grips[1]);
    // The width stops at 16384 at the other end, and the height keeps the 1 from the drag before.
    drag_grip(boards.grips[0], {0, 0}, {40000, 0});
    EXPECT_EQ(boards.main->size(), QSize(16384, 1));
    release(boards.grips[0]);
}

TEST_F(Grips, AClickOnTheWindowTogglesThem) {
    ASSERT_FALSE(boards.grips[0]->isHidden());
    QWidget* window = boards.window.get();
    // This point lies to the right of and below the 568 by 387 board, so the window itself takes
    // the click.
    mouse(window, QEvent::MouseButtonPress, {640, 480}, Qt::LeftButton, Qt::LeftButton);
    mouse(window, QEvent::MouseButtonRelease, {640, 480}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(boards.grips[0]->isHidden());
    EXPECT_EQ(loaded, std::vector<int>{3}) << "every release reloads the frame";
    // The grips are checked before any release follows, so it is the press that toggles them and
    // the release that reloads the frame.
    mouse(window, QEvent::MouseButtonPress, {640, 480}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(boards.grips[0]->isHidden());
    EXPECT_FALSE(boards.grips[2]->isHidden());
}

// Qt hands a mouse press that a widget ignores on to its parent, so a press on these controls also
// arrives at the window. It must be told apart from a click on the window's own free area.
TEST_F(Grips, PressesThatChildControlsIgnoreNeitherToggleThemNorReloadTheFrame) {
    QWidget* window = boards.window.get();
    // The main window's controls that take no press: the toolbar's empty part, the status bar,
    // the progress bar, a label.
    auto* toolbar = new QWidget(window);
    toolbar->setGeometry(0, 0, 650, 28);
    boards.status->setGeometry(0, 476, 650, 24);
    auto* progress = new QProgressBar(window);
    progress->setGeometry(580, 300, 60, 16);
    auto* label = new QLabel(QStringLiteral("标签"), window);
    label->setGeometry(580, 100, 60, 16);
    const struct {
        const char* what;
        QWidget* control;
    } controls[] = {{"toolbar", toolbar}, {"status bar", boards.status}, {"progress bar", progress}, {"label", label}};
    // The ellipse gives the board something to lose, so a board that was wiped or reloaded would
    // differ from the copy taken below.
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::ellipse, {10, 10, 200, 100}, green));
    board::redraw_board(0);
    const QImage shown = boards.main->screen().copy();
    // Both starting states are needed, because an unwanted toggle hides grips that are out and
    // brings out grips that are hidden.
    for (const bool grips_out : {true, false}) {
        if (grips_out) {
            board::place_board_grips();
        } else {
            board::hide_board_grips();
        }
        for (const auto& c : controls) {
            SCOPED_TRACE(std::string(c.what) + (grips_out ? ", grips out" : ", grips hidden"));
            c.control->show();
            const QPoint inside(c.control->width() - 5, c.control->height() / 2);
            mouse(c.control, QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
            // The press is the part that could toggle the grips and the release the part that
            // could reload the frame, so both are sent.
            mouse(c.control, QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
            EXPECT_EQ(boards.grips[0]->isHidden(), !grips_out);
            // The record is not cleared between rounds, so it must still be empty after all four
            // controls in both states.
            EXPECT_TRUE(loaded.empty());
            EXPECT_EQ(boards.main->screen(), shown);
        }
    }
    // The free area between them still does both.
    mouse(window, QEvent::MouseButtonPress, {640, 450}, Qt::LeftButton, Qt::LeftButton);
    // The last round left the grips hidden, so this press brings them back.
    EXPECT_FALSE(boards.grips[0]->isHidden());
    mouse(window, QEvent::MouseButtonRelease, {640, 450}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(loaded, std::vector<int>{3});
}

}  // namespace
