#pragma once
// The transfer of every frame to a running image editor: each frame's picture goes to the
// clipboard and is pasted into the editor's window with a synthetic Ctrl+V, at a pace the user
// chooses. Thread: the user-interface thread only.
#include "platform/capture/x11_capturer.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace frames {

// The editors' process names, in the order they are tried.
QStringList editor_process_names();

// The window of the first process called process_name (without regard to case) that shows one
// on this display; 0 when none does.
platform::X11Window find_editor_window(platform::ScreenCapturer& capturer,
                                       const QString& process_name);

// The menu item "一键转移至PS(&E)   Ctrl+P". main_window is brought to the front between the
// frames and disabled while the transfer runs.
void transfer_to_editor(QWidget* main_window);

// For tests: runs before each paste with the frame's number, after the wait for the editor.
extern std::function<void(int frame)> before_paste_hook_for_tests;

}  // namespace frames
