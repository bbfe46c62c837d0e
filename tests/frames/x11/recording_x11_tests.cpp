// Recording from a real X server: a second X client of the test's own owns the recorded window
// and repaints it between ticks, moves the pointer and clicks.
#include "frames/x11/recording_harness.h"
#include "platform/capture/cursor_image.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

// Last: the X11 headers define names that Qt uses.
#include "frames/x11/x_client.h"

namespace {

using frames::frame_table;
using recording_test::Harness;
using test_x11::XClient;

constexpr unsigned long rgb_red = 0xFF0000;
constexpr unsigned long rgb_green = 0x00FF00;
constexpr unsigned long rgb_blue = 0x0000FF;
constexpr unsigned long rgb_grey = 0x808080;

// 0x00BBGGRR of an X pixel value 0xRRGGBB.
std::uint32_t bgr(unsigned long rgb) {
    return std::uint32_t(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

class X11RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(client.display, nullptr) << "no X display";
        ASSERT_TRUE(client.true_colour_24());
        frames::reopen_screen_capturer();
        ASSERT_TRUE(frames::screen_capturer().available());
        frames::destroy_recording_panel();
        harness = std::make_unique<Harness>();
        // The pointer stays off the recorded areas unless a test wants it there.
        client.warp_pointer(1270, 1010);
    }
    void TearDown() override { harness.reset(); }
    Harness& h() { return *harness; }

    void target_region(const frames::RegionRect& region) {
        frames::record_region = region;
        frames::choose_region_target();
        ASSERT_TRUE(h().region.isChecked());
    }
    static std::uint32_t centre_of(const QImage& image) {
        return board_test::pixel(image, image.width() / 2, image.height() / 2);
    }

    test_x11::InputLock lock;
    XClient client;
    std::unique_ptr<Harness> harness;
};

TEST_F(X11RecordingTest, RegionOfARepaintedWindowStoresEachChangeWithItsSummedDelay) {
    const Window window = client.show(QRect(100, 100, 200, 150), rgb_grey);
    target_region({100, 100, 300, 250});
    h().frames_per_second()->setCurrentText(QStringLiteral("5"));
    h().preview.setChecked(true);
    frames::record_button();
    ASSERT_TRUE(h().recording());

    // The other program repaints at ticks 1, 2 and 5.
    const unsigned long paints[] = {rgb_red, rgb_green, 0, 0, rgb_blue};
    for (unsigned long rgb : paints) {
        if (rgb) client.repaint(window, rgb);
        frames::recording_timer_tick();
        if (rgb) {
            // The board shows what is being recorded.
            EXPECT_EQ(centre_of(h().boards.main->image()), bgr(rgb));
        }
    }
    frames::record_button();
    ASSERT_EQ(h().delays(), (std::vector<int>{200, 200, 600}));
    const unsigned long expected[] = {rgb_red, rgb_green, rgb_blue};
    for (int n = 1; n <= 3; ++n) {
        const QImage frame = Harness::frame_image(n);
        EXPECT_EQ(frame.size(), QSize(200, 150)) << n;
        EXPECT_EQ(centre_of(frame), bgr(expected[n - 1])) << n;
    }
    // The first capture fitted the board to the region.
    EXPECT_EQ(h().boards.main->size(), QSize(200, 150));
}

TEST_F(X11RecordingTest, CursorIsDrawnWithItsHotSpotOnThePointer) {
    client.show(QRect(100, 100, 200, 150), rgb_grey);
    target_region({100, 100, 300, 250});
    h().check("选择框_记光标")->click();
    client.warp_pointer(150, 140);
    const std::optional<platform::CursorImage> cursor = frames::screen_capturer().cursor();
    ASSERT_TRUE(cursor.has_value());
    ASSERT_FALSE(cursor->image.isNull());
    QImage expected = frames::screen_capturer().capture(QRect(100, 100, 200, 150));
    platform::draw_cursor(expected, *cursor, QPoint(100, 100));

    frames::record_button();
    frames::recording_timer_tick();
    frames::record_button();
    ASSERT_EQ(frame_table.count(), 1);
    const QImage frame = Harness::frame_image(1).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(frame, expected.convertToFormat(QImage::Format_RGB32));
    // The cursor shows around the pointer, not at the region's corner.
    const QPoint hot = QPoint(150, 140) - QPoint(100, 100);
    const QPoint corner = hot - cursor->hot_spot;
    bool drawn = false;
    for (int y = 0; y < cursor->image.height(); ++y)
        for (int x = 0; x < cursor->image.width(); ++x)
            if (frame.valid(corner + QPoint(x, y)) && board_test::pixel(frame, corner.x() + x, corner.y() + y) != bgr(rgb_grey))
                drawn = true;
    EXPECT_TRUE(drawn);
}

TEST_F(X11RecordingTest, WindowWholeOrItsClientAreaAndNothingWhileMinimised) {
    const Window window = client.show(QRect(400, 300, 120, 80), rgb_green, 5);
    frames::record_window = window;
    frames::choose_window_target();
    h().delay_box()->setText(QStringLiteral("40"));

    frames::capture_one_frame();
    ASSERT_EQ(frame_table.count(), 1);
    EXPECT_EQ(Harness::frame_image(1).size(), QSize(130, 90)) << "the border belongs to the window";

    h().check("选择框_客户区")->click();
    frames::capture_one_frame();
    ASSERT_EQ(frame_table.count(), 2);
    const QImage client_area = Harness::frame_image(2);
    EXPECT_EQ(client_area.size(), QSize(120, 80));
    EXPECT_EQ(board_test::pixel(client_area, 0, 0), bgr(rgb_green));
    EXPECT_EQ(h().delays(), (std::vector<int>{40, 40}));
    EXPECT_EQ(h().boards.main->size(), QSize(120, 80));

    client.set_wm_state(window, 3);  // iconic
    frames::capture_one_frame();
    EXPECT_EQ(frame_table.count(), 2);
    // Recording it stores nothing either.
    frames::record_button();
    frames::recording_timer_tick();
    frames::recording_timer_tick();
    frames::record_button();
    EXPECT_TRUE(frame_table.empty());
}

TEST_F(X11RecordingTest, SingleCaptureOfTheRegionFitsTheBoardAndBecomesTheBackdrop) {
    client.show(QRect(100, 100, 200, 150), rgb_blue);
    target_region({120, 110, 220, 190});
    h().delay_box()->setText(QStringLiteral("120"));
    frames::capture_one_frame();
    ASSERT_EQ(frame_table.count(), 1);
    EXPECT_EQ(frame_table.at(1).delay_ms, 120);
    EXPECT_EQ(Harness::frame_image(1).size(), QSize(100, 80));
    EXPECT_EQ(h().boards.main->size(), QSize(100, 80));
    EXPECT_EQ(centre_of(h().boards.main->image()), bgr(rgb_blue));
    ASSERT_FALSE(board::shape_list.empty());
    EXPECT_TRUE(board::shape_list.at(1).is_frame_backdrop());
}

TEST_F(X11RecordingTest, PickingFollowsThePointerAndTheClickPicksAndPreviews) {
    const Window window = client.show(QRect(600, 400, 150, 100), rgb_red);
    client.set_utf8_title(window, QStringLiteral("录制目标").toUtf8());
    const Window other = client.show(QRect(800, 400, 100, 100), rgb_grey);
    client.set_utf8_title(other, "other");
    frames::pick_record_window();
    EXPECT_EQ(frames::mode, frames::mode_preview);
    EXPECT_EQ(h().status_bar->panel_text(2), QStringLiteral("请点击要录制的窗口的标题"));

    client.warp_pointer(850, 450);
    frames::window_pick_tick();
    EXPECT_EQ(h().status_bar->panel_text(2), QStringLiteral("other"));
    client.warp_pointer(650, 450);
    frames::window_pick_tick();
    EXPECT_EQ(h().status_bar->panel_text(2), QStringLiteral("录制目标"));
    EXPECT_EQ(frames::record_window, 0u) << "moving does not pick";

    client.click();
    // The pick timer's own ticks notice the click.
    EXPECT_TRUE(test_x11::wait_until([] { return frames::record_window != 0; }));
    EXPECT_EQ(frames::record_window, window);
    EXPECT_FALSE(h().pick_timer.is_running());
    EXPECT_TRUE(h().window_item.isChecked());
    EXPECT_FALSE(h().full_screen.isChecked());
    EXPECT_EQ(frames::mode, frames::mode_idle);
    EXPECT_EQ(h().boards.main->size(), QSize(150, 100));
    EXPECT_EQ(centre_of(h().boards.main->image()), bgr(rgb_red));
    EXPECT_TRUE(frame_table.empty()) << "a preview stores nothing";
}

TEST_F(X11RecordingTest, ChosenRegionBecomesTheTargetAndIsPreviewed) {
    client.show(QRect(100, 100, 200, 150), rgb_green);
    QTimer::singleShot(0, [] {
        frames::RegionSelector* s = frames::active_region_selector();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(frames::region_selector_open());
        QMouseEvent hover(QEvent::MouseMove, QPointF(100, 100), s->mapToGlobal(QPointF(100, 100)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(s, &hover);
        QTest::mousePress(s, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(s, QPoint(300, 250));
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(300, 250));
        QTest::keyClick(s, Qt::Key_Return);
    });
    QTimer::singleShot(5000, [] {
        for (int i = 0; i < 3 && frames::active_region_selector(); ++i)
            QTest::keyClick(frames::active_region_selector(), Qt::Key_Escape);
    });
    frames::select_record_region();
    EXPECT_EQ(frames::record_region, (frames::RegionRect{100, 100, 300, 250}));
    EXPECT_TRUE(h().region.isChecked());
    EXPECT_EQ(frames::mode, frames::mode_idle);
    EXPECT_EQ(h().boards.main->size(), QSize(200, 150));
    EXPECT_EQ(centre_of(h().boards.main->image()), bgr(rgb_green));
    EXPECT_TRUE(frame_table.empty());
}

TEST_F(X11RecordingTest, MinimisedWhileRecordingAndRestoredAfter) {
    h().boards.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h().boards.window.get()));
    h().minimise.setChecked(true);
    frames::record_button();
    EXPECT_TRUE(h().boards.window->isMinimized());
    if (!platform::TrayIcon::available()) {
        // Without a tray nothing could bring a hidden window back.
        EXPECT_FALSE(h().boards.window->isHidden());
    }
    frames::recording_timer_tick();
    frames::record_button();
    EXPECT_FALSE(h().boards.window->isMinimized());
    EXPECT_TRUE(h().boards.window->isVisible());
    EXPECT_FALSE(h().tray.is_shown());
    EXPECT_EQ(frame_table.count(), 1);
}

}  // namespace
