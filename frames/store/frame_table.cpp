/*
 * Keeps the program's one table of frame records and the listeners told of its changes. Calls that
 * take a frame number check it against count(), which first settles pending recorded frames, and
 * then subtract one to index the vector. Changing the table notifies nobody and leaves the group
 * numbers as they were: whoever changes it calls frames_changed() afterwards, which renumbers the
 * groups and then runs the listeners.
 */
#include "frames/store/frame_table.h"

#include "frames/store/frame_table_owner.h"
#include "platform/sys/fault.h"

#include <QHash>

#include <utility>

namespace frames {

namespace {
FrameTable the_frame_table;
}  // namespace

const FrameTable& frame_table = the_frame_table;

FrameTable& owned_frame_table() { return the_frame_table; }
void (*frame_table_settle_hook)() = nullptr;

bool check_frame_number(int n, int first, int last) {
    if (n >= first && n <= last) return true;
    platform::runtime_fault(platform::fault_index_out_of_range,
                            QStringLiteral("帧表下标超出范围：%1（有效范围 %2 到 %3）")
                                .arg(n)
                                .arg(first)
                                .arg(last));
    return false;
}

namespace {

// Handed out by at() after a fault the handler survived; blanked each time so that what a
// caller wrote into it earlier never leaks into a later read.
FrameRecord& scratch_record() {
    static FrameRecord scratch;
    // All failed lookups share this one record, so a later one also blanks what an earlier caller
    // still refers to.
    scratch = FrameRecord{};
    return scratch;
}

struct Listener {
    int id;
    std::function<void()> call;
};
std::vector<Listener> listeners;
int last_listener_id = 0;

}  // namespace

FrameRecord& FrameTable::at(int n) {
    if (!check_frame_number(n, 1, count())) return scratch_record();
    // The reference points into the vector, so adding or removing records can leave it dangling.
    return records_[static_cast<std::size_t>(n - 1)];
}

const FrameRecord& FrameTable::at(int n) const {
    if (!check_frame_number(n, 1, count())) return scratch_record();
    return records_[static_cast<std::size_t>(n - 1)];
}

void FrameTable::append(const FrameRecord& record) {
    // Frames still queued by a recording come first, so this record lands behind them.
    settle();
    records_.push_back(record);
}

void FrameTable::insert(int position, const FrameRecord& record) {
    if (!check_frame_number(position, 1, count() + 1)) return;
    // With 3 records, position 4 gives begin() + 3, the end, so the record is appended.
    records_.insert(records_.begin() + (position - 1), record);
}

void FrameTable::remove(int n) {
    if (!check_frame_number(n, 1, count())) return;
    records_.erase(records_.begin() + (n - 1));
}

void FrameTable::clear() {
    // Without this, writes still queued would add their records to the emptied table later.
    settle();
    records_.clear();
}

std::vector<int> FrameTable::number_duplicate_groups() {
    settle();
    std::vector<int> groups;
    groups.reserve(records_.size());
    QHash<QString, int> group_of_key;
    group_of_key.reserve(static_cast<qsizetype>(records_.size()));
    for (FrameRecord& record : records_) {
        auto found = group_of_key.find(record.picture_key);
        if (found == group_of_key.end()) {
            // The size is read before the insertion, so the first key gets 1 and no number is
            // skipped.
            found = group_of_key.insert(record.picture_key, static_cast<int>(group_of_key.size()) + 1);
        }
        record.duplicate_group = found.value();
        groups.push_back(record.duplicate_group);
    }
    return groups;
}

std::vector<int> FrameTable::duplicate_groups() const {
    settle();
    std::vector<int> groups;
    groups.reserve(records_.size());
    for (const FrameRecord& record : records_) groups.push_back(record.duplicate_group);
    return groups;
}

QString FrameTable::duplicate_group_text() const {
    QString text;
    for (const int group : duplicate_groups()) text += QString::number(group);
    return text;
}

void frames_changed() {
    owned_frame_table().number_duplicate_groups();
    // A copy: a listener may come or go meanwhile.
    const std::vector<Listener> now = listeners;
    // A listener removed during this round is still called once more; one added waits for the
    // next.
    for (const Listener& listener : now) listener.call();
}

int listen_to_frames_changed(std::function<void()> listener) {
    // Ids count up from 1 and are not handed out again after removal, so an old id does not remove
    // a newer listener.
    listeners.push_back(Listener{++last_listener_id, std::move(listener)});
    return last_listener_id;
}

void stop_listening_to_frames_changed(int id) {
    std::erase_if(listeners, [id](const Listener& listener) { return listener.id == id; });
}

}  // namespace frames
