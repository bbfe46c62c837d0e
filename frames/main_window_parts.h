#pragma once
// Parts of the main window that frame operations drive, registered by the main program at
// start-up (frames/ cannot see the main window's generated form). With nothing registered the
// calls do nothing. Thread: the user-interface thread only.
#include "platform/ui/status_bar.h"
#include "platform/ui/timer.h"
#include "platform/ui/tray_icon.h"

#include <QAction>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <utility>

namespace frames {

// The main window's progress bar "进度条1".
void set_progress_bar(QProgressBar* bar);
QProgressBar* progress_bar();
void set_progress_maximum(int maximum);
void set_progress_value(int value);

// The main window's pieces that recording, playback and the target choice drive. Missing pieces
// make their steps do nothing.
struct RecordingParts {
    QPointer<QWidget> main_window;               // minimised while recording, parent of boxes
    QPointer<platform::StatusBar> status_bar;    // "状态条1", four panels
    QPointer<QAction> full_screen_item;          // "全屏"
    QPointer<QAction> region_item;               // "圈选区域"
    QPointer<QAction> window_item;               // "指定窗口"
    QPointer<QAction> minimise_item;             // "录制时最小化(&F)"
    QPointer<QAction> preview_item;              // "录制时预览(&G)"
    QPointer<platform::TrayIcon> tray_icon;
    QPointer<platform::RuntimeTimer> recording_timer;  // "时钟_录制"
    QPointer<platform::RuntimeTimer> pick_timer;       // "时钟_找句柄"
};
void set_recording_parts(const RecordingParts& parts);
const RecordingParts& recording_parts();
// Panel index (0-based) of the main window's status bar; nothing without a status bar.
void set_main_status_text(int panel, const QString& text);
QString main_status_text(int panel);

// Connects each named menu item found among window's children to its command.
void connect_menu_items(QWidget* window, std::initializer_list<std::pair<const char*, void (*)()>> items);

// Stops a running recording as the record button does; installed by the recording code.
extern std::function<void()> stop_recording_hook;

}  // namespace frames
