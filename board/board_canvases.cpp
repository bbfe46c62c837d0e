/*
 * Copies whole pictures between the visible board, board_canvas and back_buffer, and paints the
 * selection handles straight onto the visible board. The boards are looked up again on every call,
 * and a copy with its source or target missing is skipped. draw_selection_handles works out the
 * squares and keeps them in the shared selection state, where handle_rect reads them later. The
 * copies leave handles_shown alone, so whoever covers the handles has to call
 * selection_handles_removed.
 */
#include "board/board_canvases.h"

#include "board/main_board.h"
#include "board/tools/tool_state_owner.h"
#include "board/work_boards.h"
#include "platform/sys/fault.h"

#include <cmath>

namespace board {

namespace {

// This unit is one of the tool state's owners.
ToolState& tools = owned_tool_state();

SelectionState selection;

// Side of a handle square in board pixels. The 3 subtracted in handle_rects_around is half of it,
// so the two must change together.
constexpr int handle_size = 6;

}  // namespace

const SelectionState& selection_state() { return selection; }
SelectionState& selection_state_for_tests() { return selection; }

void set_selected_rect(const Rect& rect) { selection.selected_rect = rect; }
// Only the flag drops: selected_rect and handle_rects keep their last values, so handle_rect still
// answers with the old squares.
void selection_handles_removed() { selection.handles_shown = false; }

const Rect& handle_rect(int k) {
    if (k < 1 || k > 8) {
        platform::runtime_fault(platform::fault_index_out_of_range,
                                QStringLiteral("控点下标超出范围：%1（有效范围 1 到 8）").arg(k));
        // Static, so that the returned reference outlives the call; it is emptied again for each
        // bad k.
        static Rect none;
        none = Rect{};
        return none;
    }
    return selection.handle_rects[static_cast<std::size_t>(k - 1)];
}

void canvas_to_back_buffer() {
    if (work_boards().board_canvas && work_boards().back_buffer) work_boards().board_canvas->copy_to(*work_boards().back_buffer);
}

void present_canvas() {
    if (work_boards().board_canvas && main_board()) work_boards().board_canvas->copy_to(*main_board());
    // Set whether or not the copy above took place.
    tools.polygon_open = true;
}

void snapshot_board() {
    // What the user sees, selection handles included.
    const platform::DrawingBoard* board = main_board();
    if (board && work_boards().back_buffer) {
        board->copy_screen_area_to(*work_boards().back_buffer, 0, 0, board->width(), board->height(), 0, 0);
    }
}

void restore_board_from_back_buffer() {
    if (work_boards().back_buffer && main_board()) work_boards().back_buffer->copy_to(*main_board());
}

void board_restore_background() {
    if (work_boards().back_buffer && work_boards().board_canvas) work_boards().back_buffer->copy_to(*work_boards().board_canvas);
}

void resize_board_canvases() {
    const platform::DrawingBoard* board = main_board();
    if (!board) return;
    if (work_boards().board_canvas) work_boards().board_canvas->set_board_size(board->width(), board->height());
    if (work_boards().back_buffer) work_boards().back_buffer->set_board_size(board->width(), board->height());
}

void hide_board_grips() {
    tools.grip_drag = 0;
    for (QWidget* grip : {grip_right(), grip_bottom(), grip_bottom_right()}) {
        if (grip) grip->hide();
    }
}

void place_board_grips() {
    const platform::DrawingBoard* board = main_board();
    if (!board) return;
    const QRect where = board->geometry();  // in the coordinates of the grips' parent
    // One past the board's last column, unlike QRect::right(): a board at x = 10 and 100 wide
    // gives 110, where right() gives 109.
    const int right = where.x() + where.width();
    const int bottom = where.y() + where.height();
    if (QWidget* grip = grip_right()) grip->move(right, where.y() + where.height() / 2);
    if (QWidget* grip = grip_bottom_right()) grip->move(right, bottom);
    if (QWidget* grip = grip_bottom()) grip->move(where.x() + where.width() / 2, bottom);
    // The right grip answers for all three, as hide_board_grips hides them together. isHidden
    // reads the grip's own state, so a window that is not on screen does not count as hidden
    // grips.
    if (grip_right() && grip_right()->isHidden()) {
        for (QWidget* grip : {grip_right(), grip_bottom_right(), grip_bottom()}) {
            if (grip) grip->show();
        }
    }
}

// The squares lie outside the rectangle and touch its edges. For left 10, top 20, right 35, bottom
// 60, mx is 19 (19.5 cut) and my is 37, so handle 1 is (19, 14, 25, 20) and handle 4 is (35, 60,
// 41, 66). An empty rectangle still gets eight squares.
std::array<Rect, 8> handle_rects_around(const Rect& rect) {
    const int left = rect.left;
    const int top = rect.top;
    const int right = rect.right;
    const int bottom = rect.bottom;
    // The middles are worked out in floating point and cut toward zero, as 12.5 gives 12.
    const int mx = static_cast<int>(std::trunc(left + (right - left) / 2.0 - 3));
    // Toward zero differs from rounding down at negative positions: top -10 and bottom -5 give
    // -10.5, which becomes -10.
    const int my = static_cast<int>(std::trunc(top + (bottom - top) / 2.0 - 3));
    // The order here fixes the handle numbers, entry 0 being handle 1. Each point is a square's
    // top-left, hence the step back by handle_size on the top and left sides.
    const Point corners[8] = {
        {mx, top - handle_size},          {right, top - handle_size}, {right, my},
        {right, bottom},                  {mx, bottom},               {left - handle_size, bottom},
        {left - handle_size, my},         {left - handle_size, top - handle_size},
    };
    std::array<Rect, 8> rects{};
    for (std::size_t k = 0; k < rects.size(); ++k) {
        const Point& corner = corners[k];
        rects[k] = Rect{corner.x(), corner.y(), corner.x() + handle_size, corner.y() + handle_size};
    }
    return rects;
}

void draw_selection_handles() {
    platform::DrawingBoard* board = main_board();
    if (!board) return;
    // Read before the handles' own colours are set, so that the drawing settings can be put back
    // at the end.
    const std::uint32_t brush_colour = board->brush_colour();
    const std::uint32_t pen_colour = board->pen_colour();
    const int pen_width = board->pen_width();
    board->set_brush_colour(0xFFFFFF);
    board->set_pen_colour(0);
    board->set_pen_width(1);

    QWidget* box = text_box();
    // Visibility is asked relative to the window, so a box counts as shown even while the window
    // itself is not. Its rectangle then replaces whatever set_selected_rect stored, and stays
    // after the box is hidden.
    if (box && box->isVisibleTo(box->window())) {
        // The box's rectangle in board pixels, wherever the box is parented.
        const QPoint origin = box->parentWidget() == board
                                  ? box->pos()
                                  : board->mapFromGlobal(box->mapToGlobal(QPoint(0, 0)));
        selection.selected_rect = Rect{origin.x(), origin.y(), origin.x() + box->width(),
                             origin.y() + box->height()};
    }

    // Stored before drawing, so handle_rect gives exactly the squares painted below.
    selection.handle_rects = handle_rects_around(selection.selected_rect);
    for (const Rect& handle : selection.handle_rects) {
        board->screen_rectangle(handle.left, handle.top, handle.right, handle.bottom);
    }

    board->set_brush_colour(brush_colour);
    board->set_pen_colour(pen_colour);
    board->set_pen_width(pen_width);
    selection.handles_shown = true;
}

}  // namespace board
