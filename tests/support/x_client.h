#pragma once
// A second X client of the test's own: it makes windows with known colours and properties, moves
// the pointer and sends synthetic keys and buttons, as another program on the desktop would.
#include "support/waiting.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QByteArray>
#include <QFile>
#include <QRect>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace test_x11 {

using test_support::wait_until;

// Held by every test that moves the pointer, presses keys or grabs them, so that such tests of
// different test processes on the same X server do not run at the same time.
class InputLock {
public:
    InputLock() {
        QByteArray display = qgetenv("DISPLAY");
        display.replace('/', '_');
        const QByteArray path =
            QFile::encodeName(QDir::tempPath()) + "/welkmoor-x11-input-" + display + ".lock";
        fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~InputLock() {
        if (fd_ >= 0) ::close(fd_);  // releases the lock
    }
    InputLock(const InputLock&) = delete;
    InputLock& operator=(const InputLock&) = delete;

private:
    int fd_ = -1;
};

class XClient {
public:
    XClient() : display(XOpenDisplay(nullptr)) {
        if (display) root = DefaultRootWindow(display);
    }
    ~XClient() {
        if (display) XCloseDisplay(display);  // its windows and grabs go with it
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool true_colour_24() const {
        return DefaultDepth(display, DefaultScreen(display)) == 24 &&
               DefaultVisual(display, DefaultScreen(display))->c_class == TrueColor;
    }

    // An unmanaged window (override-redirect: placed exactly where asked) filled with rgb.
    Window make_window(const QRect& rect, unsigned long rgb, int border = 0, Window parent = 0) {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = rgb;
        attributes.border_pixel = 0x00FF00;
        attributes.override_redirect = True;
        attributes.event_mask = StructureNotifyMask;
        const Window window = XCreateWindow(
            display, parent ? parent : root, rect.x(), rect.y(), static_cast<unsigned>(rect.width()),
            static_cast<unsigned>(rect.height()), static_cast<unsigned>(border), CopyFromParent,
            InputOutput, CopyFromParent, CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask,
            &attributes);
        return window;
    }

    // Maps the window and waits until the server says it is mapped.
    void map(Window window) {
        XMapRaised(display, window);
        XEvent event;
        do {
            XWindowEvent(display, window, StructureNotifyMask, &event);
        } while (event.type != MapNotify);
        XSync(display, False);
    }

    Window show(const QRect& rect, unsigned long rgb, int border = 0) {
        const Window window = make_window(rect, rgb, border);
        map(window);
        return window;
    }

    // Paints the whole window in rgb, as a program redrawing its window would, and waits until
    // the server has done it.
    void repaint(Window window, unsigned long rgb) {
        XSetWindowBackground(display, window, rgb);
        XClearWindow(display, window);
        XSync(display, False);
    }
    void unmap(Window window) {
        XUnmapWindow(display, window);
        XSync(display, False);
    }

    Atom atom(const char* name) { return XInternAtom(display, name, False); }

    // A window property's items as bytes (format 8) or longs (format 32); empty when absent.
    QByteArray property(Window window, const char* name, Atom type, long longs = 1024) {
        Atom got_type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        QByteArray bytes;
        if (XGetWindowProperty(display, window, atom(name), 0, longs, False, type, &got_type, &format, &items,
                               &after, &data) == Success &&
            data) {
            const qsizetype unit = format == 32 ? qsizetype(sizeof(long)) : format / 8;
            bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(items) * unit);
        }
        if (data) XFree(data);
        return bytes;
    }
    QByteArray utf8_title(Window window) { return property(window, "_NET_WM_NAME", atom("UTF8_STRING")); }

    // The viewable top-level windows of the process pid (by their _NET_WM_PID), bottom first.
    std::vector<Window> windows_of(long pid) {
        std::vector<Window> found;
        Window root_return = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, root, &root_return, &parent, &children, &count)) return found;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
            const QByteArray pid_bytes = property(children[i], "_NET_WM_PID", XA_CARDINAL, 1);
            if (pid_bytes.size() == qsizetype(sizeof(long)) && *reinterpret_cast<const long*>(pid_bytes.constData()) == pid) {
                found.push_back(children[i]);
            }
        }
        if (children) XFree(children);
        return found;
    }
    // The first of them titled title (any title when empty), 0 when none.
    Window window_of(long pid, const QByteArray& title = {}) {
        for (Window window : windows_of(pid)) {
            if (title.isEmpty() || utf8_title(window) == title) return window;
        }
        return 0;
    }

    void set_utf8_title(Window window, const QByteArray& utf8) {
        XChangeProperty(display, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.constData()), static_cast<int>(utf8.size()));
        XSync(display, False);
    }
    void set_latin1_title(Window window, const char* text) {
        XStoreName(display, window, text);
        XSync(display, False);
    }
    void set_wm_state(Window window, long state) {
        const long data[2] = {state, 0};
        XChangeProperty(display, window, atom("WM_STATE"), atom("WM_STATE"), 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data), 2);
        XSync(display, False);
    }
    void set_frame_extents(Window window, long left, long right, long top, long bottom) {
        const long data[4] = {left, right, top, bottom};
        XChangeProperty(display, window, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data), 4);
        XSync(display, False);
    }
    void set_net_wm_state(Window window, const std::vector<const char*>& states) {
        std::vector<long> atoms;
        for (const char* name : states) atoms.push_back(static_cast<long>(atom(name)));
        XChangeProperty(display, window, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        XSync(display, False);
    }

    void warp_pointer(int x, int y) {
        XWarpPointer(display, None, root, 0, 0, 0, 0, x, y);
        XSync(display, False);
    }

    KeyCode keycode(KeySym keysym) { return XKeysymToKeycode(display, keysym); }
    void key(KeySym keysym, bool down) {
        XTestFakeKeyEvent(display, keycode(keysym), down ? True : False, 0);
        XSync(display, False);
    }
    void tap(KeySym keysym) {
        key(keysym, true);
        key(keysym, false);
    }
    void button(unsigned int button, bool down) {
        XTestFakeButtonEvent(display, button, down ? True : False, 0);
        XSync(display, False);
    }
    void click(unsigned int button_number = 1) {
        button(button_number, true);
        button(button_number, false);
    }

    // Grabs a key on the root as another program would; false when the server refused.
    bool grab_key(KeySym keysym, unsigned int modifiers) {
        errors_ = 0;
        XErrorHandler previous = XSetErrorHandler(&XClient::count_error);
        XGrabKey(display, keycode(keysym), modifiers, root, True, GrabModeAsync, GrabModeAsync);
        XSync(display, False);
        XSetErrorHandler(previous);
        return errors_ == 0;
    }
    void ungrab_key(KeySym keysym, unsigned int modifiers) {
        XUngrabKey(display, keycode(keysym), modifiers, root);
        XSync(display, False);
    }

    Display* display;
    Window root = 0;

private:
    static int count_error(Display*, XErrorEvent*) {
        ++errors_;
        return 0;
    }
    static inline int errors_ = 0;
};

// Waits until this program has handled every X event the server sent it before now, and what
// handling them posted: client changes a property of window, one of this program's top-level
// windows, and the server sends the change after those events. For checks that something did
// not happen (a key press that nothing took), where there is no condition to wait for.
inline bool wait_for_earlier_x_events(XClient& client, unsigned long window) {
    struct Fence : QAbstractNativeEventFilter {
        Atom atom = 0;
        bool seen = false;
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
            if (type != "xcb_generic_event_t") return false;
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == atom) {
                seen = true;
            }
            return false;
        }
    } fence;
    fence.atom = client.atom("WELKMOOR_TEST_FENCE");
    QCoreApplication::instance()->installNativeEventFilter(&fence);
    const long value = 1;
    XChangeProperty(client.display, window, fence.atom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(client.display, False);
    const bool seen = wait_until([&] { return fence.seen; });
    QCoreApplication::instance()->removeNativeEventFilter(&fence);
    // What the earlier events posted (a hot key's press is handled from the event loop).
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    return seen;
}

}  // namespace test_x11
