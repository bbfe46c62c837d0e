/*
 * Each command asks frame_command_allowed first, reads its operands from the list, and changes
 * frame_table and the working frame file before it touches the list. Rows count from 0 and frames
 * from 1, so row r stands for frame r + 1, and rows beyond the table are dropped or cut back
 * before they are used. Whatever shifts, swaps or removes frames also corrects current_frame, the
 * number shared with the panel and the board. Where a store call reports failure, the command
 * shows the message and normally stops before the later steps that rely on the change.
 */
#include "frames/editing/frame_commands.h"

#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_rendering.h"
#include "frames/dialog_hooks.h"
#include "frames/editing/frame_list.h"
#include "frames/frames_texts.h"
#include "frames/main_window_parts.h"
#include "frames/store/busy_guard.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_store_batch.h"
#include "frames/store/frame_table.h"
#include "platform/ui/message_box.h"

#include <QAction>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace frames {

namespace {

constexpr const char* choose_frames_to_delete = "请选择要删除的帧";
constexpr const char* choose_frame_to_move = "请选择要移动的帧";
constexpr const char* choose_frames_to_append = "请选择要添加到列表后面的帧！";
constexpr const char* choose_two_to_reverse = "至少选中两帧才能颠倒！";
constexpr const char* record_first = "请先录制动画";
constexpr const char* confirm_delete_all = "确定删除所有帧吗？";
constexpr const char* hint_title = "提示：";

void tell(const char* text, int flags = platform::mb_ok, const char* title = "") {
    platform::message_box(QString::fromUtf8(text), flags, QString::fromUtf8(title));
}

// The frame numbers of the given rows that name frames (the list can still show rows of frames
// a recording has just discarded).
std::vector<int> frames_of_rows(const std::vector<int>& rows) {
    // Keeps the order of rows, and can come back empty although rows was not. With 5 frames, rows
    // 3, 4 and 5 give frames 4 and 5.
    std::vector<int> numbers;
    for (const int row : rows) {
        if (row >= 0 && row < frame_table.count()) numbers.push_back(row + 1);
    }
    return numbers;
}

// current_frame keeps naming the frame the board shows.
void swap_records(int a, int b) {
    swap_frame_records(a, b);
    // Both tests use the number read here, so the second cannot undo the first. Swapping 2 and 3
    // while 2 is shown makes current_frame 3.
    const int shown = frame_panel_state().current_frame;
    if (shown == a) {
        set_current_frame(b);
    } else if (shown == b) {
        set_current_frame(a);
    }
}

// Stores picture as frame position (0 appends), with the delay box's delay, and refreshes the
// list. current_frame keeps naming the frame it named. False after a reported failure.
bool store_new_frame(const QByteArray& picture, int position) {
    if (!add_frame_picture(picture, position, true, delay_box_delay())) {
        report_frame_write_failure();
        return false;
    }
    const int shown = frame_panel_state().current_frame;
    // An insert pushes the frame at position and those behind it back by one. With frame 4 shown,
    // an insert at 2 makes it 5 and an insert at 5 leaves it at 4. An append (position 0) shifts
    // nothing.
    if (position >= 1 && shown >= position) set_current_frame(shown + 1);
    return true;
}

// The new frame goes in front of the current row's frame. With 3 frames, a leftover row 6 would
// ask for position 7 and is cut back to 4, just behind the last frame.
void insert_frame(bool board) {
    if (!frame_command_allowed()) return;
    const int row = frame_list_current_row();
    if (row < 0) {
        tell(texts::choose_insert_place, platform::mb_icon_information);
        return;
    }
    const QByteArray picture = board ? board_content() : QByteArray();
    // The row may lie past the frames while the list still shows discarded ones.
    const int position = std::min(row + 1, frame_table.count() + 1);
    if (!store_new_frame(picture, position)) return;
    // The board's own content is on the screen already, so only an empty frame has to be loaded.
    if (!board) frame_load_into_board(position);
}

// direction is -1 for up and 1 for down. The frame trades places with its neighbour, and at either
// end of the list nothing happens: frame 1 moved up would need frame 0.
void move_frame(int direction) {
    if (!frame_command_allowed()) return;
    const int row = frame_list_current_row();
    if (row < 0) {
        tell(choose_frame_to_move, platform::mb_icon_information, hint_title);
        return;
    }
    const int n = row + 1;
    const int other = n + direction;
    if (n > frame_table.count() || other < 1 || other > frame_table.count()) return;
    swap_records(n, other);
    frames_changed();
}

}  // namespace

QByteArray board_content() {
    // The redraw costs time, so it is done only when handles would otherwise end up in the
    // picture. The state is told they are gone after the redraw, so that it agrees with the
    // screen.
    if (board::selection_state().handles_shown) {
        board::redraw_board(0);
        board::selection_handles_removed();
    }
    platform::DrawingBoard* board = board::main_board();
    // Without a main board the result is empty, the same value that insert_frame stores for an
    // empty frame.
    return board ? board->screen_bmp() : QByteArray();
}

void delete_selected_frames() {
    if (!frame_command_allowed()) return;
    const std::vector<int> rows = frame_list_selected_rows();
    if (rows.empty()) {
        tell(choose_frames_to_delete);
        return;
    }
    // May hold fewer entries than rows. The numbers go to the store, while the rows, leftover ones
    // included, are what is taken out of the list below.
    const std::vector<int> numbers = frames_of_rows(rows);
    if (!delete_frames(numbers)) {
        report_frame_write_failure();
        return;
    }
    // current_frame follows its frame, or names none when that frame went.
    const int shown = frame_panel_state().current_frame;
    // Counts the deleted frames in front of the shown one. With 5 shown and 2, 3 and 7 deleted it
    // is 2, so current_frame becomes 3. If no frame was shown (0), nothing lies below it and it
    // stays 0.
    int before = 0;
    bool deleted = false;
    for (const int n : numbers) {
        if (n < shown) ++before;
        if (n == shown) deleted = true;
    }
    set_current_frame(deleted ? 0 : shown - before);
    // The rows go with their frames, so that no other frame is left selected in their place.
    remove_frame_list_rows(rows);

    frames_changed();
    // The rows are sorted, so this is the topmost one. Deleting rows 2 and 3 of 6 leaves 4 frames,
    // and the former frame 5 is now frame 3, which is loaded. When the tail of the list was
    // deleted, no frame has moved up to this row and none is loaded.
    const int first = rows.front();
    if (frame_table.count() - 1 >= first) {
        frame_load_into_board(first + 1);
        set_current_frame(first + 1);
    }
    set_frame_panel_status(QStringLiteral("帧数：") + QString::number(frame_table.count()));
}

void delete_all_frames() {
    if (!frame_command_allowed()) return;
    if (frame_table.empty()) return;
    const int answer = platform::message_box(QString::fromUtf8(confirm_delete_all),
                                             platform::mb_yes_no | platform::mb_icon_warning,
                                             QString::fromUtf8(hint_title));
    if (answer != platform::answer_yes) return;
    // The result is kept until the end: even when the reset fails, the list, the board and
    // current_frame are cleared before the message appears.
    const bool emptied = reset_frame_store();
    clear_frame_list();
    // No picture of the deleted frames stays behind: neither the board's background picture
    // (a recording or a GIF put it there), which clearing the board would bring back, nor the
    // backdrop, which the next redraw would draw. The user's own shapes stay.
    board::remove_frame_backdrops();
    board::selection_handles_removed();
    if (platform::DrawingBoard* board = board::main_board()) {
        // Must come before clear(), which paints the background picture that is set at that
        // moment.
        board->set_background_picture(QByteArray());
        board->clear();
    }
    set_current_frame(0);
    set_frame_panel_status(QStringLiteral("帧数：") + QString::number(frame_table.count()));
    if (!emptied) report_frame_write_failure();
}

void frame_insert_empty() { insert_frame(false); }

void insert_board_as_frame() { insert_frame(true); }

void frame_append_empty() {
    if (!frame_command_allowed()) return;
    if (!store_new_frame(QByteArray(), 0)) return;
    // The table has grown by one, so its count is the new frame's number and count - 1 its row.
    // That row exists because store_new_frame has refreshed the list.
    frame_load_into_board(frame_table.count());
    set_frame_list_current_row(frame_table.count() - 1);
}

void append_board_as_frame() {
    if (!frame_command_allowed()) return;
    // The result can be ignored, since store_new_frame has reported any failure and no later step
    // depends on it.
    store_new_frame(board_content(), 0);
}

void move_frame_up() { move_frame(-1); }

void move_frame_down() { move_frame(1); }

void append_selected_frames() {
    if (!frame_command_allowed()) return;
    const std::vector<int> rows = frame_list_selected_rows();
    if (rows.empty()) {
        tell(choose_frames_to_append);
        return;
    }
    const std::vector<int> numbers = frames_of_rows(rows);
    // Stands before the first append so that roll_back covers every copy made in the loop.
    FrameAdditions additions;
    for (const int n : numbers) {
        // The new record starts as a copy of the source's. Appending only adds behind the existing
        // frames, so the numbers still to come stay valid.
        FrameRecord copy = frame_table.at(n);
        const QByteArray picture = read_frame_picture(n);
        // A picture whose length differs from its record was not read whole, and is then not
        // written at all. The record joins the table only after its block is in the file.
        if (picture.size() != copy.picture_length || !append_frame_block(picture, copy)) {
            // All the copies or none.
            additions.roll_back();
            report_frame_write_failure();
            break;
        }
        append_frame_record(copy);
    }
    // Also runs after a roll-back, so the list matches the table either way.
    frames_changed();
}

void reverse_selected_frames() {
    if (!frame_command_allowed()) return;
    const std::vector<int> numbers = frames_of_rows(frame_list_selected_rows());
    const std::size_t k = numbers.size();
    if (k < 2) {
        tell(choose_two_to_reverse);
        return;
    }
    // Only the selected places trade frames, from the outside in. With 2, 5 and 9 selected, 2 and
    // 9 are swapped and 5 stays, as do all unselected frames between them.
    for (std::size_t i = 0; i < k / 2; ++i) swap_records(numbers[i], numbers[k - 1 - i]);
    frames_changed();
}

// Tries cycle lengths from the shortest up and compares each later piece with the first. For 1 2 1
// 2 1, length 1 fails at the second value; length 2 gives two equal pieces and is returned, the
// fifth value not being compared.
int repeated_cycle_length(const std::vector<int>& groups) {
    const std::size_t count = groups.size();
    for (std::size_t length = 1; length <= count; ++length) {
        const std::size_t pieces = count / length;
        // Longer cycles give no more pieces than this one, so the search can end here.
        if (pieces < 2) return 0;
        std::size_t equal = 1;
        for (std::size_t piece = 1; piece < pieces; ++piece) {
            if (!std::equal(groups.begin(), groups.begin() + std::ptrdiff_t(length),
                            groups.begin() + std::ptrdiff_t(piece * length))) {
                break;
            }
            ++equal;
        }
        if (equal == pieces) return static_cast<int>(length);
    }
    // Reached only when groups is empty.
    return 0;
}

void frames_remove_consecutive_duplicates() {
    if (!frame_command_allowed()) return;
    const int count = frame_table.count();
    if (count < 1) {
        tell(record_first, platform::mb_icon_information);
        return;
    }
    // The group numbers as integers: from ten groups on their digits run together.
    const std::vector<int> groups = number_duplicate_groups();
    const int cycle = repeated_cycle_length(groups);
    if (cycle > 0) {
        std::vector<int> surplus;
        // Everything behind the first cycle goes, including frames past the last whole repetition:
        // a cycle of 2 in 5 frames deletes 3, 4 and 5. Frames up to cycle keep their numbers, so
        // current_frame needs a change only when it lies beyond.
        for (int n = cycle + 1; n <= count; ++n) surplus.push_back(n);
        if (!delete_frames(surplus)) {
            report_frame_write_failure();
        } else if (frame_panel_state().current_frame > cycle) {
            set_current_frame(0);
        }
    }
    if (frame_table.count() != count) frames_changed();
    set_frame_panel_status(QStringLiteral("原帧数：") + QString::number(count) + QStringLiteral(" 新帧数：") +
                     QString::number(frame_table.count()));
}

void connect_frame_commands(QWidget* window) {
    connect_menu_items(window, {
        {"菜单_删除帧", &delete_selected_frames},
        {"菜单_全部删除", &delete_all_frames},
        {"菜单_插入空帧", &frame_insert_empty},
        {"菜单_添加空帧", &frame_append_empty},
        {"菜单_插入画板内容", &insert_board_as_frame},
        {"菜单_添加画板内容", &append_board_as_frame},
        {"菜单_上移一帧", &move_frame_up},
        {"菜单_下移一帧", &move_frame_down},
        {"菜单_选中帧添加到列表后", &append_selected_frames},
        {"菜单_选中帧颠倒帧序", &reverse_selected_frames},
        {"菜单_清除连续相同帧", &frames_remove_consecutive_duplicates},
    });
}

}  // namespace frames
