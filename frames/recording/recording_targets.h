#pragma once
// What a recording records: the drawing board, the whole screen, one window (whole or its
// client area) or a screen region. The target is read at every capture: the panel's check box
// "录本画板" (copied into record_board) wins, otherwise the checked item of the menu
// "录制区域(&A)". This file also holds the client-area capture. Choosing a region or picking a
// window starts a preview, so those live with the recording (recording.h).
// Thread: the user-interface thread only.
#include "frames/recording/region_selector.h"
#include "platform/capture/x11_capturer.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <functional>

namespace frames {

// What a recording records. Owned by recording_targets.cpp, read through
// recording_target_state(); the choosers set the window and the region, the recording panel's
// check boxes set record_board and record_client_area.
struct RecordingTargetState {
    // Whether the board itself is recorded.
    bool record_board = false;
    // Whether a window target records its client area only (the panel's "选择框_客户区").
    bool record_client_area = false;
    // The window picked last; 0 until one has been picked.
    platform::X11Window record_window = 0;
    // The region chosen last; all 0 until one has been chosen.
    RegionRect record_region;
};
const RecordingTargetState& recording_target_state();
void set_record_board(bool on);
void set_record_client_area(bool on);
void set_record_window(platform::X11Window window);
void set_record_region(const RegionRect& region);

// A region's screen rectangle: right and bottom are its last column and row, so it is
// right - left + 1 by bottom - top + 1 pixels (empty when either is 0 or less).
QRect region_screen_rect(const RegionRect& region);
// A region is chosen only when it is at least this many pixels wide and high.
inline constexpr int min_region_side = 2;

enum class RecordTarget { none, board, full_screen, window, window_client_area, region };
// The target as the controls say now.
RecordTarget current_record_target();

// The capturer of the recording (a display connection of its own); unavailable without X.
platform::ScreenCapturer& screen_capturer();
// Opens the capturer's connection anew (tests change DISPLAY).
void reopen_screen_capturer();

// Takes a picture of the current target as BMP bytes (empty when the target gives none) and
// sets origin to the screen point of the picture's top-left pixel (the board: (0, 0)).
QByteArray capture_target_picture(QPoint& origin);

// The menu items "圈选区域" and "指定窗口" of "录制区域(&A)".
void choose_region_target();
void choose_window_target();

// The picture of a window's client area as the screen shows it there, empty when the window is
// minimised or gone: one grab of the client rectangle, as BMP bytes in the bitmap helper's layout
// (pixels from byte 58). Tests may put client_area_capture_hook in its place.
QByteArray capture_client_area(platform::X11Window window);
extern std::function<QByteArray(platform::X11Window)> client_area_capture_hook;

// Texts of the target choice.
inline constexpr const char* region_first_text = "请先圈选录制区域再选择此项";
inline constexpr const char* region_first_title = "提示：";
inline constexpr const char* pick_window_hint = "请点击要录制的窗口的标题";

}  // namespace frames
