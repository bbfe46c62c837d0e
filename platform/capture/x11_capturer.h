#pragma once
// Screen and window capture on X11, over a display connection of the capturer's own (Qt's
// connection is busy with Qt's events). Pixels come from the root window, so a capture shows
// whatever covers the captured area. X errors (a window that vanished, a rectangle the server
// refuses) never end the program: they come back as failed results (a null image, empty bytes,
// an empty rectangle, an empty title, false, 0).
//
// Thread: every member must be called on the thread that created the object, normally the
// user-interface thread; the error trap it installs is process-wide, so no other thread may make
// Xlib calls meanwhile. Several capturers may exist; each has its own connection.
#include "platform/capture/cursor_image.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <initializer_list>
#include <memory>
#include <optional>

namespace platform {

// The header of the BMP bytes a capture gives.
enum class BmpHeader { plain, with_colour_entry };

// An X window id; 0 means none.
using X11Window = quint64;

class ScreenCapturer {
public:
    // Opens the connection to $DISPLAY; without one the capturer is unavailable and every call
    // fails.
    ScreenCapturer();
    ~ScreenCapturer();
    ScreenCapturer(const ScreenCapturer&) = delete;
    ScreenCapturer& operator=(const ScreenCapturer&) = delete;

    bool available() const;
    // The root window's size (the whole screen); empty without a display.
    QSize screen_size();
    // True while captures go through MIT-SHM; false once it failed and XGetImage took over.
    bool uses_shared_memory() const;

    // Pixels of a rectangle in root coordinates as a Format_RGB32 image of the rectangle's size.
    // The parts outside the screen are black. A rectangle with a side below 1 or above 16384, or
    // no display, gives a null image.
    QImage capture(const QRect& area_in_root);
    QImage capture_screen();

    // The current cursor image, its hot spot and the pointer position (XFixes); nothing when the
    // extension is missing.
    std::optional<CursorImage> cursor();
    // Composes the current cursor into image, which shows the root from image_origin on.
    void draw_cursor_into(QImage& image, QPoint image_origin);

    // capture() as 24-bit BMP bytes, with the cursor drawn when asked; empty on failure. Without
    // the cursor the server's pixels go straight into the BMP rows, into one of two buffers
    // that the capturer keeps and reuses once the caller no longer holds it (bytes the caller
    // still holds are never written over). The header is the common 54-byte one, or the bitmap
    // helper's 58-byte layout (four zero bytes of a colour entry before the pixels).
    QByteArray capture_bmp(const QRect& area_in_root, bool with_cursor, BmpHeader header = BmpHeader::plain);
    // Lets the two buffers of capture_bmp go (a recording ended).
    void release_picture_buffers();

    // --- windows ---
    X11Window root_window() const;
    // The top-level client window at a root point: the window with WM_STATE under the window
    // manager's frame there; with no window manager, the root's child there; the root itself when
    // no window is there; 0 outside the screen or without a display.
    X11Window window_from_point(QPoint root_point);
    bool window_exists(X11Window window);
    // The window's rectangle in root coordinates: its client area grown by _NET_FRAME_EXTENTS
    // when the window manager sets them, else the top-level frame that holds it (border
    // included). Empty when the window is gone.
    QRect window_rect(X11Window window);
    // The client area (the window's inside, border excluded) in root coordinates.
    QRect client_rect(X11Window window);
    // _NET_WM_NAME (UTF-8), else WM_NAME; empty when there is none or the window is gone.
    QString window_title(X11Window window);
    // Minimised: WM_STATE is IconicState or _NET_WM_STATE holds _NET_WM_STATE_HIDDEN.
    bool is_iconic(X11Window window);
    // Mapped, and every ancestor mapped too.
    bool is_viewable(X11Window window);

    // --- pointer ---
    // The pointer position in root coordinates; (0, 0) without a display.
    QPoint pointer_position();
    bool left_button_down();
    // Watching for left-button presses between polls (XInput2 raw events), so that a click
    // shorter than the polling interval is still seen. Without XInput2 the poll falls back to
    // the button's state at the moment of the poll.
    void begin_click_watch();
    // True when the left button went down since the last poll (or begin_click_watch), or is
    // down now.
    bool left_click_since_last_poll();
    void end_click_watch();

    // --- other programs' windows and synthetic keys ---
    // The top-level client window of the process pid (_NET_WM_PID): the highest in stacking
    // order that is mapped and not override-redirect; 0 when the process shows none.
    X11Window window_of_process(qint64 pid);
    // True when a window manager runs that activates windows through _NET_ACTIVE_WINDOW.
    bool has_window_manager();
    // Brings the window to the front with the keyboard focus: through the window manager when
    // one runs, else by raising it and giving it the input focus. False when the window is gone.
    bool activate_window(X11Window window);
    // True when keys typed now reach the window: it is the active window where a window manager
    // runs, else the input focus is the window or inside it.
    bool has_input_focus(X11Window window);
    // Presses the keys of the Windows virtual-key codes in order, then releases them in reverse
    // (XTest): {0x11, 0x56} is Ctrl+V. False without XTest or when a key has no X key.
    bool send_key_chord(std::initializer_list<int> virtual_keys);

private:
    struct State;
    std::unique_ptr<State> d_;
};

}  // namespace platform
