// Pictures through the real X clipboard: what the board copies another client can read, and
// what another client offers the board pastes at its own size.
#include "board/shapes/picture_clipboard.h"
#include "board/shapes/shape_clipboard_commands.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "support/board_test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <thread>
#include <vector>

#include "support/x_client.h"  // X11 headers last: their macros clash with Qt's and GoogleTest's names

namespace {

using board::Rect;
using namespace board_test;
using test_x11::wait_until;
using test_x11::XClient;

// Asks the clipboard's owner for one target from a connection of the test's own, running Qt's
// event loop meanwhile (the owner may be this process); the data, empty when refused.
QByteArray read_clipboard(XClient& client, const char* target_name, Atom* type = nullptr) {
    Display* d = client.display;
    const Window window = XCreateSimpleWindow(d, client.root, 0, 0, 1, 1, 0, 0, 0);
    const Atom property = client.atom("WELKMOOR_TEST_CLIPBOARD");
    XConvertSelection(d, client.atom("CLIPBOARD"), client.atom(target_name), property, window,
                      CurrentTime);
    XFlush(d);
    XEvent event{};
    const bool answered =
        wait_until([&] { return XCheckTypedWindowEvent(d, window, SelectionNotify, &event); });
    QByteArray result;
    if (answered && event.xselection.property != 0) {
        Atom actual = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &actual,
                               &format, &items, &after, &data) == Success &&
            data) {
            const int item_size = format == 32 ? int(sizeof(long)) : format / 8;
            result = QByteArray(reinterpret_cast<const char*>(data), qsizetype(items) * item_size);
            XFree(data);
        }
        if (type) *type = actual;
    }
    XDestroyWindow(d, window);
    return result;
}

// The names of the targets the clipboard's owner offers.
std::vector<QByteArray> clipboard_targets(XClient& client) {
    const QByteArray data = read_clipboard(client, "TARGETS");
    std::vector<QByteArray> names;
    const auto* atoms = reinterpret_cast<const long*>(data.constData());
    for (qsizetype i = 0; i < data.size() / qsizetype(sizeof(long)); ++i) {
        if (char* name = XGetAtomName(client.display, Atom(atoms[i]))) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

// Another program owning the clipboard: on a thread and a connection of its own, it offers one
// target with the given bytes and answers every request until it is destroyed.
class ClipboardOwner {
public:
    ClipboardOwner(QByteArray target, QByteArray data)
        : target_(std::move(target)), data_(std::move(data)), thread_([this] { run(); }) {}
    ~ClipboardOwner() {
        stop_ = true;
        thread_.join();
    }
    bool owns() const { return owns_; }

private:
    void run() {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return;
        const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
        const Atom targets = XInternAtom(d, "TARGETS", False);
        const Atom offered = XInternAtom(d, target_.constData(), False);
        XSetSelectionOwner(d, clipboard, window, CurrentTime);
        owns_ = XGetSelectionOwner(d, clipboard) == window;
        while (!stop_) {
            if (!XPending(d)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            XEvent event;
            XNextEvent(d, &event);
            if (event.type != SelectionRequest) continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            Atom property = request.property ? request.property : request.target;
            if (request.target == targets) {
                const Atom list[] = {targets, offered};
                XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list), 2);
            } else if (request.target == offered) {
                XChangeProperty(d, request.requestor, property, offered, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data_.constData()),
                                int(data_.size()));
            } else {
                property = 0;
            }
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.property = property;
            reply.xselection.time = request.time;
            XSendEvent(d, request.requestor, False, 0, &reply);
            XFlush(d);
        }
        XCloseDisplay(d);
    }

    QByteArray target_;
    QByteArray data_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> owns_{false};
    std::thread thread_;
};

// Starts an owner and waits until this process's clipboard has noticed it.
std::unique_ptr<ClipboardOwner> offer(const QByteArray& target, const QByteArray& data) {
    bool changed = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto connection = QObject::connect(clipboard, &QClipboard::changed,
                                             [&changed](QClipboard::Mode mode) {
                                                 if (mode == QClipboard::Clipboard) changed = true;
                                             });
    auto owner = std::make_unique<ClipboardOwner>(target, data);
    wait_until([&] { return changed && owner->owns(); });
    QObject::disconnect(connection);
    return owner;
}

class XClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(client.display, nullptr);
        board::owned_shape_state().effect_position = board::Point(0, 0);
    }

    // Runs a copy command until this process owns the clipboard (the other clients' windows are
    // gone by then, so any owner is this process). Qt claims the clipboard with the last server
    // time it has seen, which is older than another client's claim until an event reaches it
    // (a user's click does; here a property change on the window does).
    void copy(void (*command)()) {
        const Window window = Window(boards.window->winId());
        const Atom property = client.atom("WELKMOOR_TEST_TIME");
        XChangeProperty(client.display, window, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&window), 1);
        XFlush(client.display);
        // Qt's own ownsClipboard() answers yes also when the claim failed: ask the server.
        const Atom clipboard = client.atom("CLIPBOARD");
        EXPECT_TRUE(wait_until([this, command, clipboard] {
            command();
            XSync(client.display, False);
            return XGetSelectionOwner(client.display, clipboard) != 0;
        }));
    }

    XClient client;
    Boards boards;
};

TEST_F(XClipboard, ShapeAreaGoesToAnotherClientAndComesBackAsTheSamePicture) {
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, Rect{10, 10, 60, 40}, red));
    board::redraw_board(0);
    board::owned_shape_state().selected_shape = 1;
    copy(board::copy_shape_to_clipboard);

    const std::vector<QByteArray> targets = clipboard_targets(client);
    EXPECT_NE(std::find(targets.begin(), targets.end(), QByteArray("image/png")), targets.end());
    Atom type = 0;
    const QByteArray png = read_clipboard(client, "image/png", &type);
    const QImage read = QImage::fromData(png, "PNG");
    ASSERT_EQ(read.size(), QSize(50, 30));
    EXPECT_EQ(pixel(read, 0, 0), black);
    EXPECT_EQ(pixel(read, 25, 15), red);

    // The other client now offers what it read; the board pastes it at the right click.
    const auto owner = offer("image/png", png);
    ASSERT_TRUE(owner->owns());
    board::owned_shape_state().effect_position = board::Point(200, 100);
    board::paste_picture_from_clipboard();
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 2);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(2).bounds, (Rect{200, 100, 250, 130}));
    const QImage& shown = boards.main->screen();
    EXPECT_EQ(pixel(shown, 200, 100), black);
    EXPECT_EQ(pixel(shown, 225, 115), red);
    EXPECT_EQ(pixel(shown, 249, 129), black);
    EXPECT_EQ(pixel(shown, 250, 130), white);
}

TEST_F(XClipboard, WholeBoardIsReadableByAnotherClient) {
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::ellipse, Rect{100, 100, 200, 150}, blue));
    board::redraw_board(0);
    copy(board::copy_board_to_clipboard);
    const QImage read = QImage::fromData(read_clipboard(client, "image/png"), "PNG");
    ASSERT_EQ(read.size(), QSize(568, 387));
    EXPECT_EQ(pixel(read, 150, 125), blue);
    EXPECT_EQ(pixel(read, 5, 5), white);
}

TEST_F(XClipboard, TextOfAnotherClientIsNoPicture) {
    const auto owner = offer("UTF8_STRING", QByteArray("文字"));
    ASSERT_TRUE(owner->owns());
    EXPECT_TRUE(board::clipboard_picture_bytes().isEmpty());
    board::paste_picture_from_clipboard();
    EXPECT_TRUE(board::owned_shape_state().shape_list.empty());
}

TEST_F(XClipboard, BytesThatAreNoPictureAddNoShape) {
    const auto owner = offer("image/png", QByteArray("not a png"));
    ASSERT_TRUE(owner->owns());
    board::paste_picture_from_clipboard();
    EXPECT_TRUE(board::owned_shape_state().shape_list.empty());
}

}  // namespace
