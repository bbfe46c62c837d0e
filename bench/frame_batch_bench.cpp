// The frame commands that change many frames at once, on a long full-screen recording: the
// bytes they write against the working file's size (goal: at most one pass) and their time
// against a plain copy of the working file in the same run, CPU time beside wall time. Exits
// with 1 when a command fails or writes more than the goal.
//  1. Deleting every second frame ("删除帧" with every second row selected).
//  2. Reversing every frame ("选中帧颠倒帧序" with every row selected).
//  3. Cropping every frame of a new set of N to 1280 x 720 (the crop tool's call).
//  4. Stamping a rectangle onto 10 selected frames of a new set of N (pictures of unchanged
//     length, written in place).
//
// Usage: bench_frame_batch_bench [--frames N] [--dir FOLDER]
//   --frames  frames of 1920 x 1080 as 24-bit BMP in the working file (default 300)
//   --dir     where the files go (default a new folder under /tmp); removed afterwards
#include "bench_support.h"
#include "board/panel/panel_state_owner.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/tool_state_owner.h"
#include "board/work_boards.h"
#include "board/work_boards_owner.h"
#include "frames/editing/frame_commands.h"
#include "frames/editing/frame_panel.h"
#include "frames/editing/frame_pictures.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_store_batch.h"
#include "frames/store/frame_table.h"
#include "platform/board/drawing_board.h"
#include "platform/codecs/bmp.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"
#include "ui_frame_panel.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

struct Timing {
    double wall = -1;
    double cpu = -1;
};

Timing timed(const std::function<bool()>& run) {
    ::sync();
    const double cpu_start = bench_support::cpu_seconds();
    const bench_support::Clock::time_point start = bench_support::Clock::now();
    const bool ok = run();
    Timing timing;
    if (!ok) return timing;
    timing.wall = bench_support::seconds_since(start);
    timing.cpu = bench_support::cpu_seconds() - cpu_start;
    return timing;
}

// The baseline: the working file read and written to another file in 4 MiB chunks, not synced
// (the commands do not sync either).
Timing plain_copy(const QString& from, const QString& to) {
    return timed([&] { return bench_support::plain_copy(from, to, false) >= 0; });
}

// Two lines; false when the command failed or wrote more than the goal.
bool report(const char* what, std::int64_t written, std::int64_t file_size, Timing command, Timing copy) {
    const double passes = file_size > 0 ? double(written) / double(file_size) : 0;
    const bool done = command.wall >= 0;
    const bool met = done && passes <= 1.0;
    std::printf("%-26s wrote %7.1f MB of a %7.1f MB file = %.2f passes (goal <= 1: %s)\n", what,
                written / 1e6, file_size / 1e6, passes, !done ? "FAILED" : met ? "ok" : "MORE");
    std::printf("%-26s %7.3f s wall, %6.3f s CPU; plain copy %7.3f s wall, %6.3f s CPU; ratio %.2f\n", "",
                command.wall, command.cpu, copy.wall, copy.cpu, copy.wall > 0 ? command.wall / copy.wall : 0);
    return met;
}

// A new set of count full-screen frames, each a little different.
bool fill_store(int count) {
    if (!frames::reset_frame_store()) return false;
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        image.fill(QColor::fromHsv((i * 7) % 360, 200, 200));
        for (int y = (i * 3) % 1080, x = 0; x < 1920; ++x) image.setPixel(x, y, 0xFF000000u | unsigned(i));
        if (!frames::add_frame_picture(platform::encode_bmp24(image), 0, false, 100)) return false;
    }
    return true;
}

void select_rows(QTreeWidget* list, int step) {
    list->clearSelection();
    for (int row = 0; row < list->topLevelItemCount(); row += step) list->topLevelItem(row)->setSelected(true);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto args = bench_support::parse_file_bench_args(argc, argv, 300, 2);
    if (!args) return 2;
    const int frame_count = args->frames;
    const auto scratch = bench_support::scratch_folder(args->dir, "frame_batch_bench");
    if (!scratch) return 1;
    QTemporaryDir& folder = *scratch;
    platform::set_program_folder_for_tests(folder.path());
    platform::set_message_box_answerer([](const QString& text, int, const QString&) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return int{platform::answer_ok};
    });
    if (!frames::open_working_frame_file()) return 1;

    if (!fill_store(frame_count)) return 1;
    QTreeWidget* list = frames::frame_panel()->ui()->帧列表框;
    frames::frames_changed();
    std::printf("%d frames of 1920 x 1080, working file %.1f MB, in %s\n", frame_count,
                frames::frame_file_length() / 1e6, qPrintable(folder.path()));
    const QString copy_path = folder.filePath(QStringLiteral("copy.bin"));
    bool met = true;  // every command done within its goal

    {
        const std::int64_t size = frames::frame_file_length();
        const Timing copy = plain_copy(frames::frame_file_path(), copy_path);
        select_rows(list, 2);
        const std::int64_t before = frames::batch_bytes_written();
        const Timing command = timed([&] {
            frames::delete_selected_frames();
            return frames::frame_table.count() == frame_count / 2;
        });
        if (!report("delete every second frame", frames::batch_bytes_written() - before, size, command, copy)) met = false;
    }
    {
        const std::int64_t size = frames::frame_file_length();
        const Timing copy = plain_copy(frames::frame_file_path(), copy_path);
        select_rows(list, 1);
        const std::int64_t before = frames::batch_bytes_written();
        const Timing command = timed([&] {
            frames::reverse_selected_frames();
            return frames::frame_file_length() == size;
        });
        if (!report("reverse every frame", frames::batch_bytes_written() - before, size, command, copy)) met = false;
    }
    {
        // The crop tool has sized the board's canvas to the rectangle before it calls the crop.
        if (!fill_store(frame_count)) return 1;
        platform::DrawingBoard main_board;
        main_board.set_board_size(1920, 1080);
        const std::unique_ptr<platform::DrawingBoard> canvas = main_board.make_copy();
        canvas->set_board_size(1280, 720);
        board::owned_work_boards().board_canvas = canvas.get();
        board::owned_tool_state().rubber_band = board::Rect{320, 180, 1600, 900};
        const std::int64_t size = frames::frame_file_length();
        const Timing copy = plain_copy(frames::frame_file_path(), copy_path);
        const std::int64_t before = frames::batch_bytes_written();
        const Timing command = timed([&] {
            frames::crop_all_frames();
            return frames::frame_table.count() == frame_count &&
                   frames::frame_table.at(1).picture_length < 1920 * 1080 * 3;
        });
        char what[64];
        std::snprintf(what, sizeof what, "crop %d frames to 1280x720", frame_count);
        if (!report(what, frames::batch_bytes_written() - before, size, command, copy)) met = false;
        board::owned_work_boards().board_canvas = nullptr;
    }
    {
        if (!fill_store(frame_count)) return 1;
        frames::frames_changed();
        platform::DrawingBoard main_board;
        main_board.set_board_size(1920, 1080);
        const std::unique_ptr<platform::DrawingBoard> canvas = main_board.make_copy();
        board::owned_work_boards().board_canvas = canvas.get();
        board::ShapeRecord shape;
        shape.kind = board::ShapeKind::rectangle;
        shape.bounds = board::Rect{100, 100, 900, 600};
        shape.style.pen_type = 1;
        shape.style.pen_width = 3;
        shape.style.brush_type = 1;
        shape.style.brush_colour = 0x00FF00;
        shape.style.draw_mode = 12;
        board::owned_shape_state().shape_list.append(shape);
        board::owned_shape_state().selected_shape = board::owned_shape_state().shape_list.count();
        select_rows(list, std::max(1, frame_count / 10));
        const std::int64_t size = frames::frame_file_length();
        const Timing copy = plain_copy(frames::frame_file_path(), copy_path);
        const std::int64_t before = frames::batch_bytes_written();
        const Timing command = timed([&] {
            frames::stamp_shape_on_frames();
            return frames::frame_file_length() == size;
        });
        char what[64];
        std::snprintf(what, sizeof what, "stamp %d of %d frames", int(list->selectedItems().size()), frame_count);
        if (!report(what, frames::batch_bytes_written() - before, size, command, copy)) met = false;
        board::owned_shape_state().shape_list.clear();
        board::owned_shape_state().selected_shape = 0;
        board::owned_work_boards().board_canvas = nullptr;
    }
    frames::destroy_frame_panel();
    frames::close_and_delete_working_frame_file();
    return met ? 0 : 1;
}
