#pragma once
// ZIP archives (minizip): the list of entries and their unpacking into a folder. Entries must
// stay inside that folder: an absolute name, a drive letter, a backslash, an empty, "." or ".."
// component refuses the whole archive before anything is written. Thread: any.
#include <QString>
#include <QStringList>

namespace platform {

// The entries' names as stored ("folder/" for folders); nothing when the file is no ZIP archive
// or any entry's name is refused. ok tells the two results apart from an empty archive.
QStringList zip_entry_names(const QString& archive, bool* ok = nullptr);

// True when name is a relative path of plain components that stays inside a folder.
bool is_safe_zip_entry_name(const QString& name);

// Unpacks every entry into folder (created when missing), replacing files of the same names.
// Each file is written beside its place first and renamed into place once complete. False when
// the archive is refused or damaged; what was renamed into place before the failure stays.
bool unzip_into(const QString& archive, const QString& folder);

}  // namespace platform
