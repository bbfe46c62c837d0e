#include "frames/recording/recording.h"

#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/panel/toolbar.h"
#include "board/shapes/shape_rendering.h"
#include "board/tools/board_grips.h"
#include "frames/dialog_hooks.h"
#include "frames/editing/frame_panel.h"
#include "frames/recording/recording_targets.h"
#include "frames/store/busy_guard.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_table.h"
#include "frames/store/frame_writer.h"
#include "platform/codecs/bmp.h"
#include "platform/media/private_folder.h"
#include "platform/media/sound_recorder.h"
#include "platform/text/number.h"
#include "platform/ui/message_box.h"
#include "ui_frame_panel.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QTreeWidget>

#include <chrono>
#include <cmath>

namespace frames {

std::function<void(MissingService)> missing_service_hook;

namespace {

RecordingStatus status;

constexpr double bytes_per_megabyte = 1048576.0;
// A size this close below the limit counts as reaching it.
constexpr double size_limit_tolerance = 0.0000001;
constexpr const char* tray_tip = "Welkmoor";

constexpr int pick_interval_ms = 200;

// The selector's colours for a recording region (0x00BBGGRR): red frame, black tip border,
// green tip text.
constexpr std::uint32_t region_frame_colour = 0x000000FF;
constexpr std::uint32_t region_tip_border_colour = 0x00000000;
constexpr std::uint32_t region_tip_text_colour = 0x0000FF00;

std::function<std::int64_t()> test_clock;
std::function<RecordingOptions()> options_source;
std::function<void()> state_listener;
QPointer<platform::SoundRecorder> recorder;
QMetaObject::Connection recording_tick_connection;
QMetaObject::Connection pick_tick_connection;

std::int64_t now_ms() {
    if (test_clock) return test_clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

platform::RuntimeTimer* recording_timer() { return recording_parts().recording_timer; }

void set_recording_timer(int ms) {
    if (platform::RuntimeTimer* timer = recording_timer()) timer->set_interval(ms);
}

// What a recording tick really waited, the timer's floor included.
int tick_interval() {
    const platform::RuntimeTimer* timer = recording_timer();
    return timer && timer->is_running() ? timer->effective_interval()
                                        : std::max(status.capture_interval, platform::RuntimeTimer::floor_ms);
}

bool item_checked(const QPointer<QAction>& item) { return item && item->isChecked(); }

void report_missing(MissingService service) {
    if (missing_service_hook) missing_service_hook(service);
}

// The size rounded half away from zero to two decimals, as shown and as the limit compares it.
double rounded_megabytes(double bytes) { return std::round(bytes / bytes_per_megabyte * 100.0) / 100.0; }

QString decimal_text(double value) {
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

// The size of a captured picture; empty when it is none. The BMP captures say it in their
// header, so that fitting the board to a full screen does not decode another copy of it.
QSize picture_size(const QByteArray& picture) {
    const auto* p = reinterpret_cast<const unsigned char*>(picture.constData());
    const auto field = [p](int at) {
        return std::int32_t(std::uint32_t(p[at]) | std::uint32_t(p[at + 1]) << 8 | std::uint32_t(p[at + 2]) << 16 |
                            std::uint32_t(p[at + 3]) << 24);
    };
    if (picture.size() >= 54 && p[0] == 'B' && p[1] == 'M' && field(14) == 40) {
        const std::int64_t width = field(18);
        const std::int64_t height = std::abs(std::int64_t(field(22)));
        const std::int64_t stride = (width * 3 + 3) / 4 * 4;
        // Our own 24-bit layout, whole: the header can be trusted.
        const int bits = p[28] | p[29] << 8;
        if (bits == 24 && field(30) == 0 && width > 0 && height > 0 && width <= platform::kMaxPictureSide &&
            height <= platform::kMaxPictureSide && field(10) == 54 && picture.size() >= 54 + stride * height) {
            return QSize(int(width), int(height));
        }
    }
    const QImage image = platform::decode_picture(picture);
    return image.isNull() ? QSize() : image.size();
}

// Makes picture the main board's background picture and shows it.
void show_board_background(const QByteArray& picture) {
    platform::DrawingBoard* board = board::main_board();
    if (!board) return;
    if (board->set_background_picture(picture)) board->clear();
}

QTreeWidget* frame_list() { return frame_panel(recording_parts().main_window)->ui()->帧列表框; }

void set_row_selected(int row, bool selected) {
    QTreeWidget* list = frame_list();
    if (QTreeWidgetItem* item = list->topLevelItem(row)) {
        item->setSelected(selected);
        if (selected) list->scrollToItem(item);
    }
}

bool recording_state(RecordingState state) {
    return state == RecordingState::recording || state == RecordingState::recording_paused;
}

// The record and pause buttons show the state anew.
void show_recording_state() {
    if (state_listener) state_listener();
}

void place_grips_if_shown() {
    if (QWidget* grip = board::grip_right(); grip && grip->isVisible()) board::place_board_grips();
}

void set_playback_buttons(bool play, bool stop, bool pause) {
    board::set_toolbar_button_enabled(board::toolbar_play, play);
    board::set_toolbar_button_enabled(board::toolbar_stop, stop);
    board::set_toolbar_button_enabled(board::toolbar_pause, pause);
}

// Sizes the cursor canvas for the target the recording starts with.
void prepare_cursor_canvas() {
    platform::ScreenCapturer& capturer = screen_capturer();
    QSize size;
    switch (current_record_target()) {
    case RecordTarget::full_screen:
        size = capturer.screen_size();
        break;
    case RecordTarget::window:
        size = capturer.window_rect(recording_target_state().record_window).size();
        break;
    case RecordTarget::window_client_area:
        size = capturer.client_rect(recording_target_state().record_window).size();
        break;
    case RecordTarget::region:
        size = region_screen_rect(recording_target_state().record_region).size();
        break;
    case RecordTarget::board:
    case RecordTarget::none:
        break;
    }
    status.capture_width = std::max(0, size.width());
    status.capture_height = std::max(0, size.height());
    // A fresh canvas each time, as a new compatible bitmap would be; black as one starts.
    if (status.capture_width > 0 && status.capture_height > 0 && status.capture_width <= platform::kMaxPictureSide &&
        status.capture_height <= platform::kMaxPictureSide) {
        status.cursor_canvas = QImage(status.capture_width, status.capture_height, QImage::Format_RGB32);
        status.cursor_canvas.fill(Qt::black);
    } else {
        status.cursor_canvas = QImage();
    }
}

// The picture composed with the cursor on the canvas, whose pixel (0, 0) shows origin.
QByteArray with_cursor(const QByteArray& picture, QPoint origin) {
    // A target that gave no picture stays empty, so that recording drops it.
    if (picture.isEmpty()) return picture;
    if (status.cursor_canvas.isNull()) prepare_cursor_canvas();
    if (status.cursor_canvas.isNull()) return picture;
    const QImage image = platform::decode_picture(picture);
    if (image.isNull()) return picture;
    {
        QPainter painter(&status.cursor_canvas);
        painter.drawImage(0, 0, image);
    }
    screen_capturer().draw_cursor_into(status.cursor_canvas, origin);
    return platform::encode_bmp24(status.cursor_canvas);
}

void restore_main_window() {
    const RecordingParts& parts = recording_parts();
    if (!parts.main_window || !parts.main_window->isMinimized()) return;
    if (parts.tray_icon) parts.tray_icon->hide();
    QWidget* window = parts.main_window;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->showNormal();
    window->activateWindow();
}

void minimise_main_window() {
    const RecordingParts& parts = recording_parts();
    if (!parts.main_window) return;
    QWidget* window = parts.main_window;
    // Hidden only where the tray icon can bring it back.
    const bool tray = parts.tray_icon && platform::TrayIcon::available();
    if (parts.tray_icon) parts.tray_icon->set_icon(window->windowIcon(), QString::fromLatin1(tray_tip));
    if (tray) parts.tray_icon->show(window->windowIcon(), QString::fromLatin1(tray_tip));
    window->setWindowState(window->windowState() | Qt::WindowMinimized);
    if (tray) window->hide();
}

void start_recording() {
    if (!recording_target_state().record_board && !screen_capturer().available()) {
        report_missing(MissingService::x_display);
        return;
    }
    if (playing()) stop_playback();
    // No working file under any name (a program folder nobody may write): nothing could be
    // stored, which is not a full disk.
    if (frame_file_no() == 0 && !reopen_working_frame_file()) {
        report_missing(MissingService::frame_file);
        return;
    }
    reset_frame_store();

    status.record_start = now_ms();
    status.state = RecordingState::recording;
    status.last_capture.clear();
    status.pending_delay = 0;

    const RecordingOptions options = recording_options();
    status.frame_limit = platform::text_to_int(options.frame_limit);
    status.size_limit_mb = platform::text_to_int(options.size_limit);
    status.recorded_bytes = 0;
    status.frame_counter = 1;
    status.capture_interval = std::max(1, capture_interval_from_panel());

    if (options.record_cursor && !recording_target_state().record_board) prepare_cursor_canvas();
    if (item_checked(recording_parts().minimise_item) && !options.record_board) {
        minimise_main_window();
    }
    status.fit_flag = true;
    // The buttons show the running recording before any box can open over it.
    show_recording_state();

    // The sound starts before the pictures: a box about a missing sound server then shows
    // before the first tick.
    if (recording_options().record_sound) {
        const QString path = platform::recorded_sound_path();
        if (path.isEmpty() || !platform::SoundRecorder::available() || !sound_recorder().start(path)) {
            report_missing(MissingService::sound_server);
        }
    }
    // The recording may have been stopped while the box was open.
    if (status.state != RecordingState::recording) return;
    set_recording_timer(status.capture_interval);
    if (QWidget* grip = board::grip_right(); grip && grip->isVisible()) board::hide_board_grips();
}

void stop_recording() {
    status.state = RecordingState::idle;
    // Every queued picture is stored before the table is shown.
    settle_frame_writes();
    const bool write_failed = take_frame_write_failure();
    frames_changed();
    // The ticks counted the frames and bytes they queued; a full disk stored fewer.
    double stored_bytes = 0;
    for (const FrameRecord& record : frame_table) stored_bytes += static_cast<double>(record.picture_length);
    set_main_status_text(1, QStringLiteral("帧数：") + QString::number(frame_table.count()));
    set_main_status_text(2, recorded_size_text(stored_bytes));
    set_recording_timer(0);
    // The capturer's picture buffers are for the ticks; the last picture stays in last_capture.
    screen_capturer().release_picture_buffers();

    // Also when the box was unchecked meanwhile: the sound that runs is kept.
    if (recorder && recorder->is_recording()) recorder->stop();

    show_recording_state();

    restore_main_window();

    if (!frame_table.empty()) {
        frame_panel(recording_parts().main_window);  // made on first use
        if (frame_table.count() >= 1) set_frame_list_current_row(0);
        show_current_frame();
    }
    // The disk is full: what was recorded is kept, and said once.
    if (write_failed) report_frame_write_failure();
}

// Stores a new capture of the running recording and stops it at a limit.
void store_recorded_capture(const QByteArray& capture) {
    FrameRecord record;
    record.delay_ms = status.pending_delay;
    // Written on the writer's thread; the record is added once it is, as one record more,
    // whatever was added or deleted in the list meanwhile.
    queue_frame_write(capture, record);

    status.recorded_bytes += static_cast<double>(capture.size());
    const double size = rounded_megabytes(status.recorded_bytes);
    set_main_status_text(1, QStringLiteral("帧数：") + QString::number(status.frame_counter));
    set_main_status_text(2, recorded_size_text(status.recorded_bytes));

    status.pending_delay = 0;
    status.last_capture = capture;

    const bool frames_reached = status.frame_limit != 0 && status.frame_counter >= status.frame_limit;
    const bool size_reached = status.size_limit_mb != 0 && size - status.size_limit_mb >= -size_limit_tolerance;
    if (frames_reached || size_reached) stop_recording();
    ++status.frame_counter;
}

void store_single_capture(const QByteArray& picture) {
    // A target that gave no picture adds no frame.
    if (picture.isEmpty()) return;
    status.frame_counter = frame_table.count() + 1;
    FrameRecord record;
    record.delay_ms = delay_box_delay();
    if (!append_frame_block(picture, record)) {
        report_frame_write_failure();
        return;
    }
    append_frame_record(record);
    frames_changed();
    show_frame_as_backdrop(status.frame_counter);
    // The new frame under the shapes, as every later redraw shows it.
    board::redraw_board(0);
}

void playback_tick() {
    const int n = status.frame_counter;
    if (n >= 1 && n <= frame_table.count()) {
        show_board_background(read_frame_picture(n));
        set_main_status_text(1, QStringLiteral("第") + QString::number(n) + QStringLiteral("帧"));
        if (n > 1) set_row_selected(n - 2, false);
        set_row_selected(n - 1, true);
        const int delay = frame_table.at(n).delay_ms;
        set_recording_timer(delay == 0 ? 1 : delay);
        status.frame_counter = n + 1;
        return;
    }
    if (recording_options().loop_playback) {
        set_row_selected(n - 2, false);
        status.frame_counter = 1;
        set_recording_timer(1);
    } else {
        stop_playback();
    }
}

}  // namespace

int capture_interval_from_text(const QString& text) {
    double interval = 0;
    const QString seconds_mark = QStringLiteral("秒");
    if (text.endsWith(seconds_mark)) {
        interval = std::trunc(platform::text_to_real(QStringView(text).chopped(seconds_mark.size())) * 1000.0);
    } else {
        const int per_second = platform::text_to_int(text);
        // Not a positive number: as fast as the timer goes.
        if (per_second <= 0) return 1;
        interval = std::trunc(1000.0 / per_second);
    }
    if (!(interval >= 1)) return 1;
    return interval > 2147483647.0 ? 2147483647 : static_cast<int>(interval);
}

int capture_interval_from_panel() { return capture_interval_from_text(recording_options().frames_per_second); }

void set_recording_options_source(std::function<RecordingOptions()> source) { options_source = std::move(source); }

RecordingOptions recording_options() { return options_source ? options_source() : RecordingOptions(); }

void set_recording_state_listener(std::function<void()> listener) { state_listener = std::move(listener); }

QString recorded_size_text(double bytes) {
    return QStringLiteral("大小：") + decimal_text(rounded_megabytes(bytes)) + QStringLiteral("Mb");
}

QString elapsed_time_text(std::int64_t elapsed_ms) {
    const std::int64_t seconds = elapsed_ms / 1000;
    return QStringLiteral("时长：") + QString::number(seconds / 60) + QStringLiteral("分") +
           QString::number(seconds % 60) + QStringLiteral("秒");
}

const RecordingStatus& recording_status() { return status; }

RecordMode mode() {
    switch (status.state) {
    case RecordingState::recording:
    case RecordingState::recording_paused:
        return mode_recording;
    case RecordingState::playing:
    case RecordingState::playback_paused:
        return mode_playing;
    case RecordingState::preview:
        return mode_preview;
    case RecordingState::idle:
        break;
    }
    return mode_idle;
}

bool playing() { return mode() == mode_playing; }

bool begin_preview() {
    if (status.state != RecordingState::idle) return false;
    status.state = RecordingState::preview;
    return true;
}

void end_preview() {
    if (status.state == RecordingState::preview) status.state = RecordingState::idle;
}

void fit_next_capture() { status.fit_flag = true; }

void recording_panel_destroyed() {
    if (!recording_state(status.state)) return;
    // Its buttons were the only way to stop it.
    status.state = RecordingState::idle;
    set_recording_timer(0);
}

bool recording_running() { return recording_state(status.state); }

void record_button() {
    if (!recording_running()) {
        start_recording();
    } else {
        stop_recording();
    }
}

void pause_button_click() {
    if (status.state == RecordingState::recording) {
        status.state = RecordingState::recording_paused;
        set_recording_timer(0);
        if (recorder && recorder->is_recording()) recorder->pause();
    } else if (status.state == RecordingState::recording_paused) {
        status.state = RecordingState::recording;
        set_recording_timer(status.capture_interval);
        if (recorder && recorder->is_recording()) recorder->resume();
    } else {
        return;
    }
    show_recording_state();
}

void select_record_region() {
    // Only while idle: a preview in the middle of a recording or playback would end it, and the
    // selector would cover what is being recorded.
    if (mode() != mode_idle) return;
    if (!open_region_selector(region_frame_colour, region_tip_border_colour, region_tip_text_colour)) {
        if (!screen_capturer().available()) {
            report_missing(MissingService::x_display);
        }
        return;
    }
    const RegionRect chosen = take_selected_region();
    const QRect rect = region_screen_rect(chosen);
    // Too small to record: the region recorded so far stays.
    if (rect.width() < min_region_side || rect.height() < min_region_side) return;
    set_record_region(chosen);
    fit_next_capture();
    choose_region_target();
    // The selector ran its own event loop: something may have started meanwhile.
    if (begin_preview()) capture_frame();
    place_grips_if_shown();
}

void pick_record_window() {
    platform::RuntimeTimer* timer = recording_parts().pick_timer;
    if (!timer) return;
    platform::ScreenCapturer& capture = screen_capturer();
    if (!timer->is_running()) {
        // Only while idle: the preview mode would end a recording or playback.
        if (mode() != mode_idle) return;
        if (!capture.available()) {
            report_missing(MissingService::x_display);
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
        set_record_window(capture.window_from_point(pointer));
        set_main_status_text(2, capture.window_title(recording_target_state().record_window));
        choose_window_target();
        fit_next_capture();
        capture_frame();
        place_grips_if_shown();
        return;
    }
    set_main_status_text(2, capture.window_title(capture.window_from_point(pointer)));
}

void capture_one_frame() {
    if (status.state != RecordingState::idle) return;
    if (!recording_target_state().record_board && !screen_capturer().available()) {
        report_missing(MissingService::x_display);
        return;
    }
    if (frame_file_no() == 0 && !reopen_working_frame_file()) {
        report_missing(MissingService::frame_file);
        return;
    }
    status.fit_flag = true;
    capture_frame();
}

void draw_capture_on_board(const QByteArray& picture) {
    platform::DrawingBoard* board = board::main_board();
    if (!board) return;
    const QImage image = platform::decode_picture(picture);
    if (image.isNull()) return;
    board->draw_picture(image, 0, 0, image.width(), image.height());
}

void capture_frame() {
    QPoint origin;
    const QByteArray picture = capture_target_picture(origin);
    const bool board_target = recording_target_state().record_board;

    if (status.fit_flag) {
        const QSize size = picture_size(picture);
        // An empty capture would make a board of 0 x 0: the board stays as it is, and the first
        // capture that gives a picture is the one fitted.
        if (size.width() > 0 && size.height() > 0) {
            status.fit_flag = false;
            platform::DrawingBoard* board = board::main_board();
            // A board of the capture's size already (the board itself recorded) is left as it
            // shows, so that the next capture is not a redraw of this one.
            if (board && board->size() == size) {
                board::resize_board_canvases();
            } else if (board && board->set_board_size(size.width(), size.height())) {
                board::board_size_changed();
            }
        }
    }
    if (item_checked(recording_parts().preview_item) && !board_target) show_board_background(picture);

    if (mode() == mode_recording) {
        QByteArray capture = picture;
        if (recording_options().record_cursor && !board_target) capture = with_cursor(picture, origin);
        status.pending_delay += tick_interval();
        if (capture == status.last_capture) return;
        // A target that stopped giving pictures (a window closed or minimised) stores no empty
        // frame; its time goes to the next picture that comes.
        if (capture.isEmpty()) return;
        store_recorded_capture(capture);
        return;
    }

    draw_capture_on_board(picture);
    if (status.state == RecordingState::preview) {
        status.state = RecordingState::idle;
    } else if (status.state == RecordingState::idle) {
        store_single_capture(picture);
    }
}

void recording_timer_tick() {
    // A long operation lets events run; the frames must not change under it. A recording tick
    // skipped meanwhile still counts toward the next frame's delay.
    if (frame_store_busy()) {
        if (mode() == mode_recording) status.pending_delay += tick_interval();
        return;
    }
    if (mode() == mode_recording) {
        collect_frame_writes();
        if (take_frame_write_failure()) {
            stop_recording();
            report_frame_write_failure();
            return;
        }
        capture_frame();
        set_main_status_text(3, elapsed_time_text(now_ms() - status.record_start));
    } else if (mode() == mode_playing) {
        playback_tick();
    }
}

void play_playback() {
    if (!playing()) {
        if (frame_table.empty()) {
            platform::message_box(QString::fromUtf8(nothing_to_play_text), platform::mb_icon_information,
                                  QString(), recording_parts().main_window);
            return;
        }
        if (recording_running()) record_button();
        status.frame_counter = 1;
        status.state = RecordingState::playing;
        frame_list()->clearSelection();
        set_recording_timer(1);
        set_playback_buttons(false, true, true);
    } else {
        status.state = RecordingState::playing;
        set_recording_timer(1);
        board::set_toolbar_button_enabled(board::toolbar_play, false);
        board::set_toolbar_button_enabled(board::toolbar_pause, true);
    }
}

void pause_playback() {
    // A recording is paused by its own button.
    if (recording_running()) return;
    if (playing()) status.state = RecordingState::playback_paused;
    set_recording_timer(0);
    board::set_toolbar_button_enabled(board::toolbar_pause, false);
    board::set_toolbar_button_enabled(board::toolbar_play, true);
}

void stop_playback() {
    // A recording is no playback: stopping it here would leave its buttons showing it.
    if (recording_running()) return;
    status.frame_counter = 0;
    status.state = RecordingState::idle;
    set_recording_timer(0);
    set_playback_buttons(true, false, false);
}

void play_stop_menu() {
    if (!playing()) {
        board::toolbar_click(board::toolbar_play);
    } else {
        stop_playback();
    }
}

void release_cursor_canvas() {
    status.cursor_canvas = QImage();
    status.capture_width = 0;
    status.capture_height = 0;
}

platform::SoundRecorder& sound_recorder() {
    if (!recorder) {
        // Owned by the main window (or the application), so it goes before the audio layer does.
        QObject* owner = recording_parts().main_window;
        if (!owner) owner = QCoreApplication::instance();
        recorder = new platform::SoundRecorder(owner);
    }
    return *recorder;
}

void install_recording(const RecordingParts& parts) {
    set_recording_parts(parts);
    QObject::disconnect(recording_tick_connection);
    QObject::disconnect(pick_tick_connection);
    if (parts.recording_timer) {
        recording_tick_connection = QObject::connect(parts.recording_timer, &platform::RuntimeTimer::tick,
                                                     parts.recording_timer, [] { recording_timer_tick(); });
    }
    if (parts.pick_timer) {
        pick_tick_connection = QObject::connect(parts.pick_timer, &platform::RuntimeTimer::tick, parts.pick_timer,
                                                [] { window_pick_tick(); });
    }
    // The toolbar and the menu are commands on the frames: not while a long operation runs.
    board::PlaybackHooks playback;
    playback.play = [] {
        if (frame_command_allowed()) play_playback();
    };
    playback.pause = [] {
        if (frame_command_allowed()) pause_playback();
    };
    playback.stop = [] {
        if (frame_command_allowed()) stop_playback();
    };
    board::install_playback_hooks(std::move(playback));
    stop_recording_hook = [] {
        if (recording_running()) record_button();
    };
}

void set_clock_for_tests(std::function<std::int64_t()> clock) { test_clock = std::move(clock); }

void set_recording_state_for_tests(RecordingState state) { status.state = state; }

void reset_recording_for_tests() { status = RecordingStatus(); }

void forget_last_capture() { status.last_capture.clear(); }

}  // namespace frames
