// Export benchmark: N frames of 1280 x 720 (default 300, about 830 MB of 24-bit BMP pictures)
// exported as an AVI movie and as a self-playing EXE through the save window, each against a
// plain copy of the working frame file's bytes in the same run, with the peak memory of each.
// See bench/README.md.
//
// Usage: bench_export_bench [--frames N] [--dir FOLDER]
//   --frames  frames in the working file (default 300)
//   --dir     where the files go (default a new folder under /tmp); removed afterwards
#include "board/main_board.h"
#include "board/work_boards.h"
#include "frames/dialog_hooks.h"
#include "frames/export/save_window.h"
#include "frames/main_window_parts.h"
#include "frames/recording/recording_panel.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_table.h"
#include "frames/store/frame_table_owner.h"
#include "platform/board/drawing_board.h"
#include "platform/codecs/bmp.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"

#include "bench_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace {

using namespace bench_support;

constexpr int frame_width = 1280;
constexpr int frame_height = 720;

// Frame t: a diagonal gradient that moves a few pixels a frame, a bright bar sweeping across,
// and noise in the low bits of every channel, so that every frame differs and the compressor
// finds some, but not much, to gain.
QImage frame_image(int t) {
    QImage image(frame_width, frame_height, QImage::Format_RGB32);
    std::uint32_t state = 0x9E3779B9u * static_cast<std::uint32_t>(t + 1);
    const int bar = (t * 17) % frame_width;
    for (int y = 0; y < frame_height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < frame_width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int r = (x + 3 * t) & 0xFF;
            const int g = (y + 2 * t) & 0xFF;
            const int b = std::abs(x - bar) < 40 ? 0xF0 : ((x + y + 5 * t) >> 2) & 0xFF;
            const std::uint32_t noise = state & 0x070707u;
            row[x] = 0xFF000000u | ((std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b)) ^ noise);
        }
    }
    return image;
}

// Context for the EXE export: the same bytes through zlib at the level the container uses, read
// in the same chunks, the compressed bytes thrown away. Seconds, or -1 on a failure.
double deflate_only(const QString& from) {
    const Clock::time_point start = Clock::now();
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    z_stream z{};
    bool ok = in >= 0 && deflateInit(&z, Z_DEFAULT_COMPRESSION) == Z_OK;
    constexpr std::size_t chunk = std::size_t{4} << 20;
    const std::unique_ptr<char[]> buffer(new char[chunk]);
    const std::unique_ptr<unsigned char[]> out(new unsigned char[256 << 10]);
    bool last = false;
    while (ok && !last) {
        const ssize_t n = ::read(in, buffer.get(), chunk);
        if (n < 0) {
            ok = false;
            break;
        }
        last = n == 0;
        z.next_in = reinterpret_cast<Bytef*>(buffer.get());
        z.avail_in = static_cast<uInt>(n);
        int result = Z_OK;
        do {
            z.next_out = out.get();
            z.avail_out = 256 << 10;
            result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        } while (result != Z_STREAM_ERROR && (z.avail_out == 0 || (last && result != Z_STREAM_END)));
        ok = result != Z_STREAM_ERROR;
    }
    deflateEnd(&z);
    if (in >= 0) ::close(in);
    return ok ? seconds_since(start) : -1;
}

struct Run {
    double seconds = -1;
    double cpu = 0;  // of the whole process, while the run ran
    long before_kb = 0;
    long peak_kb = 0;
    qint64 output_bytes = 0;
};

// One line of times (an export against its baseline copy; a copy alone) and one of memory.
void print_run(const char* what, const Run& run, const Run* baseline, double frame_bytes,
               double total_bytes) {
    std::printf("%-12s %7.2f s (CPU %6.2f s)", what, run.seconds, run.cpu);
    if (baseline) {
        std::printf("  against the copy's %5.2f s: ratio %5.2f", baseline->seconds,
                    baseline->seconds > 0 ? run.seconds / baseline->seconds : 0.0);
    }
    if (run.output_bytes > 0) std::printf("  (output %.1f MB)", mb(double(run.output_bytes)));
    const double growth = double(run.peak_kb - run.before_kb) * 1024.0;
    std::printf("\n%-12s peak RSS %.1f MB, %.1f MB above the %.1f MB before it = %.1f frames,"
                " %.2f %% of all the frames' bytes\n",
                "", mb(double(run.peak_kb) * 1024.0), mb(growth), mb(double(run.before_kb) * 1024.0),
                growth / frame_bytes, 100.0 * growth / total_bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto args = bench_support::parse_file_bench_args(argc, argv, 300);
    if (!args) return 2;
    const int frame_count = args->frames;
    const auto scratch = bench_support::scratch_folder(args->dir, "export_bench");
    if (!scratch) return 1;
    QTemporaryDir& folder = *scratch;
    platform::set_program_folder_for_tests(folder.path());

    int status = 0;
    const auto finish = [&] {
        frames::set_progress_bar(nullptr);
        frames::file_dialog_hook = nullptr;
        platform::set_message_box_answerer(nullptr);
        frames::destroy_recording_panel();
        frames::close_and_delete_working_frame_file();
        frames::owned_frame_table().clear();
        board::set_main_board(nullptr);
        platform::set_program_folder_for_tests(QString());
        return status;
    };

    // The main window's parts that the exports use: the board (whose size the frames have),
    // its work boards and the progress bar.
    QWidget window;
    auto* main_board = new platform::DrawingBoard(&window);
    if (!main_board->set_board_size(frame_width, frame_height)) {
        std::fprintf(stderr, "cannot make a %d x %d board\n", frame_width, frame_height);
        status = 1;
        return finish();
    }
    main_board->clear();
    board::set_main_board(main_board);
    board::make_work_boards(*main_board);
    QProgressBar progress;
    frames::set_progress_bar(&progress);
    // The AVI rate comes from the recording panel; no recorded sound goes with the movies.
    // (The controls are found by name: the bench is built without the forms' generated headers.)
    QComboBox* rate_box = frames::recording_panel()->findChild<QComboBox*>(QStringLiteral("组合框_秒帧"));
    QCheckBox* sound_box = frames::recording_panel()->findChild<QCheckBox*>(QStringLiteral("选择框_录音"));
    if (!rate_box || !sound_box) {
        std::fprintf(stderr, "the recording panel lacks its rate or sound box\n");
        status = 1;
        return finish();
    }
    rate_box->setCurrentText(QStringLiteral("25"));
    sound_box->setChecked(false);

    // The save dialog answers with the path the bench asks for; the message boxes are read.
    QString answer;
    QString last_message;
    frames::file_dialog_hook = [&answer](int, QString& path, const QString&, const QString&,
                                         const QString&) {
        if (answer.isEmpty()) return false;
        path = answer;
        return true;
    };
    platform::set_message_box_answerer([&last_message](const QString& text, int, const QString&) {
        last_message = text;
        return int{platform::answer_ok};
    });

    if (!frames::open_working_frame_file()) {
        std::fprintf(stderr, "cannot open the working frame file in %s\n", qPrintable(folder.path()));
        status = 1;
        return finish();
    }
    std::printf("files in %s\n", qPrintable(folder.path()));

    // The working file, one frame in memory at a time.
    const Clock::time_point fill_start = Clock::now();
    for (int t = 0; t < frame_count; ++t) {
        if (!frames::add_frame_picture(platform::encode_bmp24(frame_image(t)), 0, false, 40)) {
            std::fprintf(stderr, "cannot store frame %d (disk full?)\n", t + 1);
            status = 1;
            return finish();
        }
    }
    const double total_bytes = double(frames::frame_file_length());
    const double frame_bytes = double(frames::frame_table.at(1).picture_length);
    std::printf("%d frames of %d x %d, %.2f MB each, working file %.1f MB (filled in %.1f s)\n\n",
                frame_count, frame_width, frame_height, mb(frame_bytes), mb(total_bytes),
                seconds_since(fill_start));

    PeakMeter meter;
    const auto measure = [&meter](const std::function<double()>& body) {
        ::sync();
        Run run;
        meter.start();
        run.before_kb = meter.before_kb();
        const double cpu_start = bench_support::cpu_seconds();
        run.seconds = body();
        run.cpu = bench_support::cpu_seconds() - cpu_start;
        run.peak_kb = meter.stop();
        return run;
    };
    const QString copy_path = folder.filePath(QStringLiteral("copy.bin"));
    const auto copy_run = [&] {
        return measure([&] { return plain_copy(frames::frame_file_path(), copy_path); });
    };
    // One export through the save window, as the save button runs it.
    const auto export_run = [&](bool avi, const QString& path) {
        Run run = measure([&] {
            answer = path;
            last_message.clear();
            frames::SaveWindow save_window;
            auto* format = save_window.findChild<QRadioButton*>(avi ? QStringLiteral("单选框_avi")
                                                                    : QStringLiteral("单选框_exe"));
            if (!format) return -1.0;
            format->click();
            const Clock::time_point start = Clock::now();
            save_window.save();
            const double took = seconds_since(start);
            return last_message == QStringLiteral("保存成功") ? took : -1.0;
        });
        run.output_bytes = QFileInfo(path).size();
        QFile::remove(path);
        return run;
    };

    // Each export between two copies, so that the copies see the machine as the export does;
    // the faster copy is its baseline.
    const Run avi_copy_before = copy_run();
    const Run avi = export_run(true, folder.filePath(QStringLiteral("movie.avi")));
    const Run avi_copy_after = copy_run();
    const Run exe = export_run(false, folder.filePath(QStringLiteral("movie.exe")));
    const Run exe_copy_after = copy_run();
    // No baseline for a goal: where the EXE export's time goes.
    ::sync();
    const double zlib_cpu_start = bench_support::cpu_seconds();
    const double zlib_seconds = deflate_only(frames::frame_file_path());
    const double zlib_cpu = bench_support::cpu_seconds() - zlib_cpu_start;
    for (const Run* copy : {&avi_copy_before, &avi_copy_after, &exe_copy_after}) {
        if (copy->seconds < 0) {
            std::fprintf(stderr, "the plain copy failed (disk full?)\n");
            status = 1;
            break;
        }
    }
    if (avi.seconds < 0) {
        std::fprintf(stderr, "the AVI export failed\n");
        status = 1;
    }
    if (exe.seconds < 0) {
        std::fprintf(stderr, "the EXE export failed\n");
        status = 1;
    }
    if (status == 0) {
        std::printf("peak memory: %s\n", meter.method());
        const auto faster = [](const Run& a, const Run& b) { return a.seconds <= b.seconds ? a : b; };
        const Run avi_baseline = faster(avi_copy_before, avi_copy_after);
        const Run exe_baseline = faster(avi_copy_after, exe_copy_after);
        print_run("plain copy", avi_copy_before, nullptr, frame_bytes, total_bytes);
        print_run("AVI export", avi, &avi_baseline, frame_bytes, total_bytes);
        print_run("plain copy", avi_copy_after, nullptr, frame_bytes, total_bytes);
        print_run("EXE export", exe, &exe_baseline, frame_bytes, total_bytes);
        print_run("plain copy", exe_copy_after, nullptr, frame_bytes, total_bytes);
        if (zlib_seconds > 0) {
            std::printf("zlib alone  %7.2f s (CPU %6.2f s)  (the frames' bytes through deflate at the container's"
                        " level, no file written): the EXE export takes %.2f times that\n",
                        zlib_seconds, zlib_cpu, exe.seconds / zlib_seconds);
        }
    }
    return finish();
}
