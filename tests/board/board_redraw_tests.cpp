// After every command that changes the shapes or the board's size, the board shows what a full
// redraw of the shape list shows: nothing drawn on its own over the board that the next redraw
// would take back, and nothing lost that the next redraw would bring back.
#include "board/board_canvases.h"
#include "board/shapes/shape_clipboard_commands.h"
#include "board/shapes/shape_commands.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/board_grips.h"
#include "platform/codecs/bmp.h"
#include "platform/ui/message_box.h"
#include "support/board_tools_support.h"

#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>

#include <functional>

namespace {

using board::Rect;
using namespace board_test;

// A frame whose every pixel tells where it is.
QImage frame_picture(int width, int height) {
    // The red value repeats every 256 columns, so column 567 carries red 55 (567 - 512) while
    // column 0 carries 0; the flip case tells the two edges apart by this.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, 96));
    }
    return image;
}

// The bounds match the picture's size, so it is drawn unscaled. What marks the record as a frame
// backdrop is the y of its first point, so the record must already have a point when front() is
// called.
board::ShapeRecord frame_backdrop(const QImage& picture) {
    board::ShapeRecord backdrop = picture_shape(picture, Rect{0, 0, picture.width(), picture.height()});
    backdrop.points.front() = board::Point(0, board::FRAME_BACKDROP_MARK);
    return backdrop;
}

// A green rectangle outlined with a red pen 5 pixels wide.
board::ShapeRecord thick_rectangle(Rect bounds) {
    board::ShapeRecord rectangle = shape(board::ShapeKind::rectangle, bounds, green);
    rectangle.style.pen_colour = red;
    rectangle.style.pen_width = 5;
    return rectangle;
}

// A command may use ASSERT macros, because the loop looks for a fatal failure straight after it. A
// null check means that agreeing with the full redraw is all the case asks for.
struct RedrawCase {
    const char* what;
    std::function<void(ToolBoards&)> command;
    // What the board must show besides agreeing with a full redraw; before is what it showed
    // before the command.
    std::function<void(ToolBoards&, const QImage& before)> check;
};

class BoardRedraw : public ::testing::Test {
protected:
    // Called by the test framework and again by hand before each case. It appends without
    // clearing, so the shape list must be empty first; otherwise the numbers 1 for the frame and 2
    // for the rectangle, which the cases rely on, would shift.
    void SetUp() override {
        // The frame under a thick rectangle; the board's own pen is thin and black.
        board::owned_shape_state().shape_list.append(frame_backdrop(frame_picture(568, 387)));
        board::owned_shape_state().shape_list.append(thick_rectangle(Rect{300, 200, 400, 300}));
        board::redraw_board(0);
        // A command that asks for confirmation is answered yes at once, so no case waits for a
        // person.
        platform::set_message_box_answerer([](const QString&, int, const QString&) {
            return int(platform::answer_yes);
        });
    }
    // These settings live outside the fixture and would otherwise reach the next test.
    void TearDown() override {
        platform::set_message_box_answerer(nullptr);
        board::owned_shape_state().shape_clipboard = {};
        board::frame_load_into_board_hook = nullptr;
        board::current_frame_hook = nullptr;
    }
    ToolBoards boards;
};

// Shape numbers count from 1, and a selected shape of 0 means none. The cases share one set of
// boards, but each starts from a freshly built state and needs nothing from the case before it.
const RedrawCase redraw_cases[] = {
    {"a pasted shape keeps its own pen",
     [](ToolBoards&) {
         board::owned_shape_state().selected_shape = 2;
         board::copy_shape();
         board::owned_shape_state().selected_shape = 0;
         // The paste lands with its top left corner here, so the 100 by 100 copy spans 20 to 120
         // both ways.
         board::owned_shape_state().effect_position = board::Point(20, 20);
         board::paste_shape();
     },
     [](ToolBoards& b, const QImage&) {
         // Only a wide pen reaches x = 22 from an edge at x = 20. With the board's own thin pen
         // this pixel would be green.
         EXPECT_EQ(pixel(b.main->screen(), 22, 50), red) << "two pixels inside the left edge";
         EXPECT_EQ(pixel(b.main->screen(), 60, 50), green);
     }},
    {"a pasted clipboard picture shows its white pixels",
     [](ToolBoards&) {
         // The left half becomes white and the right half stays blue. Pasted at (30, 40), the
         // board pixels (35, 45) and (65, 45) are the picture's (5, 5) and (35, 5).
         QImage picture = solid_picture(40, 20, blue);
         for (int y = 0; y < 20; ++y) {
             for (int x = 0; x < 20; ++x) picture.setPixel(x, y, qRgb(255, 255, 255));
         }
         QApplication::clipboard()->setImage(picture);
         board::owned_shape_state().effect_position = board::Point(30, 40);
         board::paste_picture_from_clipboard();
     },
     [](ToolBoards& b, const QImage&) {
         // If white were taken as transparent, the frame's own colour would show through here.
         EXPECT_EQ(pixel(b.main->screen(), 35, 45), white);
         EXPECT_EQ(pixel(b.main->screen(), 65, 45), blue);
     }},
    {"a flipped frame stays under its shapes",
     [](ToolBoards&) { board::flip_picture_shape(1, 0); },
     [](ToolBoards& b, const QImage&) {
         EXPECT_EQ(pixel(b.main->screen(), 350, 250), green) << "the rectangle still on top";
         // Mirrored left to right, column 0 shows what column 567 held.
         EXPECT_EQ(pixel(b.main->screen(), 0, 10), pixel(frame_picture(568, 387), 567, 10));
     }},
    {"a polygon finished with a right click has no rubber line",
     [](ToolBoards& b) {
         board::owned_tool_state().current_tool = board::Tool::polygon;
         // Three clicks set the corners, then the pointer moves away to (250, 250), which
         // stretches a rubber line from (100, 100) before the right click ends the polygon.
         b.run({{Step::press, 10, 10}, {Step::release, 10, 10}, {Step::move, 100, 10},
                {Step::press, 100, 10}, {Step::release, 100, 10}, {Step::move, 100, 100},
                {Step::press, 100, 100}, {Step::release, 100, 100}, {Step::move, 250, 250},
                {Step::right, 250, 250}});
         // The frame, the rectangle and the new polygon.
         ASSERT_EQ(board::owned_shape_state().shape_list.count(), 3);
     },
     [](ToolBoards& b, const QImage& before) {
         // (175, 175) is the middle of the rubber line from (100, 100) to (250, 250) and lies off
         // the polygon, so it must look as it did before the command.
         EXPECT_EQ(pixel(b.main->screen(), 175, 175), pixel(before, 175, 175));
         EXPECT_EQ(pixel(b.main->screen(), 100, 50), black) << "its own edges are drawn";
     }},
    {"a polygon closed on its last vertex",
     [](ToolBoards& b) {
         board::owned_tool_state().current_tool = board::Tool::polygon;
         // The pointer steps off the last vertex to (99, 60) and back, so the right click arrives
         // while it rests on that vertex.
         b.run({{Step::press, 10, 10}, {Step::release, 10, 10}, {Step::move, 100, 10},
                {Step::press, 100, 10}, {Step::release, 100, 10}, {Step::move, 100, 60},
                {Step::press, 100, 60}, {Step::release, 100, 60}, {Step::move, 99, 60},
                {Step::move, 100, 60}, {Step::right, 100, 60}});
         ASSERT_EQ(board::owned_shape_state().shape_list.count(), 3);
     },
     nullptr},
    {"a shape deleted",
     [](ToolBoards&) {
         board::owned_shape_state().selected_shape = 2;
         board::delete_shape();
     },
     [](ToolBoards& b, const QImage&) {
         EXPECT_EQ(pixel(b.main->screen(), 350, 250), pixel(frame_picture(568, 387), 350, 250));
     }},
    {"the last shape taken back", [](ToolBoards&) { board::undo_last_shape(); }, nullptr},
    {"a shape cut",
     [](ToolBoards&) {
         board::owned_shape_state().selected_shape = 2;
         board::cut_shape();
     },
     nullptr},
    {"a layer changed",
     [](ToolBoards&) {
         board::owned_shape_state().selected_shape = 2;
         board::shape_to_bottom();
     },
     [](ToolBoards& b, const QImage&) {
         EXPECT_EQ(pixel(b.main->screen(), 350, 250), pixel(frame_picture(568, 387), 350, 250))
             << "the rectangle now lies under the frame";
     }},
    {"the board cleared while a frame is its background picture",
     [](ToolBoards& b) {
         b.main->set_background_picture(platform::encode_bmp24(frame_picture(568, 387)));
         board::clear_board_command();
     },
     [](ToolBoards& b, const QImage&) {
         EXPECT_EQ(pixel(b.main->screen(), 300, 300), white);
         // The boards are reused by the cases that follow, so the picture is taken off here.
         b.main->set_background_picture(QByteArray());
     }},
    {"a crop keeps what the band showed",
     [](ToolBoards& b) {
         board::owned_tool_state().current_tool = board::Tool::crop;
         // The band runs from (250, 150) to (450, 330), which gives a board of 200 by 180.
         b.drag({250, 150}, {{300, 200}, {450, 330}});
     },
     [](ToolBoards& b, const QImage& before) {
         ASSERT_EQ(b.main->size(), QSize(200, 180));
         EXPECT_EQ(b.main->screen(), before.copy(250, 150, 200, 180));
         // The frame is cut to the band, while the rectangle keeps its size and moves by (-250,
         // -150): its left edge goes from 300 to 50.
         EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (Rect{0, 0, 200, 180}));
         EXPECT_EQ(board::owned_shape_state().shape_list.at(2).bounds, (Rect{50, 50, 150, 150}));
     }},
    {"a grip dragged",
     [](ToolBoards& b) {
         board::redirect_grip_events(b.window.get());
         board::place_board_grips();
         QLabel* grip = b.grips[1];
         // The grip moves along with the board, so each later position is worked out from this
         // fixed screen point.
         const QPoint start = grip->mapToGlobal(QPoint(0, 0));
         mouse(grip, QEvent::MouseButtonPress, {0, 0}, Qt::LeftButton, Qt::LeftButton);
         // Smaller first, which cuts the frame and the rectangle off; then larger again.
         mouse(grip, QEvent::MouseMove, grip->mapFromGlobal(start + QPoint(-300, -200)), Qt::NoButton,
               Qt::LeftButton);
         mouse(grip, QEvent::MouseMove, grip->mapFromGlobal(start + QPoint(-10, -5)), Qt::NoButton,
               Qt::LeftButton);
         mouse(grip, QEvent::MouseButtonRelease, {0, 0}, Qt::LeftButton, Qt::NoButton);
     },
     [](ToolBoards& b, const QImage& before) {
         // The board ends one pixel smaller than the pointer's travel suggests: a move of (-10,
         // -5) takes off 11 and 6.
         ASSERT_EQ(b.main->size(), QSize(568 - 11, 387 - 6));
         EXPECT_EQ(b.main->screen(), before.copy(0, 0, 568 - 11, 387 - 6));
     }},
};

TEST_F(BoardRedraw, EveryCommandLeavesWhatAFullRedrawShows) {
    for (const RedrawCase& c : redraw_cases) {
        SCOPED_TRACE(c.what);
        // The crop and grip cases leave another board size behind. The size is put back before the
        // canvases are fitted to it, and the shapes are added last, on an empty list.
        ToolBoards::reset_tools();
        Boards::reset_state();
        boards.main->set_board_size(568, 387);
        board::resize_board_canvases();
        SetUp();
        // copy() takes the pixels as they are now, apart from the live screen image that later
        // drawing changes.
        const QImage before = boards.main->screen().copy();
        c.command(boards);
        // A failed ASSERT inside a command leaves only that lambda, so the loop has to stop here
        // itself.
        if (HasFatalFailure()) return;
        const QImage shown = boards.main->screen().copy();
        board::redraw_board(0);
        EXPECT_EQ(boards.main->screen(), shown);
        // The check runs after the full redraw, so the screen it reads is the redrawn one.
        if (c.check) c.check(boards, before);
    }
}

}  // namespace
