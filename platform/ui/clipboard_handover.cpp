#include "platform/ui/clipboard_handover.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Only what the hand-over needs runs: no timers (a recording's ticks, say), no input.
constexpr QEventLoop::ProcessEventsFlags handover_events =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers;
constexpr unsigned long poll_pause_ms = 5;

// The names the hand-over uses, asked of the server in one round trip.
struct HandoverAtoms {
    xcb_atom_t manager = XCB_ATOM_NONE;       // CLIPBOARD_MANAGER
    xcb_atom_t save_targets = XCB_ATOM_NONE;  // SAVE_TARGETS
    xcb_atom_t property = XCB_ATOM_NONE;      // where the manager's answer is announced
};

HandoverAtoms intern_handover_atoms(xcb_connection_t* connection) {
    const std::array<const char*, 3> names = {"CLIPBOARD_MANAGER", "SAVE_TARGETS", "WELKMOOR_CLIPBOARD_SAVED"};
    std::array<xcb_intern_atom_cookie_t, 3> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    }
    std::array<xcb_atom_t, 3> atoms{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
    }
    return {atoms[0], atoms[1], atoms[2]};
}

xcb_window_t selection_owner(xcb_connection_t* connection, xcb_atom_t selection) {
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
    std::free(reply);
    return owner;
}

// Notes the manager's answer to our request.
class SavedFilter : public QAbstractNativeEventFilter {
public:
    explicit SavedFilter(xcb_window_t requestor) : requestor_(requestor) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
        if (static_cast<const xcb_selection_notify_event_t*>(message)->requestor != requestor_) return false;
        answered = true;
        return true;
    }
    bool answered = false;

private:
    xcb_window_t requestor_;
};

bool ask_manager(xcb_connection_t* connection, int timeout_ms) {
    const HandoverAtoms atoms = intern_handover_atoms(connection);
    if (atoms.manager == XCB_ATOM_NONE || selection_owner(connection, atoms.manager) == XCB_NONE) return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (!screen) return false;
    // A window of our own receives the answer, so that Qt's clipboard never sees it.
    const xcb_window_t requestor = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, requestor, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    SavedFilter filter(requestor);
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    xcb_convert_selection(connection, requestor, atoms.manager, atoms.save_targets, atoms.property,
                          XCB_CURRENT_TIME);
    xcb_flush(connection);
    // Meanwhile the manager asks Qt's clipboard for each of its formats: the events must run.
    QElapsedTimer waited;
    waited.start();
    while (!filter.answered && waited.elapsed() < timeout_ms) {
        QCoreApplication::processEvents(handover_events);
        if (!filter.answered) QThread::msleep(poll_pause_ms);
    }
    QCoreApplication::instance()->removeNativeEventFilter(&filter);
    xcb_destroy_window(connection, requestor);
    xcb_flush(connection);
    return filter.answered;
}

}  // namespace

bool hand_clipboard_to_manager(int timeout_ms) {
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard || !clipboard->ownsClipboard()) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const bool saved = x11 && x11->connection() && ask_manager(x11->connection(), timeout_ms);
    // A manager that took the content owns the clipboard by now; otherwise the content goes
    // with the program, as it would without a manager.
    QCoreApplication::processEvents(handover_events);
    if (clipboard->ownsClipboard()) clipboard->clear();
    return saved;
}

}  // namespace platform
