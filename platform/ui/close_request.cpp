/*
 * Runs a callback in place of the window manager's close request for one watched window, by
 * filtering the application's raw xcb events. The single filter is created and installed by the
 * first call that finds an X11 connection; later calls only swap the window and callback it holds.
 */
#include "platform/ui/close_request.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// Blocks for the server's reply. The 0 argument (only_if_exists) has the server create a missing
// atom, and the reply is the caller's to free.
xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

class CloseRequestFilter : public QAbstractNativeEventFilter {
public:
    CloseRequestFilter(xcb_connection_t* connection)
        : protocols_(intern(connection, "WM_PROTOCOLS")),
          delete_window_(intern(connection, "WM_DELETE_WINDOW")) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        // window_ turns null by itself when the widget is destroyed, so a leftover watch lets
        // every event through.
        if (!window_ || !on_close_ || type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client, as close requests are: 0xA1 & 0x7F is
        // 33, XCB_CLIENT_MESSAGE.
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        // WM_PROTOCOLS messages carry other requests too; the first data word tells which, and
        // data32 holds only for format 32.
        if (client->type != protocols_ || client->format != 32 ||
            client->data.data32[0] != delete_window_ ||
            client->window != static_cast<xcb_window_t>(window_->winId())) {
            return false;
        }
        // A copy: the action may end the watch.
        const std::function<void()> action = on_close_;
        action();
        // True ends the event here, so Qt makes no close event from it.
        return true;
    }

    QPointer<QWidget> window_;
    std::function<void()> on_close_;

private:
    xcb_atom_t protocols_;
    xcb_atom_t delete_window_;
};

std::unique_ptr<CloseRequestFilter> filter;

}  // namespace

void watch_close_requests(QWidget* window, std::function<void()> on_close) {
    if (!filter) {
        auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection()) return;
        filter = std::make_unique<CloseRequestFilter>(x11->connection());
        qApp->installNativeEventFilter(filter.get());
    }
    filter->window_ = window;
    filter->on_close_ = std::move(on_close);
}

}  // namespace platform
