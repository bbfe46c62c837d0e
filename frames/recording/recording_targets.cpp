/*
 * Keeps what a recording records in one file-level state and turns it into BMP pictures. The
 * setters only store values; current_record_target() combines them with the checked menu items,
 * and capture_target_picture() asks it again at each call, so a changed choice takes effect with
 * the next picture. The screen grabs share one capturer, made on first use. The two choosers
 * change the menu checks that the next capture reads.
 */
#include "frames/recording/recording_targets.h"

#include "board/main_board.h"
#include "frames/main_window_parts.h"
#include "platform/codecs/bmp.h"
#include "platform/ui/message_box.h"

#include <memory>

namespace frames {

namespace {
RecordingTargetState target;
}  // namespace

const RecordingTargetState& recording_target_state() { return target; }
void set_record_board(bool on) { target.record_board = on; }
void set_record_client_area(bool on) { target.record_client_area = on; }
void set_record_window(platform::X11Window window) { target.record_window = window; }
void set_record_region(const RegionRect& region) { target.record_region = region; }
std::function<QByteArray(platform::X11Window)> client_area_capture_hook;

namespace {

std::unique_ptr<platform::ScreenCapturer> capturer;

// The pointer turns null when its action is destroyed, so an item that is gone counts as
// unchecked.
bool checked(const QPointer<QAction>& item) { return item && item->isChecked(); }

void set_checked(const QPointer<QAction>& item, bool on) {
    if (item) item->setChecked(on);
}

// A window that shows nothing gives no picture.
bool window_shows(platform::ScreenCapturer& capture, platform::X11Window window) {
    // Zero is ruled out first and existence next, so the later questions are put only for a window
    // that was just found.
    return window != 0 && capture.window_exists(window) && !capture.is_iconic(window) &&
           capture.is_viewable(window);
}

}  // namespace

platform::ScreenCapturer& screen_capturer() {
    // Made at the first request, so the display connection opens only when something needs it. The
    // reference handed out dangles after reopen_screen_capturer().
    if (!capturer) capturer = std::make_unique<platform::ScreenCapturer>();
    return *capturer;
}

void reopen_screen_capturer() {
    // The old capturer is destroyed before the new one is made, so the two connections never
    // overlap.
    capturer.reset();
    capturer = std::make_unique<platform::ScreenCapturer>();
}

QRect region_screen_rect(const RegionRect& region) {
    // Widened to 64 bits before subtracting, so extreme edges cannot overflow an int ahead of the
    // size test. Left 10 and right 19 give 10; right one less than left gives 0 and so an empty
    // rectangle.
    const qint64 width = qint64(region.right) - region.left + 1;
    const qint64 height = qint64(region.bottom) - region.top + 1;
    if (width < 1 || height < 1 || width > platform::kMaxPictureSide || height > platform::kMaxPictureSide) {
        return {};
    }
    return QRect(region.left, region.top, int(width), int(height));
}

RecordTarget current_record_target() {
    if (target.record_board) return RecordTarget::board;
    const RecordingParts& parts = recording_parts();
    // Should several items be checked at once, full screen wins over the window and the window
    // over the region.
    if (checked(parts.full_screen_item)) return RecordTarget::full_screen;
    if (checked(parts.window_item)) {
        return target.record_client_area ? RecordTarget::window_client_area : RecordTarget::window;
    }
    if (checked(parts.region_item)) return RecordTarget::region;
    return RecordTarget::none;
}

QByteArray capture_target_picture(QPoint& origin) {
    // Set before the early returns: a window that shows nothing leaves (0, 0). The client-area and
    // region cases set their origin even when the picture turns out empty.
    origin = QPoint(0, 0);
    platform::ScreenCapturer& capture = screen_capturer();
    switch (current_record_target()) {
    case RecordTarget::board: {
        // What the board shows, as a snapshot of its window.
        const platform::DrawingBoard* board = board::main_board();
        return board ? board->screen_bmp() : QByteArray();
    }
    case RecordTarget::full_screen:
        return capture.capture_bmp(QRect(QPoint(0, 0), capture.screen_size()), false);
    case RecordTarget::window: {
        if (!window_shows(capture, target.record_window)) return {};
        const QRect rect = capture.window_rect(target.record_window);
        origin = rect.topLeft();
        return capture.capture_bmp(rect, false);
    }
    case RecordTarget::window_client_area:
        origin = capture.client_rect(target.record_window).topLeft();
        return capture_client_area(target.record_window);
    case RecordTarget::region: {
        origin = QPoint(target.record_region.left, target.record_region.top);
        const QRect rect = region_screen_rect(target.record_region);
        // An empty region gives nothing, never the rest of the screen.
        if (rect.isEmpty()) return {};
        return capture.capture_bmp(rect, false);
    }
    case RecordTarget::none:
        break;
    }
    return {};
}

QByteArray capture_client_area(platform::X11Window window) {
    // The hook replaces the whole capture, the tests for no window and a minimised one included.
    if (client_area_capture_hook) return client_area_capture_hook(window);
    platform::ScreenCapturer& capture = screen_capturer();
    if (window == 0 || capture.is_iconic(window)) return {};
    const QRect rect = capture.client_rect(window);
    // A window that is gone has no client area; it would not do to capture the screen instead.
    if (rect.isEmpty()) return {};
    // One grab of the client rectangle, in the bitmap helper's layout: the pixels and the bytes
    // that capturing the screen and copying the client area's part out of it would give.
    return capture.capture_bmp(rect, false, platform::BmpHeader::with_colour_entry);
}

void choose_region_target() {
    const RecordingParts& parts = recording_parts();
    if (!parts.region_item || parts.region_item->isChecked()) return;
    // The stored region starts as all zeros, so a right edge of 0 is read as no region chosen yet;
    // the menu checks then stay as they were.
    if (target.record_region.right == 0) {
        platform::message_box(QString::fromUtf8(region_first_text), platform::mb_icon_information,
                              QString::fromUtf8(region_first_title), parts.main_window);
        return;
    }
    set_checked(parts.region_item, true);
    set_checked(parts.full_screen_item, false);
    set_checked(parts.window_item, false);
}

// Unlike the region, no earlier pick is asked for here: with record_window still 0 the window
// target just gives an empty picture.
void choose_window_target() {
    const RecordingParts& parts = recording_parts();
    if (!parts.window_item || parts.window_item->isChecked()) return;
    set_checked(parts.window_item, true);
    set_checked(parts.region_item, false);
    set_checked(parts.full_screen_item, false);
}

}  // namespace frames
