#pragma once
// Event filters that board/ puts on the main window's pieces, each at most once per piece
// however often the board's input is attached. Thread: the user-interface thread only.
#include <QObject>
#include <QVariant>

#include <utility>

namespace board {

// Installs new Filter(args..., target) on target unless a filter marked `mark` is there; the
// filter is freed with its target.
template <typename Filter, typename... Args>
void install_filter_once(QObject* target, const char* mark, Args&&... args) {
    if (!target || target->property(mark).toBool()) return;
    target->setProperty(mark, true);
    target->installEventFilter(new Filter(std::forward<Args>(args)..., target));
}

}  // namespace board
