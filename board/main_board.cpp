/*
 * Keeps the registered window pieces in guarded pointers and the frame routines in replaceable
 * hooks, so that board code reaches both without owning either. Setters just store a pointer;
 * getters give null before registration and again once the piece is destroyed, so callers check on
 * each use. The call_ functions run a hook if one is installed.
 */
#include "board/main_board.h"

#include "platform/board/colour.h"

#include <QPalette>
#include <QPointer>

namespace board {

namespace {

// Guarded pointers: a window that goes away takes its pieces with it.
QPointer<platform::DrawingBoard> the_main_board;
QPointer<QWidget> the_grip_right;
QPointer<QWidget> the_grip_bottom_right;
QPointer<QWidget> the_grip_bottom;
QPointer<QWidget> the_text_box;
QPointer<platform::StatusBar> the_status_bar;
QPointer<QMenu> the_popup_menu;
QPointer<platform::RuntimeTimer> the_spray_timer;
QPointer<platform::RuntimeTimer> the_eraser_timer;
QPointer<QWidget> the_eraser_square;

}  // namespace

std::function<void()> crop_all_frames_hook;

std::function<void()> show_current_frame_hook;
std::function<void(int)> frame_load_into_board_hook;
std::function<int()> current_frame_hook;

// Null unregisters the board; the widget itself is not deleted here.
void set_main_board(platform::DrawingBoard* board) { the_main_board = board; }
platform::DrawingBoard* main_board() { return the_main_board.data(); }

// All three parameters have the same type, so the compiler does not notice swapped grips.
void set_board_grips(QWidget* right, QWidget* bottom_right, QWidget* bottom) {
    the_grip_right = right;
    the_grip_bottom_right = bottom_right;
    the_grip_bottom = bottom;
}
QWidget* grip_right() { return the_grip_right.data(); }
QWidget* grip_bottom_right() { return the_grip_bottom_right.data(); }
QWidget* grip_bottom() { return the_grip_bottom.data(); }

void set_text_box(QWidget* box) { the_text_box = box; }
QWidget* text_box() { return the_text_box.data(); }

void set_status_bar(platform::StatusBar* bar) { the_status_bar = bar; }

void set_board_status_text(int panel, const QString& text) {
    // A panel number outside the bar is ignored: with two panels, 0 and 1 are written, while -1
    // and 2 do nothing. The bar is tested first because panel_count() is called through it.
    if (the_status_bar && panel >= 0 && panel < the_status_bar->panel_count()) {
        the_status_bar->set_panel_text(panel, text);
    }
}

void set_popup_menu(QMenu* menu) { the_popup_menu = menu; }
QMenu* popup_menu() { return the_popup_menu.data(); }

void set_tool_timers(platform::RuntimeTimer* spray, platform::RuntimeTimer* eraser) {
    the_spray_timer = spray;
    the_eraser_timer = eraser;
}
platform::RuntimeTimer* spray_timer() { return the_spray_timer.data(); }
platform::RuntimeTimer* eraser_timer() { return the_eraser_timer.data(); }

void set_eraser_square(QWidget* square) { the_eraser_square = square; }
QWidget* eraser_square() { return the_eraser_square.data(); }

void sync_text_box_with_board() {
    QWidget* box = text_box();
    const platform::DrawingBoard* board = main_board();
    if (!box || !board) return;
    // The font and colour are taken once, at the time of the call, so a later change on the board
    // needs another call.
    box->setFont(board->board_font());
    // A copy of the box's palette with one role changed, which leaves its other colours as they
    // were.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, platform::colour_from_bgr(board->text_colour()));
    box->setPalette(palette);
}

void call_crop_all_frames() {
    if (crop_all_frames_hook) crop_all_frames_hook();
}

void call_show_current_frame() {
    if (show_current_frame_hook) show_current_frame_hook();
}

void call_frame_load_into_board(int n) {
    if (frame_load_into_board_hook) frame_load_into_board_hook(n);
}

// A result of 0 does not tell a missing hook from a hook that reports no frame.
int call_current_frame() { return current_frame_hook ? current_frame_hook() : 0; }

}  // namespace board
