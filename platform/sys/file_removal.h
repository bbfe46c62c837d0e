#pragma once
// Deleting installed files and folders without reaching outside the folder they belong to.
// Symbolic links are removed as links, never followed. Thread: any.
#include <QString>

namespace platform {

// What a path names, by its own type (a link is not followed).
enum class EntryKind { missing, file, folder, link, other };
EntryKind entry_kind(const QString& path);

// The path with every folder leading to it resolved to its real place, the last component kept
// as it is (a link stays the link); empty when its folder does not exist or the last component
// is "", "." or "..".
QString resolved_entry_path(const QString& path);

// True when the entry path names lies strictly inside folder (both resolved), so that deleting
// it cannot touch anything outside folder.
bool entry_inside(const QString& path, const QString& folder);

// Folders that nothing may delete as a whole or empty out: "/", the home folder and every
// folder above it, the system's own folders, the user's standard folders (desktop,
// documents...), the temporary folder and the program menu folder. folder is resolved first.
bool is_protected_folder(const QString& folder);

// Deletes the entry by its own type: a file or link is unlinked, a folder goes with all its
// contents (links inside are unlinked, not followed). True when nothing of it is left; a
// missing entry counts as deleted.
bool remove_entry(const QString& path);

// The folder of the desktop's program menu entries: $XDG_DATA_HOME/applications (by default
// ~/.local/share/applications), without a trailing "/".
QString applications_folder();

}  // namespace platform
