#pragma once
// The frame list of the panel "帧控制面板" as the frame commands see it: its rows, selections,
// the delay box and the panel's state. The panel window (frame_panel.h) attaches its form on
// construction and detaches it on destruction; without a panel the calls answer as an empty
// list does. Thread: the user-interface thread only.
#include <QString>

#include <vector>

namespace Ui { class FramePanel; }
namespace platform { class ArrowEdit; }

namespace frames {

// The panel's form while the panel lives (null detaches it).
void attach_frame_list(Ui::FramePanel* form);

// The delay box's text ("300" while the panel has not been made).
QString delay_box_text();
// Its value in milliseconds: the delay a frame added without one of its own takes.
int delay_box_delay();

// Draws the list from frame_table: one row per frame with its number, delay and duplicate
// group as the table last numbered them. The panel calls it whenever frames_changed tells.
void refresh_frame_list();

// The list's rows as shown, 0 without a panel. The text of a row's "延迟" cell is what the list
// shows, a typed delay included, until the next refresh; empty for a row that is not there.
int frame_list_row_count();
QString frame_list_delay_text(int row);
void set_frame_list_delay_text(int row, const QString& text);

// The frame panel's state. Owned by frame_list.cpp: read through frame_panel_state(), changed
// only through set_current_frame (the frame commands keep it naming the frame they moved).
struct FramePanelState {
    // 1-based number of the frame shown on the board; 0 while none has been shown.
    int current_frame = 0;
};
const FramePanelState& frame_panel_state();
void set_current_frame(int n);

// Shows the frame of the list's current row on the board as the frame backdrop, puts its delay
// into the delay box and redraws the board. Nothing when there is no current row or the row
// lies beyond the last frame.
void show_current_frame();

// Makes frame n (1 to frame count) the frame backdrop: a picture shape at position 1 of the
// shape list, replacing the backdrop that was there, so that there is never more than one. The
// caller redraws the board. A frame number out of range changes nothing.
void show_frame_as_backdrop(int n);

// Copies frame n's picture onto the main board (through the canvas's background picture);
// nothing when n is not a frame number.
void frame_load_into_board(int n);

// The frame list's selections, as every frame command reads them. The current row: its 0-based
// index, -1 when there is none (or no panel). The selected rows: their 0-based indexes in
// ascending order.
int frame_list_current_row();
std::vector<int> frame_list_selected_rows();
// Makes row the current row (and the only selected one); -1 clears both.
void set_frame_list_current_row(int row);
// Makes row the current row and shows its frame (show_current_frame), also when it was the
// current row already: the board then shows the frame the list points at.
void show_frame_at_row(int row);

// The panel's status text (its status bar "状态条1"); nothing without a panel.
void set_frame_panel_status(const QString& text);
// Takes the given rows (0-based, ascending) out of the list; clears the whole list.
void remove_frame_list_rows(const std::vector<int>& rows);
void clear_frame_list();
// The multiplier "增减框"; null without a panel.
platform::ArrowEdit* delay_factor_box();

// Installs the board's hooks to the routines above (program start).
void install_board_hooks();

}  // namespace frames
