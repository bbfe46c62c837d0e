#pragma once
// Before a capture of the screen: our own windows that were just hidden (a menu that closed,
// the region selector) must be off the screen, and what they covered painted again. Qt hides a
// window at once on its side, but the X server learns of it only when Qt's connection is
// flushed, and the windows beneath repaint only when they have handled their expose events.
//
// Thread: the user-interface thread. It lets pending window events run (no user input and no
// timers), so callers guard against re-entry as around any local event loop.
namespace platform {

class ScreenCapturer;

// Waits, at most timeout_ms, until every window of this program that Qt has hidden is unmapped
// on the server, then lets our windows handle their expose events and gives the other
// programs' windows a short while to repaint. Does nothing without an X display.
void settle_screen(ScreenCapturer& capturer, int timeout_ms = 1000);

}  // namespace platform
