#pragma once
// Where the windows that stand beside a main window go, from frame geometry (title bar and
// border included) in screen coordinates, and the pieces of it a window manager adds.
// Thread: the user-interface thread only.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

#include <functional>

class QWidget;

namespace platform {

// A panel beside the main window: a tool window with a title and a close button only, so that a
// window manager offers neither maximise nor minimise for it.
inline constexpr Qt::WindowFlags panel_window_flags =
    Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
// A non-modal window of the main window (made with it as parent): transient for it, so that a
// window manager keeps it above the main window and places it over it; title and close button.
inline constexpr Qt::WindowFlags tool_window_flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// The main window as the panels see it: its frame, the screen y just below its menu bar and
// toolbar, and the free area of its screen.
struct PanelSite {
    QRect main_frame;
    int bars_bottom = 0;
    QRect screen;
};

// The top-left corner that keeps a window of the given frame size on the screen; a window
// larger than the screen keeps its top-left corner on it.
QPoint keep_on_screen(QPoint at, QSize frame, const QRect& screen);

// Against the main window's right edge, top edges level.
QPoint frame_panel_place(const PanelSite& site, QSize frame);
// Below the main window, centred on it.
QPoint recording_panel_place(const PanelSite& site, QSize frame);
// Just left of the main window, top edges level, where that is on the screen; else where it
// covers neither the menu bar nor the toolbar: to the right of the frame panel's place when it
// fits there, else below the toolbar.
QPoint properties_panel_place(const PanelSite& site, QSize frame, QSize frame_panel_frame);

// The site of a shown main window: its frame, the bottom of bars (null: the top of its client
// area) and its screen's free area.
PanelSite panel_site(const QWidget& main_window, const QWidget* bars);

// What the window manager adds around window: its own frame once it has been shown, else the
// frame of like (another window of the same program, decorated the same way).
QMargins frame_margins(const QWidget& window, const QWidget* like = nullptr);
// window's frame size, also before it was first shown.
QSize frame_size(const QWidget& window, const QWidget* like = nullptr);
// Puts window's frame top-left corner at place. The client area is placed, at place plus the
// frame's margins: how a move of the frame itself lands depends on whether the window has its
// native window yet and on the window manager.
void move_frame_to(QWidget& window, QPoint place, const QWidget* like = nullptr);
// Undoes the given states (maximised, minimised) whenever the window manager puts window in one
// of them: a window of fixed size has no use for maximising, and a modal window minimised on
// its own would leave the program blocked behind it. Window managers that ignore the hints
// offer them all the same.
void refuse_window_states(QWidget& window, Qt::WindowStates states);

// Runs step once window's frame is known: a window manager reparents and places a window
// before it maps it, so that is at the window's first expose after show (at once when it is
// exposed already). A later step for the same window replaces one still waiting.
void when_first_exposed(QWidget& window, std::function<void()> step);

}  // namespace platform
