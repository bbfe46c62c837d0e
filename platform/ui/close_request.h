#pragma once
// The window manager's close button of a top-level window, seen before Qt decides about it.
// Qt drops the request while a modal window (a message box, a dialog) blocks the window; the
// main window's close button must still end the program. Under a platform other than X11 this
// watches nothing and the window's own close event stays the only path.
// Thread: the user-interface thread only.
#include <functional>

class QWidget;

namespace platform {

// Calls on_close instead of delivering the close request whenever the window manager asks
// window to close (WM_DELETE_WINDOW), blocked or not. One window at a time; a new call replaces
// the earlier watch, and nullptr for window ends it.
void watch_close_requests(QWidget* window, std::function<void()> on_close);

}  // namespace platform
