#pragma once
// Putting a finished file in place of another in one step. Thread: any.
#include <QString>

namespace platform {

// Renames from over to: whatever to named (a file, a link, a running program) is replaced at
// once, never half. False when the rename failed; from is then left as it was.
bool replace_file(const QString& from, const QString& to);

// Moves every file below the folder from to the same place below the folder to (same file
// system), each with replace_file; folders are merged, made where missing. Nothing is put where
// a link would lead it out of to. False at the first entry that could not be moved.
bool move_entries_into(const QString& from, const QString& to);

}  // namespace platform
