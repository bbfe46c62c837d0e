#include "platform/capture/screen_settle.h"

#include "platform/capture/x11_capturer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// Rounds of repainting after the windows are gone, and the pause between them: what covered the
// windows repaints within a few rounds of its own event loop.
constexpr int repaint_rounds = 4;
constexpr unsigned long repaint_pause_ms = 10;
constexpr unsigned long poll_pause_ms = 2;
// Window events only: no user input and no timers run while the screen settles, so nothing of
// the program starts meanwhile.
constexpr QEventLoop::ProcessEventsFlags window_events_only =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers;

xcb_connection_t* qt_connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Sends what Qt has queued and waits until the server has handled it.
void round_trip(xcb_connection_t* connection) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// The X windows of our hidden top-level windows that still have a native window.
std::vector<X11Window> hidden_windows() {
    std::vector<X11Window> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) continue;
        if (const WId id = widget->internalWinId()) windows.push_back(X11Window(id));
    }
    return windows;
}

}  // namespace

void settle_screen(ScreenCapturer& capturer, int timeout_ms) {
    xcb_connection_t* connection = qt_connection();
    if (!connection || !capturer.available()) return;
    // Hides that Qt has deferred, then the requests to the server.
    QCoreApplication::processEvents(window_events_only);
    round_trip(connection);

    QElapsedTimer waited;
    waited.start();
    std::vector<X11Window> showing = hidden_windows();
    while (!showing.empty() && waited.elapsed() < timeout_ms) {
        std::erase_if(showing, [&capturer](X11Window window) { return !capturer.is_viewable(window); });
        if (showing.empty()) break;
        QThread::msleep(poll_pause_ms);
        QCoreApplication::processEvents(window_events_only);
        round_trip(connection);
    }
    // The windows beneath: ours paint on their expose events, the server then has the pixels.
    for (int round = 0; round < repaint_rounds; ++round) {
        QThread::msleep(repaint_pause_ms);
        QCoreApplication::processEvents(window_events_only);
        QCoreApplication::sendPostedEvents();
        round_trip(connection);
    }
}

}  // namespace platform
