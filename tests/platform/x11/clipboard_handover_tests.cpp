// The clipboard at the end of the program: handed to the desktop's clipboard manager within a
// bound, and let go of, so that the application's end waits for nobody.
#include "platform/ui/clipboard_handover.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <poll.h>

// Last: the X11 headers define names that Qt uses.
#include "support/x_client.h"

namespace {

// A clipboard manager of the test's own, on its own connection and thread: it owns
// CLIPBOARD_MANAGER and answers a request to save the clipboard at once, or never.
class FakeManager {
public:
    // The serving thread starts last, once the window exists and the selection is owned, so
    // serve() finds its members filled in. Without a display the constructor returns early: no
    // thread runs, and running() is false.
    explicit FakeManager(bool answers) : answers_(answers) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        manager_ = XInternAtom(display_, "CLIPBOARD_MANAGER", False);
        XSetSelectionOwner(display_, manager_, window_, CurrentTime);
        // Waits until the server has handled the change of owner, so a handover begun right after
        // construction finds a manager.
        XSync(display_, False);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeManager() {
        // The flag comes before the join, or serve() would loop on; the display is closed only
        // after the join, because the thread still reads from it.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (display_) XCloseDisplay(display_);
    }
    bool running() const { return display_ && XGetSelectionOwner(display_, manager_) == window_; }
    int requests() const { return requests_; }

private:
    void serve() {
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        while (!stop_) {
            // With nothing queued the thread sleeps in poll for at most 20 ms, which also bounds
            // how long it takes to notice stop_.
            if (XPending(display_) == 0) {
                ::poll(&fd, 1, 20);
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != SelectionRequest) continue;
            // Counted before the check of answers_, so a silent manager still shows that it was
            // asked.
            ++requests_;
            if (!answers_) continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            // The picture itself is not fetched. Under the selection protocol, a notify that
            // repeats the request's property means success, while None there would mean refusal.
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.property = request.property;
            reply.xselection.time = request.time;
            XSendEvent(display_, request.requestor, False, 0, &reply);
            XFlush(display_);
        }
    }

    bool answers_;
    Display* display_ = nullptr;
    Window window_ = 0;
    Atom manager_ = 0;
    // Written by one thread and read by the other, hence atomic, as is requests_.
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

bool own_clipboard_picture() {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QGuiApplication::clipboard()->setImage(picture);
    return test_x11::wait_until([] { return QGuiApplication::clipboard()->ownsClipboard(); }, 30000);
}

TEST(ClipboardHandover, WithoutAManagerTheClipboardIsLetGo) {
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(platform::hand_clipboard_to_manager(30000));  // holding nothing
    ASSERT_TRUE(own_clipboard_picture());
    // Now there is content but still no manager: the result is false, yet ownership must end all
    // the same.
    EXPECT_FALSE(platform::hand_clipboard_to_manager(30000));
    EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
}

TEST(ClipboardHandover, AManagerThatAnswersHasTheContentAndTheClipboardIsLetGo) {
    FakeManager manager(true);
    ASSERT_TRUE(manager.running());
    ASSERT_TRUE(own_clipboard_picture());
    EXPECT_TRUE(platform::hand_clipboard_to_manager(30000));
    EXPECT_GE(manager.requests(), 1);
    EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
}

TEST(ClipboardHandover, AManagerThatNeverAnswersIsGivenUpOnAndTheClipboardLetGo) {
    FakeManager manager(false);
    ASSERT_TRUE(manager.running());
    ASSERT_TRUE(own_clipboard_picture());
    EXPECT_FALSE(platform::hand_clipboard_to_manager(100));
    // The handover gives up after 100 ms, perhaps before the manager's thread has counted the
    // request, so the count is waited for.
    EXPECT_TRUE(test_x11::wait_until([&manager] { return manager.requests() >= 1; }, 30000));
    EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
}

}  // namespace
