#pragma once
// Putting a finished file in place of another in one step. Thread: any.
#include <QString>

namespace platform {

// Renames from over to: whatever to named (a file, a link, a running program) is replaced at
// once, never half. False when the rename failed; from is then left as it was.
bool replace_file(const QString& from, const QString& to);

}  // namespace platform
