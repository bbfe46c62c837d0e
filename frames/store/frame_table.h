#pragma once
// The frame records and the table that lists them. The table is the only index into the working
// frame file: it holds where each picture lies, never the pictures themselves.
// Thread: the user-interface thread only.
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace frames {

// One frame. Offsets and lengths are 64-bit so that working files past 2 GiB stay addressable.
struct FrameRecord {
    std::int64_t file_offset = 0;     // first byte of the picture in the working frame file
    std::int64_t picture_length = 0;  // bytes of the picture, the separator behind it not counted
    int delay_ms = 0;                 // how long the frame is shown; 0 is allowed
    QString picture_key;              // digest of the picture bytes; equal keys = equal pictures
    int duplicate_group = 0;          // numbered by number_duplicate_groups, 0 until then
};

// Set while a recording's writes are outstanding (frame_writer.h), null otherwise: every call of
// a table runs it first, so that each use sees the frames recorded so far.
extern void (*frame_table_settle_hook)();

// A 1-based array of records in list order (the order frames are listed, played and exported).
// A bad frame number is a programming error: the checked calls raise a run-time fault and, if
// the fault handler returns, do nothing (at() then gives a blank scratch record).
class FrameTable {
public:
    int count() const {
        settle();
        return static_cast<int>(records_.size());
    }
    bool empty() const {
        settle();
        return records_.empty();
    }

    // Frame n, 1 <= n <= count().
    FrameRecord& at(int n);
    const FrameRecord& at(int n) const;

    void append(const FrameRecord& record);
    // Inserts so that the record becomes frame number position, 1 <= position <= count() + 1.
    void insert(int position, const FrameRecord& record);
    // Removes frame n, 1 <= n <= count().
    void remove(int n);
    void clear();

    // Numbers the duplicate groups 1, 2, 3... in the order each distinct picture first occurs;
    // a frame whose picture_key equals an earlier frame's gets that frame's group (keys A B A C B
    // give 1 2 1 3 2). Returns every frame's group in list order.
    std::vector<int> number_duplicate_groups();
    // Every frame's duplicate group in list order as last numbered (0 for a frame added since).
    std::vector<int> duplicate_groups() const;
    // The same written in decimal one after another ("1121"). From 10 groups on it cannot be
    // split back into numbers: "1" "11" and "11" "1" both read "111".
    QString duplicate_group_text() const;

    std::vector<FrameRecord>::iterator begin() {
        settle();
        return records_.begin();
    }
    std::vector<FrameRecord>::iterator end() { return records_.end(); }
    std::vector<FrameRecord>::const_iterator begin() const {
        settle();
        return records_.begin();
    }
    std::vector<FrameRecord>::const_iterator end() const { return records_.end(); }

private:
    static void settle() {
        if (frame_table_settle_hook) frame_table_settle_hook();
    }
    std::vector<FrameRecord> records_;
};

// Raises the index fault unless first <= n <= last; true when n is in range. For callers that
// must check a frame number before they change anything.
bool check_frame_number(int n, int first, int last);

// Every frame of the animation, in list order. Read-only outside the store: its units change it
// through frame_table_owner.h, everyone else through the store's routines.
extern const FrameTable& frame_table;

// The one way of telling that frames were added, removed, moved or given delays: numbers the
// duplicate groups anew, then calls every listener (the frame panel redraws its list).
void frames_changed();
// Adds a listener of frames_changed; the id it returns takes it off again.
int listen_to_frames_changed(std::function<void()> listener);
void stop_listening_to_frames_changed(int id);

}  // namespace frames
