// Draft benchmark: a draft of N frames of 1920 x 1080 (24-bit BMP, 6.2 MB each; 300 frames make
// about 1.9 GB) and a few shapes saved with write_draft and opened with open_draft_file, each
// against a plain copy of the same bytes in the same run, with wall and CPU time and the peak
// memory of each. See bench/README.md.
//
// Usage: bench_draft_bench [--frames N] [--dir FOLDER]
//   --frames  frames in the working file (default 40; 300 for the full 1.9 GB)
//   --dir     where the files go (default a new folder under /tmp); removed afterwards
#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/shape_model.h"
#include "board/work_boards.h"
#include "frames/draft_file_commands.h"
#include "frames/frame_panel.h"
#include "frames/frame_store.h"
#include "frames/frame_table.h"
#include "frames/main_window_parts.h"
#include "platform/board/drawing_board.h"
#include "platform/codecs/bmp.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"

#include "bench_support.h"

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

struct Run {
    double seconds = -1;
    double cpu = 0;
    long before_kb = 0;
    long peak_kb = 0;
};

void print_run(const char* what, const Run& run, const Run* baseline, double frame_bytes) {
    std::printf("%-28s %7.2f s wall %7.2f s CPU", what, run.seconds, run.cpu);
    if (baseline) {
        std::printf("   ratio %5.2f against the copy's %.2f s", baseline->seconds > 0 ? run.seconds / baseline->seconds : 0.0,
                    baseline->seconds);
    }
    const double growth = double(run.peak_kb - run.before_kb) * 1024.0;
    std::printf("\n%-28s peak RSS %.1f MB, %.1f MB above the %.1f MB before = %.2f frames\n", "",
                mb(double(run.peak_kb) * 1024.0), mb(growth), mb(double(run.before_kb) * 1024.0),
                growth / frame_bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
        frames::frame_table.clear();
        board::shape_list.clear();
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
    rectangle.kind = board::kind_rectangle;
    rectangle.bounds = {10, 10, 300, 200};
    board::ShapeRecord text;
    text.kind = board::kind_text;
    text.bounds = {20, 20, 400, 60};
    text.text = QStringLiteral("草稿里的文字");
    board::ShapeRecord picture;
    picture.kind = board::kind_picture;
    picture.bounds = {100, 100, 500, 400};
    picture.picture = std::make_shared<const QImage>(QImage(400, 300, QImage::Format_RGB32));
    for (const board::ShapeRecord& shape : {rectangle, text, picture}) board::shape_list.append(shape);

    const double total_bytes = double(frames::frame_file_length());
    const double frame_bytes = double(frames::frame_table.at(1).picture_length);
    std::printf("%d frames of %d x %d, %.2f MB each, working file %.1f MB (filled in %.1f s), 3 shapes\n\n",
                frame_count, frame_width, frame_height, mb(frame_bytes), mb(total_bytes),
                seconds_since(fill_start));

    PeakMeter meter;
    const auto measure = [&meter](const std::function<double()>& body) {
        ::sync();
        Run run;
        meter.start();
        run.before_kb = meter.before_kb();
        const double cpu_start = cpu_seconds();
        run.seconds = body();
        run.cpu = cpu_seconds() - cpu_start;
        run.peak_kb = meter.stop();
        return run;
    };
    const QString draft_path = folder.filePath(QStringLiteral("bench.cg"));
    const QString copy_path = folder.filePath(QStringLiteral("copy.bin"));

    // Saving syncs the draft before renaming it into place, so its copies sync too. Opening
    // writes the frames into the working file without a sync; so do its copies. Each operation
    // runs between two copies, and the faster of them is its baseline.
    const auto copy_of = [&](const QString& from, bool sync) {
        return measure([&] { return plain_copy(from, copy_path, sync); });
    };
    const Run save_copy_before = copy_of(frames::frame_file_path, true);
    const Run save = measure([&] {
        const Clock::time_point start = Clock::now();
        const bool ok = frames::write_draft(draft_path) == frames::DraftSaveResult::saved;
        return ok ? seconds_since(start) : -1.0;
    });
    const Run save_copy_after = copy_of(frames::frame_file_path, true);
    const double draft_bytes = double(QFileInfo(draft_path).size());
    const Run open_copy_before = copy_of(draft_path, false);
    const Run open = measure([&] {
        last_message.clear();
        const Clock::time_point start = Clock::now();
        const bool ok = frames::open_draft_file(draft_path);
        return ok && last_message.isEmpty() ? seconds_since(start) : -1.0;
    });
    const Run open_copy_after = copy_of(draft_path, false);
    const auto faster = [](const Run& a, const Run& b) { return a.seconds <= b.seconds ? a : b; };
    const Run save_copy = faster(save_copy_before, save_copy_after);
    const Run open_copy = faster(open_copy_before, open_copy_after);
    if (std::min({save_copy_before.seconds, save_copy_after.seconds, open_copy_before.seconds,
                  open_copy_after.seconds}) < 0) {
        std::fprintf(stderr, "the plain copy failed (disk full?)\n");
        status = 1;
    }
    if (save.seconds < 0) {
        std::fprintf(stderr, "saving the draft failed\n");
        status = 1;
    }
    if (open.seconds < 0) {
        std::fprintf(stderr, "opening the draft failed: %s\n", qPrintable(last_message));
        status = 1;
    }
    if (frames::frame_table.count() != frame_count || board::shape_list.count() != 3) {
        std::fprintf(stderr, "the opened draft differs from the saved one\n");
        status = 1;
    }
    if (status == 0) {
        std::printf("draft %.1f MB; peak memory: %s\n", mb(draft_bytes), meter.method());
        print_run("plain copy, synced", save_copy_before, nullptr, frame_bytes);
        print_run("save (write_draft)", save, &save_copy, frame_bytes);
        print_run("plain copy, synced", save_copy_after, nullptr, frame_bytes);
        print_run("plain copy of the draft", open_copy_before, nullptr, frame_bytes);
        print_run("open (open_draft_file)", open, &open_copy, frame_bytes);
        print_run("plain copy of the draft", open_copy_after, nullptr, frame_bytes);
    }
    return finish();
}
