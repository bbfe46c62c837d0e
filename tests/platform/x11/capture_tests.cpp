/*
 * These tests check screen capture against a live X server and the pixel helpers on images in
 * memory. In the fixture tests one connection, the client, puts up plain coloured windows or sends
 * input, and the capturer, on a connection of its own, must read back the matching pixels,
 * geometry, titles and clicks. Because there are two connections, some tests call XSync so that
 * the server has handled the client's requests before the capturer asks. The cursor drawing and
 * pixel conversion tests need no display, and one test runs the capturer without any.
 */
#include "platform/capture/cursor_image.h"
#include "platform/capture/pixel_rows.h"
#include "platform/capture/x11_capturer.h"
#include "platform/codecs/bmp.h"

#include <QImage>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/x_client.h"  // X11 headers last: their macros clash with Qt's and GoogleTest's names

namespace {

using platform::ScreenCapturer;
using test_x11::XClient;

// Pixels read from an RGB32 image have alpha 0xFF, so the expected colours carry it too: a window
// shown in 0x3366CC is compared with 0xFF3366CC.
constexpr QRgb kBlack = 0xFF000000u;

// The rectangle of image whose pixels differ from colour; empty when none.
QRect pixels_not(const QImage& image, QRgb colour) {
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. The result
    // is a bounding box: differences at (1, 1) and (3, 2) give a 3 by 2 rectangle at (1, 1), which
    // may also enclose pixels that match.
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour) found |= QRect(x, y, 1, 1);
    return found;
}

class CaptureTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies may rely on an open
    // display, a working capturer and a screen that is not empty.
    void SetUp() override {
        ASSERT_NE(client.display, nullptr) << "no X display";
        ASSERT_TRUE(capturer.available());
        ASSERT_TRUE(client.true_colour_24());
        screen = capturer.screen_size();
        ASSERT_FALSE(screen.isEmpty());
    }
    // Members are built in this order and destroyed in reverse, so the lock is taken before either
    // connection opens and released after both are gone.
    test_x11::InputLock lock;
    XClient client;
    ScreenCapturer capturer;
    QSize screen;
};

TEST_F(CaptureTest, RegionShowsTheWindowThatCoversIt) {
    client.show(QRect(100, 100, 200, 150), 0x3366CC);
    EXPECT_TRUE(capturer.uses_shared_memory());

    const QImage inside = capturer.capture(QRect(120, 130, 50, 40));
    ASSERT_EQ(inside.size(), QSize(50, 40));
    EXPECT_EQ(inside.format(), QImage::Format_RGB32);
    EXPECT_TRUE(pixels_not(inside, 0xFF3366CC).isEmpty());

    // Another size (a new segment), then the first size again.
    const QImage edge = capturer.capture(QRect(90, 90, 20, 20));
    ASSERT_EQ(edge.size(), QSize(20, 20));
    // The window begins at (100, 100) and this area at (90, 90). Pixel (19, 19) is therefore
    // screen point (109, 109), inside the window, while pixel (0, 0) lies outside it.
    EXPECT_EQ(edge.pixel(19, 19), 0xFF3366CCu);
    EXPECT_NE(edge.pixel(0, 0), 0xFF3366CCu);
    EXPECT_EQ(capturer.capture(QRect(120, 130, 50, 40)), inside);

    // Changes on the screen show in the next capture of the same size.
    client.show(QRect(100, 100, 200, 150), 0xCC3300);
    EXPECT_TRUE(pixels_not(capturer.capture(QRect(120, 130, 50, 40)), 0xFFCC3300).isEmpty());
}

TEST_F(CaptureTest, PartsOutsideTheScreenAreBlack) {
    const int w = screen.width(), h = screen.height();
    client.show(QRect(0, 0, 40, 40), 0xFF0000);
    client.show(QRect(w - 40, h - 40, 40, 40), 0x00FF00);
    struct Case {
        QRect area;
        QRect on_screen;  // in the captured image
        QRgb colour;
    };
    // In the first case the screen's origin falls on image pixel (10, 20), so of 30 by 40 pixels
    // only the 20 by 20 from there on are real. In the second, 20 columns and 10 rows are left
    // before the screen ends. Each visible part lies within one of the two corner windows, so it
    // has a single colour.
    const Case cases[] = {
        {QRect(-10, -20, 30, 40), QRect(10, 20, 20, 20), 0xFFFF0000},
        {QRect(w - 20, h - 10, 50, 30), QRect(0, 0, 20, 10), 0xFF00FF00},
        {QRect(-5, 10, 15, 10), QRect(5, 0, 10, 10), 0xFFFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.x() << "," << c.area.y());
        const QImage image = capturer.capture(c.area);
        ASSERT_EQ(image.size(), c.area.size());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), c.on_screen.contains(x, y) ? c.colour : kBlack)
                    << x << "," << y;
    }
    // Wholly off the screen: all black, still of the asked size.
    const QImage away = capturer.capture(QRect(w + 5, 0, 8, 6));
    ASSERT_EQ(away.size(), QSize(8, 6));
    EXPECT_TRUE(pixels_not(away, kBlack).isEmpty());
}

// An empty, negative or oversized rectangle yields a null image or empty bytes. That differs from
// an area off the screen, which yields a black image of the requested size.
TEST_F(CaptureTest, ImpossibleRectanglesGiveNothing) {
    EXPECT_TRUE(capturer.capture(QRect(10, 10, 0, 5)).isNull());
    EXPECT_TRUE(capturer.capture(QRect(10, 10, 5, -3)).isNull());
    EXPECT_TRUE(capturer.capture(QRect(0, 0, 16385, 4)).isNull());
    EXPECT_TRUE(capturer.capture_bmp(QRect(10, 10, 0, 0), true).isEmpty());
    // A valid capture must still work after the refused ones.
    EXPECT_EQ(capturer.capture_screen().size(), screen);
}

TEST_F(CaptureTest, BmpBytesHoldTheCapture) {
    client.show(QRect(400, 400, 30, 30), 0x123456);
    const QByteArray bmp = capturer.capture_bmp(QRect(405, 405, 3, 2), false);
    // The 54 bytes are the 14-byte file header and the 40-byte info header, which makes 78 bytes
    // in all.
    ASSERT_EQ(bmp.size(), 54 + 2 * 12);  // rows of 9 bytes padded to 12
    EXPECT_TRUE(bmp.startsWith("BM"));
    const QImage back = platform::decode_bmp(bmp);
    ASSERT_EQ(back.size(), QSize(3, 2));
    EXPECT_TRUE(pixels_not(back, 0xFF123456).isEmpty());
    // Equal screens give equal bytes.
    EXPECT_EQ(capturer.capture_bmp(QRect(405, 405, 3, 2), false), bmp);
}

TEST_F(CaptureTest, WindowFromPointTitleAndRectangles) {
    const Window plain = client.show(QRect(100, 200, 200, 150), 0x808080);
    client.set_utf8_title(plain, QByteArray("录制测试窗口 – ok"));
    const Window bordered = client.show(QRect(500, 200, 100, 80), 0x404040, 3);
    // The byte 0xE9 is an accented e in Latin-1 but is not valid UTF-8 on its own, so the title
    // only reads back correctly if this property is decoded as Latin-1.
    client.set_latin1_title(bordered, "caf\xe9");

    EXPECT_EQ(capturer.window_from_point(QPoint(150, 250)), plain);
    EXPECT_EQ(capturer.window_title(plain), QString::fromUtf8("录制测试窗口 – ok"));
    EXPECT_EQ(capturer.client_rect(plain), QRect(100, 200, 200, 150));
    EXPECT_EQ(capturer.window_rect(plain), QRect(100, 200, 200, 150));

    // The border is part of the window, not of its client area.
    EXPECT_EQ(capturer.window_from_point(QPoint(501, 201)), bordered);
    EXPECT_EQ(capturer.window_title(bordered), QString::fromLatin1("caf\xe9"));
    // The window was placed by its outer corner, (500, 200). A border of 3 moves the client area
    // to (503, 203) and adds 6 to both outer sizes, giving 106 by 86.
    EXPECT_EQ(capturer.client_rect(bordered), QRect(503, 203, 100, 80));
    EXPECT_EQ(capturer.window_rect(bordered), QRect(500, 200, 106, 86));

    // Where the window manager says how large its frame is, that counts.
    client.set_frame_extents(plain, 4, 5, 20, 6);
    // The extents are left 4, right 5, top 20 and bottom 6. The corner moves to (100 - 4, 200 -
    // 20) = (96, 180), and the size grows to 200 + 9 = 209 by 150 + 26 = 176.
    EXPECT_EQ(capturer.window_rect(plain), QRect(96, 180, 209, 176));
    EXPECT_EQ(capturer.client_rect(plain), QRect(100, 200, 200, 150));

    // Nothing there: the desktop itself; outside the screen: nothing.
    EXPECT_EQ(capturer.window_from_point(QPoint(screen.width() - 1, 0)), capturer.root_window());
    EXPECT_EQ(capturer.window_from_point(QPoint(-1, 5)), 0u);
    EXPECT_EQ(capturer.window_rect(capturer.root_window()), QRect(QPoint(0, 0), screen));
}

TEST_F(CaptureTest, ClientInsideAFrameIsTheWindowFound) {
    // What a reparenting window manager builds: a frame holding the client, WM_STATE on the client.
    const Window frame = client.make_window(QRect(300, 300, 220, 180), 0x202020);
    // A child's position is relative to its parent, so the client lands at (310, 330) on the
    // screen.
    const Window inner = client.make_window(QRect(10, 30, 200, 140), 0xE0E0E0, 0, frame);
    client.set_wm_state(inner, NormalState);
    client.set_utf8_title(inner, "client");
    // The child is mapped first but stays invisible until its parent is mapped, so both appear
    // together.
    client.map(inner);
    client.map(frame);

    // This point is above and to the left of the client, so it hits the frame alone. The capturer
    // has to look inside the frame for the window that carries WM_STATE.
    EXPECT_EQ(capturer.window_from_point(QPoint(305, 305)), inner);  // on the frame's title bar
    EXPECT_EQ(capturer.window_from_point(QPoint(400, 400)), inner);
    EXPECT_EQ(capturer.client_rect(inner), QRect(310, 330, 200, 140));
    // No frame extents are set here, so the outer rectangle has to come from the enclosing frame
    // window.
    EXPECT_EQ(capturer.window_rect(inner), QRect(300, 300, 220, 180));
    EXPECT_FALSE(capturer.is_iconic(inner));
    EXPECT_TRUE(capturer.is_viewable(inner));
}

// A window counts as iconic through either of two properties: WM_STATE holding IconicState, or
// _NET_WM_STATE listing the hidden atom. The hidden atom is put second in the list, so looking at
// the first entry alone would miss it.
TEST_F(CaptureTest, IconicStates) {
    const Window normal = client.show(QRect(10, 500, 20, 20), 0x111111);
    const Window iconic = client.show(QRect(40, 500, 20, 20), 0x111111);
    const Window hidden = client.show(QRect(70, 500, 20, 20), 0x111111);
    client.set_wm_state(normal, NormalState);
    client.set_wm_state(iconic, IconicState);
    client.set_net_wm_state(hidden, {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_HIDDEN"});
    EXPECT_FALSE(capturer.is_iconic(normal));
    EXPECT_TRUE(capturer.is_iconic(iconic));
    EXPECT_TRUE(capturer.is_iconic(hidden));

    const Window unmapped = client.make_window(QRect(100, 500, 20, 20), 0x111111);
    // Makes sure the server has created the window before the capturer asks about it over its
    // other connection.
    XSync(client.display, False);
    EXPECT_FALSE(capturer.is_viewable(unmapped));
    EXPECT_TRUE(capturer.is_viewable(normal));
}

TEST_F(CaptureTest, BmpBytesAreTheImagesBmpOnAndOffTheScreen) {
    const int w = screen.width(), h = screen.height();
    client.show(QRect(0, 0, 64, 48), 0x2040C0);
    client.show(QRect(w - 50, h - 40, 50, 40), 0xC08010);
    // Three bytes per pixel rarely fill a row to a multiple of four: 37 pixels take 111 bytes and
    // are padded to 112. The fourth area starts 5 pixels left of the screen and ends 6 pixels past
    // its right edge, so its rows need black at both ends.
    const QRect areas[] = {
        QRect(3, 5, 37, 21),             // inside; rows with padding
        QRect(-7, -3, 30, 20),           // over the top-left corner
        QRect(w - 33, h - 17, 45, 29),   // over the bottom-right corner
        QRect(-5, 10, w + 11, 3),        // wider than the screen
        QRect(w + 4, 0, 9, 6),           // wholly off it
    };
    for (const QRect& area : areas) {
        SCOPED_TRACE(testing::Message() << area.x() << "," << area.y() << " " << area.width() << "x" << area.height());
        // The direct path has to match encoding a captured image byte for byte, headers and row
        // padding included.
        const QByteArray direct = capturer.capture_bmp(area, false);
        EXPECT_EQ(direct, platform::encode_bmp24(capturer.capture(area)));
    }
}

TEST_F(CaptureTest, BmpBytesHeldByTheCallerStayAsTheyWere) {
    client.show(QRect(200, 200, 40, 40), 0x112233);
    const QRect area(205, 205, 20, 20);
    const QByteArray first = capturer.capture_bmp(area, false);
    // Building from pointer and length copies the bytes. A plain QByteArray copy would share its
    // buffer with first and change along with it, hiding the very overwrite this test looks for.
    const QByteArray copy(first.constData(), first.size());
    client.show(QRect(200, 200, 40, 40), 0x445566);
    const QByteArray second = capturer.capture_bmp(area, false);
    EXPECT_EQ(first, copy) << "the next capture does not write over bytes still held";
    EXPECT_NE(second, first);
    EXPECT_TRUE(pixels_not(platform::decode_bmp(second), 0xFF445566).isEmpty());
}

TEST_F(CaptureTest, VanishedWindowGivesFailedResultsNotAnExit) {
    const Window window = client.show(QRect(600, 600, 50, 50), 0x999999);
    client.set_utf8_title(window, "gone soon");
    // Shows that the window was known beforehand, so the failures below come from its destruction.
    ASSERT_TRUE(capturer.window_exists(window));
    XDestroyWindow(client.display, window);
    // The destruction must have reached the server before the capturer asks, or the window might
    // still be found.
    XSync(client.display, False);

    EXPECT_FALSE(capturer.window_exists(window));
    // Asking about a destroyed window makes the server send an error, and Xlib's default handler
    // for that ends the program. The queries must report failure by their return values instead.
    EXPECT_TRUE(capturer.window_rect(window).isEmpty());
    EXPECT_TRUE(capturer.client_rect(window).isEmpty());
    EXPECT_TRUE(capturer.window_title(window).isEmpty());
    EXPECT_FALSE(capturer.is_iconic(window));
    EXPECT_FALSE(capturer.is_viewable(window));
    EXPECT_FALSE(capturer.window_exists(0x7FFFFFF));
    // The connection still works.
    EXPECT_EQ(capturer.capture(QRect(0, 0, 4, 4)).size(), QSize(4, 4));
}

TEST_F(CaptureTest, CursorIsComposedWithItsHotSpotOnThePointer) {
    client.show(QRect(350, 250, 100, 100), 0x336699);
    client.warp_pointer(400, 300);
    EXPECT_EQ(capturer.pointer_position(), QPoint(400, 300));

    const auto cursor = capturer.cursor();
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->position, QPoint(400, 300));
    // The server's default cursor.
    EXPECT_EQ(cursor->image.size(), QSize(16, 16));
    EXPECT_EQ(cursor->hot_spot, QPoint(7, 7));

    const QRect area(380, 280, 40, 40);
    // Taken with the pointer over the area: a plain capture leaves the cursor out, so differences
    // in the next image come from drawing it.
    const QImage plain = capturer.capture(area);
    ASSERT_TRUE(pixels_not(plain, 0xFF336699).isEmpty());
    const QImage with_cursor = platform::decode_bmp(capturer.capture_bmp(area, true));
    // The cursor's corner is expected at 400 - 7 - 380 = 13 across and 300 - 7 - 280 = 13 down.
    // The changed area only has to lie within those 16 by 16 pixels, because transparent cursor
    // pixels change nothing.
    const QRect changed = pixels_not(with_cursor, 0xFF336699);
    ASSERT_FALSE(changed.isEmpty());
    // The cursor image's top-left lands at pointer - hot spot - area origin.
    EXPECT_TRUE(QRect(QPoint(400 - 7 - 380, 300 - 7 - 280), QSize(16, 16)).contains(changed)) << changed.x()
                                                                                             << "," << changed.y();
}

TEST(CaptureWithoutDisplay, EverythingFailsQuietly) {
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    ScreenCapturer capturer;
    // The variable is needed only while the capturer is constructed. It is put back before the
    // checks, so that other tests in the same process find their display again.
    qputenv("DISPLAY", display);
    EXPECT_FALSE(capturer.available());
    EXPECT_TRUE(capturer.screen_size().isEmpty());
    EXPECT_TRUE(capturer.capture(QRect(0, 0, 4, 4)).isNull());
    EXPECT_TRUE(capturer.capture_bmp(QRect(0, 0, 4, 4), true).isEmpty());
    EXPECT_FALSE(capturer.cursor().has_value());
    EXPECT_EQ(capturer.window_from_point(QPoint(1, 1)), 0u);
    EXPECT_TRUE(capturer.window_rect(1).isEmpty());
    EXPECT_TRUE(capturer.window_title(1).isEmpty());
    // Starting and ending a click watch must also be harmless without a connection, and polling in
    // between reports no click.
    capturer.begin_click_watch();
    EXPECT_FALSE(capturer.left_click_since_last_poll());
    capturer.end_click_watch();
}

TEST(CursorCompose, HotSpotLandsOnThePointerAndEdgesClip) {
    platform::CursorImage cursor;
    cursor.image = QImage(3, 3, QImage::Format_ARGB32_Premultiplied);
    cursor.image.fill(0xFFFFFFFFu);
    cursor.image.setPixel(1, 1, 0x00000000u);  // a transparent hot spot pixel
    cursor.hot_spot = QPoint(1, 1);
    cursor.position = QPoint(10, 10);

    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(kBlack);
    // The cursor's corner lands at 10 - 1 - 5 = 4, so it covers pixels 4 to 6 both ways. The
    // transparent pixel falls on (5, 5), which stays black.
    platform::draw_cursor(image, cursor, QPoint(5, 5));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool white = x >= 4 && x <= 6 && y >= 4 && y <= 6 && !(x == 5 && y == 5);
            EXPECT_EQ(image.pixel(x, y), white ? 0xFFFFFFFFu : kBlack) << x << "," << y;
        }

    QImage corner(4, 4, QImage::Format_RGB32);
    corner.fill(kBlack);
    platform::draw_cursor(corner, cursor, QPoint(10, 10));  // pointer on the image's top-left pixel
    // Here the corner lands at -1, so the cursor's first row and column are cut off and 2 by 2
    // pixels remain. The one at (0, 0) is the transparent pixel, but its white neighbours still
    // stretch the bounding box to that corner.
    EXPECT_EQ(pixels_not(corner, kBlack), QRect(0, 0, 2, 2));
}

TEST(ServerPixels, FastPathMatchesThePlainOneAndOtherLayoutsConvert) {
    constexpr int w = 37, h = 5;
    std::vector<std::uint32_t> data(static_cast<size_t>(w + 3) * h);
    auto* random = QRandomGenerator::global();
    for (auto& pixel : data) pixel = random->generate();
    platform::ServerPixelLayout layout;
    layout.bytes_per_line = (w + 3) * 4;
    // The targets are larger than the copied rectangle and it is placed at (2, 1), which leaves a
    // black margin on all sides. Comparing whole images thus also catches writes outside the
    // rectangle.
    QImage fast(w + 4, h + 2, QImage::Format_RGB32), plain(w + 4, h + 2, QImage::Format_RGB32);
    fast.fill(kBlack);
    plain.fill(kBlack);
    const auto* bytes = reinterpret_cast<const uchar*>(data.data());
    ASSERT_TRUE(platform::copy_server_pixels(bytes, layout, w, h, fast, QPoint(2, 1)));
    ASSERT_TRUE(platform::copy_server_pixels_scalar(bytes, layout, w, h, plain, QPoint(2, 1)));
    EXPECT_EQ(fast, plain);
    // The source's top byte is random, so this checks that it is replaced by full alpha.
    EXPECT_EQ(fast.pixel(2, 1), 0xFF000000u | (data[0] & 0xFFFFFF));

    // 16-bit 5-6-5: full channels scale to 255.
    const std::uint16_t rgb565[2] = {0xF800, 0x07FF};
    platform::ServerPixelLayout layout565;
    layout565.bits_per_pixel = 16;
    layout565.bytes_per_line = 4;
    layout565.red_mask = 0xF800;
    layout565.green_mask = 0x07E0;
    layout565.blue_mask = 0x001F;
    QImage small(2, 1, QImage::Format_RGB32);
    ASSERT_TRUE(platform::copy_server_pixels(reinterpret_cast<const uchar*>(rgb565), layout565, 2, 1, small,
                                             QPoint(0, 0)));
    EXPECT_EQ(small.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(small.pixel(1, 0), 0xFF00FFFFu);

    // A rectangle that does not fit, or a layout with a broken mask, copies nothing.
    EXPECT_FALSE(platform::copy_server_pixels(bytes, layout, w, h, small, QPoint(0, 0)));
    // A 2 by 1 rectangle fits the small image, so the refusal must come from the layout: the bits
    // of 0x00F0F0 do not form one unbroken run.
    platform::ServerPixelLayout broken = layout;
    broken.bits_per_pixel = 24;
    broken.green_mask = 0x00F0F0;
    EXPECT_FALSE(platform::copy_server_pixels(bytes, broken, 2, 1, small, QPoint(0, 0)));
}

TEST_F(CaptureTest, AQuickClickBetweenPollsIsSeen) {
    // The clicks land on a window of the test's own.
    client.show(QRect(700, 700, 40, 40), 0x777777);
    client.warp_pointer(720, 720);
    client.button(1, true);
    client.button(1, false);
    capturer.begin_click_watch();  // a click before the watch does not count
    EXPECT_FALSE(capturer.left_click_since_last_poll());

    client.button(1, true);
    client.button(1, false);
    // Press and release are both over by now, so the button's current state cannot reveal the
    // click. It has to be recorded as an event, which may take a moment to arrive, hence the wait.
    EXPECT_FALSE(capturer.left_button_down());
    EXPECT_TRUE(test_x11::wait_until([&] { return capturer.left_click_since_last_poll(); }));
    // The successful poll used up the click, so the same one is not reported twice.
    EXPECT_FALSE(capturer.left_click_since_last_poll());

    // Held down: seen at every poll.
    client.button(1, true);
    EXPECT_TRUE(capturer.left_button_down());
    EXPECT_TRUE(capturer.left_click_since_last_poll());
    EXPECT_TRUE(capturer.left_click_since_last_poll());
    client.button(1, false);
    capturer.end_click_watch();
    EXPECT_FALSE(capturer.left_click_since_last_poll());
}

}  // namespace
