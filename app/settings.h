#pragma once
// The settings load at start: hot keys, recording options, drawing defaults and the working
// frame file. The keys and their defaults are in board/settings_file.h.
#include <QString>

namespace app {

class MainWindow;

// The settings file's path, set when the main window is created.
extern QString settings_path;

void load_settings(MainWindow& window);

}  // namespace app
