#pragma once
// Low-level calls of the frame store for code that writes frame files beside it (the
// all-or-nothing replacement). Not for other callers: they go through frame_store.h.
// Thread: the user-interface thread only.
#include <cstdint>
#include <sys/uio.h>

namespace frames {

// Writes every byte of parts at offset of fd, on through partial writes and interruptions, and
// through the store's test seam (fail_frame_file_write_for_tests). parts is consumed. False on
// an error or a full disk.
bool write_frame_file_at(int fd, std::int64_t offset, iovec* parts, int count);

// The working file has just been replaced whole by content that matches frame_table: writes
// are allowed again even if an earlier I/O error had stopped them.
void mark_frame_store_consistent();

}  // namespace frames
