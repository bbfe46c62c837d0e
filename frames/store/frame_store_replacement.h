#pragma once
// Replacing every frame at once (opening a GIF, loading a draft). The new frames are streamed
// into a second file beside the working file, so memory holds one picture at a time whatever
// the number of frames; the working file and frame_table change only in commit(), and then
// both at once. A failure anywhere (a full disk, a damaged input the caller gives up on, a
// replacement dropped without commit) leaves the working file and the table exactly as they were.
//
// The second file is created 0600 and unnamed where the file system allows it (O_TMPFILE), so a
// kill leaves nothing behind; elsewhere it carries a hidden name that the next start removes
// (remove_stale_replacement_files). It is locked like the working file from the start. commit()
// renames it over the working file's name and moves it onto the working file's descriptor, so
// the name is held by a lock at every moment and frame_file_no() stays the same. The old file
// is freed on a thread of its own.
//
// Thread: the user-interface thread only.
#include "frames/store/frame_table.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace frames {

// Streams a whole new set of frames into a second file beside the working file; only commit()
// replaces the working file's content and frame_table, all at once. Without commit (destroyed,
// or any add failed) nothing changes. The working file keeps its lock throughout.
class FrameStoreReplacement {
public:
    FrameStoreReplacement();
    ~FrameStoreReplacement();
    FrameStoreReplacement(const FrameStoreReplacement&) = delete;
    FrameStoreReplacement& operator=(const FrameStoreReplacement&) = delete;

    bool ok() const;                                    // false once anything failed
    bool add(QByteArrayView picture, int delay_ms);     // stores one frame, key computed
    bool commit();                                      // swap in; false leaves all as it was

    // Blocks copied as they stand in another frame file (a draft's frames part), in pieces of
    // any size: append_blocks writes bytes at the end of the second file; add_block lists a
    // block written so, its separator behind it, with its key. commit() fails unless the
    // blocks listed cover the file, each exactly once.
    bool append_blocks(QByteArrayView bytes);
    bool add_block(std::int64_t offset, std::int64_t length, int delay_ms, const QString& key);

    // Frames added so far.
    int count() const { return table_.count(); }
    // Frame n (1 <= n <= count()) as stored so far, read back from the second file: the picture
    // (empty after a failure) and the delay. Lets a window show the frames before the commit.
    QByteArray picture(int n) const;
    int delay(int n) const;

    // A commit lets the old file go on a thread of its own (freeing gigabytes takes a while):
    // waits until every old file has been freed. For benchmarks and tests.
    static void wait_for_old_files();

    // For tests only: the next commit fails at its last step, after the second file was named.
    static void fail_next_commit_for_tests();
    // For tests only: second files get a hidden name from the start, as on file systems
    // without unnamed files.
    static void name_second_files_for_tests(bool named);

private:
    void discard();

    int fd_ = -1;
    QByteArray named_path_;  // the second file's name when it has one
    std::int64_t size_ = 0;
    bool copied_blocks_ = false;  // add_block was used: check the cover at commit
    FrameTable table_;
    bool ok_ = false;
};

}  // namespace frames
