#pragma once
// Whole-board copies between the visible board and its work boards, the sizing of the two work
// boards that follow the board, the selection handles and the board's resize grips.
// The visible board never receives a drawing step by step: shapes and previews are drawn on
// board_canvas and copied onto it whole. Thread: the user-interface thread only.
#include "board/shapes/shape_model.h"

#include <array>

namespace board {

// The selection handles' state. Changed only here: set_selected_rect, draw_selection_handles
// and selection_handles_removed.
struct SelectionState {
    // The rectangle the selection handles surround.
    Rect selected_rect;
    // The handle squares as last drawn: handle k (1 to 8, clockwise from the top middle) is
    // handle_rects[k - 1]; see handle_rect().
    std::array<Rect, 8> handle_rects{};
    // True once the handles have been drawn, until whoever removed them says so.
    bool handles_shown = false;
};
const SelectionState& selection_state();
// For tests: the state to set a case up with.
SelectionState& selection_state_for_tests();

// The rectangle the next draw_selection_handles surrounds.
void set_selected_rect(const Rect& rect);
// The handles are off the board (a repaint or a whole-board copy took them): handles_shown false.
void selection_handles_removed();

// Handle k of handle_rects, 1 <= k <= 8 (a bad k is a run-time fault).
const Rect& handle_rect(int k);

// The whole source board onto the target at (0, 0):
void canvas_to_back_buffer();           // board_canvas -> back_buffer
void present_canvas();                  // board_canvas -> main board; polygon_open = true
void snapshot_board();                  // main board as shown (handles too) -> back_buffer
void restore_board_from_back_buffer();  // back_buffer -> main board
void board_restore_background();        // back_buffer -> board_canvas

// board_canvas and back_buffer take the main board's size.
void resize_board_canvases();

// grip_drag = 0 and the three grips hidden.
void hide_board_grips();
// Moves the grips to the board's right edge, bottom-right corner and bottom edge, and shows
// them when they are hidden.
void place_board_grips();

// The eight 6 x 6 handle squares around a rectangle, in handle order.
std::array<Rect, 8> handle_rects_around(const Rect& rect);
// Draws the handles around selected_rect (the text box's rectangle while the box is shown) on
// what the main board shows, fills handle_rects and sets handles_shown. The board's brush
// colour, pen colour and pen width are given back afterwards.
void draw_selection_handles();

}  // namespace board
