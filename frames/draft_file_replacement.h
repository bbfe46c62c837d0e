#pragma once
// Stand-in for the frame store's all-or-nothing replacement while that call is not in this
// tree: the same interface, built on the store's public calls. The frames are streamed into a
// file beside the working file; commit() empties the store and appends them from there only
// after checking that the disk has room for all of them. Opening a draft names this type in
// one place (draft_file_commands.cpp), so the real call takes its place with one line.
// Thread: the user-interface thread only.
#include "frames/frame_table.h"

#include <QByteArrayView>
#include <QFile>

#include <memory>
#include <vector>

namespace frames {

class DraftFileReplacement {
public:
    DraftFileReplacement();
    ~DraftFileReplacement();
    DraftFileReplacement(const DraftFileReplacement&) = delete;
    DraftFileReplacement& operator=(const DraftFileReplacement&) = delete;

    bool ok() const { return ok_; }
    bool add(QByteArrayView picture, int delay_ms);
    bool commit();

private:
    bool fail();

    std::unique_ptr<QFile> staging_;
    std::vector<FrameRecord> records_;  // offsets into the staging file
    bool ok_ = false;
};

}  // namespace frames
