#pragma once
// The frame commands of the menu "帧操作(&Z)" and of the frame panel's popup twin: delete,
// insert and append frames, move, reverse, copy to the end and cut a repeated cycle. Each takes
// its operands from the frame list's selections, works on frame_table and the working frame
// file, and brings the list up to date. None lets pending events run while it works; each does
// nothing while the store is busy. A failed write is reported and leaves the frames as they were.
// Thread: the user-interface thread only.
#include <QByteArray>
#include <QWidget>

#include <vector>

namespace frames {

void delete_selected_frames();
void delete_all_frames();
void frame_insert_empty();
void frame_append_empty();
void insert_board_as_frame();
void append_board_as_frame();
void move_frame_up();
void move_frame_down();
void append_selected_frames();
void reverse_selected_frames();
void frames_remove_consecutive_duplicates();

// The number of frames of the first cycle that the whole list repeats at least twice (whole
// repetitions only; frames after the last whole one do not count against it), or 0 when there
// is none. groups: every frame's duplicate group in list order.
int repeated_cycle_length(const std::vector<int>& groups);

// What the main board shows, as BMP bytes, with the selection handles taken away first (the
// board is redrawn without them when they are shown).
QByteArray board_content();

// Connects the items "菜单_删除帧" … "菜单_清除连续相同帧" found among window's children to
// the commands (main window start-up).
void connect_frame_commands(QWidget* window);

}  // namespace frames
