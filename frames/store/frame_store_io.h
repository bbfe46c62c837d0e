#pragma once
// Low-level calls of the frame store for code that writes frame files beside it (the
// all-or-nothing replacement). Not for other callers: they go through frame_store.h.
// Thread: the user-interface thread only, but for append_frame_block_from_writer.
#include "frames/store/frame_table.h"

#include <QByteArrayView>

#include <cstdint>
#include <sys/uio.h>

namespace frames {

// Writes every byte of parts at offset of fd, on through partial writes and interruptions, and
// through the store's test seam (fail_frame_file_write_for_tests). parts is consumed. False on
// an error or a full disk.
bool write_frame_file_at(int fd, std::int64_t offset, iovec* parts, int count);

// Reads exactly length bytes at offset of fd, on through interruptions; false on an error or
// when the file ends first.
bool read_frame_file_at(int fd, std::int64_t offset, char* data, std::int64_t length);

// The working file has just been replaced whole by content that matches frame_table: writes
// are allowed again even if an earlier I/O error had stopped them.
void mark_frame_store_consistent();

// An I/O error left the working file out of step with frame_table and it could not be put
// back: further writes are refused until the store is emptied or replaced.
void mark_frame_store_broken();

// append_frame_block for the recording's writer thread (frame_writer.h), which runs it while
// the user-interface thread waits for it before any other store call.
bool append_frame_block_from_writer(QByteArrayView picture, FrameRecord& record);

}  // namespace frames
