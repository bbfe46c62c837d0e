// Recording benchmark, on the X server that DISPLAY names (it starts none itself; see
// bench/README.md): what one recording tick costs on an unchanged full screen against a bare
// MIT-SHM grab, copy and compare measured in the same run; then a real recording of the full
// screen at a set rate, driven by the main window's timer, while a second X client of the
// bench's own changes the whole screen at every tick: frames stored per second, ticks lost and
// peak memory; then the client area of a window. Exits with 1 when a goal is missed (a tick
// over 2.5 times the bare grab, fewer than 0.99 of the bare loop's frames kept, a tick lost on
// tmpfs or in the client-area recording) or a step fails.
//
// Usage: bench_recording_bench [--ticks N] [--rounds R] [--seconds S[,S...]] [--fps F] [--dir FOLDER]
//   --ticks    ticks of each timed round of the first part (default 100)
//   --rounds   rounds of the first part, alternating baseline and recording; the best counts (5)
//   --seconds  lengths of the recordings of the second part, each against a bare loop of grab
//              and write of the same pictures to the same folder run just before it (default 20)
//   --fps      frames per second of that recording, as typed in the panel (default 25)
//   --dir      where the working frame file goes (default a new folder under /tmp); removed
#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/work_boards.h"
#include "frames/editing/frame_panel.h"
#include "frames/main_window_parts.h"
#include "frames/recording/recording.h"
#include "frames/recording/recording_panel.h"
#include "frames/recording/recording_targets.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_table.h"
#include "frames/store/frame_table_owner.h"
#include "frames/store/frame_writer.h"
#include "platform/board/drawing_board.h"
#include "platform/codecs/bmp.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/timer.h"
#include "platform/ui/tray_icon.h"

#include "bench_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

#include <linux/magic.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/vfs.h>

// Last: the X11 headers define names that Qt uses.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double mb(double bytes) { return bytes / 1e6; }

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long status_kb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// Resets the kernel's high-water mark of resident memory to the current size (false where
// that is refused); VmHWM then holds the peak since.
bool reset_peak() {
    ::malloc_trim(0);
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    const bool done = fd >= 0 && ::write(fd, "5", 1) == 1;
    if (fd >= 0) ::close(fd);
    return done;
}

// The baseline of a tick: MIT-SHM grab of the whole root into a segment of its own, a copy of
// the pixels out of it and a comparison with the previous copy. The least any recorder of the
// full screen does.
class BareGrab {
public:
    explicit BareGrab(Display* display) : display_(display) {
        const int screen = DefaultScreen(display);
        root_ = RootWindow(display, screen);
        width_ = DisplayWidth(display, screen);
        height_ = DisplayHeight(display, screen);
        if (!XShmQueryExtension(display)) return;
        image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                 nullptr, &info_, width_, height_);
        if (!image_) return;
        const std::size_t bytes = std::size_t(image_->bytes_per_line) * image_->height;
        info_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (info_.shmid < 0) return;
        info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
        info_.readOnly = False;
        if (info_.shmaddr == reinterpret_cast<char*>(-1)) return;
        attached_ = XShmAttach(display, &info_) != 0;
        XSync(display, False);
        shmctl(info_.shmid, IPC_RMID, nullptr);
        current_.resize(bytes);
        previous_.resize(bytes);
    }
    ~BareGrab() {
        if (attached_) XShmDetach(display_, &info_);
        if (image_) {
            if (info_.shmaddr && info_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(info_.shmaddr);
            image_->data = nullptr;
            XDestroyImage(image_);
        }
    }
    BareGrab(const BareGrab&) = delete;
    BareGrab& operator=(const BareGrab&) = delete;

    bool usable() const { return attached_; }
    // The last grab as bottom-up 24-bit rows padded to 4 bytes, a BMP's pixels behind its
    // 54-byte header (left zero): the bytes the recording stores of the same picture.
    void pack_rows(char* out) const {
        const int stride = (width_ * 3 + 3) / 4 * 4;
        for (int y = 0; y < height_; ++y) {
            const auto* from = reinterpret_cast<const unsigned char*>(previous_.data()) + std::size_t(y) * image_->bytes_per_line;
            auto* to = reinterpret_cast<unsigned char*>(out) + 54 + std::size_t(height_ - 1 - y) * stride;
            for (int x = 0; x < width_; ++x) {
                to[3 * x] = from[4 * x];
                to[3 * x + 1] = from[4 * x + 1];
                to[3 * x + 2] = from[4 * x + 2];
            }
        }
    }
    // One tick; true when the screen equals the previous tick's.
    bool tick() {
        XShmGetImage(display_, root_, image_, 0, 0, AllPlanes);
        std::memcpy(current_.data(), image_->data, current_.size());
        const bool same = std::memcmp(current_.data(), previous_.data(), current_.size()) == 0;
        current_.swap(previous_);
        return same;
    }

private:
    Display* display_;
    Window root_ = 0;
    int width_ = 0;
    int height_ = 0;
    XImage* image_ = nullptr;
    XShmSegmentInfo info_{};
    bool attached_ = false;
    std::vector<char> current_;
    std::vector<char> previous_;
};

// The other program on the screen: one window (over the whole screen, or at a given place)
// whose picture it changes on request.
class ScreenChanger {
public:
    explicit ScreenChanger(Display* display, QRect place = QRect()) : display_(display) {
        const int screen = DefaultScreen(display);
        if (place.isEmpty()) place = QRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
        XSetWindowAttributes attributes{};
        attributes.background_pixel = 0x406080;
        attributes.override_redirect = True;
        window_ = XCreateWindow(display, RootWindow(display, screen), place.x(), place.y(), unsigned(place.width()),
                                unsigned(place.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel | CWOverrideRedirect, &attributes);
        gc_ = XCreateGC(display, window_, 0, nullptr);
        XMapRaised(display, window_);
        XSync(display, False);
        width_ = place.width();
        height_ = place.height();
    }
    Window window() const { return window_; }
    ~ScreenChanger() {
        XFreeGC(display_, gc_);
        XDestroyWindow(display_, window_);
        XSync(display_, False);
    }
    ScreenChanger(const ScreenChanger&) = delete;
    ScreenChanger& operator=(const ScreenChanger&) = delete;

    // Picture n: a background colour of its own and a bar at a place of its own, so that every
    // picture differs from the one before all over the screen.
    void show(int n) {
        const unsigned long colour = 0x102030ul + std::uint32_t(n) * 0x030507ul;
        XSetWindowBackground(display_, window_, colour & 0xFFFFFFul);
        XClearWindow(display_, window_);
        XSetForeground(display_, gc_, ~colour & 0xFFFFFFul);
        XFillRectangle(display_, window_, gc_, (n * 37) % width_, 0, 64, unsigned(height_));
        XSync(display_, False);
    }

private:
    Display* display_;
    Window window_ = 0;
    GC gc_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

template <typename T>
T* child(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QString::fromUtf8(name));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs an X display: run it under Xvfb with DISPLAY set (see bench/README.md)\n");
        return 2;
    }
    // Our own windows stay off the screen being recorded.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int ticks = 100;
    int rounds = 5;
    std::vector<int> seconds_list{20};
    QString fps = QStringLiteral("25");
    QString dir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ticks") == 0 && i + 1 < argc) {
            ticks = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds_list.clear();
            for (const QByteArray& part : QByteArray(argv[++i]).split(',')) seconds_list.push_back(std::max(1, part.toInt()));
        } else if (std::strcmp(argv[i], "--fps") == 0 && i + 1 < argc) {
            fps = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            dir = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--ticks N] [--rounds R] [--seconds S[,S...]] [--fps F] [--dir FOLDER]\n",
                         argv[0]);
            return 2;
        }
    }

    Display* other = XOpenDisplay(nullptr);
    if (!other) {
        std::fprintf(stderr, "cannot open the display %s\n", qgetenv("DISPLAY").constData());
        return 2;
    }
    // Closed after everything that uses it.
    const std::unique_ptr<Display, int (*)(Display*)> other_closer(other, XCloseDisplay);
    frames::reopen_screen_capturer();
    platform::ScreenCapturer& capturer = frames::screen_capturer();
    const QSize screen = capturer.screen_size();
    if (!capturer.available() || screen.isEmpty()) {
        std::fprintf(stderr, "the recording cannot capture this display\n");
        return 2;
    }
    if (screen != QSize(1920, 1080)) {
        std::printf("note: the screen is %d x %d; the goals are for 1920 x 1080\n", screen.width(), screen.height());
    }

    QTemporaryDir folder((dir.isEmpty() ? QStringLiteral("/tmp") : dir) + QStringLiteral("/recording_bench-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a folder for the working frame file\n");
        return 1;
    }
    platform::set_program_folder_for_tests(folder.path());
    struct statfs where {};
    const bool on_tmpfs = ::statfs(QFile::encodeName(folder.path()).constData(), &where) == 0 &&
                          where.f_type == TMPFS_MAGIC;

    // The main window's parts that a recording drives: the board and its work boards, the
    // status bar, the target menu with "全屏" checked, the two timers, the tray icon, and the
    // recording and frame panels. Messages are printed, not shown.
    auto window = std::make_unique<QWidget>();
    auto* main_board = new platform::DrawingBoard(window.get());
    // At the screen's size already: fitting it to the first capture allocates nothing.
    main_board->set_board_size(screen.width(), screen.height());
    main_board->clear();
    board::set_main_board(main_board);
    board::make_work_boards(*main_board);
    auto* status_bar = new platform::StatusBar(window.get());
    status_bar->set_panels(4, 178);
    QAction full_screen, region, window_item, minimise, preview;
    for (QAction* item : {&full_screen, &region, &window_item, &minimise, &preview}) item->setCheckable(true);
    full_screen.setChecked(true);
    platform::TrayIcon tray;
    platform::RuntimeTimer recording_timer;
    platform::RuntimeTimer pick_timer;
    frames::RecordingParts parts;
    parts.main_window = window.get();
    parts.status_bar = status_bar;
    parts.full_screen_item = &full_screen;
    parts.region_item = &region;
    parts.window_item = &window_item;
    parts.minimise_item = &minimise;
    parts.preview_item = &preview;
    parts.tray_icon = &tray;
    parts.recording_timer = &recording_timer;
    parts.pick_timer = &pick_timer;
    frames::install_recording(parts);
    platform::set_message_box_answerer([](const QString& text, int, const QString&) {
        std::printf("message: %s\n", qPrintable(text));
        return int{platform::answer_ok};
    });
    frames::missing_service_hook = [](frames::MissingService service) {
        std::printf("missing: %s\n", service == frames::MissingService::x_display ? "X display" : "sound server");
    };
    frames::frame_panel(window.get());
    frames::RecordingPanel* panel = frames::recording_panel(window.get());

    int status = 0;
    const auto finish = [&] {
        recording_timer.set_interval(0);
        frames::destroy_recording_panel();
        frames::destroy_frame_panel();
        frames::set_recording_parts({});
        frames::missing_service_hook = nullptr;
        platform::set_message_box_answerer(nullptr);
        frames::close_and_delete_working_frame_file();
        frames::owned_frame_table().clear();
        board::set_main_board(nullptr);
        window.reset();
        platform::set_program_folder_for_tests(QString());
        return status;
    };

    // The panel's options, found by name (the bench is built without the forms' headers).
    auto* rate_box = child<QComboBox>(panel, "组合框_秒帧");
    auto* frames_box = child<QComboBox>(panel, "组合框_帧数");
    auto* size_box = child<QComboBox>(panel, "限大小");
    auto* cursor_box = child<QCheckBox>(panel, "选择框_记光标");
    auto* sound_box = child<QCheckBox>(panel, "选择框_录音");
    auto* board_box = child<QCheckBox>(panel, "选择框_录画板");
    auto* client_area_box = child<QCheckBox>(panel, "选择框_客户区");
    if (!rate_box || !frames_box || !size_box || !cursor_box || !sound_box || !board_box || !client_area_box) {
        std::fprintf(stderr, "the recording panel lacks one of its options\n");
        status = 1;
        return finish();
    }
    frames_box->setCurrentText(QStringLiteral("不限"));
    size_box->setCurrentText(QStringLiteral("不限"));
    cursor_box->setChecked(false);
    sound_box->setChecked(false);
    board_box->setChecked(false);
    frames::set_record_board(0);
    if (!frames::open_working_frame_file()) {
        std::fprintf(stderr, "cannot open the working frame file in %s\n", qPrintable(folder.path()));
        status = 1;
        return finish();
    }
    const double picture_bytes = 54.0 + double((screen.width() * 3 + 3) / 4 * 4) * screen.height();
    std::printf("screen %d x %d, one picture %.2f MB; working file in %s\n\n", screen.width(), screen.height(),
                mb(picture_bytes), qPrintable(folder.path()));

    ScreenChanger changer(other);
    changer.show(0);

    // ---- 1. one tick on an unchanged screen ----
    {
        BareGrab bare(other);
        if (!bare.usable()) {
            std::fprintf(stderr, "MIT-SHM is not usable on this display\n");
            status = 1;
            return finish();
        }
        rate_box->setCurrentText(QStringLiteral("25"));
        frames::record_button();
        // The first tick stores the one frame of the still screen; the timed ones compare.
        for (int i = 0; i < 5; ++i) {
            frames::recording_timer_tick();
            bare.tick();
        }
        double best_bare = 1e9;
        double best_tick = 1e9;
        bool all_same = true;
        for (int round = 0; round < rounds; ++round) {
            Clock::time_point start = Clock::now();
            for (int i = 0; i < ticks; ++i) all_same = bare.tick() && all_same;
            best_bare = std::min(best_bare, ms_since(start) / ticks);
            start = Clock::now();
            for (int i = 0; i < ticks; ++i) frames::recording_timer_tick();
            best_tick = std::min(best_tick, ms_since(start) / ticks);
        }
        const int stored = frames::frame_table.count();
        frames::record_button();
        // Nothing of this part's pictures stays for the next part's memory to hide in.
        frames::forget_last_capture();

        // Where a tick's time goes, for the record: the capture as the recording takes it (the
        // server's pixels straight into BMP rows), the comparison, and the general path (an
        // image first, then its BMP bytes) that a capture with the cursor drawn in takes.
        const QRect whole(QPoint(0, 0), screen);
        double capture_ms = 1e9, compare_ms = 1e9, general_ms = 1e9;
        QByteArray previous = capturer.capture_bmp(whole, false);
        previous.detach();
        for (int i = 0; i < ticks; ++i) {
            Clock::time_point start = Clock::now();
            const QByteArray bytes = capturer.capture_bmp(whole, false);
            capture_ms = std::min(capture_ms, ms_since(start));
            start = Clock::now();
            all_same = bytes == previous && all_same;
            compare_ms = std::min(compare_ms, ms_since(start));
            start = Clock::now();
            const QByteArray general = platform::encode_bmp24(capturer.capture(whole));
            general_ms = std::min(general_ms, ms_since(start));
            all_same = general == previous && all_same;
        }

        const double ratio = best_tick / best_bare;
        std::printf("1. one tick on an unchanged %d x %d screen (best of %d rounds of %d ticks)\n", screen.width(),
                    screen.height(), rounds, ticks);
        std::printf("   bare MIT-SHM grab + copy + compare  %6.2f ms\n", best_bare);
        std::printf("   recording tick (capture + BMP + compare)  %6.2f ms   ratio %.2f  (goal at most 2.5: %s)\n",
                    best_tick, ratio, ratio <= 2.5 ? "ok" : "SLOW");
        if (!(ratio <= 2.5)) status = 1;
        std::printf("   its parts, best single: capture into BMP bytes %.2f ms, comparison %.2f ms;\n"
                    "   the general path (image, then BMP bytes) %.2f ms\n",
                    capture_ms, compare_ms, general_ms);
        if (stored != 1 || !all_same) {
            std::printf("   note: the screen changed during the measurement (%d frames stored)\n", stored);
        }
        std::printf("\n");
    }
    frames::reopen_screen_capturer();  // and its spare picture goes

    // ---- 2. a recording whose screen changes at every tick, against a bare grab-and-write loop ----
    for (const int run_seconds : seconds_list) {
        rate_box->setCurrentText(fps);
        const int interval = frames::capture_interval_from_text(fps);
        const int runs_at = std::max(interval, platform::RuntimeTimer::floor_ms);

        // The peer: grab, pack into 24-bit rows and append to a file in the same folder, every
        // interval by the clock, on one thread; a tick whose time has passed is lost.
        long bare_kept = 0, bare_lost = 0;
        double bare_cpu = 0, bare_wall = 0;
        // Each side starts with nothing of the other's left to write back to the disk.
        Clock::time_point synced_at = Clock::now();
        ::sync();
        const double bare_sync_ms = ms_since(synced_at);
        {
            BareGrab bare(other);
            const QByteArray name = QFile::encodeName(folder.path() + QStringLiteral("/bare.bin"));
            const int out = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            std::vector<char> rows(static_cast<std::size_t>(picture_bytes));
            const double cpu_start = bench_support::cpu_seconds();
            const Clock::time_point start = Clock::now();
            const auto period = std::chrono::milliseconds(runs_at);
            Clock::time_point due = start;
            const long ticks_due = long(run_seconds) * 1000 / runs_at;
            for (long n = 0; n < ticks_due && out >= 0 && bare.usable(); ++n, due += period) {
                if (Clock::now() > due + period) {
                    ++bare_lost;
                    continue;
                }
                std::this_thread::sleep_until(due);
                bare.tick();
                bare.pack_rows(rows.data());
                if (!bench_support::write_all(out, rows.data(), rows.size())) break;
                ++bare_kept;
                changer.show(int(n) + 1);
            }
            bare_wall = ms_since(start);
            bare_cpu = bench_support::cpu_seconds() - cpu_start;
            if (out >= 0) ::close(out);
            ::unlink(name.constData());
        }

        int tick_count = 0;
        Clock::time_point first_tick;
        Clock::time_point last_tick;
        double longest_gap = 0;
        long late_ticks = 0;
        std::vector<long> rss_each_second;
        // Runs after the recording's own handler of the same tick (connected later): the next
        // tick sees a new screen.
        const QMetaObject::Connection counter =
            QObject::connect(&recording_timer, &platform::RuntimeTimer::tick, &recording_timer, [&] {
                const Clock::time_point now = Clock::now();
                if (tick_count == 0) {
                    first_tick = now;
                } else {
                    const double gap = std::chrono::duration<double, std::milli>(now - last_tick).count();
                    longest_gap = std::max(longest_gap, gap);
                    if (gap > 1.5 * runs_at) ++late_ticks;
                }
                last_tick = now;
                ++tick_count;
                if (tick_count % std::max(1, 1000 / runs_at) == 0) rss_each_second.push_back(status_kb("VmRSS"));
                changer.show(tick_count);
            });

        synced_at = Clock::now();
        ::sync();
        const double recording_sync_ms = ms_since(synced_at);
        const bool exact_peak = reset_peak();
        const long before_kb = status_kb("VmRSS");
        long sampled_peak_kb = before_kb;
        QEventLoop loop;
        QTimer sampler;  // only where the kernel's high-water mark cannot be reset
        if (!exact_peak) {
            QObject::connect(&sampler, &QTimer::timeout, [&] { sampled_peak_kb = std::max(sampled_peak_kb, status_kb("VmRSS")); });
            sampler.start(5);
        }
        const double cpu_start = bench_support::cpu_seconds();
        const Clock::time_point start = Clock::now();
        long peak_kb = 0;
        double elapsed_ms = 0;
        double stop_ms = 0;
        frames::record_button();
        QTimer::singleShot(run_seconds * 1000, Qt::PreciseTimer, &loop, [&] {
            elapsed_ms = ms_since(start);
            // The peak of the recording itself; the stop then reads the first frame back to
            // show it, which is not part of recording.
            peak_kb = exact_peak ? status_kb("VmHWM") : std::max(sampled_peak_kb, status_kb("VmRSS"));
            const Clock::time_point stop_start = Clock::now();
            frames::record_button();
            stop_ms = ms_since(stop_start);
            loop.quit();
        });
        loop.exec();
        const double recording_cpu = bench_support::cpu_seconds() - cpu_start;
        QObject::disconnect(counter);

        const int stored = frames::frame_table.count();
        const double span_ms =
            tick_count > 1 ? std::chrono::duration<double, std::milli>(last_tick - first_tick).count() : 0;
        const long expected = tick_count > 0 ? std::lround(span_ms / runs_at) + 1 : 0;
        const long lost = std::max(0L, expected - tick_count);
        const double kept_ratio = bare_kept > 0 ? double(stored) / double(bare_kept) : 0;
        std::printf("2. recording %d s of the full screen at \"%s\" frames per second (a tick every %d ms), the\n"
                    "   screen changed after every tick; working file in %s\n",
                    run_seconds, qPrintable(fps), runs_at, qPrintable(folder.path()));
        std::printf("   dirty pages written back before each side (sync): %.2f s before the loop, %.2f s before\n"
                    "   the recording\n",
                    bare_sync_ms / 1000.0, recording_sync_ms / 1000.0);
        std::printf("   bare grab + write loop: frames kept %ld, ticks lost %ld; wall %.2f s, CPU %.2f s\n", bare_kept,
                    bare_lost, bare_wall / 1000.0, bare_cpu);
        std::printf("   recording: ticks %d in %.2f s, frames stored %d = %.1f per second; working file %.1f MB;\n"
                    "   CPU %.2f s (ratio to the bare loop %.2f); the stop, with the queued writes, %.1f ms\n",
                    tick_count, elapsed_ms / 1000.0, stored, stored / (elapsed_ms / 1000.0),
                    mb(double(frames::frame_file_length())), recording_cpu,
                    bare_cpu > 0 ? recording_cpu / bare_cpu : 0.0, stop_ms);
        const bool kept_enough = kept_ratio >= 0.99;
        // A disk may stall a write for longer than the writer's queue rides out; tmpfs does not.
        const bool lost_ok = lost == 0 || !on_tmpfs;
        std::printf("   frames stored / bare loop's kept %.3f  (goal at least 0.99: %s); ticks lost %ld (goal none\n"
                    "   on tmpfs: %s); from the first tick to the last %ld were due; ticks later than half an\n"
                    "   interval %ld; longest gap between two ticks %.1f ms\n",
                    kept_ratio, kept_enough ? "ok" : "SLOW", lost,
                    !on_tmpfs ? "not on tmpfs" : lost == 0 ? "ok" : "LOST", expected, late_ticks, longest_gap);
        if (!kept_enough || !lost_ok) status = 1;
        const double growth = double(peak_kb - before_kb) * 1024.0;
        // The capturer's MIT-SHM segment (one 32-bit screen) is made again by the first tick.
        const double segment = 4.0 * screen.width() * screen.height();
        std::printf("   peak RSS %.1f MB (%s), %.1f MB above the %.1f MB before:\n"
                    "   the %.2f MB MIT-SHM segment and %.2f pictures of %.2f MB (the writer's queue holds %d)\n",
                    mb(double(peak_kb) * 1024.0), exact_peak ? "VmHWM reset before the run" : "VmRSS every 5 ms",
                    mb(growth), mb(double(before_kb) * 1024.0), mb(segment), (growth - segment) / picture_bytes,
                    mb(picture_bytes), frames::frame_write_queue_length);
        std::printf("   RSS each second (MB):");
        for (long kb : rss_each_second) std::printf(" %.1f", mb(double(kb) * 1024.0));
        std::printf("\n");
        if (stored != tick_count) {
            std::printf("   note: %d ticks stored no frame\n", tick_count - stored);
        }
        // The next run starts from an empty file.
        frames::reset_frame_store();
        frames::forget_last_capture();
        std::printf("\n");
    }

    // ---- 3. the client area of an 800 x 600 window ----
    {
        const QRect place(100, 80, 800, 600);
        ScreenChanger client(other, place);
        client.show(0);
        frames::reopen_screen_capturer();
        platform::ScreenCapturer& capture = frames::screen_capturer();
        frames::set_record_window(client.window());
        full_screen.setChecked(false);
        window_item.setChecked(true);
        client_area_box->setChecked(true);

        // One capture: the client-area capture against a plain capture of the same rectangle.
        const QRect rect = capture.client_rect(client.window());
        double best_direct = 1e9;
        double best_client = 1e9;
        bool same = true;
        for (int round = 0; round < rounds; ++round) {
            Clock::time_point start = Clock::now();
            for (int i = 0; i < ticks; ++i) same = !capture.capture_bmp(rect, false).isEmpty() && same;
            best_direct = std::min(best_direct, ms_since(start) / ticks);
            start = Clock::now();
            for (int i = 0; i < ticks; ++i) same = !frames::capture_client_area(client.window()).isEmpty() && same;
            best_client = std::min(best_client, ms_since(start) / ticks);
        }
        std::printf("3. the client area of an %d x %d window\n", rect.width(), rect.height());
        std::printf("   plain capture of the rectangle %6.2f ms, client-area capture %6.2f ms   ratio %.2f%s\n",
                    best_direct, best_client, best_client / best_direct, same ? "" : "  (a capture failed)");

        // A recording of it at F frames per second, the window repainted after every tick.
        rate_box->setCurrentText(fps);
        const int runs_at = std::max(frames::capture_interval_from_text(fps), platform::RuntimeTimer::floor_ms);
        int tick_count = 0;
        Clock::time_point first_tick;
        Clock::time_point last_tick;
        const QMetaObject::Connection counter =
            QObject::connect(&recording_timer, &platform::RuntimeTimer::tick, &recording_timer, [&] {
                last_tick = Clock::now();
                if (tick_count++ == 0) first_tick = last_tick;
                client.show(tick_count);
            });
        QEventLoop loop;
        const int recorded_seconds = std::min(seconds_list.front(), 5);
        frames::record_button();
        QTimer::singleShot(recorded_seconds * 1000, Qt::PreciseTimer, &loop, [&] {
            frames::record_button();
            loop.quit();
        });
        loop.exec();
        QObject::disconnect(counter);
        const double span_ms =
            tick_count > 1 ? std::chrono::duration<double, std::milli>(last_tick - first_tick).count() : 0;
        const long expected = tick_count > 0 ? std::lround(span_ms / runs_at) + 1 : 0;
        const long lost = std::max(0L, expected - tick_count);
        std::printf("   recording %d s at \"%s\" frames per second: ticks %d, frames stored %d, ticks lost %ld"
                    "  (goal none: %s)\n",
                    recorded_seconds, qPrintable(fps), tick_count, frames::frame_table.count(), lost,
                    lost == 0 ? "ok" : "SLOW");
        if (lost != 0) status = 1;
    }
    return finish();
}
