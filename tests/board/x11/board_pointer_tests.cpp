// Drawing on a shown board with real pointer events (XTest), compared on the screen against
// the same shapes drawn by the shape routines.
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "support/board_tools_support.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Last: Xlib's macros would clash with Qt's names.
#include "support/x_client.h"

namespace {

using board::Point;
using board::Rect;
using namespace board_test;

// The pointer position of the last move any window of the program was told of.
class PointerWatch : public QObject {
public:
    // Installed on the application object, the filter sees each event before its receiver does, so
    // no single window has to be named. QObject removes the filter when the watch is destroyed.
    PointerWatch() { QCoreApplication::instance()->installEventFilter(this); }
    bool eventFilter(QObject* receiver, QEvent* event) override {
        // Qt hands a move to the QWindow first and then to the widget below the pointer.
        // isWindowType() is true for the QWindow only, so the widgets' copies are passed over.
        if (event->type() == QEvent::MouseMove && receiver->isWindowType()) {
            last = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        }
        // Returning true would swallow the moves that the tools draw from.
        return false;
    }
    QPoint last{-1, -1};
};

// The helpers send input through x and then wait for a sign that the program has handled it, so
// each step of a drag starts from a settled state.
class BoardPointer : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no helper works with a
        // null display.
        ASSERT_TRUE(x.display) << "no X display";
        // Set before show(), so that no window manager places or frames the window and it stays
        // where move() puts it.
        boards.window->setWindowFlag(Qt::X11BypassWindowManagerHint);
        boards.window->move(40, 30);
        boards.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(boards.window.get(), test_support::patience_ms));
        boards.main->show();
        boards.main->set_pen_colour(blue);
        boards.main->set_brush_colour(green);
        boards.main->set_pen_width(2);
        // Taken once the window is exposed at its final place. All later conversions between board
        // and screen pixels rely on the window staying there.
        origin = boards.main->mapToGlobal(QPoint(0, 0));
        // The pointer starts off the board.
        move_to({-20, -20});
    }

    // Moves the pointer to board pixel p and waits until the program saw the move (off the
    // window, until the server has the pointer there).
    void move_to(Point p) {
        const QPoint to = origin + p;
        x.warp_pointer(to.x(), to.y());
        if (boards.window->frameGeometry().contains(to)) {
            // Moving to where the pointer already is passes at once, because last still holds that
            // position.
            ASSERT_TRUE(test_x11::wait_until([&] { return watch.last == to; })) << to.x() << "," << to.y();
        } else {
            // Off the window no move event need reach the program, so the server is asked instead
            // of the watch.
            ASSERT_TRUE(test_x11::wait_until([&] { return QCursor::pos() == to; }));
        }
    }
    void press() {
        x.button(1, true);
        // The tool's own state is the sign that the press was handled; the next move of a drag
        // then finds the button held.
        ASSERT_TRUE(test_x11::wait_until([] { return board::owned_tool_state().mouse_state != 0; }));
    }
    void release() {
        x.button(1, false);
        ASSERT_TRUE(test_x11::wait_until([] { return board::owned_tool_state().mouse_state == 0; }));
    }
    // The path needs at least one point, since front() of an empty vector is undefined. The press
    // comes at the first point and the release at the last; a single point makes a plain click.
    void drag(const std::vector<Point>& path) {
        move_to(path.front());
        press();
        for (std::size_t k = 1; k < path.size(); ++k) move_to(path[k]);
        release();
    }

    // What the screen shows of the board.
    QImage screen_of_board() const {
        // Window 0 is the whole screen, so this reads what is really displayed in the board's
        // area, including anything lying over it. The conversion to RGB32 gives both sides of the
        // comparison one format.
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen->grabWindow(0, origin.x(), origin.y(), boards.main->width(),
                                  boards.main->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // The shapes drawn by the shape routines on a board of their own.
    QImage drawn_by_routines(const std::vector<board::ShapeRecord>& shapes) const {
        // The copy is cleared before the loop, so nothing the tools drew on the main board can get
        // into the expected picture.
        std::unique_ptr<platform::DrawingBoard> reference = boards.main->make_copy();
        reference->clear();
        for (const board::ShapeRecord& s : shapes) {
            board::apply_shape_style_to(*reference, s.style);
            board::draw_shape(*reference, s);
        }
        return reference->image().convertToFormat(QImage::Format_RGB32);
    }

    // Painting reaches the screen later than the tool state changes, so the grab is repeated until
    // it matches or the wait gives up.
    bool screen_shows(const QImage& expected) {
        return test_x11::wait_until([&] { return screen_of_board() == expected; });
    }

    // Members are destroyed in reverse order: the lock is taken before the connection opens and
    // let go after the boards are gone.
    test_x11::InputLock lock;
    test_x11::XClient x;
    PointerWatch watch;
    ToolBoards boards;
    QPoint origin;
};

TEST_F(BoardPointer, DragShapesMatchTheShapeRoutines) {
    board::owned_tool_state().current_tool = board::Tool::rectangle;
    drag({{30, 40}, {60, 60}, {120, 90}});
    board::owned_tool_state().current_tool = board::Tool::ellipse;
    // Dragged from the lower right to the upper left: the bounds must still come out ordered, as
    // 200, 120, 300, 200.
    drag({{300, 200}, {250, 150}, {200, 120}});
    board::owned_tool_state().current_tool = board::Tool::line;
    drag({{20, 300}, {200, 250}, {400, 350}});
    board::owned_tool_state().current_tool = board::Tool::arrow;
    drag({{500, 50}, {450, 100}, {420, 180}});

    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 4);
    // The list counts from 1, so at(1) is the first shape drawn. The middle point of the drag,
    // (60, 60), leaves no trace in the bounds.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (Rect{30, 40, 120, 90}));
    EXPECT_EQ(board::owned_shape_state().shape_list.at(2).bounds, (Rect{200, 120, 300, 200}));
    EXPECT_EQ(board::owned_shape_state().shape_list.at(3).bounds, (Rect{20, 300, 400, 350}));
    EXPECT_EQ(board::owned_shape_state().shape_list.at(4).bounds, (Rect{420, 50, 500, 180}));
    // Ordered bounds lose the direction of the drag, and first_point() keeps it: the arrow began
    // at (500, 50), the right (1) and top (0) corner of its bounds.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(4).first_point(), Point(1, 0));

    const std::vector<board::ShapeRecord> shapes(board::owned_shape_state().shape_list.begin(),
                                                 board::owned_shape_state().shape_list.end());
    const QImage expected = drawn_by_routines(shapes);
    // If the routines drew nothing, an empty board would match too; this rules that out.
    EXPECT_NE(expected, drawn_by_routines({}));
    EXPECT_TRUE(screen_shows(expected));
}

TEST_F(BoardPointer, RealClicksMakeNoShapeAndNeverRestOnAVertex) {
    for (const board::Tool tool : {board::Tool::line, board::Tool::rectangle, board::Tool::freehand}) {
        board::owned_tool_state().current_tool = tool;
        move_to({100, 100});
        press();
        release();
    }
    EXPECT_EQ(board::owned_shape_state().shape_list.count(), 0);

    // Clicks with the polygon tool add vertices; the server's moves after a click do not make
    // the pointer rest on the vertex just added.
    board::owned_tool_state().current_tool = board::Tool::polygon;
    move_to({50, 50});
    press();
    // release() would not do here: it waits for mouse_state 0, but an unfinished polygon keeps it
    // at 1.
    x.button(1, false);
    // The first click puts its position in the list twice, and the next click adds one more entry.
    EXPECT_TRUE(test_x11::wait_until([] { return board::owned_tool_state().point_list.size() == 2; }));
    move_to({150, 50});
    // press() would return at once, as mouse_state is already 1, so the growing list is the sign
    // that the click arrived.
    x.button(1, true);
    x.button(1, false);
    EXPECT_TRUE(test_x11::wait_until([] { return board::owned_tool_state().point_list.size() == 3; }));
    EXPECT_EQ(board::tool_state().mouse_state, 1);
    EXPECT_EQ(board::tool_state().point_list, (std::vector<Point>{{50, 50}, {50, 50}, {150, 50}}));
    // The right button ends the polygon; mouse_state falls back to 0 and the shape is in the list.
    x.button(3, true);
    x.button(3, false);
    EXPECT_TRUE(test_x11::wait_until([] { return board::owned_tool_state().mouse_state == 0; }));
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).kind, board::ShapeKind::polygon);
}

TEST_F(BoardPointer, FreehandLineMatchesTheShapeRoutines) {
    board::owned_tool_state().current_tool = board::Tool::freehand;
    std::vector<Point> path;
    // A sine wave of 41 points, x running from 60 to 380. For k = 8, 60 * sin(1.6) is 59.97, cut
    // to 59, which gives the point (124, 259).
    for (int k = 0; k <= 40; ++k) path.emplace_back(60 + k * 8, 200 + int(60 * std::sin(k / 5.0)));
    drag(path);

    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    const board::ShapeRecord& line = board::owned_shape_state().shape_list.at(1);
    EXPECT_EQ(line.kind, board::ShapeKind::freehand);
    EXPECT_EQ(line.points.front(), path.front());
    EXPECT_EQ(line.points.back(), path.back());
    const QImage expected = drawn_by_routines({line});
    EXPECT_NE(expected, drawn_by_routines({}));
    EXPECT_TRUE(screen_shows(expected));
}

TEST_F(BoardPointer, EraserSquareFollowsAndErasesUnderThePointer) {
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {100, 100, 300, 200}, green));
    board::redraw_board(0);
    board::owned_tool_state().current_tool = board::Tool::eraser;
    boards.eraser->show();
    move_to({150, 150});
    move_to({160, 150});
    // The square's corner lies 4 pixels left of and above the pointer: (160, 150) gives (156,
    // 146).
    EXPECT_TRUE(test_x11::wait_until([&] { return boards.eraser->pos() == QPoint(156, 146); }));
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).kind, board::ShapeKind::rectangle)
        << "moving alone erases nothing";

    // The press lands on the square, which takes it; the moves while held erase along.
    x.button(1, true);
    EXPECT_TRUE(test_x11::wait_until([] { return board::owned_tool_state().mouse_state == 1; }));
    move_to({200, 150});
    move_to({240, 150});
    x.button(1, false);
    EXPECT_TRUE(test_x11::wait_until([] { return board::owned_tool_state().mouse_state == 0; }));
    // Erasing replaces the rectangle by a picture at the same place in the list.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).kind, board::ShapeKind::picture);

    // Redrawn from the list, so the white pixels below must come from the stored shape and not
    // just from what was painted during the drag.
    board::redraw_board(0);
    const QImage& shown = boards.main->screen();
    // 158 lies in the square where the button went down, 200 and 240 are the stops of the drag.
    // 120 and 280 lie to either side of that track and stay green.
    for (int at : {158, 200, 240}) EXPECT_EQ(pixel(shown, at, 150), white) << at;
    EXPECT_EQ(pixel(shown, 120, 150), green);
    EXPECT_EQ(pixel(shown, 280, 150), green);
}

}  // namespace
