#include "board/main_board.h"

#include <QPointer>

namespace board {

namespace {

// Guarded pointers: a window that goes away takes its pieces with it.
QPointer<platform::DrawingBoard> the_main_board;
QPointer<QWidget> the_grip_right;
QPointer<QWidget> the_grip_bottom_right;
QPointer<QWidget> the_grip_bottom;
QPointer<QWidget> the_text_box;

}  // namespace

std::function<void()> crop_all_frames_hook;

std::function<void()> show_current_frame_hook;
std::function<void(int)> frame_load_into_board_hook;
std::function<int()> current_frame_hook;

void set_main_board(platform::DrawingBoard* board) { the_main_board = board; }
platform::DrawingBoard* main_board() { return the_main_board.data(); }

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

void call_crop_all_frames() {
    if (crop_all_frames_hook) crop_all_frames_hook();
}

void call_show_current_frame() {
    if (show_current_frame_hook) show_current_frame_hook();
}

void call_frame_load_into_board(int n) {
    if (frame_load_into_board_hook) frame_load_into_board_hook(n);
}

int call_current_frame() { return current_frame_hook ? current_frame_hook() : 0; }

}  // namespace board
