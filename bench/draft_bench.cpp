// Draft benchmark: a draft of N frames of 1920 x 1080 (24-bit BMP, 6.2 MB each; 300 frames make
// about 1.9 GB) and a few shapes saved with write_draft and opened with open_draft_file, each
// against a plain copy of the same bytes read and written in the same chunk size, in the same
// run, with wall and CPU time and the peak memory. Goal: opening at most 1.5 times the copy of
// the draft; the program exits with 1 when it misses it. See bench/README.md.
//
// Usage: bench_draft_bench [--frames N] [--rounds R] [--dir FOLDER]
//   --frames  frames in the working file (default 40; 300 for the full 1.9 GB)
//   --rounds  runs of each operation, each after a run of its copy; the fastest counts (default 3)
//   --dir     where the files go (default a new folder under /tmp); removed afterwards
#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/shapes/shape_model.h"
#include "board/work_boards.h"
#include "frames/drafts/draft_file.h"
#include "frames/drafts/draft_file_commands.h"
#include "frames/editing/frame_panel.h"
#include "frames/main_window_parts.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_store_replacement.h"
#include "frames/store/frame_table.h"
#include "frames/store/frame_table_owner.h"
#include "platform/board/drawing_board.h"
#include "platform/codecs/bmp.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"

#include "bench_support.h"
#include "board/shapes/shape_state_owner.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace bench_support;

constexpr int frame_width = 1920;
constexpr int frame_height = 1080;

// Frame t: a gradient with a band that moves and the frame's number in its first pixels, so
// that every frame differs (a draft stores pictures as they are; their content costs nothing).
void paint_frame(QImage& image, int t) {
    for (int y = 0; y < frame_height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const bool band = (y + 7 * t) % frame_height < 40;
        for (int x = 0; x < frame_width; ++x) {
            row[x] = band ? qRgb(0xF0, 0x20, 0x20) : qRgb(x & 0xFF, y & 0xFF, (x + y + t) & 0xFF);
        }
    }
    image.setPixel(0, 0, 0xFF000000u | static_cast<QRgb>(t));
}

constexpr double open_goal = 1.5;

struct Run {
    double seconds = -1;  // wall; -1 when the run failed
    double cpu = 0;
    long before_kb = 0;
    long peak_kb = 0;
};

const Run& fastest(const std::vector<Run>& runs) {
    return *std::min_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        return a.seconds < b.seconds;
    });
}

double ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

void print_run(const char* what, const Run& run, const Run* baseline, double frame_bytes) {
    std::printf("%-26s %7.3f s wall %7.3f s CPU", what, run.seconds, run.cpu);
    if (baseline) {
        std::printf("   ratio %5.2f wall, %5.2f CPU", ratio(run.seconds, baseline->seconds),
                    ratio(run.cpu, baseline->cpu));
    }
    const double growth = double(run.peak_kb - run.before_kb) * 1024.0;
    std::printf("\n%-26s peak RSS %.1f MB, %.1f MB above the %.1f MB before = %.2f frames\n", "",
                mb(double(run.peak_kb) * 1024.0), mb(growth), mb(double(run.before_kb) * 1024.0),
                growth / frame_bytes);
}

// "--rounds R" taken out of the arguments; the rest is the file benchmarks' command line.
int take_rounds(int& argc, char** argv) {
    int rounds = 3;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return rounds;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = take_rounds(argc, argv);
    const auto args = bench_support::parse_file_bench_args(argc, argv, 40);
    if (!args) return 2;
    const int frame_count = args->frames;
    const auto scratch = bench_support::scratch_folder(args->dir, "draft_bench");
    if (!scratch) return 1;
    QTemporaryDir& folder = *scratch;
    platform::set_program_folder_for_tests(folder.path());

    int status = 0;
    QWidget window;
    auto* main_board = new platform::DrawingBoard(&window);
    const auto finish = [&] {
        frames::set_progress_bar(nullptr);
        platform::set_message_box_answerer(nullptr);
        frames::destroy_frame_panel();
        frames::close_and_delete_working_frame_file();
        frames::owned_frame_table().clear();
        board::owned_shape_state().shape_list.clear();
        board::set_main_board(nullptr);
        platform::set_program_folder_for_tests(QString());
        return status;
    };
    main_board->set_board_size(frame_width, frame_height);
    board::set_main_board(main_board);
    board::make_work_boards(*main_board);
    QProgressBar progress;
    frames::set_progress_bar(&progress);
    QString last_message;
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

    const Clock::time_point fill_start = Clock::now();
    QImage image(frame_width, frame_height, QImage::Format_RGB32);
    for (int t = 0; t < frame_count; ++t) {
        paint_frame(image, t);
        if (!frames::add_frame_picture(platform::encode_bmp24(image), 0, false, 40)) {
            std::fprintf(stderr, "cannot store frame %d (disk full?)\n", t + 1);
            status = 1;
            return finish();
        }
    }
    image = QImage();
    // A few shapes, one of them a picture, as a draft of real work has.
    board::ShapeRecord rectangle;
    rectangle.kind = board::ShapeKind::rectangle;
    rectangle.bounds = {10, 10, 300, 200};
    board::ShapeRecord text;
    text.kind = board::ShapeKind::text;
    text.bounds = {20, 20, 400, 60};
    text.text = QStringLiteral("草稿里的文字");
    board::ShapeRecord picture;
    picture.kind = board::ShapeKind::picture;
    picture.bounds = {100, 100, 500, 400};
    picture.picture = std::make_shared<const QImage>(QImage(400, 300, QImage::Format_RGB32));
    for (const board::ShapeRecord& shape : {rectangle, text, picture})
        board::owned_shape_state().shape_list.append(shape);

    const double total_bytes = double(frames::frame_file_length());
    const double frame_bytes = double(frames::frame_table.at(1).picture_length);
    std::printf("%d frames of %d x %d, %.2f MB each, working file %.1f MB (filled in %.1f s), 3 shapes\n\n",
                frame_count, frame_width, frame_height, mb(frame_bytes), mb(total_bytes),
                seconds_since(fill_start));

    PeakMeter meter;
    // Wall time until the operation returns. The old working file that an open lets go of is
    // freed on a thread of its own afterwards: its CPU time counts, and it is over before the
    // next run starts.
    const auto measure = [&meter](const std::function<bool()>& body) {
        ::sync();
        Run run;
        meter.start();
        run.before_kb = meter.before_kb();
        const double cpu_start = cpu_seconds();
        const Clock::time_point start = Clock::now();
        const bool ok = body();
        run.seconds = ok ? seconds_since(start) : -1.0;
        frames::FrameStoreReplacement::wait_for_old_files();
        run.cpu = cpu_seconds() - cpu_start;
        run.peak_kb = meter.stop();
        return run;
    };
    const QString draft_path = folder.filePath(QStringLiteral("bench.cg"));
    const QString copy_path = folder.filePath(QStringLiteral("copy.bin"));

    // The baseline: the same bytes read and written to a new file in the chunks the draft code
    // uses; the copy is removed after the clock has stopped. Saving syncs the draft before
    // renaming it into place, so its copies sync too; opening writes the frames into the
    // working file without a sync, and so do its copies.
    const auto copy_of = [&](const QString& from, bool sync) {
        const Run run = measure([&] {
            return copy_file_bytes(from, copy_path, sync, std::size_t{frames::DRAFT_COPY_CHUNK});
        });
        ::unlink(QFile::encodeName(copy_path).constData());
        return run;
    };
    std::vector<Run> save_copies, saves, open_copies, opens;
    for (int r = 0; r < rounds; ++r) {
        save_copies.push_back(copy_of(frames::frame_file_path(), true));
        saves.push_back(measure([&] { return frames::write_draft(draft_path) == frames::DraftSaveResult::saved; }));
    }
    const double draft_bytes = double(QFileInfo(draft_path).size());
    for (int r = 0; r < rounds; ++r) {
        open_copies.push_back(copy_of(draft_path, false));
        opens.push_back(measure([&] {
            last_message.clear();
            return frames::open_draft_file(draft_path) && last_message.isEmpty() &&
                   frames::frame_table.count() == frame_count &&
                   board::owned_shape_state().shape_list.count() == 3;
        }));
    }
    const auto failed = [](const std::vector<Run>& runs) {
        return std::any_of(runs.begin(), runs.end(), [](const Run& run) { return run.seconds < 0; });
    };
    if (failed(save_copies) || failed(open_copies)) {
        std::fprintf(stderr, "the plain copy failed (disk full?)\n");
        status = 1;
    }
    if (failed(saves)) {
        std::fprintf(stderr, "saving the draft failed\n");
        status = 1;
    }
    if (failed(opens)) {
        std::fprintf(stderr, "opening the draft failed or gave other frames: %s\n", qPrintable(last_message));
        status = 1;
    }
    if (status != 0) return finish();

    std::printf("draft %.1f MB, %d rounds, copies in %lld KiB chunks; peak memory: %s\n",
                mb(draft_bytes), rounds, static_cast<long long>(frames::DRAFT_COPY_CHUNK >> 10),
                meter.method());
    std::printf("the fastest run of each:\n");
    const Run& save_copy = fastest(save_copies);
    const Run& open_copy = fastest(open_copies);
    const Run& save = fastest(saves);
    const Run& open = fastest(opens);
    print_run("plain copy, synced", save_copy, nullptr, frame_bytes);
    print_run("save (write_draft)", save, &save_copy, frame_bytes);
    print_run("plain copy of the draft", open_copy, nullptr, frame_bytes);
    print_run("open (open_draft_file)", open, &open_copy, frame_bytes);
    const double open_ratio = ratio(open.seconds, open_copy.seconds);
    const bool open_ok = open_ratio <= open_goal;
    std::printf("\nopen: %.2f times the copy's wall time (goal <= %.1f: %s)\n", open_ratio, open_goal,
                open_ok ? "ok" : "SLOW");
    std::printf("every run (wall s): save copies");
    for (const Run& run : save_copies) std::printf(" %.3f", run.seconds);
    std::printf(", saves");
    for (const Run& run : saves) std::printf(" %.3f", run.seconds);
    std::printf("; open copies");
    for (const Run& run : open_copies) std::printf(" %.3f", run.seconds);
    std::printf(", opens");
    for (const Run& run : opens) std::printf(" %.3f", run.seconds);
    std::printf("\n");
    if (!open_ok) status = 1;
    return finish();
}
