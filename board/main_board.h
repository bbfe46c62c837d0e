#pragma once
// The main window's pieces that the board routines work on, registered by the main window at
// start-up (board/ does not know the window itself), and the frame routines that the board
// needs, installed by the program (board/ does not link frames/).
// Thread: the user-interface thread only.
#include "platform/board/drawing_board.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/timer.h"

#include <QMenu>
#include <QWidget>

#include <functional>

namespace board {

// The visible board "主画板"; null until registered (or after the window is gone).
void set_main_board(platform::DrawingBoard* board);
platform::DrawingBoard* main_board();

// The three resize grips "控柄右", "控柄右下1", "控柄下" (siblings of the main board).
void set_board_grips(QWidget* right, QWidget* bottom_right, QWidget* bottom);
QWidget* grip_right();
QWidget* grip_bottom_right();
QWidget* grip_bottom();

// The text tool's edit box "文字框".
void set_text_box(QWidget* box);
QWidget* text_box();

// The main window's status bar "状态条1": the board writes the pointer position into its
// first panel and a dragged shape's top-left into its second. Nothing without a bar.
void set_status_bar(platform::StatusBar* bar);
void set_board_status_text(int panel, const QString& text);

// The board's popup menu "弹出", opened by a right click.
void set_popup_menu(QMenu* menu);
QMenu* popup_menu();

// The spray timer "时钟_喷射" and the eraser's placement timer "橡皮时钟"; their ticks run
// spray_tick and eraser_tick.
void set_tool_timers(platform::RuntimeTimer* spray, platform::RuntimeTimer* eraser);
platform::RuntimeTimer* spray_timer();
platform::RuntimeTimer* eraser_timer();

// The eraser square "橡皮", a child of the main board: it takes the presses and releases over
// it and passes the moves on to the board.
void set_eraser_square(QWidget* square);
QWidget* eraser_square();

// The text box takes the board's font and text colour.
void sync_text_box_with_board();

// Crops every frame to rubber_band, once the board and its canvases have the band's size.
extern std::function<void()> crop_all_frames_hook;
void call_crop_all_frames();

// Frame routines, installed at start-up; empty hooks do nothing (and current_frame_hook then
// reads 0).
extern std::function<void()> show_current_frame_hook;        // shows the current frame
extern std::function<void(int)> frame_load_into_board_hook;  // copies frame n onto the board
extern std::function<int()> current_frame_hook;              // the frame shown, 0 none

// Calls through the hooks.
void call_show_current_frame();
void call_frame_load_into_board(int n);
int call_current_frame();

}  // namespace board
