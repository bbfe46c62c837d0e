#include "frames/frame_table.h"

#include "platform/sys/fault.h"

namespace frames {

FrameTable frame_table;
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
    scratch = FrameRecord{};
    return scratch;
}

}  // namespace

FrameRecord& FrameTable::at(int n) {
    if (!check_frame_number(n, 1, count())) return scratch_record();
    return records_[static_cast<std::size_t>(n - 1)];
}

const FrameRecord& FrameTable::at(int n) const {
    if (!check_frame_number(n, 1, count())) return scratch_record();
    return records_[static_cast<std::size_t>(n - 1)];
}

void FrameTable::append(const FrameRecord& record) {
    settle();
    records_.push_back(record);
}

void FrameTable::insert(int position, const FrameRecord& record) {
    if (!check_frame_number(position, 1, count() + 1)) return;
    records_.insert(records_.begin() + (position - 1), record);
}

void FrameTable::remove(int n) {
    if (!check_frame_number(n, 1, count())) return;
    records_.erase(records_.begin() + (n - 1));
}

void FrameTable::clear() {
    settle();
    records_.clear();
}

}  // namespace frames
