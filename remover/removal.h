#pragma once
// The removal of an installation recorded in "Rovelt.ini" beside the remover: the program menu
// group, the desktop entry, the installed files and folders, the record, and last the remover
// itself with its folder when nothing else is left in it. Nothing outside the installation
// folder is deleted: listed paths must lie inside it (links resolved), and the whole folder is
// emptied only when it is the installation's own and none of the system's or the user's own.
// Thread: remove_installation runs on a thread of its own (it touches no window); the rest on
// the user-interface thread.
#include <QString>

#include <atomic>
#include <functional>

namespace remover {

// The record's path; set by the window's start, cleared by remover_release_globals.
extern QString install_record_path;

// The remover's own executable and its folder (never a fallback folder).
QString remover_executable();
QString remover_folder();
// For tests: the remover counts path as its own executable. An empty text undoes it.
void set_remover_executable_for_tests(const QString& path);

// The record file beside the remover.
QString record_path_beside_remover();

// Whether "删除所有文件" may act: the record's "InstallDir" is the remover's own folder and
// that folder is not one of the protected ones.
bool delete_all_allowed(const QString& record_path);

// What removal did to the remover itself.
struct RemovalResult {
    bool remover_deleted = false;  // its executable is gone
    bool folder_deleted = false;   // and its folder, which was empty then
};

// How far a removal has come, for a window on another thread to show.
struct RemovalProgress {
    std::atomic<int> done{0};    // installed entries dealt with (deleted, skipped or refused)
    std::atomic<int> total{-1};  // installed entries to deal with; -1 until they are known
};

// The removal steps in order (menu group, desktop entry, registry item, installed entries,
// record, self-removal). delete_all is the check box "删除所有文件"; the caller has checked
// delete_all_allowed. Failures do not stop the following steps. The record is read once.
RemovalResult remove_installation(const QString& record_path, bool delete_all,
                                  RemovalProgress* progress = nullptr);

// For tests: called on the removal's thread after each installed entry, with the number done
// (progress already says so). Empty undoes it.
void set_removal_step_hook_for_tests(std::function<void(int done)> hook);

}  // namespace remover
