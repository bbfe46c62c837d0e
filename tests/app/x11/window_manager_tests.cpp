// The programs under a real window manager (openbox) on an X server of the test's own, so that
// the other X11 tests keep running without one: where the windows stand once the manager has
// placed them, what they are transient for and what the manager offers for them.
#include "app/main_window.h"
#include "frames/export/player_image.h"
#include "platform/codecs/bmp.h"
#include "platform/codecs/self_playing_container.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

// Last: the X11 headers define names that clash with Qt's.
#include "support/x_client.h"

namespace {

using test_x11::wait_until;

constexpr int timeout_ms = 60000;
constexpr QSize screen_size(1600, 1000);

// Xvfb on a free display with openbox managing it; both end with the object.
class ManagedServer {
public:
    ManagedServer() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || openbox.isEmpty() || !config_.isValid()) return;
        for (int number = 700 + static_cast<int>(QCoreApplication::applicationPid() % 200); number < 1000 && !display;
             ++number) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) {
                continue;
            }
            name_ = QStringLiteral(":%1").arg(number);
            server_.start(xvfb, {name_, QStringLiteral("-screen"), QStringLiteral("0"),
                                 QStringLiteral("%1x%2x24").arg(screen_size.width()).arg(screen_size.height()),
                                 QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!server_.waitForStarted()) return;
            // Up once it takes clients; another server that took the number meanwhile ends ours.
            wait_until([&] {
                display = XOpenDisplay(name_.toLocal8Bit().constData());
                return display != nullptr || server_.state() == QProcess::NotRunning;
            }, timeout_ms);
            if (!display) server_.waitForFinished();
        }
        if (!display) return;
        root = DefaultRootWindow(display);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), name_);
        // The manager's own defaults, not the user's configuration.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
        manager_.setProcessEnvironment(environment);
        manager_.start(openbox, {QStringLiteral("--sm-disable")});
        managed_ = manager_.waitForStarted() &&
                   wait_until([&] { return XGetSelectionOwner(display, atom("WM_S0")) != None; }, timeout_ms);
    }
    ~ManagedServer() {
        for (QProcess* process : {&manager_, &server_}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished();
            }
            if (process == &manager_ && display) {
                XCloseDisplay(display);
                display = nullptr;
            }
        }
        if (display) XCloseDisplay(display);
    }
    ManagedServer(const ManagedServer&) = delete;
    ManagedServer& operator=(const ManagedServer&) = delete;

    bool managed() const { return managed_; }

    // Starts program on this server with its own folder (the main program's working files go
    // there).
    std::unique_ptr<QProcess> start(const QString& program) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), name_);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setWorkingDirectory(QFileInfo(program).path());
        process->start(program, {});
        process->waitForStarted();
        return process;
    }

    Atom atom(const char* name) { return XInternAtom(display, name, False); }

    std::vector<unsigned long> property(Window window, const char* name, Atom type) {
        std::vector<unsigned long> values;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, atom(name), 0, 1024, False, type, &actual, &format, &count,
                               &after, &data) == Success && data) {
            if (format == 32) {
                const auto* items = reinterpret_cast<const unsigned long*>(data);
                values.assign(items, items + count);
            }
            XFree(data);
        }
        return values;
    }
    QByteArray title(Window window) {
        QByteArray text;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"), &actual,
                               &format, &count, &after, &data) == Success && data) {
            text = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
            XFree(data);
        }
        return text;
    }

    // The managed, shown window of process pid titled title; 0 while there is none.
    Window window_of(qint64 pid, const QString& title) {
        XSync(display, False);
        for (const unsigned long window : property(root, "_NET_CLIENT_LIST", XA_WINDOW)) {
            const std::vector<unsigned long> window_pid = property(window, "_NET_WM_PID", XA_CARDINAL);
            if (window_pid.empty() || static_cast<qint64>(window_pid[0]) != pid) continue;
            if (this->title(window) != title.toUtf8()) continue;
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
                return window;
            }
        }
        return 0;
    }

    // The window's frame on the screen, title bar and border included, once the manager has
    // decorated it.
    std::optional<QRect> frame(Window window) {
        const std::vector<unsigned long> extents = property(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        XWindowAttributes attributes{};
        if (extents.size() != 4 || !XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
        const auto left = static_cast<int>(extents[0]), right = static_cast<int>(extents[1]);
        const auto top = static_cast<int>(extents[2]), bottom = static_cast<int>(extents[3]);
        return QRect(x - left, y - top, attributes.width + left + right, attributes.height + top + bottom);
    }

    Window transient_for(Window window) {
        Window owner = 0;
        return XGetTransientForHint(display, window, &owner) ? owner : 0;
    }
    bool allows(Window window, const char* action) {
        const std::vector<unsigned long> actions = property(window, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM);
        return std::find(actions.begin(), actions.end(), atom(action)) != actions.end();
    }
    // The position of window in the manager's stacking order, bottom first; -1 when absent.
    int stacking_index(Window window) {
        const std::vector<unsigned long> order = property(root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
        const auto at = std::find(order.begin(), order.end(), window);
        return at == order.end() ? -1 : static_cast<int>(at - order.begin());
    }

    bool has_state(Window window, const char* state) {
        const std::vector<unsigned long> states = property(window, "_NET_WM_STATE", XA_ATOM);
        return std::find(states.begin(), states.end(), atom(state)) != states.end();
    }
    // Asks the manager, as its title bar buttons would, to put window in state, then to keep it
    // above the others: the manager handles requests in order, so once it is kept above, the
    // state request has been handled.
    void request(Window window, const char* message, std::vector<long> data) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom(message);
        event.xclient.format = 32;
        for (std::size_t i = 0; i < data.size() && i < 5; ++i) event.xclient.data.l[i] = data[i];
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(display, False);
    }
    void request_state_then_above(Window window, const char* message, std::vector<long> data) {
        request(window, message, std::move(data));
        request(window, "_NET_WM_STATE", {1, static_cast<long>(atom("_NET_WM_STATE_ABOVE")), 0, 1});
    }
    bool handled(Window window) { return has_state(window, "_NET_WM_STATE_ABOVE"); }

    // The manager's active window and the input focus, as the server has them now.
    Window active_window() {
        const std::vector<unsigned long> active = property(root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return active.empty() ? 0 : active.front();
    }
    Window input_focus() {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(display, &focused, &revert);
        return focused;
    }
    // The input focus given to window, and given again until the server has it there: a
    // window the program has just shown may take it (the manager focuses new windows, and the
    // program activates some once they are mapped, which on a loaded machine comes late).
    bool focus(Window window) {
        return wait_until([&] {
            if (input_focus() == window) return true;
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            XSync(display, False);
            return false;
        }, timeout_ms);
    }

    // Keys typed into window, modifier held.
    void type(Window window, KeySym modifier, const std::vector<KeySym>& keys) {
        EXPECT_TRUE(focus(window)) << "the focus stays on " << title(input_focus()).constData();
        const auto key = [&](KeySym symbol, bool down) {
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down ? True : False, 0);
            XSync(display, False);
        };
        if (modifier) key(modifier, true);
        key(keys.front(), true);
        key(keys.front(), false);
        if (modifier) key(modifier, false);
        for (std::size_t i = 1; i < keys.size(); ++i) {
            key(keys[i], true);
            key(keys[i], false);
        }
    }

    Display* display = nullptr;
    Window root = 0;

private:
    QTemporaryDir config_;
    QString name_;
    QProcess server_;
    QProcess manager_;
    bool managed_ = false;
};

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
            GTEST_SKIP() << "openbox is not installed";
        }
        ASSERT_TRUE(folder.isValid());
        server = std::make_unique<ManagedServer>();
        ASSERT_TRUE(server->managed());
    }
    void TearDown() override {
        for (auto& process : processes) {
            if (process->state() == QProcess::NotRunning) continue;
            process->kill();
            process->waitForFinished();
        }
        processes.clear();
        server.reset();
    }

    QProcess& start(const QString& program) {
        processes.push_back(server->start(program));
        return *processes.back();
    }
    QString write_program(const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return file.fileName();
    }
    // The window once it is shown and decorated.
    Window wait_for(QProcess& process, const QString& title) {
        Window window = 0;
        wait_until([&] {
            window = server->window_of(process.processId(), title);
            return window != 0 && server->frame(window).has_value();
        }, timeout_ms);
        return window;
    }

    QTemporaryDir folder;
    std::unique_ptr<ManagedServer> server;
    std::vector<std::unique_ptr<QProcess>> processes;
};

QRect screen_rect() { return QRect(QPoint(0, 0), screen_size); }

TEST_F(WindowManagerTest, PanelsStandBesideThePlacedMainWindowAndToolWindowsAreItsTransients) {
    QProcess& program = start(write_program(QStringLiteral("Welkmoor"), [] {
        QFile exe(QStringLiteral(WELKMOOR_EXE));
        EXPECT_TRUE(exe.open(QIODevice::ReadOnly));
        return exe.readAll();
    }()));
    const Window main = wait_for(program, app::main_window_caption());
    const Window frame_panel = wait_for(program, QStringLiteral("帧控制面板"));
    const Window recording_panel = wait_for(program, QStringLiteral("录制面板"));
    ASSERT_NE(main, 0u);
    ASSERT_NE(frame_panel, 0u);
    ASSERT_NE(recording_panel, 0u);

    // Against the main window's right edge and below it, wherever the manager put it.
    const auto placed = [&] {
        const std::optional<QRect> window = server->frame(main);
        const std::optional<QRect> frames = server->frame(frame_panel);
        const std::optional<QRect> recording = server->frame(recording_panel);
        return window && frames && recording && frames->left() == window->right() + 1 &&
               frames->top() == window->top() && recording->top() == window->bottom() + 1;
    };
    EXPECT_TRUE(wait_until(placed, timeout_ms));
    const QRect first = *server->frame(main);
    EXPECT_NE(first.topLeft(), QPoint(0, 0)) << "the manager places a new window";
    for (const Window panel : {frame_panel, recording_panel}) {
        const QRect frame = *server->frame(panel);
        EXPECT_FALSE(frame.intersects(first)) << server->title(panel).constData();
        EXPECT_TRUE(screen_rect().contains(frame)) << server->title(panel).constData();
        EXPECT_EQ(server->transient_for(panel), main);
    }
    // Of its design size: nothing to maximise.
    EXPECT_FALSE(server->allows(recording_panel, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    const QRect recording = *server->frame(recording_panel);
    EXPECT_LE(std::abs(recording.center().x() - first.center().x()), 1);

    // Maximised, the frame panel goes back to its size at once.
    const QRect frame_panel_before = *server->frame(frame_panel);
    server->request_state_then_above(frame_panel, "_NET_WM_STATE",
                                     {1, static_cast<long>(server->atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                                      static_cast<long>(server->atom("_NET_WM_STATE_MAXIMIZED_HORZ")), 1});
    EXPECT_TRUE(wait_until([&] {
        return server->handled(frame_panel) && !server->has_state(frame_panel, "_NET_WM_STATE_MAXIMIZED_VERT") &&
               server->frame(frame_panel) == frame_panel_before;
    }, timeout_ms));

    // Moved, the main window takes the recording panel anew below its frame.
    XMoveWindow(server->display, main, 300, 150);
    XSync(server->display, False);
    EXPECT_TRUE(wait_until([&] { return server->frame(main)->left() == 299; }, timeout_ms));
    for (int i = 0; i < 2; ++i) {
        const bool shown = server->window_of(program.processId(), QStringLiteral("录制面板")) != 0;
        server->type(main, XK_Alt_L, {XK_g, XK_c});
        EXPECT_TRUE(wait_until([&] {
            return (server->window_of(program.processId(), QStringLiteral("录制面板")) != 0) != shown;
        }, timeout_ms));
    }
    EXPECT_TRUE(wait_until([&] { return server->frame(recording_panel)->top() == server->frame(main)->bottom() + 1; },
                           timeout_ms))
        << server->frame(recording_panel)->top() << " " << server->frame(main)->bottom();
    const QRect window = *server->frame(main);

    // "属性设置" just left of the main window, where the manager's placement leaves room.
    server->type(main, XK_Control_L, {XK_w});
    const Window properties = wait_for(program, QStringLiteral("属性设置"));
    ASSERT_NE(properties, 0u);
    EXPECT_TRUE(wait_until([&] { return server->frame(properties)->right() + 1 == window.left(); }, timeout_ms));
    EXPECT_FALSE(server->frame(properties)->intersects(window));
    EXPECT_EQ(server->frame(properties)->top(), window.top());
    EXPECT_EQ(server->transient_for(properties), main);
    EXPECT_FALSE(server->allows(properties, "_NET_WM_ACTION_MAXIMIZE_HORZ"));

    // At the screen's left edge there is no room left of it: "属性设置" goes beside the frame
    // panel's place, off the main window's menu bar and toolbar. Near the right edge the frame
    // panel is kept on the screen.
    const auto toggle_twice = [&](KeySym modifier, std::vector<KeySym> keys, const QString& title) {
        for (int i = 0; i < 2; ++i) {
            const bool shown = server->window_of(program.processId(), title) != 0;
            server->type(main, modifier, keys);
            EXPECT_TRUE(wait_until([&] { return (server->window_of(program.processId(), title) != 0) != shown; },
                                   timeout_ms)) << title.toStdString();
        }
    };
    XMoveWindow(server->display, main, 1, 20);
    XSync(server->display, False);
    EXPECT_TRUE(wait_until([&] { return server->frame(main)->topLeft() == QPoint(0, 0); }, timeout_ms));
    toggle_twice(XK_Control_L, {XK_w}, QStringLiteral("属性设置"));
    const int beside_frame_panel = server->frame(main)->right() + 1 + server->frame(frame_panel)->width();
    EXPECT_TRUE(wait_until([&] { return server->frame(properties)->left() == beside_frame_panel; }, timeout_ms))
        << server->frame(properties)->left();
    EXPECT_FALSE(server->frame(properties)->intersects(*server->frame(main)));
    XMoveWindow(server->display, main, screen_size.width() - 100, 150);
    XSync(server->display, False);
    EXPECT_TRUE(wait_until([&] { return server->frame(main)->left() == screen_size.width() - 101; }, timeout_ms));
    toggle_twice(XK_Alt_L, {XK_g, XK_a}, QStringLiteral("帧控制面板"));
    EXPECT_TRUE(wait_until([&] { return screen_rect().contains(*server->frame(frame_panel)); }, timeout_ms))
        << server->frame(frame_panel)->left();
    XMoveWindow(server->display, main, 300, 150);
    XSync(server->display, False);
    EXPECT_TRUE(wait_until([&] { return server->frame(main)->left() == 299; }, timeout_ms));

    // The non-modal tool windows stay above the main window: transient for it.
    const struct {
        KeySym modifier;
        std::vector<KeySym> keys;
        const char* title;
    } tools[] = {
        {XK_Control_L, {XK_j}, "GIF动画分解"},
        {XK_Alt_L, {XK_h, XK_a}, "使用帮助"},
        {XK_Alt_L, {XK_x, XK_a}, "雪花效果添加"},
    };
    for (const auto& tool : tools) {
        server->type(main, tool.modifier, tool.keys);
        const Window opened = wait_for(program, QString::fromUtf8(tool.title));
        ASSERT_NE(opened, 0u) << tool.title;
        EXPECT_EQ(server->transient_for(opened), main) << tool.title;
        // Done with: the manager gives a new window the focus, and the program may ask for it.
        EXPECT_TRUE(wait_until(
            [&] { return server->active_window() == opened && server->input_focus() == opened; }, timeout_ms))
            << tool.title;
    }
    for (const char* fixed : {"GIF动画分解", "雪花效果添加"}) {
        EXPECT_FALSE(server->allows(server->window_of(program.processId(), QString::fromUtf8(fixed)),
                                    "_NET_WM_ACTION_MAXIMIZE_HORZ")) << fixed;
    }
    // Closed again through the manager: a tool window may still take the focus back from the
    // main window after it was given there, and the keys below would go to it.
    for (const auto& tool : tools) {
        const QString title = QString::fromUtf8(tool.title);
        server->request(server->window_of(program.processId(), title), "_NET_CLOSE_WINDOW", {CurrentTime, 2});
        EXPECT_TRUE(wait_until([&] { return server->window_of(program.processId(), title) == 0; }, timeout_ms))
            << tool.title;
    }

    // The modal "设置", of its design size.
    server->type(main, XK_Alt_L, {XK_g, XK_f});
    const Window settings = wait_for(program, QStringLiteral("设置"));
    ASSERT_NE(settings, 0u);
    EXPECT_EQ(server->transient_for(settings), main);
    EXPECT_FALSE(server->allows(settings, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    // Minimised through the manager, it comes back: the main window it blocks stays usable.
    server->request_state_then_above(settings, "WM_CHANGE_STATE", {IconicState});
    EXPECT_TRUE(wait_until([&] {
        XWindowAttributes attributes{};
        return server->handled(settings) && XGetWindowAttributes(server->display, settings, &attributes) &&
               attributes.map_state == IsViewable && !server->has_state(settings, "_NET_WM_STATE_HIDDEN") &&
               !server->has_state(main, "_NET_WM_STATE_HIDDEN");
    }, timeout_ms));
}

// A self-playing file of one frame of width x height behind the player.
QByteArray self_playing_file(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(0, 128, 255));
    platform::ContainerContents contents;
    contents.frame_data = platform::encode_bmp24(image) + QByteArray(platform::EXE_FRAME_SEPARATOR) + "100|";
    contents.settings_text = QByteArray::number(width) + ',' + QByteArray::number(height) + ";0";
    return platform::build_container(frames::player_image(), contents);
}

TEST_F(WindowManagerTest, PlayerFrameStandsOnTheScreenWithItsControllerAboveIt) {
    // A small animation: a decorated window whose title bar is on the screen too.
    QProcess& small = start(write_program(QStringLiteral("small.exe"), self_playing_file(40, 30)));
    const Window player = wait_for(small, QStringLiteral("播放器"));
    const Window controller = wait_for(small, QStringLiteral("控制器"));
    ASSERT_NE(player, 0u);
    ASSERT_NE(controller, 0u);
    EXPECT_TRUE(wait_until([&] { return server->frame(player)->topLeft() == QPoint(0, 0); }, timeout_ms))
        << "frame at " << server->frame(player)->y();
    EXPECT_GT(server->frame(player)->height(), 30) << "decorated";
    EXPECT_EQ(server->transient_for(controller), player);
    EXPECT_TRUE(wait_until([&] {
        return !server->frame(controller)->intersects(*server->frame(player));
    }, timeout_ms));
    small.kill();
    small.waitForFinished();

    // As tall as the screen: the decorated window is made to fit, title bar and all.
    QProcess& tall = start(write_program(QStringLiteral("tall.exe"), self_playing_file(40, screen_size.height())));
    const Window tall_player = wait_for(tall, QStringLiteral("播放器"));
    ASSERT_NE(tall_player, 0u);
    EXPECT_TRUE(wait_until([&] { return screen_rect().contains(*server->frame(tall_player)); }, timeout_ms))
        << server->frame(tall_player)->y() << " " << server->frame(tall_player)->height();
    tall.kill();
    tall.waitForFinished();

    // As wide as the screen: full screen, the controller above it; Esc leaves full screen and
    // the decorated window's frame stands at the screen's corner.
    QProcess& wide = start(write_program(QStringLiteral("wide.exe"), self_playing_file(screen_size.width(), 200)));
    const Window full = wait_for(wide, QStringLiteral("播放器"));
    const Window full_controller = wait_for(wide, QStringLiteral("控制器"));
    ASSERT_NE(full, 0u);
    ASSERT_NE(full_controller, 0u);
    EXPECT_TRUE(wait_until([&] { return server->frame(full)->topLeft() == QPoint(0, 0); }, timeout_ms));
    EXPECT_GT(server->stacking_index(full_controller), server->stacking_index(full));
    server->type(full, 0, {XK_Escape});
    QRect last;
    EXPECT_TRUE(wait_until([&] {
        const Window window = server->window_of(wide.processId(), QStringLiteral("播放器"));
        const std::optional<QRect> frame = window ? server->frame(window) : std::nullopt;
        if (frame) last = *frame;
        // Decorated again, title bar on the screen, at the windowed size.
        return frame && frame->topLeft() == QPoint(0, 0) && frame->height() > 600 && frame->width() < 900;
    }, timeout_ms)) << last.x() << "," << last.y() << " " << last.width() << "x" << last.height();
    EXPECT_TRUE(screen_rect().contains(last));
}

}  // namespace
