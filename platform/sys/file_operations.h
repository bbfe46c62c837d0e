#pragma once
// File and folder operations a file chooser offers, with the checks that keep a typed name from
// reaching outside its folder. Thread: the UI thread.
#include <QString>

namespace platform {

// Whether name can be the name of an entry of a folder: not empty, not "." or "..", and
// without "/" or a NUL character.
bool valid_entry_name(const QString& name);
// Renames the entry old_name of folder to new_name (both plain names); false when either name
// is not valid, new_name exists already, or the rename fails.
bool rename_entry(const QString& folder, const QString& old_name, const QString& new_name);
// Deletes path: a folder with everything in it (symbolic links inside are removed, never
// followed), or a file or link. False when it is not there or not all of it went.
bool delete_path(const QString& path);
// Makes the folder "<base>" in folder, or "<base>0", "<base>1", … when that exists; the name
// made, empty on failure.
QString make_numbered_folder(const QString& folder, const QString& base);
// Opens path with the desktop's handler for it; false when there is none.
bool open_with_desktop(const QString& path);

}  // namespace platform
