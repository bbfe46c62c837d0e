#pragma once
// The settings load at start: hot keys, recording options, drawing defaults and the working
// frame file. The keys and their defaults are in board/settings_file.h.
#include <QString>

namespace app {

class MainWindow;

// The settings file's path; empty until the main window is created, which sets it once
// (remember_settings_path) to the program folder's "vizar.ini".
const QString& settings_path();
void remember_settings_path();

void load_settings(MainWindow& window);

}  // namespace app
