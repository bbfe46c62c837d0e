#pragma once
// The pointers the board tools set on the main board: the platform's standard ones and three
// of our own drawing (drawing 32 x 32 with its hot spot at 4,4; picker 16 x 16 at 2,14;
// eraser 32 x 32 at 0,0). Thread: the user-interface thread only.
#include <QCursor>

namespace board {

enum class BoardCursor {
    none,        // never set: the widget's default
    cross,
    move,        // four-way arrow
    size_ver,    // north-south
    size_bdiag,  // north-east - south-west
    size_hor,    // west-east
    size_fdiag,  // north-west - south-east
    drawing,
    picker,
    eraser,
};

// The pointer itself.
QCursor board_cursor_shape(BoardCursor cursor);
// board_set_cursor: sets the main board's pointer, only when it differs from the one it has.
void board_set_cursor(BoardCursor cursor);
// Sets the pointer without comparing.
void board_force_cursor(BoardCursor cursor);
// The pointer last set on the main board (none without a board).
BoardCursor board_cursor();

}  // namespace board
