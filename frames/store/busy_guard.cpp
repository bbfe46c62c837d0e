#include "frames/store/busy_guard.h"

#include <QApplication>

namespace frames {

namespace {
int busy_depth = 0;
}  // namespace

bool frame_store_busy() { return busy_depth > 0; }

bool frame_command_allowed() {
    if (busy_depth == 0) return true;
    QApplication::beep();
    return false;
}

BusyScope::BusyScope(QWidget* window) : window_(window) {
    ++busy_depth;
    if (window_) {
        was_enabled_ = window_->isEnabled();
        window_->setEnabled(false);
    }
}

BusyScope::~BusyScope() {
    --busy_depth;
    if (window_ && was_enabled_) window_->setEnabled(true);
}

}  // namespace frames
