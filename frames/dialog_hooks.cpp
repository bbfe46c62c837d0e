/*
 * Keeps the replaceable dialog and error hooks and calls them, with a fallback where none is
 * installed.
 */
#include "frames/dialog_hooks.h"

#include "platform/ui/message_box.h"

namespace frames {

FileDialogHook file_dialog_hook;
std::function<void()> frame_write_failure_hook;
FileChooserHook file_chooser_hook;

QStringList open_file_chooser(int filter_index, int lock_filter) {
    return file_chooser_hook ? file_chooser_hook(filter_index, lock_filter) : QStringList();
}

bool choose_file(int kind, QString& path, const QString& filter, const QString& default_extension,
                 const QString& title) {
    // path stays untouched here, and the caller sees the same false as for a cancelled dialog.
    if (!file_dialog_hook) return false;
    return file_dialog_hook(kind, path, filter, default_extension, title);
}

void report_frame_write_failure() {
    // A hook replaces the message box entirely; the two are not shown together.
    if (frame_write_failure_hook) {
        frame_write_failure_hook();
        return;
    }
    platform::message_box(QStringLiteral("写入帧文件失败"), platform::mb_icon_error);
}

}  // namespace frames
