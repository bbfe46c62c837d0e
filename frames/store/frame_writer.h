#pragma once
// The recording's writer: pictures of a recording are appended to the working frame file on a
// thread of its own, so that a tick only takes its picture and hands it over. The queue holds a
// few frames (frame_write_queue_length); a tick that finds it full waits for a slot, so memory
// stays bounded on a slow disk and the frames keep their order.
//
// A frame gets its record in frame_table only once its bytes are written. Until then the table
// is "pending": every use of the table (frame_table.h) first waits for the queued writes and adds
// their records, so nothing that reads the table or the file ever sees a recording half stored.
// A failed write puts the file back to its length before it (as every store write does), adds no
// record, drops the frames queued behind it and is reported once by take_frame_write_failure.
//
// Thread: every call here from the user-interface thread only; the writer thread touches the
// working file alone while writes are queued, because every store call waits for them first.
#include "frames/store/frame_table.h"

#include <QByteArray>

namespace frames {

// Frames a recording may have queued or in writing at once: at 25 frames a second, six ride
// out a disk stall of about a quarter of a second, and hold 37 MB of full-HD pictures.
inline constexpr int frame_write_queue_length = 6;

// Queues picture as the next recorded frame with record's delay_ms and duplicate_group; its
// offset, length and key are filled once written. Waits while the queue is full. Dropped when an
// earlier write failed and that failure has not been taken yet.
void queue_frame_write(const QByteArray& picture, const FrameRecord& record);

// Adds the records of the writes finished so far, without waiting.
void collect_frame_writes();

// Waits until every queued frame is written (or dropped) and adds their records.
void settle_frame_writes();

// True once after a write failed (seen by collect or settle); clears it.
bool take_frame_write_failure();

// For tests: while held, the writer starts no write until something waits for the writes
// (settle_frame_writes, any use of the table or the store), as a slow disk would.
void hold_frame_writes_for_tests(bool hold);
// For tests: frames queued, in writing or written but not yet in the table.
int outstanding_frame_writes_for_tests();

}  // namespace frames
