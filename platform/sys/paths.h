#pragma once
// Folders the programs work in. Thread: any, after the QCoreApplication exists.
#include <QString>

namespace platform {

// The folder of the running executable (resolved through /proc/self/exe), without a trailing
// "/"; when that folder is not writable, $XDG_DATA_HOME/Welkmoor (created on demand).
QString program_folder();
// For in-process tests only: makes program_folder() return folder. An empty text undoes it.
void set_program_folder_for_tests(const QString& folder);

// The running executable's own path and folder (/proc/self/exe resolved), with no fallback: for
// a program that acts on the folder it was installed in.
QString executable_path();
QString executable_folder();

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute; without a trailing "/".
QString xdg_data_home();

// The system's temporary folder (QDir::tempPath()), without a trailing "/".
QString temp_folder();

}  // namespace platform
