#include "frames/frame_store_batch.h"

#include "frames/frame_store.h"
#include "frames/frame_store_replacement.h"
#include "frames/frame_table.h"
#include "platform/codecs/digest.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace frames {

namespace {

constexpr std::int64_t separator_length = static_cast<std::int64_t>(FRAME_SEPARATOR.size());

std::int64_t bytes_written = 0;

enum class Action : char { keep, rewrite, drop };

// Frame numbers outside 1..count are a programming error; they raise the index fault.
bool mark(std::vector<Action>& actions, const std::vector<int>& frame_numbers, Action action) {
    for (const int n : frame_numbers) {
        if (!check_frame_number(n, 1, frame_table.count())) return false;
        actions[static_cast<std::size_t>(n - 1)] = action;
    }
    return true;
}

// Streams every frame that is not dropped into a replacement in storage order, with the new
// pictures of the frames to rewrite, and commits it only when all of them were stored.
bool rebuild(const std::vector<Action>& actions, const FramePictureMaker* make) {
    if (!frame_file_open() || frame_store_broken()) return false;
    const int count = frame_table.count();
    std::vector<int> storage_order(static_cast<std::size_t>(count));
    std::iota(storage_order.begin(), storage_order.end(), 1);
    std::stable_sort(storage_order.begin(), storage_order.end(), [](int a, int b) {
        return frame_table.at(a).file_offset < frame_table.at(b).file_offset;
    });

    FrameStoreReplacement replacement;
    // Where each frame (list order) lands among the replacement's frames; -1 when dropped.
    std::vector<int> stored_as(static_cast<std::size_t>(count), -1);
    for (const int n : storage_order) {
        const Action action = actions[static_cast<std::size_t>(n - 1)];
        if (action == Action::drop) continue;
        const FrameRecord& record = frame_table.at(n);
        QByteArray picture = read_frame_picture(n);
        // A picture that cannot be read back whole (a damaged draft's record) stops the batch
        // rather than store what is not there.
        if (picture.size() != record.picture_length) return false;
        if (action == Action::rewrite) {
            QByteArray made;
            if (!(*make)(n, picture, made)) return false;
            picture = std::move(made);
        }
        if (!replacement.add(picture, record.delay_ms)) return false;
        bytes_written += picture.size() + separator_length;
        stored_as[static_cast<std::size_t>(n - 1)] = replacement.count();
    }
    std::vector<int> groups;
    for (const FrameRecord& record : frame_table) groups.push_back(record.duplicate_group);
    if (!replacement.commit()) return false;

    // The committed table is in storage order; the list keeps its own.
    const FrameTable stored = std::move(frame_table);
    frame_table = FrameTable();
    for (std::size_t i = 0; i < stored_as.size(); ++i) {
        if (stored_as[i] < 0) continue;
        FrameRecord record = stored.at(stored_as[i]);
        record.duplicate_group = groups[i];
        frame_table.append(record);
    }
    return true;
}

}  // namespace

bool rewrite_frames(const std::vector<int>& frame_numbers, const FramePictureMaker& make) {
    if (frame_numbers.empty()) return true;
    std::vector<Action> actions(static_cast<std::size_t>(frame_table.count()), Action::keep);
    if (!make || !mark(actions, frame_numbers, Action::rewrite)) return false;
    return rebuild(actions, &make);
}

bool delete_frames(const std::vector<int>& frame_numbers) {
    if (frame_numbers.empty()) return true;
    std::vector<Action> actions(static_cast<std::size_t>(frame_table.count()), Action::keep);
    if (!mark(actions, frame_numbers, Action::drop)) return false;
    return rebuild(actions, nullptr);
}

bool replace_frame_picture_with_key(int n, QByteArrayView picture) {
    if (!replace_frame_picture(n, picture)) return false;
    frame_table.at(n).picture_key = platform::digest_text(picture);
    return true;
}

FrameAdditions::FrameAdditions() : length_before_(frame_file_length()) {}

bool FrameAdditions::roll_back() {
    if (length_before_ < 0) return false;
    for (int n = frame_table.count(); n >= 1; --n) {
        if (frame_table.at(n).file_offset >= length_before_) frame_table.remove(n);
    }
    const std::int64_t length_now = frame_file_length();
    if (length_now <= length_before_) return length_now == length_before_;
    return delete_frame_block(length_before_, length_now - length_before_);
}

std::int64_t batch_bytes_written() { return bytes_written; }

}  // namespace frames
