/*
 * Builds exported animations in memory, plays them in the player's windows and checks the board,
 * the controller and the messages. Most tests hand the bytes straight to a PlayerWindow or to
 * run_player; the last one writes them to disk and runs them as separate processes. The fixture
 * records message boxes instead of showing them, and resets the player's global state after each
 * test, because the current frame number lives outside the window. That number counts from 1 and
 * ends one past the last frame when playback is over, which is what the tests wait for.
 */
#include "frames/export/player_image.h"
#include "platform/board/drawing_board.h"
#include "platform/codecs/bmp.h"
#include "platform/codecs/self_playing_container.h"
#include "platform/text/gbk.h"
#include "platform/ui/message_box.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/timer.h"
#include "player/controller_window.h"
#include "player/player_run.h"
#include "player/player_state.h"
#include "player/player_window.h"
#include "support/packed_repeats.h"

#include "ui_controller_window.h"
#include "ui_player_window.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Last: the X11 headers define names that clash with Qt's.
#include "support/x_client.h"

namespace {

using test_x11::wait_until;

// Different for each of the first three frames, so one pixel tells which frame the board shows.
const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};

// The size matches the "8,6" at the start of most settings texts here.
QByteArray picture(QRgb colour) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    return platform::encode_bmp24(image);
}

// An exported animation: three coloured frames of the given delays behind image.
QByteArray animation(QByteArrayView image, const QByteArray& settings, const std::vector<int>& delays) {
    // Each picture is followed by the separator, and the delays come after the last one in the
    // same block. For {30, 0, 30} that is red, green and blue, then "30|0|30|".
    platform::ContainerContents contents;
    QByteArray list;
    for (std::size_t i = 0; i < delays.size(); ++i) {
        contents.frame_data += picture(colours[i % 3]) + QByteArray(platform::EXE_FRAME_SEPARATOR);
        list += QByteArray::number(delays[i]) + '|';
    }
    contents.frame_data += list;
    contents.settings_text = settings;
    return platform::build_container(image, contents);
}

// Begins with the ELF signature but is never run: tests that only read the animation behind it
// need no real program.
const QByteArray fake_image("\x7f" "ELF-player", 10);

// Frames are of a single colour, so any point on the 8 by 6 board would do. The alpha bits are set
// because qRgb makes opaque colours and the comparison covers all 32 bits.
QRgb board_pixel(player::PlayerWindow& window) {
    return window.ui()->画板1->screen().pixel(2, 2) | 0xFF000000u;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A real box would wait for a click that nobody makes. Each one is recorded with its flags
        // and answered with OK at once.
        platform::set_message_box_answerer([this](const QString& text, int flags, const QString&) {
            messages.emplace_back(text, flags);
            return platform::answer_ok;
        });
    }
    void TearDown() override {
        // The answerer holds a pointer to this fixture, which is gone after the test.
        platform::set_message_box_answerer({});
        player::reset_player_state();
    }
    std::vector<std::pair<QString, int>> messages;
};

TEST_F(PlayerTest, PlaysEveryFrameAndStopsOnTheLast) {
    player::PlayerWindow window;
    ASSERT_TRUE(window.player_created(animation(fake_image, "8,6;16777215;" + platform::to_gbk(QStringLiteral("演示")), {30, 0, 30})));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("演示"));
    // The first frame is on the board before the first tick.
    EXPECT_EQ(board_pixel(window), colours[0]);
    EXPECT_EQ(window.size(), QSize(8, 6));
    EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window.ui()->菜单_全屏->isChecked());

    player::ControllerWindow* controller = window.controller();
    ASSERT_NE(controller, nullptr);
    Ui::ControllerWindow* c = controller->ui();
    EXPECT_EQ(c->状态条1->panel_text(0), QStringLiteral("帧数：3"));
    EXPECT_EQ(c->状态条1->panel_width(2), 100);
    EXPECT_EQ(c->滑块条1->maximum(), 3);
    EXPECT_FALSE(c->按钮_播放->isEnabled());

    // With three frames the number runs on to 4 at the end, while the board, the slider and the
    // status bar stay at frame 3.
    ASSERT_TRUE(wait_until([] { return player::player_current == 4; }));
    EXPECT_FALSE(window.play_timer()->is_running());
    EXPECT_EQ(board_pixel(window), colours[2]);
    EXPECT_EQ(c->状态条1->panel_text(1), QStringLiteral("帧：3"));
    EXPECT_TRUE(c->状态条1->panel_text(2).startsWith(QStringLiteral("时间：0分")));
    EXPECT_EQ(c->滑块条1->value(), 3);
    EXPECT_TRUE(c->按钮_播放->isEnabled());
    EXPECT_FALSE(c->按钮_暂停->isEnabled());
    EXPECT_FALSE(c->按钮_停止->isEnabled());

    // Stepping by hand after the end.
    c->按钮_上一帧->trigger();
    // One step back from 4 only reaches 3, the frame already on show; it takes a second step to
    // change the picture.
    EXPECT_EQ(player::player_current, 3);
    c->按钮_上一帧->trigger();
    EXPECT_EQ(player::player_current, 2);
    EXPECT_EQ(board_pixel(window), colours[1]);
    EXPECT_EQ(c->滑块条1->value(), 2);
    // From 2 the first step gives 3 and the second stays there: stepping by hand does not go past
    // the last frame as playback does.
    c->按钮_下一帧->trigger();
    c->按钮_下一帧->trigger();
    EXPECT_EQ(player::player_current, 3);
    // Moving the slider alone must change the frame, without a button.
    c->滑块条1->setValue(1);
    EXPECT_EQ(player::player_current, 1);
    EXPECT_EQ(board_pixel(window), colours[0]);

    // "播放" starts again from the first frame; "暂停" holds and resumes.
    c->按钮_播放->trigger();
    EXPECT_TRUE(window.play_timer()->is_running());
    c->按钮_暂停->trigger();
    EXPECT_TRUE(c->按钮_暂停->isChecked());
    EXPECT_FALSE(window.play_timer()->is_running());
    c->按钮_暂停->trigger();
    EXPECT_FALSE(c->按钮_暂停->isChecked());
    // The slider had put the number back to 1, so 4 can only come from a new run that went on
    // after the pause.
    ASSERT_TRUE(wait_until([] { return player::player_current == 4; }));
    EXPECT_TRUE(c->按钮_播放->isEnabled());
}

TEST_F(PlayerTest, ShowsEveryPictureKindTheStoreHolds) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 40));
    const auto encoded = [&image](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    // The bitmap helper's layout: four more header bytes, pixels at offset 58.
    QByteArray bmp58 = platform::encode_bmp24(image);
    // The usual headers take 14 + 40 = 54 bytes, so the extra four go in just before the pixels.
    bmp58.insert(54, QByteArray(4, '\0'));
    // Low byte of the file size. Rows of 24 bytes need no padding, so the file has 54 + 6 * 24 =
    // 198 bytes and becomes 202, still within one byte with no carry.
    bmp58[2] = static_cast<char>(bmp58[2] + 4);
    // Low byte of the offset at which the pixels begin.
    bmp58[10] = 58;
    const QByteArray kinds[] = {platform::encode_bmp24(image), bmp58, encoded("PNG"), encoded("JPG")};
    platform::ContainerContents contents;
    QByteArray delays;
    for (const QByteArray& kind : kinds) {
        contents.frame_data += kind + QByteArray(platform::EXE_FRAME_SEPARATOR);
        delays += "10|";
    }
    contents.frame_data += delays;
    contents.settings_text = "8,6;0;t";
    player::PlayerWindow window;
    ASSERT_TRUE(window.player_created(platform::build_container(fake_image, contents)));
    window.play_timer()->set_interval(0);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        window.show_frame(n);
        const QColor shown(board_pixel(window));
        // JPEG does not keep colours exactly, hence the tolerance.
        EXPECT_NEAR(shown.red(), 200, 8);
        EXPECT_NEAR(shown.green(), 40, 8);
        EXPECT_NEAR(shown.blue(), 40, 8);
    }
}

TEST_F(PlayerTest, DamagedFilesEndWithTheirMessage) {
    struct Case {
        const char* name;
        QByteArray file;
        QString message;
        int flags;
    };
    QByteArray damaged = animation(fake_image, "8,6;0;t", {10});
    // XOR with a value other than zero is sure to change the byte, whatever it was.
    damaged[fake_image.size() + 20] = static_cast<char>(damaged[fake_image.size() + 20] ^ 0x5A);
    // 1 MB whose frame data would inflate to 1 GiB of zeros.
    QByteArray zeros_block(8, '\0');
    qToLittleEndian<quint32>(platform::PACKED_MAGIC, zeros_block.data());
    // The block starts with two little-endian numbers of four bytes, the magic and the unpacked
    // size.
    qToLittleEndian<quint32>(1u << 30, zeros_block.data() + 4);
    // 1024 repeats of 1 MiB make 2^30 bytes, just the size announced above, so a check that the
    // two agree would not catch this file.
    zeros_block += test_support::packed_repeats({}, QByteArray(1 << 20, '\0'), 1024, {});
    const QByteArray& m = platform::exe_marker();
    const Case cases[] = {
        {"plain program", fake_image + "no animation", QStringLiteral("文件错误！"), platform::mb_icon_warning},
        {"packed zeros", fake_image + m + zeros_block + m + "8,6;0;t" + m + platform::exe_padding(),
         QStringLiteral("打开录像文件失败！"), platform::mb_ok},
        {"damaged frames", damaged, QStringLiteral("打开录像文件失败！"), platform::mb_ok},
        {"one settings item", animation(fake_image, "8,6", {10}), QStringLiteral("打开录像文件失败！"),
         platform::mb_ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // The result is 0 for damaged files too, so the message is the only sign of what went
        // wrong.
        EXPECT_EQ(player::run_player(c.file), 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].first, c.message);
        EXPECT_EQ(messages[0].second, c.flags);
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                    std::none_of(QApplication::topLevelWidgets().begin(),
                                 QApplication::topLevelWidgets().end(),
                                 [](QWidget* w) { return w->isVisible(); }));
    }
}

TEST_F(PlayerTest, WideBoardOpensFullScreenAndEscLeavesIt) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A hundred pixels wider than the screen, which makes the player open in full screen. There is
    // no third item, so no caption is given.
    const QByteArray settings = QByteArray::number(screen.width() + 100) + ",50;0";
    player::PlayerWindow window;
    ASSERT_TRUE(window.player_created(animation(fake_image, settings, {10})));
    // Two settings items: the caption stays.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("播放器"));
    EXPECT_TRUE(window.ui()->菜单_全屏->isChecked());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    // The width is held to the screen's, while the height stays that of the board.
    EXPECT_EQ(window.width(), screen.width());
    EXPECT_EQ(window.height(), 50);

    QTest::keyClick(window.ui()->画板1, Qt::Key_Escape);
    EXPECT_FALSE(window.ui()->菜单_全屏->isChecked());
    EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.size(), QSize(800, 600));
    // Esc does nothing more once the window has its border.
    QTest::keyClick(window.ui()->画板1, Qt::Key_Escape);
    EXPECT_EQ(window.size(), QSize(800, 600));
    // The menu item turns it on again.
    window.ui()->菜单_全屏->trigger();
    EXPECT_TRUE(window.ui()->菜单_全屏->isChecked());
    // Turned on from the menu, full screen covers the whole screen, not just the board's 50 pixels
    // of height as on opening.
    EXPECT_EQ(window.geometry(), screen);
}

// In full screen the window is larger than the animation: a right click beside the board opens
// the menu as one on it does.
TEST_F(PlayerTest, RightClickAnywhereOnTheWindowOpensTheMenu) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QByteArray settings = QByteArray::number(screen.width() + 100) + ",50;0";
    player::PlayerWindow window;
    ASSERT_TRUE(window.player_created(animation(fake_image, settings, {10, 10})));
    // Two frames, so playback is over at 3.
    ASSERT_TRUE(wait_until([] { return player::player_current == 3; }));
    // Off and on again: on opening the window is only as high as the board, and only the menu item
    // makes it fill the screen and leaves room below the board.
    window.ui()->菜单_全屏->trigger();
    window.ui()->菜单_全屏->trigger();
    ASSERT_TRUE(window.ui()->菜单_全屏->isChecked());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* central = window.centralWidget();
    // Ten pixels above the lower edge, far below a board 50 pixels high; the assertion after it
    // makes sure.
    const QPoint beside(central->width() / 2, central->height() - 10);
    ASSERT_FALSE(window.ui()->画板1->geometry().contains(beside));
    // Straight to the widget: what the pointer did in tests before this one does not count.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(beside), QPointF(central->mapToGlobal(beside)),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(central, &release);
    EXPECT_TRUE(wait_until([&] { return window.ui()->命令->isVisible(); }, 30000));
    window.ui()->命令->hide();
}

// The exported file as a program of its own, with the image built into the main program.
TEST_F(PlayerTest, ExportedFileRunsAndAPlainPlayerSaysFileError) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file is closed when the lambda returns, before the program starts: Linux refuses to run
    // a file that is still open for writing. The owner's execute permission is needed for the same
    // start.
    const auto write_program = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return file.fileName();
    };
    test_x11::XClient x;
    ASSERT_NE(x.display, nullptr);
    // Other tests may show windows on the same server meanwhile: only the process's own count.

    QProcess exported;
    exported.start(write_program(QStringLiteral("movie.exe"),
                                 animation(frames::player_image(), "8,6;0;exported", {10, 10})));
    ASSERT_TRUE(exported.waitForStarted());
    // The controller appears only after the animation was read, so its window shows that the
    // program found its own data.
    EXPECT_TRUE(wait_until([&] { return x.window_of(exported.processId(), "控制器") != 0; }));
    EXPECT_EQ(exported.state(), QProcess::Running);
    exported.kill();
    exported.waitForFinished();

    // The player alone holds no animation: the box, then exit code 0 once it is answered.
    QProcess plain;
    plain.start(write_program(QStringLiteral("player"), frames::player_image().toByteArray()));
    ASSERT_TRUE(plain.waitForStarted());
    Window box = 0;
    // Keeps the window's id from the round that found it, for the keys sent below.
    ASSERT_TRUE(wait_until([&] { return (box = x.window_of(plain.processId(), "播放器")) != 0; }));
    // The box may be mapped before it takes keys, so focus and Return are sent again each round,
    // with up to 200 ms for the process to end.
    EXPECT_TRUE(wait_until([&] {
        XSetInputFocus(x.display, box, RevertToPointerRoot, CurrentTime);
        x.tap(XK_Return);
        return plain.waitForFinished(200);
    }));
    EXPECT_EQ(plain.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(plain.exitCode(), 0);
    if (plain.state() != QProcess::NotRunning) plain.kill();
}

}  // namespace
