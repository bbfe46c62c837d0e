// Recording from a real X server: a second X client of the test's own owns the recorded window
// and repaints it between ticks, moves the pointer and clicks.
#include "board/panel/panel_hooks.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "frames/x11/recording_harness.h"
#include "platform/capture/cursor_image.h"

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

// Last: the X11 headers define names that Qt uses.
#include "support/x_client.h"

namespace {

using frames::frame_table;
using recording_test::Harness;
using test_x11::XClient;

// Given to the X client as pixel values, so red is the high byte here. Board and frame pixels have
// red in the low byte, so a comparison with one of them goes through bgr() first.
constexpr unsigned long rgb_red = 0xFF0000;
constexpr unsigned long rgb_green = 0x00FF00;
constexpr unsigned long rgb_blue = 0x0000FF;
constexpr unsigned long rgb_grey = 0x808080;

// 0x00BBGGRR of an X pixel value 0xRRGGBB.
std::uint32_t bgr(unsigned long rgb) {
    // Swaps the outer bytes and keeps the middle one: red 0xFF0000 becomes 0x0000FF, blue 0x0000FF
    // becomes 0xFF0000. Green and grey come out unchanged, so a check that must notice swapped
    // channels needs red or blue.
    return std::uint32_t(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// Fixture for captures of real screen contents. A test shows windows through client, sets a
// target, and calls frames::record_button() once to start and once more to stop, with hand-driven
// ticks between. The results are then read from frame_table and from the board in the harness.
// They must be read inside the test body, because destroying the harness clears the table.
class X11RecordingTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, while TearDown() still runs. The
    // display is checked before anything is drawn on it, and the harness is built last, when the
    // capturer is known to work.
    void SetUp() override {
        ASSERT_NE(client.display, nullptr) << "no X display";
        ASSERT_TRUE(client.true_colour_24());
        frames::reopen_screen_capturer();
        ASSERT_TRUE(frames::screen_capturer().available());
        // Has to come before the harness, whose constructor asks for the recording panel with its
        // own window as argument.
        frames::destroy_recording_panel();
        harness = std::make_unique<Harness>();
        // The pointer stays off the recorded areas unless a test wants it there.
        client.warp_pointer(1270, 1010);
    }
    // Ends the harness while client and lock still exist, as members go only after TearDown().
    // After a SetUp() that stopped early the pointer is null and reset() does nothing.
    void TearDown() override { harness.reset(); }
    Harness& h() { return *harness; }

    // Region edges are inclusive: {100, 100, 299, 249} is 200 x 150. The region is stored first
    // and then made the target. A failed ASSERT leaves this helper only, not the test that called
    // it.
    void target_region(const frames::RegionRect& region) {
        frames::set_record_region(region);
        frames::choose_region_target();
        ASSERT_TRUE(h().region.isChecked());
    }
    // Integer halves: a 200 x 150 picture is read at (100, 75), well away from borders and edges.
    // It speaks for the whole picture only where one colour fills it.
    static std::uint32_t centre_of(const QImage& image) {
        return board_test::pixel(image, image.width() / 2, image.height() / 2);
    }

    // Members are built in this order and destroyed in reverse, so the lock is held for as long as
    // the client lives. The harness is a pointer because it may be made only after the checks in
    // SetUp().
    test_x11::InputLock lock;
    XClient client;
    std::unique_ptr<Harness> harness;
};

// At 5 frames a second a tick is worth 200 ms. Ticks 1 and 2 store red and green with 200 each;
// ticks 3 and 4 find nothing new and store nothing, but their time is kept; tick 5 stores blue
// with 200 + 200 + 200 = 600. The sum thus goes to the frame that ends the quiet stretch, not to
// the one before it.
TEST_F(X11RecordingTest, RegionOfARepaintedWindowStoresEachChangeWithItsSummedDelay) {
    const Window window = client.show(QRect(100, 100, 200, 150), rgb_grey);
    target_region({100, 100, 299, 249});
    h().frames_per_second()->setCurrentText(QStringLiteral("5"));
    // Needed for the check inside the loop, which reads the board while the recording is still
    // running.
    h().preview.setChecked(true);
    frames::record_button();
    ASSERT_TRUE(h().recording());

    // The other program repaints at ticks 1, 2 and 5.
    const unsigned long paints[] = {rgb_red, rgb_green, 0, 0, rgb_blue};
    // A 0 stands for a tick without a repaint, so black cannot be used as a paint colour in this
    // list.
    for (unsigned long rgb : paints) {
        if (rgb) client.repaint(window, rgb);
        frames::recording_timer_tick();
        if (rgb) {
            // The board shows what is being recorded.
            EXPECT_EQ(centre_of(h().boards.main->image()), bgr(rgb));
        }
    }
    frames::record_button();
    // ASSERT, because the loop below reads frames 1 to 3 and needs them to exist.
    ASSERT_EQ(h().delays(), (std::vector<int>{200, 200, 600}));
    const unsigned long expected[] = {rgb_red, rgb_green, rgb_blue};
    // Frames are numbered from 1, the expected colours from 0.
    for (int n = 1; n <= 3; ++n) {
        const QImage frame = Harness::frame_image(n);
        EXPECT_EQ(frame.size(), QSize(200, 150)) << n;
        EXPECT_EQ(centre_of(frame), bgr(expected[n - 1])) << n;
    }
    // The first capture fitted the board to the region.
    EXPECT_EQ(h().boards.main->size(), QSize(200, 150));
}

// The expected frame is put together by hand, from a plain capture with the cursor image drawn on
// it, and then compared pixel for pixel with the recorded one. The window is not repainted and the
// pointer does not move in between, or the two would differ.
TEST_F(X11RecordingTest, CursorIsDrawnWithItsHotSpotOnThePointer) {
    client.show(QRect(100, 100, 200, 150), rgb_grey);
    target_region({100, 100, 299, 249});
    h().check("选择框_记光标")->click();
    client.warp_pointer(150, 140);
    // Read after the pointer has been moved, so that its position is the one the recording will
    // meet.
    const std::optional<platform::CursorImage> cursor = frames::screen_capturer().cursor();
    ASSERT_TRUE(cursor.has_value());
    ASSERT_FALSE(cursor->image.isNull());
    QImage expected = frames::screen_capturer().capture(QRect(100, 100, 200, 150));
    // The last argument is the screen position of the picture's top-left corner. It turns the
    // pointer's screen position (150, 140) into (50, 40) within the picture.
    platform::draw_cursor(expected, *cursor, QPoint(100, 100));

    frames::record_button();
    frames::recording_timer_tick();
    frames::record_button();
    ASSERT_EQ(frame_table.count(), 1);
    const QImage frame = Harness::frame_image(1).convertToFormat(QImage::Format_RGB32);
    // Both sides are brought to one format first: QImage's comparison also fails when only the
    // formats differ.
    EXPECT_EQ(frame, expected.convertToFormat(QImage::Format_RGB32));
    // The cursor shows around the pointer, not at the region's corner.
    const QPoint hot = QPoint(150, 140) - QPoint(100, 100);
    // The image's top-left corner within the frame. With a hot spot of (4, 4), for example, it
    // would be (50, 40) - (4, 4) = (46, 36).
    const QPoint corner = hot - cursor->hot_spot;
    // The comparison above would also hold if the cursor were missing from both pictures. One
    // pixel under the cursor image that is not the window's grey rules that out; valid() skips
    // parts of the image outside the frame.
    bool drawn = false;
    for (int y = 0; y < cursor->image.height(); ++y)
        for (int x = 0; x < cursor->image.width(); ++x)
            if (frame.valid(corner + QPoint(x, y)) && board_test::pixel(frame, corner.x() + x, corner.y() + y) != bgr(rgb_grey))
                drawn = true;
    EXPECT_TRUE(drawn);
}

// The window is 120 x 80 with a border of 5 on each side, so the whole of it is 120 + 2 * 5 = 130
// by 80 + 2 * 5 = 90.
TEST_F(X11RecordingTest, WindowWholeOrItsClientAreaAndNothingWhileMinimised) {
    const Window window = client.show(QRect(400, 300, 120, 80), rgb_green, 5);
    frames::set_record_window(window);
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
    // The corner pixel is the window's own colour, so the border was left out and not merely cut
    // down on the far sides.
    EXPECT_EQ(board_test::pixel(client_area, 0, 0), bgr(rgb_green));
    // Single captures take their delay from the delay box, not from the frame rate.
    EXPECT_EQ(h().delays(), (std::vector<int>{40, 40}));
    EXPECT_EQ(h().boards.main->size(), QSize(120, 80));

    client.set_wm_state(window, 3);  // iconic
    frames::capture_one_frame();
    EXPECT_EQ(frame_table.count(), 2);
    // Recording it stores nothing either.
    frames::record_button();
    // The table held two frames before this recording and must be empty after it: starting a
    // recording drops the earlier frames, and the two ticks add none.
    frames::recording_timer_tick();
    frames::recording_timer_tick();
    frames::record_button();
    EXPECT_TRUE(frame_table.empty());
}

// The region lies wholly inside the blue window and measures 219 - 120 + 1 = 100 by 189 - 110 + 1
// = 80. Besides being stored, the capture has to become the first shape in the board's list,
// marked as frame backdrop.
TEST_F(X11RecordingTest, SingleCaptureOfTheRegionFitsTheBoardAndBecomesTheBackdrop) {
    client.show(QRect(100, 100, 200, 150), rgb_blue);
    target_region({120, 110, 219, 189});
    h().delay_box()->setText(QStringLiteral("120"));
    frames::capture_one_frame();
    ASSERT_EQ(frame_table.count(), 1);
    EXPECT_EQ(frame_table.at(1).delay_ms, 120);
    EXPECT_EQ(Harness::frame_image(1).size(), QSize(100, 80));
    EXPECT_EQ(h().boards.main->size(), QSize(100, 80));
    EXPECT_EQ(centre_of(h().boards.main->image()), bgr(rgb_blue));
    ASSERT_FALSE(board::owned_shape_state().shape_list.empty());
    EXPECT_TRUE(board::owned_shape_state().shape_list.at(1).is_frame_backdrop());
}

// Checks what has to follow when a capture or a preview changes the board's size: the size shown
// in the panel, the positions of the three grips, and the picture on the screen. The first half
// resizes by a single capture, the second by picking a window.
TEST_F(X11RecordingTest, ACaptureOrAPickThatResizesTheBoardLeavesThePanelsAndTheGripsTrue) {
    std::optional<QSize> panel_size;
    board::PanelHooks hooks = board::panel_hooks();
    // Makes the panel count as loaded, so that size changes are reported to the hook below, which
    // notes the latest one.
    hooks.loaded = [] { return true; };
    hooks.show_board_size = [&panel_size](int w, int h) { panel_size = QSize(w, h); };
    board::install_panel_hooks(hooks);
    platform::DrawingBoard& board = *h().boards.main;
    // QRect::right() and bottom() are the last pixels inside, so + 1 puts a grip just outside the
    // board: a board at x 10 and 100 wide has right() 109 and its grip at 110. The grips are in
    // the order right edge, corner, bottom edge.
    const auto expect_grips_on_the_edges = [&board, this] {
        const QRect at = board.geometry();
        EXPECT_FALSE(h().boards.grips[0]->isHidden());
        EXPECT_EQ(h().boards.grips[0]->pos(), QPoint(at.right() + 1, at.y() + at.height() / 2));
        EXPECT_EQ(h().boards.grips[1]->pos(), QPoint(at.right() + 1, at.bottom() + 1));
        EXPECT_EQ(h().boards.grips[2]->pos(), QPoint(at.x() + at.width() / 2, at.bottom() + 1));
    };
    // A shape that is there before the capture, to show that the new frame goes under it and does
    // not replace it.
    board::owned_shape_state().shape_list.append(
        board_test::shape(board::ShapeKind::rectangle, {10, 10, 50, 40}, board_test::green));
    board::redraw_board(0);
    board::place_board_grips();

    client.show(QRect(100, 100, 200, 150), rgb_blue);
    target_region({120, 110, 219, 189});
    frames::capture_one_frame();
    ASSERT_EQ(board.size(), QSize(100, 80));
    EXPECT_EQ(panel_size, QSize(100, 80));
    expect_grips_on_the_edges();
    // The new frame under the shape, as a redraw shows it.
    EXPECT_EQ(board_test::pixel(board.screen(), 30, 25), board_test::green);
    // (80, 60) is outside the green shape but inside the 100 x 80 board, so the captured blue
    // shows there.
    EXPECT_EQ(board_test::pixel(board.screen(), 80, 60), bgr(rgb_blue));
    // A deep copy, which the redraw below cannot alter. Equality afterwards means the capture had
    // already left the screen as a full redraw would.
    const QImage shown = board.screen().copy();
    board::redraw_board(0);
    EXPECT_EQ(board.screen(), shown);

    const Window window = client.show(QRect(600, 400, 150, 100), rgb_red);
    frames::pick_record_window();
    client.warp_pointer(650, 450);
    client.click();
    EXPECT_TRUE(test_x11::wait_until([] { return frames::recording_target_state().record_window != 0; }));
    EXPECT_EQ(frames::recording_target_state().record_window, window);
    ASSERT_EQ(board.size(), QSize(150, 100));
    EXPECT_EQ(panel_size, QSize(150, 100));
    expect_grips_on_the_edges();
    board::install_panel_hooks({});
}

// The first two positions are checked with ticks called by hand, so the status bar can be read
// right after each. The click is left to the running pick timer. The two windows do not overlap: x
// 650 is in the first (600 to 749), x 850 in the other (800 to 899).
TEST_F(X11RecordingTest, PickingFollowsThePointerAndTheClickPicksAndPreviews) {
    const Window window = client.show(QRect(600, 400, 150, 100), rgb_red);
    client.set_utf8_title(window, QStringLiteral("录制目标").toUtf8());
    const Window other = client.show(QRect(800, 400, 100, 100), rgb_grey);
    client.set_utf8_title(other, "other");
    frames::pick_record_window();
    EXPECT_EQ(frames::mode(), frames::mode_preview);
    EXPECT_EQ(h().status_bar->panel_text(2), QStringLiteral("请点击要录制的窗口的标题"));

    client.warp_pointer(850, 450);
    frames::window_pick_tick();
    EXPECT_EQ(h().status_bar->panel_text(2), QStringLiteral("other"));
    client.warp_pointer(650, 450);
    frames::window_pick_tick();
    EXPECT_EQ(h().status_bar->panel_text(2), QStringLiteral("录制目标"));
    EXPECT_EQ(frames::recording_target_state().record_window, 0u) << "moving does not pick";

    client.click();
    // The pick timer's own ticks notice the click.
    EXPECT_TRUE(test_x11::wait_until([] { return frames::recording_target_state().record_window != 0; }));
    EXPECT_EQ(frames::recording_target_state().record_window, window);
    EXPECT_FALSE(h().pick_timer.is_running());
    EXPECT_TRUE(h().window_item.isChecked());
    EXPECT_FALSE(h().full_screen.isChecked());
    EXPECT_EQ(frames::mode(), frames::mode_idle);
    EXPECT_EQ(h().boards.main->size(), QSize(150, 100));
    EXPECT_EQ(centre_of(h().boards.main->image()), bgr(rgb_red));
    EXPECT_TRUE(frame_table.empty()) << "a preview stores nothing";
}

// The selector's own coordinates match the screen's here: a drag from (100, 100) to (299, 249)
// gives a region with exactly those edges, both ends included, hence a 200 x 150 preview.
TEST_F(X11RecordingTest, ChosenRegionBecomesTheTargetAndIsPreviewed) {
    client.show(QRect(100, 100, 200, 150), rgb_green);
    // Set up before the selector is opened, because select_record_region() returns only when the
    // selection is over; the polling timer fires while that call is still running.
    recording_test::when_region_selector_opens([](frames::RegionSelector& selector) {
        frames::RegionSelector* s = &selector;
        EXPECT_TRUE(frames::region_selector_open());
        QMouseEvent hover(QEvent::MouseMove, QPointF(100, 100), s->mapToGlobal(QPointF(100, 100)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(s, &hover);
        QTest::mousePress(s, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(s, QPoint(299, 249));
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(299, 249));
        QTest::keyClick(s, Qt::Key_Return);
    });
    frames::select_record_region();
    EXPECT_EQ(frames::recording_target_state().record_region, (frames::RegionRect{100, 100, 299, 249}));
    EXPECT_TRUE(h().region.isChecked());
    EXPECT_EQ(frames::mode(), frames::mode_idle);
    EXPECT_EQ(h().boards.main->size(), QSize(200, 150));
    EXPECT_EQ(centre_of(h().boards.main->image()), bgr(rgb_green));
    EXPECT_TRUE(frame_table.empty());
}

TEST_F(X11RecordingTest, MinimisedWhileRecordingAndRestoredAfter) {
    h().boards.window->show();
    // The recording is to minimise a window that is really on the screen, so wait until it is
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h().boards.window.get(), test_support::patience_ms));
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

// Drives the region selector that select_record_region opens: draws from one point to another
// and confirms with Enter; leaves it if anything went wrong.
void choose_region_with_selector(QPoint from, QPoint to) {
    // Must be arranged before the call below, which does not return until the selector is done. If
    // Enter leaves the selector open, the helper sends Esc up to three times after patience_ms, so
    // a refused selection ends too.
    recording_test::when_region_selector_opens([from, to](frames::RegionSelector& selector) {
        frames::RegionSelector* s = &selector;
        QMouseEvent hover(QEvent::MouseMove, QPointF(from), s->mapToGlobal(QPointF(from)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(s, &hover);
        QTest::mousePress(s, Qt::LeftButton, {}, from);
        QTest::mouseMove(s, to);
        QTest::mouseRelease(s, Qt::LeftButton, {}, to);
        QTest::keyClick(s, Qt::Key_Return);
    });
    frames::select_record_region();
}

// Follows one size through the cursor canvas, the stored frame and the fitted board. Width is
// right - left + 1: 219 - 120 + 1 = 100, 1 - 0 + 1 = 2, and 1289 - 1250 + 1 = 40 for the region
// that reaches past the screen.
TEST_F(X11RecordingTest, ARegionIsRightMinusLeftPlusOneWideEverywhere) {
    client.show(QRect(0, 0, 1280, 1024), rgb_grey);
    client.show(QRect(1260, 1010, 20, 14), rgb_red);  // the screen's bottom-right corner
    client.warp_pointer(600, 600);  // the cursor is drawn away from the checked pixels
    // Recording the cursor is switched on because the canvas size checked below belongs to it.
    h().check("选择框_记光标")->click();
    struct Case {
        frames::RegionRect region;
        QSize size;
    };
    const Case cases[] = {
        {{120, 110, 219, 189}, {100, 80}},
        {{0, 0, 1, 1}, {2, 2}},
        // Partly off the screen: the server is asked only for what it has, the rest is black.
        {{1250, 1000, 1289, 1029}, {40, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.region.left << "," << c.region.top);
        frames::set_record_region(c.region);
        h().region.setChecked(true);
        h().full_screen.setChecked(false);
        frames::record_button();
        // Read before the first tick: the size is settled when the recording starts, not when the
        // first picture arrives.
        EXPECT_EQ(QSize(frames::recording_status().capture_width, frames::recording_status().capture_height), c.size) << "the cursor canvas";
        frames::recording_timer_tick();
        frames::record_button();
        ASSERT_EQ(frame_table.count(), 1);
        const QImage frame = Harness::frame_image(1);
        EXPECT_EQ(frame.size(), c.size);
        EXPECT_EQ(h().boards.main->size(), c.size) << "the board is fitted to it";
        if (c.region.right >= 1280) {
            // Pixel (15, 15) of this region is screen point (1265, 1015), inside the red window.
            // Pixel (35, 5) is (1285, 1005), beyond the last screen column, 1279.
            EXPECT_EQ(board_test::pixel(frame, 15, 15), bgr(rgb_red));
            EXPECT_EQ(board_test::pixel(frame, 35, 5), 0u) << "off the screen";
        }
    }
}

// Sizes come out as 49 - 50 + 1 = 0 and 40 - 50 + 1 = -9, so both zero and negative extents are
// tried, by single capture and by recording.
TEST_F(X11RecordingTest, AnEmptyRegionCapturesNothingAndLeavesTheBoard) {
    client.show(QRect(0, 0, 400, 300), rgb_blue);
    // An unusual size that no region here would produce, so that any refit of the board shows.
    h().boards.main->set_board_size(123, 45);
    const QSize board = h().boards.main->size();
    const frames::RegionRect regions[] = {
        {50, 50, 49, 80},  // width 0
        {50, 50, 40, 80},  // width below 0
        {50, 50, 80, 49},  // height 0
    };
    for (const frames::RegionRect& region : regions) {
        SCOPED_TRACE(testing::Message() << region.left << "," << region.right << "," << region.bottom);
        frames::set_record_region(region);
        h().region.setChecked(true);
        h().full_screen.setChecked(false);
        frames::capture_one_frame();
        EXPECT_TRUE(frame_table.empty());
        EXPECT_EQ(h().boards.main->size(), board) << "no 0 x 0 board";
        frames::record_button();
        frames::recording_timer_tick();
        frames::recording_timer_tick();
        frames::record_button();
        EXPECT_TRUE(frame_table.empty());
        EXPECT_EQ(h().boards.main->size(), board);
    }
}

// Fitting must wait for a capture that succeeds and not be used up by the first tick. The hook
// gives empty bytes on calls 1 and 2 and a 50 x 40 picture on call 3; until then the board keeps
// 123 x 45.
TEST_F(X11RecordingTest, TheBoardIsFittedToTheFirstCaptureThatGivesAPicture) {
    const Window window = client.show(QRect(300, 300, 50, 40), rgb_green);
    frames::set_record_window(window);
    frames::choose_window_target();
    // The hook stands in for client-area captures, so this option has to be on for it to be
    // called.
    h().check("选择框_客户区")->click();
    int calls = 0;
    frames::client_area_capture_hook = [&calls](platform::X11Window) {
        // Minimised for the first two ticks.
        return ++calls <= 2 ? QByteArray() : platform::encode_bmp24(board_test::solid_picture(50, 40, bgr(rgb_green)));
    };
    h().boards.main->set_board_size(123, 45);
    frames::record_button();
    frames::recording_timer_tick();
    frames::recording_timer_tick();
    EXPECT_EQ(h().boards.main->size(), QSize(123, 45));
    frames::recording_timer_tick();
    frames::record_button();
    EXPECT_EQ(frame_table.count(), 1);
    EXPECT_EQ(h().boards.main->size(), QSize(50, 40));
}

// From (100, 100) to (100, 200) is 1 x 101 and to (200, 100) is 101 x 1; both are refused. To
// (101, 101) is 2 x 2, the smallest that is accepted.
TEST_F(X11RecordingTest, ARegionIsChosenOnlyWhenTwoPixelsWideAndHigh) {
    client.show(QRect(0, 0, 400, 300), rgb_green);
    struct Case {
        QPoint from, to;
        bool chosen;
    };
    const Case cases[] = {
        {{100, 100}, {100, 200}, false},  // one column
        {{100, 100}, {200, 100}, false},  // one row
        {{100, 100}, {101, 101}, true},
    };
    const frames::RegionRect earlier{10, 20, 59, 69};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x() << "," << c.to.y());
        // Target, menu items and board size are set anew for each case, so a value that "stays" is
        // this case's own and not left over from the one before.
        frames::set_record_region(earlier);
        h().region.setChecked(false);
        h().full_screen.setChecked(true);
        h().boards.main->set_board_size(123, 45);
        choose_region_with_selector(c.from, c.to);
        EXPECT_EQ(frames::mode(), frames::mode_idle);
        if (c.chosen) {
            EXPECT_EQ(frames::recording_target_state().record_region, (frames::RegionRect{c.from.x(), c.from.y(), c.to.x(), c.to.y()}));
            EXPECT_TRUE(h().region.isChecked());
            EXPECT_EQ(h().boards.main->size(), QSize(c.to.x() - c.from.x() + 1, c.to.y() - c.from.y() + 1));
        } else {
            EXPECT_EQ(frames::recording_target_state().record_region, earlier) << "the region recorded so far stays";
            EXPECT_TRUE(h().full_screen.isChecked());
            EXPECT_EQ(h().boards.main->size(), QSize(123, 45)) << "no preview";
        }
    }
    EXPECT_TRUE(frame_table.empty());
}

// Asking the X server about a window that is gone raises an X error, and Xlib's default handler
// for those ends the process. The recording has to live through it for the whole window and for
// its client area, keep the frame it has, and show no message.
TEST_F(X11RecordingTest, AVanishedWindowRecordsNothingAndTheProgramGoesOn) {
    const Window window = client.show(QRect(400, 300, 120, 80), rgb_green, 2);
    frames::set_record_window(window);
    frames::choose_window_target();
    frames::record_button();
    frames::recording_timer_tick();
    ASSERT_EQ(frame_table.count(), 1);
    XDestroyWindow(client.display, window);
    // Waits until the server has carried out the destruction. The capturer asks over another
    // connection, so without this its next request could still find the window.
    XSync(client.display, False);
    for (bool client_area : {false, true}) {
        // Reached on the second round only, so the box is clicked once and stays on for the single
        // capture after the loop.
        if (client_area) h().check("选择框_客户区")->click();
        frames::recording_timer_tick();
        frames::recording_timer_tick();
        EXPECT_TRUE(h().recording()) << client_area;
        EXPECT_EQ(frame_table.count(), 1) << client_area;
    }
    frames::record_button();
    frames::capture_one_frame();
    EXPECT_EQ(frame_table.count(), 1);
    EXPECT_TRUE(h().messages.empty());
    // The capturer's connection still works.
    EXPECT_EQ(frames::screen_capturer().capture(QRect(0, 0, 4, 4)).size(), QSize(4, 4));
}

// A second pick_record_window() cancels the first. In the later half a recording takes over the
// mode while a pick is open; the next pick tick must then stop its timer without taking the
// clicked window as target.
TEST_F(X11RecordingTest, ACancelledPickIsIdleAgainAndARecordingStartedMeanwhileEndsThePick) {
    const Window window = client.show(QRect(600, 400, 150, 100), rgb_red);
    frames::pick_record_window();
    EXPECT_EQ(frames::mode(), frames::mode_preview);
    frames::pick_record_window();  // cancelled
    EXPECT_FALSE(h().pick_timer.is_running());
    EXPECT_EQ(frames::mode(), frames::mode_idle);
    frames::capture_one_frame();
    EXPECT_EQ(frame_table.count(), 1) << "a single capture works again";

    frames::pick_record_window();
    ASSERT_EQ(frames::mode(), frames::mode_preview);
    frames::record_button();
    ASSERT_EQ(frames::mode(), frames::mode_recording);
    client.warp_pointer(650, 450);
    client.click();
    // Called by hand after the click, so the tick that could have picked the window has certainly
    // run before the checks.
    frames::window_pick_tick();
    EXPECT_FALSE(h().pick_timer.is_running());
    EXPECT_EQ(frames::recording_target_state().record_window, 0u) << "the recording keeps its target";
    EXPECT_TRUE(h().full_screen.isChecked());
    EXPECT_EQ(frames::mode(), frames::mode_recording);
    frames::record_button();
    (void)window;
}

TEST_F(X11RecordingTest, WithATrayTheMinimisedWindowWaitsBehindItsIcon) {
    // A tray of the test's own: the selection that notification-area icons look for.
    const Window tray = client.make_window(QRect(0, 0, 1, 1), 0);
    // Owning this selection is what announces a tray on screen 0. The server drops the ownership
    // when the owner window is destroyed, which is how the tray is taken away at the end.
    XSetSelectionOwner(client.display, client.atom("_NET_SYSTEM_TRAY_S0"), tray, CurrentTime);
    XSync(client.display, False);
    // Qt learns of the new tray through X events, so its answer is polled and not taken at once.
    if (!test_x11::wait_until([] { return platform::TrayIcon::available(); })) {
        GTEST_SKIP() << "Qt does not see the tray";
    }
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    h().boards.window->setWindowIcon(QIcon(icon));
    h().boards.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h().boards.window.get(), test_support::patience_ms));
    h().minimise.setChecked(true);
    frames::record_button();
    EXPECT_TRUE(h().boards.window->isMinimized());
    EXPECT_TRUE(h().tray.is_shown());
    EXPECT_TRUE(h().boards.window->isHidden());
    frames::recording_timer_tick();
    frames::record_button();
    EXPECT_FALSE(h().tray.is_shown());
    EXPECT_TRUE(h().boards.window->isVisible());
    EXPECT_FALSE(h().boards.window->isMinimized());
    EXPECT_EQ(frame_table.count(), 1);
    // The tray goes; later tests see none again.
    XDestroyWindow(client.display, tray);
    XSync(client.display, False);
    // Waiting here keeps a later test from still finding the tray and taking the wrong branch of
    // its TrayIcon::available() check.
    EXPECT_TRUE(test_x11::wait_until([] { return !platform::TrayIcon::available(); }));
}

}  // namespace
