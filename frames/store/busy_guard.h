#pragma once
// The frame store's busy guard. Long operations (exports, GIF splitting, draft saving) let
// pending events run once per frame so the windows repaint; meanwhile nothing may change or
// re-read the frame list behind their back. While a BusyScope lives the store counts as busy:
// the window that started the operation is disabled, and every frame command and hot key asks
// frame_command_allowed() first and does nothing while it says no.
// Thread: the user-interface thread only.
#include <QPointer>
#include <QWidget>

namespace frames {

// True while any BusyScope lives.
bool frame_store_busy();

// The first call of every frame command, menu item and hot key handler:
//     if (!frames::frame_command_allowed()) return;
// True when the store is free; while it is busy it beeps and says no (no box, so that a hot key
// held down during an export cannot pile up messages).
bool frame_command_allowed();

// Marks the store busy for its lifetime and disables window (when given) until it ends.
// Scopes nest; the store is free again when the last one ends.
class BusyScope {
public:
    explicit BusyScope(QWidget* window = nullptr);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    QPointer<QWidget> window_;
    bool was_enabled_ = false;
};

}  // namespace frames
