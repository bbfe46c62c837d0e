/*
 * Keeps one shared set of main-window widgets, which the setters replace and the other calls look
 * up anew each time, so registration must come first for a call to have effect.
 */
#include "frames/main_window_parts.h"

#include <QPointer>

namespace frames {

std::function<void()> stop_recording_hook;

namespace {
// Becomes null by itself when the bar is destroyed, so the checks below also cover teardown.
QPointer<QProgressBar> bar;
RecordingParts parts;
}  // namespace

// Replaces the whole set: a piece left unset in given is forgotten, not kept.
void set_recording_parts(const RecordingParts& given) { parts = given; }

const RecordingParts& recording_parts() { return parts; }

void set_main_status_text(int panel, const QString& text) {
    if (parts.status_bar && panel >= 0 && panel < parts.status_bar->panel_count()) {
        parts.status_bar->set_panel_text(panel, text);
    }
}

QString main_status_text(int panel) {
    if (!parts.status_bar || panel < 0 || panel >= parts.status_bar->panel_count()) return QString();
    return parts.status_bar->panel_text(panel);
}

void set_progress_bar(QProgressBar* progress) { bar = progress; }

QProgressBar* progress_bar() { return bar; }

void set_progress_maximum(int maximum) {
    if (bar) bar->setMaximum(maximum);
}

void set_progress_value(int value) {
    if (bar) bar->setValue(value);
}

void connect_menu_items(QWidget* window, std::initializer_list<std::pair<const char*, void (*)()>> items) {
    for (const auto& [name, command] : items) {
        if (QAction* item = window->findChild<QAction*>(QString::fromUtf8(name))) {
            // With window as context the connection ends with it; connecting an item twice would
            // run its command twice per trigger.
            QObject::connect(item, &QAction::triggered, window, command);
        }
    }
}

}  // namespace frames
