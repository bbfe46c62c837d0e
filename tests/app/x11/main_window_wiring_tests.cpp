// The main window's start asks the update service when both update settings are set, and its
// menu item "一键转移至PS" runs the transfer.
#include "app/loopback_http_server.h"
#include "app/main_window.h"
#include "app/online_update.h"
#include "board/panel/settings_file.h"
#include "frames/editing/frame_panel.h"
#include "frames/recording/recording_panel.h"
#include "frames/store/frame_store.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"
#include "support/waiting.h"
#include "ui_main_window.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Runs the main window against a local HTTP server that records requests, and answers message
// boxes in code so that no test waits for a click. SetUp prepares the server's reply and the hooks
// before a window exists, because the update check belongs to the window's start. Tests then read
// the recorded requests, the count of finished checks and the collected message texts.
class MainWindowWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.listening());
        platform::set_program_folder_for_tests(folder.path());
        app::reset_update_state();
        // This hook and the answerer below capture the fixture, so TearDown clears both before the
        // fixture is destroyed.
        app::update_check_done_for_tests = [this] { ++checks_done; };
        platform::set_message_box_answerer([this](const QString& text, int, const QString&) {
            messages.push_back(text);
            return int{platform::answer_ok};
        });
        server.serve("/gxxt/Dgxsj.asp?id=1002", "3.1.7.0|Welkmoor");
    }
    void TearDown() override {
        window.reset();
        frames::destroy_frame_panel();
        frames::destroy_recording_panel();
        app::update_check_done_for_tests = nullptr;
        app::reset_update_state();
        platform::set_message_box_answerer(nullptr);
        platform::set_program_folder_for_tests(QString());
    }
    void start() {
        window = std::make_unique<app::MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), test_support::patience_ms));
    }

    QTemporaryDir folder;
    update_test::LoopbackHttpServer server;
    std::unique_ptr<app::MainWindow> window;
    int checks_done = 0;
    std::vector<QString> messages;
};

TEST_F(MainWindowWiringTest, TheStartAsksTheServiceOnlyWithBothSettings) {
    start();
    // The first window is closed before the settings are written, as only a new start reads them
    // for the check.
    window.reset();
    EXPECT_TRUE(server.requests.isEmpty());  // a new user's first start contacts nothing

    settings::write(settings::update_address, server.base());
    settings::write(settings::update_public_key, QString(64, u'a'));
    start();
    // The reply arrives through the event loop, which qWaitFor keeps running until the check
    // reports its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks_done == 1; }, test_support::patience_ms));
    EXPECT_EQ(server.requests, QStringList{"/gxxt/Dgxsj.asp?id=1002"});
    EXPECT_TRUE(window->isVisible());  // the own version: nothing offered
}

TEST_F(MainWindowWiringTest, TheTransferItemRunsTheTransfer) {
    start();
    frames::reset_frame_store();  // frames other tests of this process left behind
    window->ui()->菜单_一键转移至PS->trigger();
    // Comparing the whole list also proves that just one box appeared.
    EXPECT_EQ(messages, std::vector<QString>{"没有可转移的动画"});
}

}  // namespace
