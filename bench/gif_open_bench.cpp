// Peak memory of "打开GIF动画" and of the split window on a long, large GIF: by default 300 frames
// on a 1920 × 1080 screen, what a 30 s recording at 10 frames a second exports. Goal: the
// program's peak under 800 MB for both, whatever the number of frames.
//
// Each measurement runs in a process of its own (the peak resident size, VmHWM, is a high-water
// mark),
// beside a baseline process that sets up the same windows and opens nothing; CPU time is
// printed beside wall time. The GIF is made first with the program's own encoder: a gradient
// background with a rectangle that moves from frame to frame.
//
// Usage: bench_gif_open_bench [--frames N] [--width W] [--height H] [--dir FOLDER]
#include "board/main_board.h"
#include "board/work_boards.h"
#include "frames/dialog_hooks.h"
#include "frames/editing/frame_panel.h"
#include "frames/import/gif_import.h"
#include "frames/main_window_parts.h"
#include "frames/store/frame_store.h"
#include "platform/board/drawing_board.h"
#include "platform/codecs/gif_encoder.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"

#include "bench_support.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/resource.h>

namespace {

using bench_support::ChildRun;
using bench_support::run_measure_child;
using Clock = std::chrono::steady_clock;

bool make_gif(const QString& path, int frames, int width, int height) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QImage background(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(background.scanLine(y));
        for (int x = 0; x < width; ++x) row[x] = qRgb(x * 255 / width, y * 255 / height, 128);
    }
    platform::GifSettings settings;
    settings.width = width;
    settings.height = height;
    platform::GifEncoder encoder;
    if (!encoder.begin(settings, &file)) return false;
    for (int i = 0; i < frames; ++i) {
        QImage frame = background;
        QPainter painter(&frame);
        painter.fillRect((i * 37) % (width - 200), (i * 23) % (height - 150), 200, 150,
                         QColor::fromHsv((i * 7) % 360, 200, 220));
        painter.end();
        platform::GifFrame gif_frame;
        gif_frame.image = frame;
        gif_frame.delay_hundredths = 10;
        if (!encoder.add_frame(gif_frame)) return false;
    }
    return encoder.finish() && file.flush();
}

// One measurement in this process: the windows a GIF opens into, then the way given.
int measure(const QString& way, const QString& gif, const QString& folder) {
    platform::set_program_folder_for_tests(folder);
    if (!frames::open_working_frame_file()) return 1;
    auto board = std::make_unique<platform::DrawingBoard>();
    board::set_main_board(board.get());
    board::make_work_boards(*board);
    QProgressBar progress;
    frames::set_progress_bar(&progress);
    frames::frame_panel();
    frames::file_dialog_hook = [gif](int, QString& path, const QString&, const QString&, const QString&) {
        path = gif;
        return true;
    };
    QString message;
    platform::set_message_box_answerer([&message](const QString& text, int, const QString&) {
        message = text;
        return int{platform::answer_ok};
    });
    const Clock::time_point start = Clock::now();
    if (way == QLatin1String("open")) {
        frames::open_gif();
    } else if (way == QLatin1String("split")) {
        frames::GifSplitWindow* window = frames::open_gif_split_window(nullptr);
        window->open_for_split();
        window->split();
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The peak of this program image: ru_maxrss would carry the parent's over from before exec.
    long peak_kb = -1;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) peak_kb = line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%ld %.3f %.3f %d %s\n", peak_kb, wall, cpu, frames::frame_table.count(),
                qPrintable(message.isEmpty() ? QStringLiteral("-") : message));
    frames::close_and_delete_working_frame_file();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--measure") == 0) {
        return measure(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                       QString::fromLocal8Bit(argv[4]));
    }
    int frame_count = 300;
    int width = 1920;
    int height = 1080;
    QString dir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frame_count = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc) {
            width = std::max(256, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--height") == 0 && i + 1 < argc) {
            height = std::max(256, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            dir = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--frames N] [--width W] [--height H] [--dir FOLDER]\n", argv[0]);
            return 2;
        }
    }
    QTemporaryDir folder((dir.isEmpty() ? QStringLiteral("/tmp") : dir) + QStringLiteral("/gif_open_bench-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a folder for the files\n");
        return 1;
    }
    const QString gif = folder.filePath(QStringLiteral("long.gif"));
    std::printf("making a GIF of %d frames of %d x %d ...\n", frame_count, width, height);
    std::fflush(stdout);
    if (!make_gif(gif, frame_count, width, height)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(gif));
        return 1;
    }
    std::printf("GIF file: %.1f MB; every frame held decoded would take %.0f MB\n",
                static_cast<double>(QFile(gif).size()) / 1e6,
                static_cast<double>(frame_count) * width * height * 4 / 1e6);

    const ChildRun baseline = run_measure_child({QStringLiteral("--measure"), QStringLiteral("idle"), gif, folder.path()});
    int status = baseline.peak_kb < 0 ? 1 : 0;
    std::printf("%-28s peak %7.1f MB\n", "baseline (windows only)", static_cast<double>(baseline.peak_kb) / 1024);
    for (const char* way : {"open", "split"}) {
        const ChildRun r = run_measure_child({QStringLiteral("--measure"), QString::fromLatin1(way), gif, folder.path()});
        const bool ok = r.peak_kb >= 0 && r.frames == frame_count && r.peak_kb < 800 * 1024;
        if (!ok) status = 1;
        std::printf("%-28s peak %7.1f MB (+%.1f over the baseline)  wall %6.2f s  cpu %6.2f s  "
                    "frames %d  message %s  (goal < 800 MB) %s\n",
                    way, static_cast<double>(r.peak_kb) / 1024,
                    static_cast<double>(r.peak_kb - baseline.peak_kb) / 1024, r.wall, r.cpu, r.frames,
                    qPrintable(r.message), ok ? "ok" : "FAILED");
    }
    return status;
}
