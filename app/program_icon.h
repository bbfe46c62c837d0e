#pragma once
// The program's icon, our own artwork drawn in code: a strip of film with a red recording dot.
// The main window and the notification-area icon show it. Thread: the UI thread.
#include <QIcon>

namespace app {

// The icon at 16, 24, 32, 48 and 64 pixels.
QIcon program_icon();

}  // namespace app
