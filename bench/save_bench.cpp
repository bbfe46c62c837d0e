// Full-HD GIF save: N frames of 1920 x 1080 in the working frame file, saved by the save
// window's own GIF routine (export_gif_frames: each frame read, composed to the board's size
// when it is not, and handed to our encoder, which reduces, analyses, places and compresses it),
// once with the frames' own colours and once reduced to 8 bits first, each plain and dithered.
// Printed: wall and CPU time, and each stage's time per frame, the stages that run strictly in
// order marked; the goal is at most 5 ms a frame for each of those. Exits with 1 when a save
// fails or misses the goal.
//
// Usage: bench_save_bench [--frames N] [--threads T] [--dir FOLDER]
//   --frames   frames of the animation (default 300)
//   --threads  the encoder's worker threads (default one per core)
//   --dir      where the working frame file goes (default a new folder under /tmp); removed
#include "board/main_board.h"
#include "board/work_boards.h"
#include "frames/export/save_window.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_table.h"
#include "frames/store/frame_table_owner.h"
#include "platform/board/drawing_board.h"
#include "platform/codecs/bmp.h"
#include "platform/codecs/gif_encoder.h"
#include "platform/sys/paths.h"

#include "bench_support.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

namespace {

using bench_support::Clock;
using bench_support::cpu_seconds;
using bench_support::seconds_since;

// A wallpaper of many colours: smooth waves with fine noise, as a photo has.
QImage wallpaper(int w, int h) {
    std::mt19937 rng(7);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double fx = x / double(w), fy = y / double(h);
            const double v = std::sin(7 * fx + 3 * std::sin(5 * fy)) * 0.5 + 0.5;
            const int noise = int(rng() % 7) - 3;
            row[x] = qRgb(std::clamp(int(40 + 120 * v + 60 * fy) + noise, 0, 255),
                          std::clamp(int(80 + 90 * std::sin(3 * fy + 2 * fx)) + noise, 0, 255),
                          std::clamp(int(150 + 80 * std::cos(4 * fx - 2 * fy)) + noise, 0, 255));
        }
    }
    return image;
}

// A playing video: a moving photo-like picture that changes all over every frame.
QImage video_frame(int w, int h, int t) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double fx = (x + 3.0 * t) / w, fy = y / double(h);
            const double v = std::sin(9 * fx + 2 * std::sin(4 * fy + 0.2 * t)) * 0.5 + 0.5;
            row[x] = qRgb(int(50 + 180 * v), int(60 + 120 * fy + 50 * v) % 256, int(120 + 100 * std::cos(5 * fx + 0.1 * t)));
        }
    }
    return image;
}

void draw_window(QPainter& p, QRect r, const QString& title) {
    p.fillRect(r, QColor(0xF4, 0xF4, 0xF4));
    p.setPen(QColor(0x70, 0x70, 0x70));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, QColor(0x00, 0x50, 0x90));
    g.setColorAt(1, QColor(0x40, 0x90, 0xD0));
    p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 26), g);
    p.setPen(Qt::white);
    p.drawText(QRect(r.left() + 10, r.top() + 1, r.width() - 20, 26), Qt::AlignVCenter, title);
}

// Frame i of a desktop: a still wallpaper, an editor being typed into, a log that scrolls, a
// video playing in a corner and the pointer moving.
QImage desktop_frame(const QImage& paper, int i, int count) {
    QImage frame = paper.copy();
    QPainter p(&frame);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    p.setFont(font);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QString text = QStringLiteral(
        "Screen recordings are mostly still: only the changed rectangle of each frame needs storing, "
        "and the rest stays as it was. The quick brown fox jumps over the lazy dog. ");
    draw_window(p, QRect(80, 60, 820, 620), QStringLiteral("notes.txt - Editor"));
    QString typed;
    for (int k = 0, n = std::min(2000, 4 + 3 * i); k < n; ++k) typed += text[k % text.size()];
    p.setPen(QColor(0x10, 0x10, 0x10));
    p.drawText(QRect(92, 96, 796, 570), Qt::TextWordWrap, typed);

    draw_window(p, QRect(960, 60, 880, 560), QStringLiteral("build.log"));
    p.setClipRect(QRect(962, 88, 876, 530));
    for (int line = 0; line < 40; ++line) {
        const int n = line + i / 2;  // a line more every second frame
        p.drawText(QPoint(972, 106 + 18 * line - (i % 2) * 9),
                   QStringLiteral("[%1] compiling part %2 of the program ... ok").arg(n, 5).arg(n * 7 % 1000));
    }
    p.setClipping(false);

    draw_window(p, QRect(1240, 660, 600, 372), QStringLiteral("video"));
    p.drawImage(QPoint(1242, 688), video_frame(596, 342, i));

    const double t = i / double(std::max(1, count - 1));
    bench_support::draw_cursor(p, QPointF(200 + 1400 * t, 500 + 300 * std::sin(6.28 * t)));
    p.end();
    return frame;
}

struct Run {
    int depth = 0;
    bool dither = false;
};

// One save through the save window's GIF routine (export_gif_frames); false when it failed or
// missed the goal.
bool save(const Run& run, int threads, const QString& folder) {
    platform::GifSettings settings;
    settings.width = board::main_board()->width();
    settings.height = board::main_board()->height();
    settings.threads = threads;
    platform::GifEncoder encoder;
    QFile out(folder + QStringLiteral("/saved.gif"));
    if (!out.open(QIODevice::WriteOnly) || !encoder.begin(settings, &out)) {
        std::printf("cannot begin the file\n");
        return false;
    }
    const int count = frames::frame_table.count();
    frames::GifExportSeconds driving;
    const double cpu_start = cpu_seconds();
    const Clock::time_point start = Clock::now();
    bool ok = frames::export_gif_frames(encoder, run.depth, run.dither, &driving);
    const Clock::time_point finish_at = Clock::now();
    ok = encoder.finish() && ok;
    const double finish_s = seconds_since(finish_at);
    const double wall = seconds_since(start);
    const double cpu = cpu_seconds() - cpu_start;
    const qint64 bytes = out.size();
    out.close();
    QFile::remove(out.fileName());
    const platform::GifStageSeconds t = encoder.stage_seconds();
    const auto ms = [count](double seconds) { return 1000.0 * seconds / count; };
    std::printf("%s%s: %s, %.1f MB, wall %.2f s, CPU %.2f s (%.1f cores)\n",
                run.depth ? "reduced to 8 bits first" : "the frames' own colours", run.dither ? ", dithered" : "",
                ok ? "saved" : "FAILED", bytes / 1e6, wall, cpu, wall > 0 ? cpu / wall : 0.0);
    const double serial[] = {ms(driving.reading), ms(driving.composing), ms(t.placing), ms(t.writing)};
    const double worst = *std::max_element(std::begin(serial), std::end(serial));
    const bool fast = worst <= 5.0;
    std::printf("   in order, per frame: reading %.2f ms, composing %.2f ms, placing %.2f ms, writing %.2f ms\n"
                "   (goal: each at most 5 ms: %s)\n",
                serial[0], serial[1], serial[2], serial[3], fast ? "ok" : "SLOW");
    std::printf("   on the workers, per frame: decoding and reducing %.2f ms, analysing %.2f ms, compressing %.2f ms\n"
                "   placing in all (every band of rows, the bands at once): %.2f ms\n",
                ms(t.reducing), ms(t.analysing), ms(t.compressing), ms(t.placing_work));
    std::printf("   the driving thread waited in add_frame %.2f ms a frame and %.2f s in finish\n\n",
                ms(driving.queuing), finish_s);
    return ok && fast;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int count = 300;
    int threads = 0;
    QString dir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            count = std::max(2, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::max(0, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            dir = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--frames N] [--threads T] [--dir FOLDER]\n", argv[0]);
            return 2;
        }
    }
    QTemporaryDir folder((dir.isEmpty() ? QStringLiteral("/tmp") : dir) + QStringLiteral("/save_bench-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a folder for the working frame file\n");
        return 1;
    }
    platform::set_program_folder_for_tests(folder.path());
    if (!frames::open_working_frame_file()) {
        std::fprintf(stderr, "cannot open the working frame file\n");
        return 1;
    }
    const int w = 1920, h = 1080;
    auto window = std::make_unique<QWidget>();
    auto* main_board = new platform::DrawingBoard(window.get());
    main_board->set_board_size(w, h);
    main_board->clear();
    board::set_main_board(main_board);
    board::make_work_boards(*main_board);

    std::printf("making %d frames of %d x %d (a still wallpaper, typing, a scrolling log, a video, the pointer)\n",
                count, w, h);
    const QImage paper = wallpaper(w, h);
    for (int i = 0; i < count; ++i) {
        if (!frames::add_frame_picture(platform::encode_bmp24(desktop_frame(paper, i, count)), 0, false, 40)) {
            std::fprintf(stderr, "cannot store frame %d (disk full?)\n", i + 1);
            return 1;
        }
    }
    std::printf("working file %.1f MB in %s\n\n", frames::frame_file_length() / 1e6, qPrintable(folder.path()));
    int status = 0;
    for (const Run& run : {Run{0, false}, Run{0, true}, Run{8, false}, Run{8, true}}) {
        if (!save(run, threads, folder.path())) status = 1;
    }

    frames::close_and_delete_working_frame_file();
    frames::owned_frame_table().clear();
    board::set_main_board(nullptr);
    window.reset();
    platform::set_program_folder_for_tests(QString());
    return status;
}
