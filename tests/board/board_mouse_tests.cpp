// The board's tool state machine driven through the board's own input signals: the drag-drawn
// shapes and their previews, the select tool's bands and cut-outs, the crop band, the colour
// picker, the right click, the status panels and the pointers.
#include "board/board_canvases.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/shape_drag.h"
#include "board/work_boards.h"
#include "platform/ui/message_box.h"
#include "support/board_tools_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using board::Point;
using board::Rect;
using namespace board_test;

class BoardMouse : public ::testing::Test {
protected:
    // The answerer is set through a free function and outlives a test, while some tests install
    // lambdas that refer to their own locals. Dropping it here keeps a later message box from
    // calling into a finished test.
    void TearDown() override { platform::set_message_box_answerer({}); }
    ToolBoards boards;
};

struct DragCase {
    board::Tool tool;
    Point from;
    // Pointer positions after the press, the last one being where the button is released; empty
    // for a click without movement.
    std::vector<Point> through;
    int made;            // shapes made
    Rect bounds;         // of the shape made
    Point first_point;   // direction flags or corner size
};

TEST_F(BoardMouse, DragShapesTable) {
    // For lines and arrows the first flag is 1 when the drag ended to the left of its start and
    // the second when it ended above it: (50, 10) to (10, 40) gives {1, 0}. The ellipse is also
    // dragged up and to the left but keeps {0, 0}; its swapped bounds say enough.
    const std::vector<DragCase> cases = {
        {board::Tool::line, {10, 10}, {{30, 20}, {50, 40}}, 1, {10, 10, 50, 40}, {0, 0}},
        // Right to left and upwards: bounds swapped, the flags keep the direction.
        {board::Tool::line, {50, 40}, {{10, 10}}, 1, {10, 10, 50, 40}, {1, 1}},
        {board::Tool::arrow, {50, 10}, {{10, 40}}, 1, {10, 10, 50, 40}, {1, 0}},
        {board::Tool::rectangle, {5, 6}, {{6, 7}}, 1, {5, 6, 6, 7}, {0, 0}},  // one pixel is enough
        {board::Tool::ellipse, {80, 90}, {{20, 30}}, 1, {20, 30, 80, 90}, {0, 0}},
        // A click without movement makes nothing.
        {board::Tool::line, {10, 10}, {}, 0, {}, {}},
        {board::Tool::rectangle, {10, 10}, {}, 0, {}, {}},
        {board::Tool::ellipse, {10, 10}, {}, 0, {}, {}},
        {board::Tool::arrow, {10, 10}, {}, 0, {}, {}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(board::tool_name(c.tool).toStdString() + " from " + std::to_string(c.from.x()));
        // Each case starts from an empty list, so the count is the number of shapes this drag
        // made.
        board::owned_shape_state().shape_list.clear();
        board::owned_tool_state().current_tool = c.tool;
        boards.main->set_pen_colour(red);
        boards.drag(c.from, c.through);
        ASSERT_EQ(board::owned_shape_state().shape_list.count(), c.made);
        EXPECT_EQ(board::tool_state().mouse_state, 0);
        // Drawing the preview presents the canvas, which sets this flag, so the drag has to leave
        // it cleared again.
        EXPECT_EQ(board::tool_state().polygon_open, false);
        if (c.made == 0) continue;
        // The shape list counts from 1; a selected_shape of 0 means that nothing is selected.
        const board::ShapeRecord& shape = board::owned_shape_state().shape_list.at(1);
        EXPECT_EQ(shape.kind, board::drag_shape_kind(c.tool));
        EXPECT_EQ(shape.stored_kind_name(), board::tool_name(c.tool)) << "a drag shape is named as its tool";
        EXPECT_EQ(shape.bounds, c.bounds);
        EXPECT_EQ(shape.first_point(), c.first_point);
        EXPECT_EQ(shape.style, board::style_from_board());
        EXPECT_EQ(shape.style.pen_colour, red);
    }
}

TEST_F(BoardMouse, RoundedRectangleCarriesItsCorner) {
    board::owned_tool_state().current_tool = board::Tool::rectangle;
    board::owned_panel_state().round_rect = true;
    board::owned_panel_state().corner_w = 12;
    board::owned_panel_state().corner_h = 8;
    boards.drag({10, 10}, {{60, 50}});
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    // For a rounded rectangle the first point holds the corner's width and height, where a plain
    // one has {0, 0}.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).first_point(), Point(12, 8));
}

TEST_F(BoardMouse, ThePreviewIsTheShapesImage) {
    // The preview left on the board on release is what the shape draws as.
    board::owned_tool_state().current_tool = board::Tool::ellipse;
    boards.main->set_pen_colour(blue);
    boards.main->set_brush_colour(green);
    // A redraw leaves the canvas with the last shape's attributes; the preview must not use them.
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {300, 300, 310, 310}, red));
    board::redraw_board(0);
    boards.drag({20, 20}, {{40, 30}, {90, 70}});
    // Taken after the release and before any redraw, so this is still the last preview.
    const QImage shown = boards.main->screen().copy();

    // Now the board is drawn from the shape records alone. Equal screens mean that letting go of
    // the button changes nothing the user sees.
    board::redraw_board(0);
    EXPECT_EQ(boards.main->screen(), shown);
    // (55, 45) is the centre of the ellipse in {20, 20, 90, 70}. Without this check two empty
    // boards would also count as equal.
    EXPECT_EQ(pixel(shown, 55, 45), green);
}

TEST_F(BoardMouse, ShiftConstrainsOnlyThePreview) {
    board::owned_tool_state().current_tool = board::Tool::rectangle;
    boards.main->set_brush_colour(green);
    boards.run({{Step::press, 10, 10}, {Step::move, 50, 30, platform::key_shift}});
    // The mean of the two extents: (40 + 20) / 2 = 30.
    EXPECT_EQ(board::tool_state().aux_point, Point(40, 40));
    // The two pixels tell the shapes apart: (30, 35) is inside the square but below the pointer's
    // rectangle, which ends at 30, and (45, 20) is inside that rectangle but right of the square,
    // which ends at 40.
    EXPECT_EQ(pixel(boards.main->screen(), 30, 35), green) << "the square's inside";
    EXPECT_EQ(pixel(boards.main->screen(), 45, 20), white) << "outside the square";
    boards.run({{Step::release, 50, 30, platform::key_shift}});
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    // Shift was still held at the release, yet the shape takes the pointer's own rectangle.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (Rect{10, 10, 50, 30}));

    // A Shift line with equal extents draws nothing.
    board::owned_shape_state().shape_list.clear();
    board::redraw_board(0);
    board::owned_tool_state().current_tool = board::Tool::line;
    const QImage before = boards.main->screen().copy();
    // Both extents are 30, so neither direction is the larger one.
    boards.run({{Step::press, 10, 10}, {Step::move, 40, 40, platform::key_shift}});
    EXPECT_EQ(boards.main->screen(), before);
    // Now dx is 30 and dy is 35, so the line runs straight down from the press at x = 10.
    boards.run({{Step::move, 40, 45, platform::key_shift}});
    EXPECT_EQ(pixel(boards.main->screen(), 10, 30), black) << "vertical when dy is larger";
    boards.run({{Step::release, 40, 45}});
}

TEST_F(BoardMouse, RightClickCancelsADragAndOtherwiseOpensThePopup) {
    board::owned_tool_state().current_tool = board::Tool::line;
    // The move and the release after the right click belong to a drag that no longer exists, so
    // they must not make a shape.
    boards.run({{Step::press, 10, 10}, {Step::move, 50, 50}, {Step::right, 50, 50},
                {Step::move, 60, 60}, {Step::release, 60, 60}});
    EXPECT_EQ(board::owned_shape_state().shape_list.count(), 0);
    EXPECT_FALSE(boards.menu->isVisible()) << "a cancelling click opens no menu";

    boards.run({{Step::right, 77, 88}});
    // The place of the click is kept as well as used for the menu.
    EXPECT_EQ(board::owned_shape_state().effect_position, Point(77, 88));
    EXPECT_TRUE(boards.menu->isVisible());
    EXPECT_EQ(board::tool_state().mouse_state, 0);
}

TEST_F(BoardMouse, StatusPanelsFollowThePointerAndTheDraggedShape) {
    board::owned_tool_state().current_tool = board::Tool::select;
    boards.run({{Step::move, 5, 7}});
    EXPECT_EQ(boards.status->panel_text(0), QStringLiteral("x:5 y:7"));

    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {100, 100, 200, 150}));
    boards.run({{Step::press, 150, 120}, {Step::move, 160, 125}});
    // The panel shows where the shape's top left corner has got to, not the pointer: the pointer
    // moved by (10, 5), so 100, 100 becomes 110, 105. panel_text counts from 0, so index 1 is the
    // second panel.
    EXPECT_EQ(boards.status->panel_text(1), QStringLiteral("x:110 y:105"));
    EXPECT_EQ(boards.status->panel_text(0), QStringLiteral("x:5 y:7")) << "a drag writes panel 2 only";
    boards.run({{Step::release, 160, 125}});
}

TEST_F(BoardMouse, NoToolChangesNothingButTheStatus) {
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {100, 100, 200, 150}));
    // No tool has been chosen, so a press on the shape neither selects nor moves it.
    boards.drag({150, 120}, {{10, 10}});
    EXPECT_EQ(board::owned_shape_state().shape_list.count(), 1);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (Rect{100, 100, 200, 150}));
    EXPECT_EQ(board::owned_shape_state().selected_shape, 0);
    // The first panel follows the pointer even with the button down, because no shape is being
    // dragged.
    EXPECT_EQ(boards.status->panel_text(0), QStringLiteral("x:10 y:10"));
}

// ---- Select tool ----

TEST_F(BoardMouse, PressOnAShapeSelectsItAndTheBodyDragMovesIt) {
    board::owned_tool_state().current_tool = board::Tool::select;
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {100, 100, 200, 150}, green));
    // The press alone selects and shows the handles; it does not wait for the release.
    boards.run({{Step::press, 150, 120}});
    EXPECT_EQ(board::owned_shape_state().selected_shape, 1);
    EXPECT_TRUE(board::selection_state().handles_shown);
    EXPECT_EQ(board::selection_state().selected_rect, (Rect{100, 100, 200, 150}));
    // Two moves of (-10, -10) must add up to (-20, -20). Measuring both from the press without
    // allowing for the first would give a different place.
    boards.run({{Step::move, 140, 110}, {Step::move, 130, 100}});
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (Rect{80, 80, 180, 130}));
    // (90, 90) lies outside the old rectangle, so green there comes from the moved shape while the
    // button is still down.
    EXPECT_EQ(pixel(boards.main->screen(), 90, 90), green) << "drawn where it goes";
    boards.run({{Step::release, 130, 100}});
    // The selected rectangle is brought to the new place by the release, and the handles are shown
    // round it.
    EXPECT_EQ(board::selection_state().selected_rect, (Rect{80, 80, 180, 130}));
    EXPECT_TRUE(board::selection_state().handles_shown);
    EXPECT_EQ(board::tool_state().mouse_state, 0);
    // (190, 140) was inside the old rectangle and is outside the new one, which ends at (180,
    // 130).
    EXPECT_EQ(pixel(boards.main->image(), 190, 140), white) << "the old place is redrawn";
}

struct HandleCase {
    int handle;
    Rect bounds;  // after the pointer moved by (+10, +20) from the handle's middle
};

TEST_F(BoardMouse, EachHandleMovesItsEdges) {
    const Rect start{100, 100, 200, 150};
    // Corner handles move two edges, middle handles one. The pointer's movement along the edge is
    // ignored: handle 1 takes the 20 downwards and drops the 10 to the right, handle 3 does the
    // opposite.
    const std::vector<HandleCase> cases = {
        {1, {100, 120, 200, 150}}, {2, {100, 120, 210, 150}}, {3, {100, 100, 210, 150}},
        {4, {100, 100, 210, 170}}, {5, {100, 100, 200, 170}}, {6, {110, 100, 200, 170}},
        {7, {110, 100, 200, 150}}, {8, {110, 120, 200, 150}},
    };
    board::owned_tool_state().current_tool = board::Tool::select;
    for (const HandleCase& c : cases) {
        SCOPED_TRACE(c.handle);
        board::owned_shape_state().shape_list.clear();
        board::owned_shape_state().shape_list.append(shape(board::ShapeKind::ellipse, start));
        // A click selects the shape and sets up the handles; handle_rect below depends on it.
        boards.run({{Step::press, 150, 125}, {Step::release, 150, 125}});
        ASSERT_EQ(board::owned_shape_state().selected_shape, 1);
        const Rect h = board::handle_rect(c.handle);
        // The middle of a handle is 3 pixels outside the shape, where the press does not hit the
        // shape itself.
        const Point at((h.left + h.right) / 2, (h.top + h.bottom) / 2);
        boards.run({{Step::press, at.x(), at.y()}});
        EXPECT_EQ(board::tool_state().drag_part, c.handle);
        // The press keeps the starting bounds in bounds2, separate from the bounds that change
        // during the drag.
        EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds2, start);
        boards.run({{Step::move, at.x() + 10, at.y() + 20}, {Step::release, at.x() + 10, at.y() + 20}});
        EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, c.bounds);
        // Back to 0 on release, or the next press would start with a handle still held.
        EXPECT_EQ(board::tool_state().drag_part, 0);
    }
}

TEST_F(BoardMouse, HandleDraggedAcrossTheOppositeEdgeIsSwappedOnRelease) {
    board::owned_tool_state().current_tool = board::Tool::select;
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {100, 100, 200, 150}));
    boards.run({{Step::press, 150, 125}, {Step::release, 150, 125}});
    const Rect h = board::handle_rect(3);
    // The right edge goes from 200 to 200 - 110 = 90, past the left edge at 100. While the handle
    // is held the bounds stay unsorted, so the same edge keeps following the pointer.
    boards.run({{Step::press, h.left + 1, h.top + 1}, {Step::move, h.left + 1 - 110, h.top + 1}});
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (Rect{100, 100, 90, 150}))
        << "left > right while held";
    // Released at the same place as the last move: the swap is the one change.
    boards.run({{Step::release, h.left + 1 - 110, h.top + 1}});
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (Rect{90, 100, 100, 150}));
}

TEST_F(BoardMouse, ShiftWithHandleFourKeepsTheProportions) {
    struct Case {
        Rect start;
        // The height the drag is to reach. The move below is worked out from it and the height at
        // the start.
        int to_height;
        Rect bounds;
    };
    const std::vector<Case> cases = {
        {{100, 100, 200, 150}, 80, {100, 100, 260, 180}},  // 100 x 50 -> 160 x 80
        // No height at the press: no proportions, the width stays.
        {{100, 100, 200, 100}, 30, {100, 100, 200, 130}},
    };
    board::owned_tool_state().current_tool = board::Tool::select;
    for (const Case& c : cases) {
        board::owned_shape_state().shape_list.clear();
        // A line may have no height, which the second case needs.
        board::owned_shape_state().shape_list.append(shape(board::ShapeKind::line, c.start));
        // The line is selected by hand and its handles are drawn directly, so nothing depends on a
        // click hitting a thin line.
        board::owned_shape_state().selected_shape = 1;
        board::selection_state_for_tests().selected_rect = c.start;
        board::draw_selection_handles();
        // Handle middles: a handle's inner corner touches the shape, which the hit test takes.
        const Rect h = board::handle_rect(4);
        boards.run({{Step::press, h.left + 5, h.top + 5}});
        ASSERT_EQ(board::tool_state().drag_part, 4);
        // The pointer goes 3 pixels to the right, which would give a width of 103. With Shift the
        // width follows the height instead: 100 * 80 / 50 = 160. In the second case those 3 pixels
        // are ignored too.
        boards.run({{Step::move, h.left + 8, h.top + 5 + c.to_height - (c.start.bottom - c.start.top),
                     platform::key_shift}});
        // Checked while the button is down; the release that follows is without Shift and at
        // another place.
        EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, c.bounds);
        boards.run({{Step::release, h.left, h.top}});
    }
}

TEST_F(BoardMouse, ShiftWithOtherHandlesHasNoEffect) {
    board::owned_tool_state().current_tool = board::Tool::select;
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {100, 100, 200, 150}));
    boards.run({{Step::press, 150, 125}, {Step::release, 150, 125}});
    // Handle 5 is the middle of the bottom edge.
    const Rect h = board::handle_rect(5);
    boards.run({{Step::press, h.left + 3, h.top + 3},
                {Step::move, h.left + 10, h.top + 33, platform::key_shift},
                {Step::release, h.left + 10, h.top + 33}});
    // The pointer moved by (7, 30). The bottom goes from 150 to 180 and the width stays 100:
    // scaling it with the height would have given 160.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (Rect{100, 100, 200, 180}));
}

TEST_F(BoardMouse, DraggingAFreehandLineMovesItsPoints) {
    board::owned_tool_state().current_tool = board::Tool::select;
    board::ShapeRecord line = shape(board::ShapeKind::freehand, {10, 10, 50, 50});
    line.points = {{10, 10}, {30, 40}, {50, 50}};
    board::owned_shape_state().shape_list.append(line);
    // Selected by hand, so that the test does not depend on where a freehand line can be hit.
    board::owned_shape_state().selected_shape = 1;
    board::selection_state_for_tests().selected_rect = line.bounds;
    board::draw_selection_handles();
    const Rect h = board::handle_rect(3);
    // The pointer moves by (5, 2) from the press.
    boards.run({{Step::press, h.left + 3, h.top + 3}, {Step::move, h.left + 8, h.top + 5},
                {Step::release, h.left + 8, h.top + 5}});
    const board::ShapeRecord& moved = board::owned_shape_state().shape_list.at(1);
    EXPECT_EQ(moved.bounds, (Rect{10, 10, 55, 50})) << "only the right edge";
    // The points are shifted by the whole movement, not stretched: each gains 5 in x and 2 in y,
    // although handle 3 moves just the right edge of the bounds.
    EXPECT_EQ(moved.points, (std::vector<Point>{{15, 12}, {35, 42}, {55, 52}}));
}

TEST_F(BoardMouse, TheHitTestComesBeforeTheHandles) {
    board::owned_tool_state().current_tool = board::Tool::select;
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {100, 100, 200, 150}));
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {195, 95, 260, 140}));
    // (150, 125) is covered by the first shape alone, so this click selects shape 1.
    boards.run({{Step::press, 150, 125}, {Step::release, 150, 125}});
    const Rect h = board::handle_rect(2);  // lies over shape 2
    // Handle 2 starts at (200, 94), so the press is at (202, 96), inside both the handle and shape
    // 2, which begins at (195, 95). The shape wins: it becomes selected and no handle is held.
    boards.run({{Step::press, h.left + 2, h.top + 2}});
    EXPECT_EQ(board::owned_shape_state().selected_shape, 2);
    EXPECT_EQ(board::tool_state().drag_part, 0);
    boards.run({{Step::release, h.left + 2, h.top + 2}});
}

struct BandCase {
    Point from;
    Point to;
    // Whether the band is large enough to cut. A band needs at least 2 pixels in both directions:
    // 1 x 50 is refused and 2 x 2 is taken.
    bool cuts;
    Rect band;
};

TEST_F(BoardMouse, TheSelectBandCutsAPictureOut) {
    // A band dragged up and to the left is sorted, so (300, 200) to (250, 120) gives {250, 120,
    // 300, 200}.
    const std::vector<BandCase> cases = {
        {{100, 100}, {101, 150}, false, {}},               // 1 x 50
        {{100, 100}, {102, 102}, true, {100, 100, 102, 102}},
        {{300, 200}, {250, 120}, true, {250, 120, 300, 200}},
        // Dragged beyond the board, the band stops at its edges.
        {{500, 300}, {700, 500}, true, {500, 300, 568, 387}},
    };
    board::owned_tool_state().current_tool = board::Tool::select;
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.to.x());
        board::owned_shape_state().shape_list.clear();
        // The previous case leaves its piece selected, and its number would mean nothing in the
        // emptied list.
        board::owned_shape_state().selected_shape = 0;
        // The frame backdrop: never hit, so the press starts a band.
        board::owned_shape_state().shape_list.append(
            picture_shape(solid_picture(568, 387, green), {0, 0, 568, 387}));
        // The mark sits in the y of the picture's first point; this is what makes the record a
        // backdrop.
        board::owned_shape_state().shape_list.at(1).points.front().setY(board::FRAME_BACKDROP_MARK);
        // The board must show the backdrop before the band is drawn, since the pixels are checked
        // against its green.
        board::redraw_board(0);
        boards.drag(c.from, {{c.from.x() + 1, c.from.y() + 1}, c.to});
        // A right edge of 0 is the sign that no band is up; the other edges may keep old values.
        EXPECT_EQ(board::tool_state().rubber_band.right, 0);
        if (!c.cuts) {
            EXPECT_EQ(board::owned_shape_state().shape_list.count(), 1);
            EXPECT_EQ(board::owned_shape_state().selected_shape, 0);
            // This pixel is on the left edge of the 1 x 50 band, so a band left on the screen
            // would show here.
            EXPECT_EQ(pixel(boards.main->screen(), c.from.x(), c.from.y() + 10), green)
                << "the band is taken off";
            continue;
        }
        // The piece goes to the end of the list, above everything else, and is selected at once.
        ASSERT_EQ(board::owned_shape_state().selected_shape,
                  board::owned_shape_state().shape_list.count());
        const board::ShapeRecord& piece =
            board::owned_shape_state().shape_list.at(board::owned_shape_state().selected_shape);
        EXPECT_EQ(piece.kind, board::ShapeKind::picture);
        EXPECT_EQ(piece.bounds, c.band);
        ASSERT_TRUE(piece.picture);
        // The piece has the size of the clipped band: 568 - 500 = 68 by 387 - 300 = 87 in the last
        // case.
        EXPECT_EQ(piece.picture->size(), QSize(c.band.width(), c.band.height()));
        EXPECT_EQ(pixel(*piece.picture, 0, 0), green);
        // A cut-out keeps the board's background colour in the x of its first point.
        EXPECT_EQ(piece.first_point().x(), int(boards.main->background_colour()));
        EXPECT_TRUE(board::selection_state().handles_shown);
        EXPECT_EQ(board::selection_state().selected_rect, c.band);
        // The backdrop under it lost the band's area.
        ASSERT_EQ(board::owned_shape_state().shape_list.count(), 2);
        EXPECT_TRUE(board::owned_shape_state().shape_list.at(1).is_frame_backdrop());
        ASSERT_TRUE(board::owned_shape_state().shape_list.at(1).picture);
        // The backdrop covers the whole board from (0, 0), so board coordinates serve directly as
        // places in its picture.
        EXPECT_EQ(
            pixel(*board::owned_shape_state().shape_list.at(1).picture, c.band.left, c.band.top),
            board::empty_pixel_colour);
    }
}

TEST_F(BoardMouse, CtrlOnAShapeCutsInsteadOfMoving) {
    board::owned_tool_state().current_tool = board::Tool::select;
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {100, 100, 200, 150}, green));
    board::redraw_board(0);
    // The press is inside the rectangle, where without Ctrl it would select the shape and drag it.
    boards.drag({120, 110}, {{121, 111}, {140, 130}}, platform::key_ctrl);
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 2);
    // The rectangle stays first in the list, and the second record is the piece cut out between
    // press and release.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(2).bounds, (Rect{120, 110, 140, 130}));
    EXPECT_EQ(board::owned_shape_state().selected_shape, 2);
}

TEST_F(BoardMouse, AResetBandIsNotDrawnAgain) {
    // A select band ends with right = 0 but keeps its other edges; the next band of the text or
    // crop tool must not draw that one.
    board::owned_tool_state().current_tool = board::Tool::crop;
    // The order is left, top, right, bottom, so this band has right = 0 and a bottom of 60.
    board::owned_tool_state().rubber_band = {0, 20, 0, 60};
    const QImage before = boards.main->screen().copy();
    // Drawing a band a second time takes it off. If the old band were drawn on the first move, one
    // trace of it would remain and the comparison below would fail.
    boards.run({{Step::press, 100, 100}, {Step::move, 150, 140}});
    board::draw_rubber_band();  // takes the new band off again
    EXPECT_EQ(boards.main->screen(), before);
}

TEST_F(BoardMouse, TheFocusBandIsErasedExactly) {
    // An ellipse gives the band a background of several colours to cross, so taking it off must
    // bring back the pixels that were there and not one flat colour.
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::ellipse, {50, 50, 300, 200}, blue));
    board::redraw_board(0);
    const QImage before = boards.main->screen().copy();
    board::owned_tool_state().current_tool = board::Tool::crop;
    // The release of a large enough crop band asks a question; it is answered here so that the
    // band can be checked without a crop.
    platform::set_message_box_answerer([](const QString&, int, const QString&) {
        return int(platform::answer_no);
    });
    boards.run({{Step::press, 40, 40}, {Step::move, 100, 90}});
    // Makes sure a band was drawn at all, otherwise the comparison after the release would prove
    // nothing.
    EXPECT_NE(boards.main->screen(), before);
    // The pointer ends outside the board of 568 x 387, so the part of the band at the edges has to
    // be taken off as well.
    boards.run({{Step::move, 250, 180}, {Step::move, 900, 900}, {Step::release, 900, 900}});
    EXPECT_EQ(boards.main->screen(), before);
    EXPECT_EQ(board::tool_state().rubber_band.right, 0);
    EXPECT_EQ(boards.main->size(), QSize(568, 387)) << "No crops nothing";
}

TEST_F(BoardMouse, CropBandCropsTheBoardThroughTheFrameRoutine) {
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {0, 0, 568, 387}, green));
    board::redraw_board(0);
    QString asked;
    int flags = 0;
    platform::set_message_box_answerer([&](const QString& text, int f, const QString&) {
        asked = text;
        flags = f;
        return int(platform::answer_yes);
    });
    // Empty until the hook runs, which tells a hook that was not called from one that saw an empty
    // band.
    std::optional<Rect> cropped_to;
    QSize board_size_then;
    // The hook runs in the middle of the crop: the band must still be there to say which part to
    // keep, and the canvas must already have its new size. The band is cleared after it.
    board::crop_all_frames_hook = [&] {
        cropped_to = board::owned_tool_state().rubber_band;
        board_size_then = board::work_boards().board_canvas->size();
    };
    // Shown first, so that finding a grip hidden at the end is the work of the crop.
    board::place_board_grips();
    board::owned_tool_state().current_tool = board::Tool::crop;
    boards.drag({50, 60}, {{100, 100}, {250, 160}});
    EXPECT_EQ(asked, QStringLiteral("确定剪裁图片吗？"));
    EXPECT_EQ(flags, 0x24);
    ASSERT_TRUE(cropped_to);
    EXPECT_EQ(*cropped_to, (Rect{50, 60, 250, 160}));
    EXPECT_EQ(board_size_then, QSize(200, 100)) << "the canvases have the new size first";
    // The size of the band: 250 - 50 = 200 by 160 - 60 = 100.
    EXPECT_EQ(boards.main->size(), QSize(200, 100));
    EXPECT_EQ(board::tool_state().rubber_band, Rect{});
    EXPECT_EQ(pixel(boards.main->screen(), 0, 0), green);
    // (199, 99) is the last pixel of the cropped board, where a band drawn along the edge would be
    // seen.
    EXPECT_EQ(pixel(boards.main->screen(), 199, 99), green) << "no band left on the picture";
    EXPECT_TRUE(boards.grips[0]->isHidden());
}

TEST_F(BoardMouse, SmallCropBandsAreIgnored) {
    bool cropped = false;
    bool asked = false;
    board::crop_all_frames_hook = [&] { cropped = true; };
    platform::set_message_box_answerer([&](const QString&, int, const QString&) {
        asked = true;
        return int(platform::answer_yes);
    });
    board::owned_tool_state().current_tool = board::Tool::crop;
    const QImage before = boards.main->screen().copy();
    // The band is 1 pixel wide and 40 high. The width alone rules it out, before any question is
    // asked.
    boards.drag({50, 60}, {{51, 100}});
    EXPECT_FALSE(asked);
    EXPECT_FALSE(cropped);
    EXPECT_EQ(boards.main->screen(), before);
    EXPECT_EQ(board::tool_state().rubber_band.right, 0);
}

// ---- Colour picker, the panel hooks and the pointers ----

TEST_F(BoardMouse, PickerShowsThePixelAndAppliesOnlyWithATarget) {
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {0, 0, 100, 100}, 0x123456));
    board::redraw_board(0);
    std::vector<std::uint32_t> shown;
    int applied = 0;
    // The hooks in place are copied and two of them replaced, so the others go on as they were.
    board::PanelHooks hooks = board::panel_hooks();
    hooks.show_picked_colour = [&](std::uint32_t c) { shown.push_back(c); };
    hooks.apply_picked_colour = [&] { ++applied; };
    board::install_panel_hooks(hooks);
    board::owned_tool_state().current_tool = board::Tool::picker;
    // Moving without a button is enough to show a colour: first the rectangle's, then that of the
    // empty board.
    boards.run({{Step::move, 50, 50}, {Step::move, 300, 300}});
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{0x123456, white}));
    EXPECT_EQ(board::board_cursor(), board::BoardCursor::picker);

    // An empty list of positions is a click: press and release at the same place.
    boards.drag({50, 50}, {});
    EXPECT_EQ(applied, 0) << "no colour control was pressed";
    EXPECT_EQ(board::tool_state().current_tool, board::Tool::picker);

    // This is what gives the picked colour a target.
    board::owned_panel_state().colour_picked = true;
    board::owned_tool_state().previous_tool = 3;
    // A selection and shown handles are set up by hand, so that their disappearance below can be
    // seen.
    board::owned_shape_state().selected_shape = 1;
    board::selection_state_for_tests().handles_shown = true;
    boards.drag({50, 50}, {});
    EXPECT_EQ(applied, 1);
    // The toolbar's handler ran: it drops the handles and the selection.
    EXPECT_FALSE(board::selection_state().handles_shown);
    EXPECT_EQ(board::owned_shape_state().selected_shape, 0);
}

TEST_F(BoardMouse, ThePanelIsFilledFromTheShapeAndSyncedWhenTheSelectionGoes) {
    std::vector<board::ShapeKind> filled;
    int synced = 0;
    board::PanelHooks hooks = board::panel_hooks();
    hooks.loaded = [] { return true; };
    // The kinds are collected in order, which shows both how often the panel was filled and from
    // which shape.
    hooks.show_shape = [&](const board::ShapeRecord& s) { filled.push_back(s.kind); };
    hooks.sync = [&] { ++synced; };
    board::install_panel_hooks(hooks);
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {100, 100, 200, 150}));
    board::owned_shape_state().shape_list.append(
        picture_shape(solid_picture(20, 20, red), {300, 100, 320, 120}));
    board::owned_tool_state().current_tool = board::Tool::select;
    // A copy taken before the clicks: filling the panel from a shape must not write the panel's
    // values back into it.
    const board::ShapeRecord before = board::owned_shape_state().shape_list.at(1);
    boards.drag({150, 120}, {});
    boards.drag({310, 110}, {});
    EXPECT_EQ(filled, (std::vector<board::ShapeKind>{board::ShapeKind::rectangle})) << "pictures fill nothing";
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).style, before.style);
    // Going straight from one shape to another does not sync the panel; the click on empty board
    // below does, because it leaves nothing selected.
    EXPECT_EQ(synced, 0);
    boards.drag({10, 10}, {});
    EXPECT_EQ(synced, 1);
    EXPECT_EQ(board::owned_shape_state().selected_shape, 0);
    EXPECT_FALSE(board::selection_state().handles_shown);
}

TEST_F(BoardMouse, PointersByToolAndPlace) {
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {100, 100, 200, 150}));
    board::owned_tool_state().current_tool = board::Tool::select;
    boards.run({{Step::move, 150, 120}});
    EXPECT_EQ(board::board_cursor(), board::BoardCursor::move);
    // With Ctrl a press would start a band even on a shape, so the pointer is the cross and not
    // the move sign.
    boards.run({{Step::move, 151, 120, platform::key_ctrl}});
    EXPECT_EQ(board::board_cursor(), board::BoardCursor::cross);
    // The click selects the shape, without which there are no handles to point at.
    boards.run({{Step::press, 150, 120}, {Step::release, 150, 120}});
    const Rect h = board::handle_rect(6);
    // Handle 6 is the bottom left one. Its outermost corner is used, so the handle's edges count
    // as part of it.
    boards.run({{Step::move, h.left, h.bottom}});
    EXPECT_EQ(board::board_cursor(), board::BoardCursor::size_bdiag);
    boards.run({{Step::move, 400, 300}});
    EXPECT_EQ(board::board_cursor(), board::BoardCursor::cross);

    for (const board::Tool tool : {board::Tool::freehand, board::Tool::line, board::Tool::rectangle,
                                board::Tool::ellipse, board::Tool::polygon, board::Tool::arrow,
                                board::Tool::spray}) {
        board::owned_tool_state().current_tool = tool;
        // The pointer goes one pixel away and comes back, so every tool in the list sees the
        // position change.
        boards.run({{Step::move, 401, 301}, {Step::move, 400, 300}});
        EXPECT_EQ(board::board_cursor(), board::BoardCursor::drawing);
    }
    board::owned_tool_state().current_tool = board::Tool::crop;
    boards.run({{Step::move, 401, 301}});
    EXPECT_EQ(board::board_cursor(), board::BoardCursor::cross);

    // With no handles shown the old handle places are nothing.
    board::selection_state_for_tests().handles_shown = false;
    // 0 means that no handle is there, although the rectangle in h has not changed.
    EXPECT_EQ(board::board_cursor_for_handle(h.left, h.bottom), 0);
}

TEST(BoardCursors, OwnArtworkWithItsHotSpots) {
    struct Case {
        board::BoardCursor cursor;
        QSize size;
        QPoint hot_spot;
    };
    // Size and hot spot are checked together, since the hot spot is a place within the artwork:
    // the picker's (2, 14) lies near the bottom left of its 16 x 16 picture.
    for (const Case& c : {Case{board::BoardCursor::drawing, {32, 32}, {4, 4}},
                          Case{board::BoardCursor::picker, {16, 16}, {2, 14}},
                          Case{board::BoardCursor::eraser, {32, 32}, {0, 0}}}) {
        const QCursor cursor = board::board_cursor_shape(c.cursor);
        EXPECT_EQ(cursor.pixmap().size(), c.size);
        EXPECT_EQ(cursor.hotSpot(), c.hot_spot);
        const QImage image = cursor.pixmap().toImage();
        // A transparent pixel here would make the pointer act at a place where the user sees
        // nothing.
        EXPECT_NE(qAlpha(image.pixel(c.hot_spot)), 0) << "the hot spot is drawn";
    }
}

}  // namespace
