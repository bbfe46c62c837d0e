#pragma once
// The frame store's batch calls: the one way to change many frames at once. Each either
// completes or leaves the working file and frame_table exactly as they were and returns false
// (the caller reports the failed write). The working file keeps its lock throughout. A replaced
// picture gets the key of its new bytes, so that an edited frame is never taken for a repeat of
// its old picture.
// Thread: the user-interface thread only.
#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <vector>

namespace frames {

// Makes the new picture of frame n (a frame number in list order) from its stored picture.
// Returning false stops the batch and changes nothing.
using FramePictureMaker =
    std::function<bool(int n, const QByteArray& old_picture, QByteArray& new_picture)>;

// Rewrites the given frames (frame numbers, any order; repeats count once) with the pictures
// make gives, in one pass over the file in storage order. While every new picture is as long as
// the old one it is written in place (the old bytes kept in a journal until the end); from the
// first of another length on, every frame is streamed through the all-or-nothing replacement
// (frame_store_replacement.h). Delays and list order are kept; the rewritten frames get their
// new pictures' keys. An empty set changes nothing and succeeds.
bool rewrite_frames(const std::vector<int>& frame_numbers, const FramePictureMaker& make);

// Deletes the given frames (frame numbers, any order; repeats count once) with one compaction
// of the file in place: every block behind the first deleted one moves once, nothing in front
// of it is touched. The deleted blocks the moves overwrite are kept in a journal until the end,
// so that a failed write can be undone. The other frames keep their list order, delays and keys.
bool delete_frames(const std::vector<int>& frame_numbers);

// replace_frame_picture for frame n that also stores the new picture's key.
bool replace_frame_picture_with_key(int n, QByteArrayView picture);

// Frames added one by one (copies, imported pictures) taken as one change: roll_back() takes
// back every frame stored since the object was made, wherever its record stands in the list
// (new blocks always lie behind the old ones).
class FrameAdditions {
public:
    FrameAdditions();
    // False when the file or its length could not be put back.
    bool roll_back();

private:
    std::int64_t length_before_;
};

// Bytes the batch calls have written since the program started (for the benchmarks).
std::int64_t batch_bytes_written();

}  // namespace frames
