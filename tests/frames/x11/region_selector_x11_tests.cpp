// The region selector on a real X server: what it freezes and what is captured after it, and a
// scaled screen (QT_SCALE_FACTOR=2), where the selector works in the screen's device pixels.
#include "frames/recording/region_selector.h"
#include "frames/x11/recording_harness.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

// Last: the X11 headers define names that Qt uses.
#include "support/x_client.h"

namespace {

using recording_test::Harness;
using test_x11::XClient;

constexpr unsigned long rgb_grey = 0x808080;
constexpr unsigned long rgb_red = 0xFF0000;

// The child process of the scaled test runs with this set.
constexpr const char* scaled_child_variable = "WELKMOOR_SCALED_SELECTOR_CHILD";

void send_mouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void draw_and_confirm(frames::RegionSelector& s, QPointF from, QPointF to) {
    send_mouse(s, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    send_mouse(s, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send_mouse(s, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send_mouse(s, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QTest::keyClick(&s, Qt::Key_Return);
}

// Pixels of an image that are not the colour given (0x00BBGGRR), on its four edges.
int edge_pixels_unlike(const QImage& image, std::uint32_t colour) {
    int unlike = 0;
    for (int x = 0; x < image.width(); ++x) {
        unlike += board_test::pixel(image, x, 0) != colour;
        unlike += board_test::pixel(image, x, image.height() - 1) != colour;
    }
    for (int y = 0; y < image.height(); ++y) {
        unlike += board_test::pixel(image, 0, y) != colour;
        unlike += board_test::pixel(image, image.width() - 1, y) != colour;
    }
    return unlike;
}

class RegionSelectorX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsSet(scaled_child_variable)) GTEST_SKIP() << "the scaled child runs one test";
        ASSERT_NE(client.display, nullptr) << "no X display";
        ASSERT_TRUE(client.true_colour_24());
        frames::reopen_screen_capturer();
        frames::destroy_recording_panel();
        harness = std::make_unique<Harness>();
        client.warp_pointer(1270, 1010);
    }
    void TearDown() override { harness.reset(); }
    Harness& h() { return *harness; }

    test_x11::InputLock lock;
    XClient client;
    std::unique_ptr<Harness> harness;
};

// A window of the program's own in one colour: what lies under the selector or a menu is
// repainted by the program itself, once it has handled its expose events.
class OwnWindow : public QWidget {
public:
    OwnWindow(const QRect& where, QColor colour) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        setPalette(palette);
        setAutoFillBackground(true);
        setGeometry(where);
        show();
    }
};

TEST_F(RegionSelectorX11Test, ThePreviewShowsTheScreenWithoutTheSelectorEvenAtItsEdges) {
    client.show(QRect(0, 0, 1280, 1024), rgb_grey);
    OwnWindow under(QRect(50, 50, 400, 300), QColor(0x40, 0x90, 0x40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&under, test_support::patience_ms));
    recording_test::when_region_selector_opens([](frames::RegionSelector& s) { draw_and_confirm(s, QPointF(100, 100), QPointF(299, 249)); });
    frames::select_record_region();
    ASSERT_EQ(frames::recording_target_state().record_region, (frames::RegionRect{100, 100, 299, 249}));
    const QImage preview = h().boards.main->image();
    ASSERT_EQ(preview.size(), QSize(200, 150));
    // The selector drew its red frame and handles exactly on these edges.
    EXPECT_EQ(edge_pixels_unlike(preview, 0x409040), 0);
    EXPECT_EQ(board_test::pixel(preview, 100, 75), 0x409040u);

    // The first frame of a recording too.
    frames::record_button();
    frames::recording_timer_tick();
    frames::record_button();
    ASSERT_GE(frames::frame_table.count(), 1);
    EXPECT_EQ(edge_pixels_unlike(Harness::frame_image(1), 0x409040), 0);
}

TEST_F(RegionSelectorX11Test, TheFrozenScreenIsTakenAfterTheMenuThatOpenedItClosed) {
    client.show(QRect(0, 0, 1280, 1024), rgb_red);
    OwnWindow owner(QRect(200, 200, 600, 500), QColor(255, 0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, test_support::patience_ms));
    QMenu menu(&owner);
    QAction* item = menu.addAction(QStringLiteral("圈选录制区域(&B)"));
    QImage frozen;
    QObject::connect(item, &QAction::triggered, [&frozen] {
        recording_test::when_region_selector_opens([&frozen](frames::RegionSelector& s) {
            frozen = s.frozen_screen();
            QTest::keyClick(&s, Qt::Key_Escape);
        });
        frames::select_record_region();
    });
    menu.popup(QPoint(300, 300));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, test_support::patience_ms));
    const QRect where = menu.geometry();
    // The menu is on the screen once it has drawn itself there.
    EXPECT_TRUE(test_x11::wait_until([&] {
        const QImage before = frames::screen_capturer().capture(where);
        return before.pixel(where.width() / 2, where.height() / 2) != qRgb(255, 0, 0);
    }));
    menu.setActiveAction(item);
    QTest::keyClick(&menu, Qt::Key_Return);
    ASSERT_FALSE(frozen.isNull());
    const QImage covered = frozen.copy(where);
    int unlike = 0;
    for (int y = 0; y < covered.height(); ++y) {
        for (int x = 0; x < covered.width(); ++x) unlike += covered.pixel(x, y) != qRgb(255, 0, 0);
    }
    EXPECT_EQ(unlike, 0) << "the menu is in the selector's picture";
}

// Under QT_SCALE_FACTOR=2 the test runs in a child process of its own (the factor is read when
// the application starts).
TEST(RegionSelectorScaledTest, ChoosesAPhysicalRectangleOnAScreenScaledByTwo) {
    if (qEnvironmentVariableIsSet(scaled_child_variable)) GTEST_SKIP() << "the child runs the other half";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    environment.insert(QString::fromLatin1(scaled_child_variable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=RegionSelectorScaledChild.*")});
    ASSERT_TRUE(child.waitForFinished(100000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

TEST(RegionSelectorScaledChild, WorksInTheScreensDevicePixels) {
    if (!qEnvironmentVariableIsSet(scaled_child_variable)) GTEST_SKIP() << "runs in the scaled test's child";
    test_x11::InputLock lock;
    XClient client;
    ASSERT_NE(client.display, nullptr);
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->devicePixelRatio(), 2.0);
    frames::reopen_screen_capturer();
    const QSize physical = frames::screen_capturer().screen_size();
    ASSERT_EQ(screen->geometry().size() * 2, physical);

    // A picture whose every pixel differs from its neighbours: drawn one to one on the device
    // pixels, the screen shows it exactly.
    QImage picture(physical, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, ((x ^ y) & 1) * 255));
    }
    frames::RegionSelector selector(frames::RegionSelectorColours{}, picture);
    selector.begin(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&selector, test_support::patience_ms));
    EXPECT_EQ(selector.geometry(), screen->geometry()) << "the selector covers the logical screen exactly";
    const QRect sample(700, 600, 64, 48);  // away from the panel
    int unlike = -1;
    // The server shows the selector once it has drawn it.
    test_x11::wait_until([&] {
        const QImage shown = frames::screen_capturer().capture(sample);
        unlike = 0;
        for (int y = 0; y < sample.height(); ++y) {
            for (int x = 0; x < sample.width(); ++x) unlike += shown.pixel(x, y) != picture.pixel(sample.x() + x, sample.y() + y);
        }
        return unlike == 0;
    });
    EXPECT_EQ(unlike, 0);

    // Logical (50, 40) is device pixel (100, 80); (150.5, 120.5) is (301, 241).
    send_mouse(selector, QEvent::MouseMove, QPointF(50, 40), Qt::NoButton, Qt::NoButton);
    send_mouse(selector, QEvent::MouseButtonPress, QPointF(50, 40), Qt::LeftButton, Qt::LeftButton);
    send_mouse(selector, QEvent::MouseMove, QPointF(150.5, 120.5), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(selector.drag_tip_lines().value(5), QStringLiteral("(301,241)"));
    send_mouse(selector, QEvent::MouseButtonRelease, QPointF(150.5, 120.5), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(selector.selection(), (frames::RegionRect{100, 80, 301, 241}));
    EXPECT_EQ(selector.zone_at(QPoint(301, 241)), frames::zone_bottom_right);
    // A nudge moves by one device pixel.
    QTest::keyClick(&selector, Qt::Key_Right);
    EXPECT_EQ(selector.selection(), (frames::RegionRect{101, 80, 302, 241}));
    QTest::keyClick(&selector, Qt::Key_Return);
    ASSERT_TRUE(selector.result());
    EXPECT_EQ(selector.selected_region(), (frames::RegionRect{101, 80, 302, 241}));
    EXPECT_EQ(QGuiApplication::clipboard()->image(), picture.copy(QRect(101, 80, 202, 162)));

    // Chosen for recording: the region, the preview and the board are in device pixels too.
    client.show(QRect(QPoint(0, 0), physical), rgb_grey);
    frames::destroy_recording_panel();
    Harness h;
    recording_test::when_region_selector_opens(
        [](frames::RegionSelector& s) { draw_and_confirm(s, QPointF(50, 40), QPointF(150.5, 120.5)); });
    frames::select_record_region();
    EXPECT_EQ(frames::recording_target_state().record_region, (frames::RegionRect{100, 80, 301, 241}));
    const QImage preview = h.boards.main->image();
    EXPECT_EQ(preview.size(), QSize(202, 162));
    EXPECT_EQ(edge_pixels_unlike(preview, 0x808080), 0);
}

}  // namespace
