// The real program ends by every path, whatever windows it has open: its working frame file goes
// and its hot keys are free for the next program.
#include "app/main_window.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// Last: X11 macros clash with Qt names.
#include "support/x_client.h"
#include <X11/keysym.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>

namespace {

class ProgramExitTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(x.display);
        // A copy, not a link: the program folder is where /proc/self/exe resolves to.
        ASSERT_TRUE(QFile::copy(WELKMOOR_EXE, exe()));
        QFile::setPermissions(exe(), QFile::permissions(exe()) | QFileDevice::ExeOwner);
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(test_support::patience_ms);
        }
    }
    QString exe() const { return folder.path() + "/Welkmoor"; }
    QString path(const char* name) const { return folder.path() + "/" + name; }

    void start() {
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(exe(), {});
        ASSERT_TRUE(program.waitForStarted(test_support::patience_ms));
        main_window = wait_for_window(app::main_window_caption());
        ASSERT_NE(main_window, 0u);
        ASSERT_TRUE(QFile::exists(path("DOvad.lz")));
    }

    // The program's mapped top-level window of that title, 0 when it does not show in time.
    Window wait_for_window(const QString& title) {
        Window found = 0;
        test_x11::wait_until([&] { return (found = x.window_of(program.processId(), title.toUtf8())) != 0; });
        return found;
    }

    // The program's viewable top-level windows.
    int count_windows() { return int(x.windows_of(program.processId()).size()); }

    // The program's viewable menus (and other windows the window manager does not place).
    int count_menus() {
        int count = 0;
        for (Window window : x.windows_of(program.processId())) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(x.display, window, &attributes) && attributes.override_redirect) ++count;
        }
        return count;
    }

    // Keys typed into the main window, as the user would: the server sends them to it once it
    // has the focus, after the focus change itself.
    void type_into_main_window(const std::function<void()>& keys) {
        XSetInputFocus(x.display, main_window, RevertToParent, CurrentTime);
        XSync(x.display, False);
        ASSERT_TRUE(test_x11::wait_until([&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(x.display, &focus, &revert);
            return focus == main_window;
        }));
        keys();
        XSync(x.display, False);
    }

    // Opens a menu of the menu bar by its Alt key and waits until it shows.
    void open_menu(KeySym key) {
        const int before = count_menus();
        with_modifier(XK_Alt_L, key);
        ASSERT_TRUE(test_x11::wait_until([&] { return count_menus() > before; })) << "no menu";
    }

    void with_modifier(KeySym modifier, KeySym key) {
        x.key(modifier, true);
        x.tap(key);
        x.key(modifier, false);
    }

    // The window manager's close button: WM_DELETE_WINDOW.
    void close_window(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = x.atom("WM_PROTOCOLS");
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(x.atom("WM_DELETE_WINDOW"));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x.display, window, False, NoEventMask, &event);
        XSync(x.display, False);
    }

    // The program ended on its own, cleanly, left no working file and freed its hot keys.
    void expect_ended_cleanly() {
        EXPECT_TRUE(program.waitForFinished(test_support::patience_ms)) << "still running";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_FALSE(QFile::exists(path("DOvad.lz")));
        for (KeySym key : {XK_F2, XK_F3, XK_F4}) {
            EXPECT_TRUE(x.grab_key(key, 0)) << XKeysymToString(key) << " still grabbed";
            x.ungrab_key(key, 0);
        }
    }

    test_x11::InputLock input_lock;
    test_x11::XClient x;
    QTemporaryDir folder;
    QProcess program;
    Window main_window = 0;
};

TEST_F(ProgramExitTest, EndsByEveryPathWhateverWindowsAreOpen) {
    // Each opens windows by the keys a user would press, then waits until they show.
    struct Windows {
        const char* name;
        std::function<bool(ProgramExitTest&)> open;
    };
    const Windows help_and_split{"help and split", [](ProgramExitTest& t) {
        t.type_into_main_window([&] {
            t.open_menu(XK_h);
            t.x.tap(XK_a);
        });
        if (!t.wait_for_window(QStringLiteral("使用帮助"))) return false;
        t.type_into_main_window([&] { t.with_modifier(XK_Control_L, XK_j); });
        return t.wait_for_window(QStringLiteral("GIF动画分解")) != 0;
    }};
    const Windows modal[] = {
        {"about", [](ProgramExitTest& t) {
             t.type_into_main_window([&] {
                 t.open_menu(XK_h);
                 t.x.tap(XK_b);
             });
             return t.wait_for_window(QStringLiteral("关于")) != 0;
         }},
        {"settings", [](ProgramExitTest& t) {
             t.type_into_main_window([&] {
                 t.open_menu(XK_g);
                 t.x.tap(XK_f);
             });
             return t.wait_for_window(QStringLiteral("设置")) != 0;
         }},
        {"save window", [](ProgramExitTest& t) {
             t.type_into_main_window([&] { t.with_modifier(XK_Control_L, XK_s); });
             return t.wait_for_window(QStringLiteral("保存动画")) != 0;
         }},
        {"message box", [](ProgramExitTest& t) {
             const int before = t.count_windows();
             t.type_into_main_window([&] {  // "播放/停止(&E)" with no frames
                 t.open_menu(XK_l);
                 t.x.tap(XK_e);
             });
             // The box, not the menu before it.
             return test_x11::wait_until([&] { return t.count_menus() == 0 && t.count_windows() > before; });
         }},
        {"file dialog", [](ProgramExitTest& t) {
             const int before = t.count_windows();
             t.type_into_main_window([&] { t.with_modifier(XK_Control_L, XK_g); });
             return test_x11::wait_until([&] { return t.count_windows() > before; });
         }},
        {"region selector", [](ProgramExitTest& t) {
             const int before = t.count_windows();
             t.type_into_main_window([&] { t.with_modifier(XK_Control_L, XK_q); });
             return test_x11::wait_until([&] { return t.count_windows() > before; });
         }},
    };
    const struct {
        const char* name;
        int signal_number;  // 0: the main window's close button
    } paths[] = {{"close button", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};

    std::vector<std::pair<const Windows*, int>> runs;
    for (const auto& path : paths) runs.emplace_back(&help_and_split, path.signal_number);
    for (const Windows& windows : modal) {
        runs.emplace_back(&windows, 0);
        runs.emplace_back(&windows, SIGTERM);
    }
    for (const auto& [windows, signal_number] : runs) {
        SCOPED_TRACE(std::string(windows->name) +
                     (signal_number == 0 ? std::string(", close button")
                                         : ", signal " + std::to_string(signal_number)));
        start();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(windows->open(*this));
        if (signal_number == 0) {
            close_window(main_window);
        } else {
            ::kill(static_cast<pid_t>(program.processId()), signal_number);
        }
        expect_ended_cleanly();
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(test_support::patience_ms);
        }
    }
}

}  // namespace
