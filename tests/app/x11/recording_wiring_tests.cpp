// The program's recording on a real X server: hot keys pressed by a second X client reach the
// record action of the main window, the settings window changes them at once, and the bitmap
// helper captures windows for the client-area recording.
#include "app/bitmap_operations.h"
#include "app/hotkey_dispatch.h"
#include "app/hotkeys.h"
#include "app/main_window.h"
#include "app/program_texts.h"
#include "app/settings_window.h"
#include "board/panel/settings_file.h"
#include "frames/editing/frame_panel.h"
#include "frames/recording/recording.h"
#include "frames/recording/recording_panel.h"
#include "frames/recording/recording_targets.h"
#include "frames/recording/region_selector.h"
#include "frames/store/busy_guard.h"
#include "frames/store/frame_table.h"
#include "platform/codecs/bmp.h"
#include "platform/media/sound_recorder.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"
#include "ui_main_window.h"
#include "ui_recording_panel.h"
#include "ui_settings_window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <memory>

// Last: the X11 headers define names that Qt uses.
#include "support/x_client.h"

namespace {

using test_x11::XClient;

class HotkeyRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(client.display, nullptr) << "no X display";
        ASSERT_TRUE(folder.isValid());
        platform::set_program_folder_for_tests(folder.path());
        platform::set_message_box_answerer([this](const QString& text, int, const QString&) {
            messages << text;
            return int(platform::answer_ok);
        });
        frames::reopen_screen_capturer();
        // Keys that no grab takes go to the window under the pointer: let that be the test's.
        client.show(QRect(1200, 960, 40, 40), 0x777777);
        client.warp_pointer(1220, 980);
        window = std::make_unique<app::MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), test_support::patience_ms));
        ASSERT_TRUE(test_x11::wait_until([] { return frames::recording_panel()->isVisible(); }));
        // The board is recorded: what is stored does not depend on the rest of the screen.
        frames::recording_panel()->ui()->选择框_录画板->click();
        // Without a window manager a minimised window stays where it is; keep it simple.
        window->ui()->菜单_录制时最小化->setChecked(false);
    }
    void TearDown() override {
        if (recording()) frames::record_button();
        window.reset();
        frames::destroy_frame_panel();
        frames::destroy_recording_panel();
        platform::set_message_box_answerer(nullptr);
        platform::set_program_folder_for_tests(QString());
    }
    static bool recording() {
        const frames::RecordingPanel* panel = frames::existing_recording_panel();
        return panel && panel->ui()->录制钮->text() == QString::fromUtf8(frames::stop_caption);
    }
    // Taps a key and waits until the press was handled, if it came to this program at all (a
    // press handled later would start a recording after the check).
    void tap_and_settle(KeySym key) {
        client.tap(key);
        ASSERT_TRUE(test_x11::wait_for_earlier_x_events(client, window->winId()));
    }

    // Declared first, so it is constructed before the client connects and destroyed after the
    // other members.
    test_x11::InputLock lock;
    XClient client;
    QTemporaryDir folder;
    std::unique_ptr<app::MainWindow> window;
    QStringList messages;
};

TEST_F(HotkeyRecordingTest, F2StartsRecordingAndStopsItAgain) {
    EXPECT_TRUE(app::hotkey_facility_available());
    EXPECT_TRUE(app::failed_hotkeys().isEmpty());
    client.tap(XK_F2);
    ASSERT_TRUE(test_x11::wait_until([] { return recording(); }));
    EXPECT_EQ(frames::mode(), frames::mode_recording);
    // The main window's timer records the board.
    EXPECT_TRUE(test_x11::wait_until([] { return frames::frame_table.count() >= 1; }));
    client.tap(XK_F2);
    ASSERT_TRUE(test_x11::wait_until([] { return !recording(); }));
    EXPECT_EQ(frames::mode(), frames::mode_idle);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(HotkeyRecordingTest, KeysDoNothingWhileBusyOrWhileTheRegionSelectorIsOpen) {
    {
        frames::BusyScope busy;
        tap_and_settle(XK_F2);
        EXPECT_FALSE(recording());
    }
    bool tapped = false;
    // Once the selector is on the screen (the screen settles first).
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        frames::RegionSelector* selector = frames::active_region_selector();
        if (!selector) return;
        poll.stop();
        tap_and_settle(XK_F2);
        tapped = true;
        QTest::keyClick(selector, Qt::Key_Escape);
    });
    poll.start(5);
    // Only while this test runs: a later test's selector is none of its business.
    QTimer::singleShot(test_support::patience_ms, &poll, [] {
        if (frames::active_region_selector()) QTest::keyClick(frames::active_region_selector(), Qt::Key_Escape);
    });
    frames::select_record_region();
    EXPECT_TRUE(tapped);
    EXPECT_FALSE(recording());
}

TEST_F(HotkeyRecordingTest, SettingsWindowChangesTheKeyAtOnceAndWritesIt) {
    // The window is given as parent, yet this object is on the stack: it is destroyed at the end
    // of the test, before TearDown resets its parent, so it is not deleted twice.
    app::SettingsWindow settings_window(window.get());
    Ui::SettingsWindow& ui = *settings_window.ui();
    EXPECT_EQ(ui.组合框_录制->currentText(), QStringLiteral("F2"));
    ui.组合框_录制->setEditText(QStringLiteral("F5"));
    ui.按钮13->click();
    EXPECT_EQ(settings::read(settings::hotkey_record), QStringLiteral("F5"));

    // The old key is tried first and while idle. If F2 still worked, it would start a recording
    // here, and the F5 after it would stop that again.
    tap_and_settle(XK_F2);
    EXPECT_FALSE(recording()) << "the old key is released";
    client.tap(XK_F5);
    ASSERT_TRUE(test_x11::wait_until([] { return recording(); }));
    client.tap(XK_F5);
    ASSERT_TRUE(test_x11::wait_until([] { return !recording(); }));
}

// The registered key goes from F2 to F5 to F6 within one settings window. The second change must
// release F5, not the F2 that was current when the window opened.
TEST_F(HotkeyRecordingTest, ChangingTheSameKeyTwiceReleasesTheFirstReplacement) {
    app::SettingsWindow settings_window(window.get());
    Ui::SettingsWindow& ui = *settings_window.ui();
    for (const char* text : {"F5", "F6"}) {
        ui.组合框_录制->setEditText(QString::fromLatin1(text));
        ui.按钮13->click();
    }
    EXPECT_EQ(settings::read(settings::hotkey_record), QStringLiteral("F6"));
    tap_and_settle(XK_F5);
    EXPECT_FALSE(recording()) << "the first replacement is released";
    // Another program can take both earlier keys now.
    EXPECT_TRUE(client.grab_key(XK_F5, 0));
    // X refuses a key grab that another client already holds for the same key and modifiers, so a
    // successful grab proves that the program has let go of it.
    EXPECT_TRUE(client.grab_key(XK_F2, 0));
    // Given back at once, so that the test client does not keep the keys for itself.
    client.ungrab_key(XK_F5, 0);
    client.ungrab_key(XK_F2, 0);
    client.tap(XK_F6);
    ASSERT_TRUE(test_x11::wait_until([] { return recording(); }));
    client.tap(XK_F6);
    ASSERT_TRUE(test_x11::wait_until([] { return !recording(); }));
}

TEST_F(HotkeyRecordingTest, AKeyHeldByAnotherProgramIsReportedAndTheOldKeyKept) {
    // The second client plays the other program and takes F7 without modifiers, so the program's
    // own grab of it must fail.
    ASSERT_TRUE(client.grab_key(XK_F7, 0));
    app::SettingsWindow settings_window(window.get());
    settings_window.ui()->组合框_暂停->setEditText(QStringLiteral("F7"));
    settings_window.ui()->按钮2->click();
    // The grab is needed just while the click tries the key. It is released before the assertions,
    // any of which could end the test.
    client.ungrab_key(XK_F7, 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("以下快捷键已被其他程序占用，注册失败：")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("暂停：F7")));
    EXPECT_EQ(settings::read(settings::hotkey_pause), QStringLiteral("F3")) << "not saved as if it worked";
    // A failed change is reported once in the message. The pause action still has its old key, so
    // it is not listed as failed.
    EXPECT_TRUE(app::failed_hotkeys().isEmpty());

    // F3 still pauses the recording.
    client.tap(XK_F2);
    ASSERT_TRUE(test_x11::wait_until([] { return recording(); }));
    // Pausing has a visible effect only during a recording, hence the start with F2 first. The
    // pause button's caption then changes to the one for continuing.
    QPushButton* pause = frames::recording_panel()->ui()->暂停钮;
    client.tap(XK_F3);
    EXPECT_TRUE(test_x11::wait_until([pause] { return pause->text() == QString::fromUtf8(frames::continue_caption); }));
    client.tap(XK_F2);
    ASSERT_TRUE(test_x11::wait_until([] { return !recording(); }));
}

TEST_F(HotkeyRecordingTest, AKeyAnotherOfOurHotKeysHoldsIsReportedAsOurs) {
    app::SettingsWindow settings_window(window.get());
    settings_window.ui()->组合框_暂停->setEditText(QStringLiteral("F2"));  // the record key
    settings_window.ui()->按钮2->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("以下快捷键已被本程序的其他快捷键使用，注册失败：\n暂停：F2"));
    EXPECT_EQ(settings::read(settings::hotkey_pause), QStringLiteral("F3"));
    // F2 still records, once.
    tap_and_settle(XK_F2);
    EXPECT_TRUE(recording());
    tap_and_settle(XK_F2);
    EXPECT_FALSE(recording());
}

TEST_F(HotkeyRecordingTest, F2WhileAMessageBoxIsOpenIsIgnoredAndAfterwardsStopsTheRecording) {
    // Before the process's first multimedia object: there is no sound server to find.
    qputenv("PULSE_SERVER", "unix:/nonexistent/welkmoor-no-sound");
    if (platform::SoundRecorder::available()) GTEST_SKIP() << "an audio input exists here";
    int record_id = 0;
    for (const app::HotkeyEntry& entry : app::hotkeys().entries()) {
        if (entry.name == QStringLiteral("录制")) record_id = entry.id;
    }
    ASSERT_NE(record_id, 0);
    frames::recording_panel()->ui()->选择框_录音->setChecked(true);
    bool recording_while_box_open = false;
    platform::set_message_box_answerer([&](const QString& text, int, const QString&) {
        messages << text;
        recording_while_box_open = recording();
        // F2 twice while the box is up.
        app::hotkey_pressed(record_id);
        app::hotkey_pressed(record_id);
        return int(platform::answer_ok);
    });
    app::hotkey_pressed(record_id);
    EXPECT_EQ(messages, QStringList{QString::fromUtf8(texts::no_sound_server)});
    EXPECT_TRUE(recording_while_box_open) << "the button shows the recording before the box";
    ASSERT_TRUE(recording());
    EXPECT_TRUE(frames::recording_running());
    EXPECT_TRUE(window->时钟_录制.is_running());

    // After the box: F2 stops what runs.
    app::hotkey_pressed(record_id);
    EXPECT_FALSE(recording());
    EXPECT_FALSE(frames::recording_running());
    EXPECT_EQ(frames::mode(), frames::mode_idle);
    EXPECT_EQ(messages.size(), 1);
    frames::recording_panel()->ui()->选择框_录音->setChecked(false);
}

TEST_F(HotkeyRecordingTest, TheWindowsOwnIconGoesToTheTrayWhenARecordingStarts) {
    ASSERT_FALSE(window->windowIcon().isNull());
    EXPECT_FALSE(window->windowIcon().pixmap(32, 32).isNull());
    // Recording the screen with "录制时最小化(&F)" checked.
    frames::recording_panel()->ui()->选择框_录画板->click();
    window->ui()->菜单_录制时最小化->setChecked(true);
    EXPECT_TRUE(window->tray_icon().icon().isNull());
    frames::record_button();
    ASSERT_TRUE(recording());
    const QIcon tray = window->tray_icon().icon();
    ASSERT_FALSE(tray.isNull());
    EXPECT_EQ(tray.pixmap(32, 32).toImage(), window->windowIcon().pixmap(32, 32).toImage());
    frames::record_button();
    EXPECT_FALSE(recording());
}

// Fixture that captures windows of a second X client and checks after each test that as many
// bitmaps are alive as before.
class BitmapCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(client.display, nullptr) << "no X display";
        frames::reopen_screen_capturer();
    }
    // This runs before the members are destroyed, so a bitmap that a test forgot is counted even
    // if the helper were to free it later.
    void TearDown() override { EXPECT_EQ(app::live_bitmap_count(), bitmaps_before); }

    XClient client;
    app::BitmapHelper bitmaps;
    // Taken when the fixture is constructed, after the helper above it, so whatever the helper
    // itself creates is part of the count.
    int bitmaps_before = app::live_bitmap_count();
};

TEST_F(BitmapCaptureTest, WindowCaptureIsItsClientAreaAndNothingWhenMinimised) {
    const Window window = client.show(QRect(300, 200, 90, 60), 0x00FF00, 4);
    const app::BitmapHandle picture = bitmaps.bitmap_capture(window, 24);
    // 0 is the handle for "no picture"; the size and pixel calls below need a real one.
    ASSERT_NE(picture, 0u);
    EXPECT_EQ(bitmaps.bitmap_width(picture), 90);
    EXPECT_EQ(bitmaps.bitmap_height(picture), 60);
    EXPECT_EQ(bitmaps.bitmap_depth(picture), 24);
    EXPECT_EQ(bitmaps.bitmap_get_pixel(picture, 0, 0), 0x00FF00u);
    bitmaps.bitmap_delete(picture);

    // Depth 0: the client area one pixel wider and higher, as the screen holds it.
    const app::BitmapHandle wider = bitmaps.bitmap_capture(window, 0);
    EXPECT_EQ(bitmaps.bitmap_width(wider), 91);
    EXPECT_EQ(bitmaps.bitmap_height(wider), 61);
    bitmaps.bitmap_delete(wider);

    // Without arguments the whole screen is captured, so the test expects a display of 1280 by
    // 1024.
    const app::BitmapHandle screen = bitmaps.bitmap_capture();
    EXPECT_EQ(bitmaps.bitmap_width(screen), 1280);
    EXPECT_EQ(bitmaps.bitmap_height(screen), 1024);
    bitmaps.bitmap_delete(screen);

    // State 3 is the iconic state of the X window conventions. The window is still mapped at this
    // point, so the refusal comes from the state alone; the unmapped window is tried separately
    // below.
    client.set_wm_state(window, 3);
    EXPECT_EQ(bitmaps.bitmap_capture(window, 24), 0u);
    XUnmapWindow(client.display, window);
    // The unmap request waits in this client's own buffer. XSync sends it and waits until the
    // server has handled it, so the capture cannot see the window as it was before.
    XSync(client.display, False);
    EXPECT_EQ(bitmaps.bitmap_capture(window, 24), 0u);
}

// Pixel data starts at byte 58. A row takes 3 * 3 = 9 bytes plus 3 of padding, and two rows make
// 24, so the file has 82 bytes.
TEST_F(BitmapCaptureTest, TwentyFourBitBytesOfThreeByTwoPixels) {
    const Window window = client.show(QRect(500, 500, 3, 2), 0x102030);
    const app::BitmapHandle picture = bitmaps.bitmap_capture(window, 24);
    ASSERT_NE(picture, 0u);
    const QByteArray bytes = bitmaps.bitmap_to_file_bytes(picture);
    bitmaps.bitmap_delete(picture);
    ASSERT_EQ(bytes.size(), 58 + 24) << "rows of 9 bytes padded to 12";
    // Bytes 28 and 29 of a BMP file hold the bits per pixel, in little-endian order.
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 28), 24);
    EXPECT_EQ(bytes.mid(58, 3), QByteArray("\x30\x20\x10", 3)) << "blue, green, red";
    // 58 + 9 = 67 is the first byte after the pixels of the first stored row.
    EXPECT_EQ(bytes.mid(67, 3), QByteArray(3, '\0')) << "padding is zero";
    const QImage image = platform::decode_bmp(bytes);
    ASSERT_EQ(image.size(), QSize(3, 2));
    // The last pixel of the last row: a reader that took rows as 9 bytes without padding would get
    // shifted colours here.
    EXPECT_EQ(image.pixel(2, 1), qRgb(0x10, 0x20, 0x30));
}

TEST_F(BitmapCaptureTest, ClientAreaCaptureShowsWhatCoversItAndFreesItsBitmaps) {
    const Window window = client.show(QRect(300, 200, 90, 60), 0x0000FF, 4);
    client.show(QRect(350, 230, 100, 100), 0xFF0000);  // covers the lower right part
    const QByteArray bytes = app::capture_client_area_through_bitmaps(window);
    ASSERT_GE(bytes.size(), 58);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 10), 58u);
    const QImage image = platform::decode_bmp(bytes);
    ASSERT_EQ(image.size(), QSize(90, 60));
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(80, 50), qRgb(255, 0, 0));
    // The recording's direct grab of the client rectangle gives the very same bytes.
    EXPECT_EQ(frames::capture_client_area(window), bytes);

    client.set_wm_state(window, 3);
    EXPECT_TRUE(app::capture_client_area_through_bitmaps(window).isEmpty());
    EXPECT_TRUE(frames::capture_client_area(window).isEmpty());
    EXPECT_TRUE(app::capture_client_area_through_bitmaps(0).isEmpty());

    // A window that is gone gives nothing, and the X error that asking about it raises does
    // not end the program.
    XDestroyWindow(client.display, window);
    XSync(client.display, False);
    EXPECT_TRUE(app::capture_client_area_through_bitmaps(window).isEmpty());
    EXPECT_TRUE(frames::capture_client_area(window).isEmpty());
    EXPECT_EQ(bitmaps.bitmap_capture(window, 24), 0u);
    const app::BitmapHandle screen = bitmaps.bitmap_capture();
    EXPECT_EQ(bitmaps.bitmap_width(screen), 1280);
    bitmaps.bitmap_delete(screen);
}

}  // namespace
