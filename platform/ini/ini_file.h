#pragma once
// Windows ini semantics (GetPrivateProfileString / WritePrivateProfileString) on a GBK file:
// sections and keys compare case-insensitively, lines we do not understand are kept, the file
// is created on the first write, and every write replaces the file atomically (temporary file,
// then rename) so that a crash never leaves half a file. Thread: any, one writer at a time.
#include <QString>

namespace platform {

// The value of key in section, or default_value when the file, section or key is missing.
// Surrounding blanks of the value are trimmed; a damaged file never throws or crashes.
QString ini_read(const QString& path, const QString& section, const QString& key,
                 const QString& default_value = QString());

// Sets key in section to value, adding the section and key when missing; CRLF line ends.
// Returns false when the file could not be written (then it is left as it was).
bool ini_write(const QString& path, const QString& section, const QString& key,
               const QString& value);

}  // namespace platform
