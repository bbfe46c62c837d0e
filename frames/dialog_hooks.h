#pragma once
// Services of the application frame that the frame commands use. frames/ does not link app/,
// so the main program installs these at start-up; tests install fakes.
// Thread: the user-interface thread only.
#include <QString>
#include <QStringList>

#include <functional>

namespace frames {

// The shared open/save dialog. kind 0: open, other: save. An empty filter gives the picture
// filter, an empty title the default one. Fills path and returns true when the user confirms.
using FileDialogHook = std::function<bool(int kind, QString& path, const QString& filter,
                                          const QString& default_extension, const QString& title)>;
extern FileDialogHook file_dialog_hook;

// Calls file_dialog_hook; false (cancelled) when none is installed.
bool choose_file(int kind, QString& path, const QString& filter = QString(),
                 const QString& default_extension = QString(), const QString& title = QString());

// The program's own file chooser, shown modally with the filter index (-1 keeps the first
// filter) and the filter box locked when lock_filter is not 0. The chosen files' full paths in
// the order chosen; empty when cancelled or when none is installed.
using FileChooserHook = std::function<QStringList(int filter_index, int lock_filter)>;
extern FileChooserHook file_chooser_hook;
QStringList open_file_chooser(int filter_index = -1, int lock_filter = 0);

// Tells the user that a write to the working frame file failed (full disk). Without a hook a
// plain error box says so.
extern std::function<void()> frame_write_failure_hook;
void report_frame_write_failure();

}  // namespace frames
