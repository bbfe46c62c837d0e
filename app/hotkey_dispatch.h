#pragma once
// Global hot keys on X11 and what their presses do, and the wiring of recording and playback to
// the main window's menu, timers, status bar, tray icon and toolbar.
// Thread: the user-interface thread only.
#include "app/hotkeys.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QWidget;

namespace app {

class MainWindow;

// Plugs the X11 hot keys (Qt's display connection) into the registry `hotkeys()`. The keys live
// as long as owner (the main window); presses go to hotkey_pressed. Call before load_settings.
void install_hotkey_facility(QWidget* owner);
// True when the installed facility can grab keys (Qt runs on X11).
bool hotkey_facility_available();

// The registered hot keys that are not working: for each entry whose key exists in the table
// but could not be grabbed, why and "name：text".
std::vector<FailedHotkey> failed_hotkey_entries();
// Their lines only.
QStringList failed_hotkeys();
// Tells the user, in one message, which hot keys failed (or that there is no X display). Nothing
// when every key works.
void report_hotkey_failures(QWidget* parent);

// What a hot key does. The registry holds its keys under the actions' names, which are the
// keys' names in "vizar.ini" ("快捷键"): the names are converted here and nowhere else.
enum class HotkeyAction {
    record,       // "录制": starts or stops a recording
    pause,        // "暂停": pauses or goes on
    screenshot,   // "截图": one frame
    region,       // "圈选": selects the region to record
    pick_window,  // "选择窗口": picks the window to record
};
QString hotkey_action_name(HotkeyAction action);
// The action of a registry name; none for a name no action has.
std::optional<HotkeyAction> hotkey_action_of_name(const QString& name);

// A hot key went down: starts the action its entry's name names. An id no entry holds does
// nothing; so does every key while the region selector or a message box is open or a long
// operation runs.
void hotkey_pressed(int id, int unused = 0);

// Registers the main window's parts with recording and playback, connects the record menu's
// items and "设置(&F)", installs the client-area capture and the missing-service messages, and
// builds the toolbar's buttons. Call once the window's form is set up.
void connect_recording(MainWindow& window);

}  // namespace app
