// Other programs' windows found by their process, brought to the front, the focus check and the
// synthetic key chord, against windows of a second X client of the test's own.
#include "platform/capture/x11_capturer.h"

#include <gtest/gtest.h>

#include "support/x_client.h"  // X11 headers last: their macros clash with Qt's and GoogleTest's names

namespace {

using platform::ScreenCapturer;
using test_x11::XClient;

class WindowControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(client.display, nullptr) << "no X display";
        ASSERT_TRUE(capturer.available());
    }
    // A window as a program makes it: managed (not override-redirect), with its owner's pid.
    Window program_window(const QRect& rect, long pid, bool override_redirect = false) {
        const Window window = client.make_window(rect, 0x404040);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = override_redirect ? True : False;
        XChangeWindowAttributes(client.display, window, CWOverrideRedirect, &attributes);
        XChangeProperty(client.display, window, client.atom("_NET_WM_PID"), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        return window;
    }
    void set_window_property(Window window, const char* name, Atom type, long value) {
        XChangeProperty(client.display, window, client.atom(name), type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
        XSync(client.display, False);
    }

    test_x11::InputLock lock;
    XClient client;
    ScreenCapturer capturer;
};

TEST_F(WindowControlTest, TheProcessesMappedWindowIsFoundNotItsPopupsOrHiddenOnes) {
    const long pid = 4000000 + long(::getpid() % 100000);  // no real process has it
    const Window hidden = program_window(QRect(10, 10, 50, 50), pid);
    const Window popup = program_window(QRect(20, 20, 50, 50), pid, true);
    client.map(popup);
    EXPECT_EQ(capturer.window_of_process(pid), 0u);
    const Window main = program_window(QRect(30, 30, 50, 50), pid);
    client.map(main);
    EXPECT_EQ(capturer.window_of_process(pid), main);
    EXPECT_EQ(capturer.window_of_process(pid + 1), 0u);
    EXPECT_EQ(capturer.window_of_process(0), 0u);
    // Under a window manager's frame the client window is the one found.
    const Window frame = client.make_window(QRect(100, 100, 80, 80), 0x202020);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = False;
    XChangeWindowAttributes(client.display, frame, CWOverrideRedirect, &attributes);
    const Window inner = program_window(QRect(5, 20, 60, 50), pid + 2);
    XReparentWindow(client.display, inner, frame, 5, 20);
    client.set_wm_state(inner, NormalState);
    XMapWindow(client.display, inner);
    client.map(frame);
    EXPECT_EQ(capturer.window_of_process(pid + 2), inner);
    XDestroyWindow(client.display, hidden);
}

TEST_F(WindowControlTest, WithoutAWindowManagerActivationGivesTheInputFocus) {
    ASSERT_FALSE(capturer.has_window_manager());
    const Window first = client.show(QRect(10, 10, 60, 60), 0xFF0000);
    const Window child = client.make_window(QRect(5, 5, 20, 20), 0x00FF00, 0, first);
    client.map(child);
    const Window second = client.show(QRect(100, 10, 60, 60), 0x0000FF);

    ASSERT_TRUE(capturer.activate_window(first));
    EXPECT_TRUE(capturer.has_input_focus(first));
    EXPECT_FALSE(capturer.has_input_focus(second));
    // A child that holds the focus still types into the window.
    XSetInputFocus(client.display, child, RevertToParent, CurrentTime);
    XSync(client.display, False);
    EXPECT_TRUE(capturer.has_input_focus(first));
    // Keys that follow the pointer go to no window in particular.
    XSetInputFocus(client.display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(client.display, False);
    EXPECT_FALSE(capturer.has_input_focus(first));

    XDestroyWindow(client.display, second);
    XSync(client.display, False);
    EXPECT_FALSE(capturer.activate_window(second));
}

TEST_F(WindowControlTest, AWindowManagerIsRecognisedOnlyWhenItsCheckWindowAnswers) {
    const Window check = client.make_window(QRect(0, 0, 1, 1), 0);
    const Window managed = client.show(QRect(10, 10, 40, 40), 0x00FF00);
    const long active_atom = long(client.atom("_NET_ACTIVE_WINDOW"));
    set_window_property(client.root, "_NET_SUPPORTED", XA_ATOM, active_atom);
    set_window_property(client.root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, long(check));
    EXPECT_FALSE(capturer.has_window_manager());  // the check window does not point back
    set_window_property(check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, long(check));
    EXPECT_TRUE(capturer.has_window_manager());

    // Then the active window is what counts, not where the server's focus is.
    set_window_property(client.root, "_NET_ACTIVE_WINDOW", XA_WINDOW, long(managed));
    EXPECT_TRUE(capturer.has_input_focus(managed));
    set_window_property(client.root, "_NET_ACTIVE_WINDOW", XA_WINDOW, long(check));
    EXPECT_FALSE(capturer.has_input_focus(managed));

    for (const char* name : {"_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW"})
        XDeleteProperty(client.display, client.root, client.atom(name));
    XSync(client.display, False);
    EXPECT_FALSE(capturer.has_window_manager());
}

TEST_F(WindowControlTest, TheKeyChordPressesInOrderAndReleasesInReverse) {
    const Window window = client.make_window(QRect(10, 10, 60, 60), 0x808080);
    XSelectInput(client.display, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    client.map(window);
    ASSERT_TRUE(capturer.activate_window(window));
    ASSERT_TRUE(capturer.send_key_chord({0x11, 0x56}));

    const KeyCode control = client.keycode(XK_Control_L);
    const KeyCode v = client.keycode(XK_v);
    const std::vector<std::pair<int, KeyCode>> expected = {
        {KeyPress, control}, {KeyPress, v}, {KeyRelease, v}, {KeyRelease, control}};
    std::vector<std::pair<int, KeyCode>> seen;
    while (seen.size() < expected.size()) {
        XEvent event;
        XWindowEvent(client.display, window, KeyPressMask | KeyReleaseMask, &event);
        seen.emplace_back(event.type, KeyCode(event.xkey.keycode));
    }
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(capturer.send_key_chord({}));
    EXPECT_FALSE(capturer.send_key_chord({0x11, 0xFF}));  // no key has that code
}

}  // namespace
