#pragma once
// The frame store: every frame's picture lives in one working file on disk ("DOvad.lz" in the
// program folder), described by a record in frame_table. The file has no header and no index:
// it is a run of blocks, each a picture followed at once by FRAME_SEPARATOR, in the order they
// were stored. New blocks always go to the end; list order is the table's business only.
//
// Invariants every writer keeps:
//  1. for every record, picture_length bytes at file_offset are its picture and the 8 bytes
//     after them are FRAME_SEPARATOR;
//  2. every block of the file belongs to exactly one record.
//
// Every write is checked. A failed or short write (full disk, file size limit, a file that never
// opened) puts the file back to its previous length, adds no record and returns false. Should an
// I/O error strike in the middle of moving stored blocks, the store is marked broken: it is
// reported (false) and every later write is refused until the store is emptied or reopened.
//
// Thread: the user-interface thread only. A recording's pictures are written on the writer's
// thread (frame_writer.h); every call here waits for those writes first.
#include "frames/store/frame_table.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>
#include <string_view>

namespace frames {

// The 8 bytes written behind every picture (23 21 25 5E 26 24 21 2A).
inline constexpr std::string_view FRAME_SEPARATOR = "#!%^&$!*";

// FRAME_SEPARATOR's bytes.
QByteArray frame_separator();

// Path of the working frame file; empty until open_working_frame_file has found one. Owned by
// frame_store.cpp: only opening the working file sets it.
const QString& frame_file_path();
// For tests: the path as an earlier start-up left it (empty forgets it).
void set_frame_file_path_for_tests(const QString& path);

// Whether the working frame file is open (and locked against other running copies).
bool frame_file_open();
// The handle of the open working frame file, 0 when it is not open.
int frame_file_no();
// True after an I/O error left the file out of step with the table; writes are refused then.
bool frame_store_broken();

// Picks "DOvad.lz" in the program folder, or "DOvad1.lz", "DOvad2.lz"... while the earlier names
// cannot be opened and locked (another running copy holds them, a folder or another user's file
// has the name), opens it exclusively, empties it and makes it 0600. A leftover file that nobody
// holds is reused; other leftovers nobody holds are deleted. Sets frame_file_path to the chosen
// name (empty when no name opens) and returns whether the file is open. The lock is kept until
// the file is closed.
bool open_working_frame_file();
// Whether name (a file name without folder) is the hidden name of a replacement's second file
// (".DOvad.lz.new-" or a numbered working name's, followed by hex digits).
bool is_replacement_file_name(const QString& name);

// Removes the second files of replacements in folder that no running copy still holds (a copy
// killed while it streamed frames). Start-up.
void remove_stale_replacement_files(const QString& folder);

// Deletes the file this copy opened and holds, then closes it (program end). A file it never
// opened is left alone.
void close_and_delete_working_frame_file();
// When the file is not open: opens a working file anew as open_working_frame_file does (an
// empty one). True when open; the file that is open already is kept with its content.
bool reopen_working_frame_file();

// The picture bytes of frame n (1 <= n <= frame count); empty when the file is not open, the
// record points outside the file, or the read fails.
QByteArray read_frame_picture(int n);

// Puts picture in place of frame n's picture, moving every block stored behind it by the
// difference in length. Only picture_length of frame n changes (the caller sets picture_key if
// it wants). On a full disk nothing changes and false is returned.
bool replace_frame_picture(int n, QByteArrayView picture);

// Adds amount to (grow) or subtracts it from (shrink) the file_offset of every record whose
// file_offset is greater than changed_offset.
void shift_frame_offsets(std::int64_t changed_offset, std::int64_t amount, bool grow);

// Stores picture as a new frame at the end of the file with delay (any value, 0 included; a
// caller that has none takes the delay box's). position below 1 appends the record to the list,
// 1..count+1 makes it frame number position. notify true calls frames_changed afterwards. The
// record is added only when the picture was written in full.
bool add_frame_picture(QByteArrayView picture, int position, bool notify, int delay);

// Appends one block (picture and separator, in one write) at the end of the file and fills
// record's file_offset, picture_length and picture_key. The record is not added to the table
// and its delay_ms and duplicate_group are left as they were. For capture and imports that
// build their records themselves.
bool append_frame_block(QByteArrayView picture, FrameRecord& record);

// Lists a record at the end of the table whose picture append_frame_block has just written.
void append_frame_record(const FrameRecord& record);
// Swaps frames a and b in the list; their pictures stay where they are in the file.
void swap_frame_records(int a, int b);
// Sets frame n's delay, 1 <= n <= count().
void set_frame_delay(int n, int delay_ms);
// Numbers the table's duplicate groups now and returns every frame's group in list order.
std::vector<int> number_duplicate_groups();

// Removes length bytes at offset (a block is picture_length + 8 bytes), moving what follows
// forward, and shifts the offsets of the records behind it. The caller removes the record.
bool delete_frame_block(std::int64_t offset, std::int64_t length);

// Empties the file and the table. False when the file is not open or cannot be emptied (the
// table is emptied anyway).
bool reset_frame_store();

// Copies the working file, as it stands, to target (replaced when it exists) without giving up
// the lock. False when the file is not open or the copy fails; a partial target is removed.
bool copy_working_frame_file_to(const QString& target);

// The working file's length in bytes, -1 when it is not open.
std::int64_t frame_file_length();

// For tests only: the write-th low-level write from now on (1 = the next) writes half of its
// first buffer and the write after it fails with EIO, as a failing disk would. 0 turns it off.
// The recording's writer thread may be writing meanwhile: a recording's armed write is reached
// only once its frames are written, so settle_frame_writes before turning it off.
void fail_frame_file_write_for_tests(int write);

}  // namespace frames
