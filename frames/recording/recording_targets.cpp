#include "frames/recording/recording_targets.h"

#include "board/board_canvases.h"
#include "board/main_board.h"
#include "frames/main_window_parts.h"
#include "frames/recording/recording.h"
#include "frames/recording/recording_panel.h"
#include "platform/codecs/bmp.h"
#include "platform/ui/message_box.h"
#include "ui_recording_panel.h"

#include <memory>

namespace frames {

namespace {
RecordingTargetState target;
}  // namespace

const RecordingTargetState& recording_target_state() { return target; }
void set_record_board(bool on) { target.record_board = on; }
void set_record_window(platform::X11Window window) { target.record_window = window; }
void set_record_region(const RegionRect& region) { target.record_region = region; }
std::function<QByteArray(platform::X11Window)> client_area_capture_hook;

namespace {

constexpr int pick_interval_ms = 200;

// The selector's colours for a recording region (0x00BBGGRR): red frame, black tip border,
// green tip text.
constexpr std::uint32_t region_frame_colour = 0x000000FF;
constexpr std::uint32_t region_tip_border_colour = 0x00000000;
constexpr std::uint32_t region_tip_text_colour = 0x0000FF00;

std::unique_ptr<platform::ScreenCapturer> capturer;

bool checked(const QPointer<QAction>& item) { return item && item->isChecked(); }

void set_checked(const QPointer<QAction>& item, bool on) {
    if (item) item->setChecked(on);
}

// A window that shows nothing gives no picture.
bool window_shows(platform::ScreenCapturer& capture, platform::X11Window window) {
    return window != 0 && capture.window_exists(window) && !capture.is_iconic(window) &&
           capture.is_viewable(window);
}

void place_grips_if_shown() {
    if (QWidget* grip = board::grip_right(); grip && grip->isVisible()) board::place_board_grips();
}

}  // namespace

platform::ScreenCapturer& screen_capturer() {
    if (!capturer) capturer = std::make_unique<platform::ScreenCapturer>();
    return *capturer;
}

void reopen_screen_capturer() {
    capturer.reset();
    capturer = std::make_unique<platform::ScreenCapturer>();
}

QRect region_screen_rect(const RegionRect& region) {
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
    if (checked(parts.full_screen_item)) return RecordTarget::full_screen;
    if (checked(parts.window_item)) {
        const RecordingPanel* panel = existing_recording_panel();
        const bool client_area = panel && panel->ui()->选择框_客户区->isChecked();
        return client_area ? RecordTarget::window_client_area : RecordTarget::window;
    }
    if (checked(parts.region_item)) return RecordTarget::region;
    return RecordTarget::none;
}

QByteArray capture_target_picture(QPoint& origin) {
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

void select_record_region() {
    // Only while idle: a preview in the middle of a recording or playback would end it, and the
    // selector would cover what is being recorded.
    if (mode() != mode_idle) return;
    if (!open_region_selector(region_frame_colour, region_tip_border_colour, region_tip_text_colour)) {
        if (!screen_capturer().available()) {
            if (missing_service_hook) missing_service_hook(MissingService::x_display);
        }
        return;
    }
    const RegionRect chosen = take_selected_region();
    const QRect rect = region_screen_rect(chosen);
    // Too small to record: the region recorded so far stays.
    if (rect.width() < min_region_side || rect.height() < min_region_side) return;
    target.record_region = chosen;
    fit_next_capture();
    choose_region_target();
    // The selector ran its own event loop: something may have started meanwhile.
    if (begin_preview()) capture_frame();
    place_grips_if_shown();
}

void choose_region_target() {
    const RecordingParts& parts = recording_parts();
    if (!parts.region_item || parts.region_item->isChecked()) return;
    if (target.record_region.right == 0) {
        platform::message_box(QString::fromUtf8(region_first_text), platform::mb_icon_information,
                              QString::fromUtf8(region_first_title), parts.main_window);
        return;
    }
    set_checked(parts.region_item, true);
    set_checked(parts.full_screen_item, false);
    set_checked(parts.window_item, false);
}

void choose_window_target() {
    const RecordingParts& parts = recording_parts();
    if (!parts.window_item || parts.window_item->isChecked()) return;
    set_checked(parts.window_item, true);
    set_checked(parts.region_item, false);
    set_checked(parts.full_screen_item, false);
}

void pick_record_window() {
    platform::RuntimeTimer* timer = recording_parts().pick_timer;
    if (!timer) return;
    platform::ScreenCapturer& capture = screen_capturer();
    if (!timer->is_running()) {
        // Only while idle: the preview mode would end a recording or playback.
        if (mode() != mode_idle) return;
        if (!capture.available()) {
            if (missing_service_hook) missing_service_hook(MissingService::x_display);
            return;
        }
        begin_preview();
        // A click quicker than the timer's interval still counts.
        capture.begin_click_watch();
        timer->set_interval(pick_interval_ms);
        set_main_status_text(2, QString::fromUtf8(pick_window_hint));
    } else {
        timer->set_interval(0);
        capture.end_click_watch();
        // A cancelled pick leaves nothing to preview.
        end_preview();
    }
}

void window_pick_tick() {
    platform::RuntimeTimer* timer = recording_parts().pick_timer;
    platform::ScreenCapturer& capture = screen_capturer();
    if (mode() != mode_preview) {
        // A recording or playback started meanwhile: the pick is over, and the target of what
        // runs stays as it is.
        if (timer) timer->set_interval(0);
        capture.end_click_watch();
        return;
    }
    const QPoint pointer = capture.pointer_position();
    if (capture.left_click_since_last_poll()) {
        if (timer) timer->set_interval(0);
        capture.end_click_watch();
        target.record_window = capture.window_from_point(pointer);
        set_main_status_text(2, capture.window_title(target.record_window));
        choose_window_target();
        fit_next_capture();
        capture_frame();
        place_grips_if_shown();
        return;
    }
    set_main_status_text(2, capture.window_title(capture.window_from_point(pointer)));
}

}  // namespace frames
