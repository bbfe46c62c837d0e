/*
 * Works out where windows go beside a main window and moves real widgets there. The place
 * functions are plain arithmetic on a PanelSite, which panel_site fills from the live window, and
 * they all finish in keep_on_screen. frame_margins supplies the decoration that frame_size adds
 * and that move_frame_to needs to turn a frame corner into a client position. Since that
 * decoration may be known only after mapping, when_first_exposed can hold a step back until then.
 */
#include "platform/ui/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace platform {

QPoint keep_on_screen(QPoint at, QSize frame, const QRect& screen) {
    if (!screen.isValid()) return at;
    // QRect::right() is the last column inside, hence the + 1. On a screen of columns 0 to 1919 a
    // frame 300 wide gets x up to 1620. For a frame 2000 wide the limit would be -80; the inner
    // max lifts it to 0, as std::clamp requires an upper bound not below the lower.
    const int x = std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - frame.width()));
    const int y = std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - frame.height()));
    return {x, y};
}

QPoint frame_panel_place(const PanelSite& site, QSize frame) {
    return keep_on_screen({site.main_frame.right() + 1, site.main_frame.top()}, frame, site.screen);
}

// A panel wider than the main window overhangs it on both sides: widths 800 and 901 give an offset
// of -50.
QPoint recording_panel_place(const PanelSite& site, QSize frame) {
    const QRect& main = site.main_frame;
    // Integer division truncates toward zero, as the placement always did.
    return keep_on_screen({main.left() + (main.width() - frame.width()) / 2, main.bottom() + 1}, frame,
                          site.screen);
}

QPoint properties_panel_place(const PanelSite& site, QSize frame, QSize frame_panel_frame) {
    const QRect& main = site.main_frame;
    const int left = main.left() - frame.width();
    // With the screen starting at 0, a main window at 200 and a panel 250 wide, left is -50 and
    // the next choice is tried. An invalid screen accepts the left place unchecked.
    if (!site.screen.isValid() || left >= site.screen.left()) {
        return keep_on_screen({left, main.top()}, frame, site.screen);
    }
    const QPoint frame_panel = frame_panel_place(site, frame_panel_frame);
    // The frame panel's place is already clamped to the screen. If it touches the right edge,
    // beside starts one past the last column and the test below fails for a panel of any real
    // width.
    const QPoint beside(frame_panel.x() + frame_panel_frame.width(), frame_panel.y());
    if (beside.x() + frame.width() <= site.screen.right() + 1) {
        return keep_on_screen(beside, frame, site.screen);
    }
    return keep_on_screen({main.left(), site.bars_bottom}, frame, site.screen);
}

PanelSite panel_site(const QWidget& main_window, const QWidget* bars) {
    PanelSite site;
    // The native window's, read anew once the manager has framed it.
    const QWindow* handle = main_window.windowHandle();
    site.main_frame = handle && main_window.testAttribute(Qt::WA_Mapped) ? handle->frameGeometry()
                                                                         : main_window.frameGeometry();
    // y equal to height() is the first row under the bars, not their last one.
    site.bars_bottom = bars ? bars->mapToGlobal(QPoint(0, bars->height())).y()
                            : main_window.mapToGlobal(QPoint(0, 0)).y();
    const QScreen* screen = main_window.screen() ? main_window.screen() : QGuiApplication::primaryScreen();
    // Without a screen the rectangle stays invalid, which turns clamping off in keep_on_screen.
    if (screen) site.screen = screen->availableGeometry();
    return site;
}

QMargins frame_margins(const QWidget& window, const QWidget* like) {
    const auto margins_of = [](const QWidget& shown) {
        // The native window's own, which it reads anew once the manager has reframed it.
        if (const QWindow* handle = shown.windowHandle(); handle && shown.testAttribute(Qt::WA_Mapped)) {
            return handle->frameMargins();
        }
        const QRect frame = shown.frameGeometry();
        const QRect client = shown.geometry();
        return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                        frame.right() - client.right(), frame.bottom() - client.bottom());
    };
    const QMargins own = margins_of(window);
    // All-zero margins count as not yet known, so a borderless window also takes the margins of
    // like when one is given.
    if (!own.isNull() || !like) return own;
    return margins_of(*like);
}

QSize frame_size(const QWidget& window, const QWidget* like) {
    const QMargins margins = frame_margins(window, like);
    return window.size().grownBy(margins);
}

void move_frame_to(QWidget& window, QPoint place, const QWidget* like) {
    const QMargins margins = frame_margins(window, like);
    // setGeometry places the client area: margins of 4 left and 30 top put it at (4, 30) for a
    // place of (0, 0). The size is unchanged.
    window.setGeometry(QRect(place + QPoint(margins.left(), margins.top()), window.size()));
}

namespace {

// Runs its step at the native window's first expose, then goes.
class ExposeWatch : public QObject {
public:
    // Being a child of the native window, the watch goes with it, and when_first_exposed can find
    // it among the children.
    ExposeWatch(QWindow* window, std::function<void()> step) : QObject(window), step_(std::move(step)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWindow*>(watched);
        // Qt sends Expose also when a window stops being exposed, hence the second test.
        if (event->type() == QEvent::Expose && window->isExposed() && step_) {
            window->removeEventFilter(this);
            // Deleted later, as this object's own eventFilter is still running.
            deleteLater();
            // The step leaves the member first, so the callable lives in a temporary for the whole
            // call.
            std::exchange(step_, {})();
        }
        return false;
    }

private:
    std::function<void()> step_;
};

// Puts its window back into the normal state when it enters a refused one.
class StateGuard : public QObject {
public:
    StateGuard(QWidget& window, Qt::WindowStates states) : QObject(&window), states_(states) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::WindowStateChange && (window->windowState() & states_)) {
            // After the change has been delivered everywhere.
            QMetaObject::invokeMethod(this, [this, window] {
                // Clears just the refused bits; a full-screen bit that was not refused survives.
                window->setWindowState(window->windowState() & ~states_);
                if (window->isVisible()) window->raise();
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    Qt::WindowStates states_;
};

}  // namespace

// Guards add up: each call installs another one, owned by the window.
void refuse_window_states(QWidget& window, Qt::WindowStates states) {
    window.installEventFilter(new StateGuard(window, states));
}

void when_first_exposed(QWidget& window, std::function<void()> step) {
    // Mapped: exposed since it was last shown.
    QWindow* handle = window.windowHandle();
    // Without a native window there is nothing to watch, so the step runs here too, before the
    // call returns.
    if (!handle || window.testAttribute(Qt::WA_Mapped)) {
        step();
        return;
    }
    for (QObject* child : handle->children()) {
        if (auto* earlier = dynamic_cast<ExposeWatch*>(child)) {
            handle->removeEventFilter(earlier);
            delete earlier;
        }
    }
    handle->installEventFilter(new ExposeWatch(handle, std::move(step)));
}

}  // namespace platform
