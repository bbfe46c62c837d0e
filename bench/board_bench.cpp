// Board benchmark: redrawing a 1920 x 1080 board that holds 200 mixed shapes, and showing a
// 1920 x 1080 frame from the working frame file, each against a plain copy of the same pixels
// (or bytes) in the same run. See bench/README.md.
#include "board/main_board.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_rendering.h"
#include "board/work_boards.h"
#include "frames/editing/frame_panel.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_table.h"
#include "platform/board/drawing_board.h"
#include "platform/codecs/bmp.h"
#include "platform/sys/paths.h"

#include "bench_support.h"
#include "board/shapes/shape_state_owner.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

// Times board operations by running each one alternately with a cheap copy of comparable data,
// then prints the best times and their ratio. Every comparison goes through compare(), which
// collects wall and CPU times, and summarise(), which reduces them. main() first builds the board
// and a random but repeatable scene and times redraws of it, whole and by kind. It then stores a
// few frames in a temporary working file and times showing them. The board, the shape list and the
// frame table are state shared with the code under test, so each section sets the list it needs
// before timing.
constexpr int board_width = 1920;
constexpr int board_height = 1080;

using Clock = std::chrono::steady_clock;

// Wall time in seconds, from a steady clock that changes to the system time cannot disturb.
double seconds_of(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// All three values are in seconds; print_line turns them into milliseconds. cpu stays 0 when
// summarise gets no CPU total.
struct Timing {
    double best = 0;
    double median = 0;
    double cpu = 0;  // CPU seconds of the process per run, on average
};

// Takes the times by value because it sorts them. There must be at least one, as front() and the
// division by runs need it. With an even count the median is the upper of the two middle values:
// 10 times give index 5, the sixth smallest.
Timing summarise(std::vector<double> times, double cpu_total = 0) {
    const double runs = double(times.size());
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2], cpu_total / runs};
}

// Runs subject and baseline in turn, rounds times each, so that both see the same machine.
std::pair<Timing, Timing> compare(int rounds, const std::function<void()>& subject,
                                  const std::function<void()>& baseline) {
    // One untimed run of each first, so that one-time costs such as first allocations and cold
    // caches stay out of the figures. A callback that counts its calls has therefore advanced by
    // one before round 0.
    subject();
    baseline();
    std::vector<double> a, b;
    double a_cpu = 0, b_cpu = 0;
    for (int r = 0; r < rounds; ++r) {
        // The CPU clock is read outside the wall timing, so reading it adds nothing to the wall
        // time. It covers all threads of the process, so the CPU figure can exceed the wall time
        // when work runs in parallel.
        double cpu = bench_support::cpu_seconds();
        a.push_back(seconds_of(subject));
        a_cpu += bench_support::cpu_seconds() - cpu;
        cpu = bench_support::cpu_seconds();
        b.push_back(seconds_of(baseline));
        b_cpu += bench_support::cpu_seconds() - cpu;
    }
    return {summarise(a, a_cpu), summarise(b, b_cpu)};
}

// The ratio compares the best times, not the medians: a subject at 0.012 s against a baseline at
// 0.003 s prints 12.000 ms, 3.000 ms and ratio 4.0.
void print_line(const char* what, const Timing& subject, const Timing& baseline, const char* baseline_name = "plain copy") {
    std::printf("%-34s %9.3f ms (median %9.3f, CPU %7.3f)  %-10s %7.3f ms (median %7.3f, CPU %7.3f)  ratio %6.1f\n",
                what, subject.best * 1e3, subject.median * 1e3, subject.cpu * 1e3, baseline_name, baseline.best * 1e3,
                baseline.median * 1e3, baseline.cpu * 1e3, subject.best / baseline.best);
}

// ---------- the shapes ----------

QImage sample_picture(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    QImage image(w, h, QImage::Format_RGB32);
    const int r0 = int(rng() % 256), g0 = int(rng() % 256);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Red and green are gradients that wrap at 256 from a random start, and blue is a
            // pattern with noise of 0 to 7 added. At x = 5, y = 3 the pattern is 6, so blue lies
            // between 6 and 13.
            row[x] = qRgb((r0 + x) & 0xFF, (g0 + y) & 0xFF, ((x ^ y) + int(rng() % 8)) & 0xFF);
        }
    }
    return image;
}

// Builds the scene from one random sequence. Each draw shifts all later ones, so adding, removing
// or reordering a uniform() call changes the shapes that follow, and times taken before and after
// are no longer for the same scene.
std::vector<board::ShapeRecord> make_shapes(int count, unsigned seed) {
    std::mt19937 rng(seed);
    // Both ends are included: uniform(0, 3) takes the remainder by 4 and gives 0 to 3. hi must not
    // be below lo, since hi = lo - 1 would divide by zero.
    auto uniform = [&rng](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
    std::vector<platform::Picture> pictures;
    for (unsigned k = 0; k < 4; ++k) {
        pictures.push_back(std::make_shared<const QImage>(sample_picture(320, 240, k + 1)));
    }
    const board::ShapeKind kinds[] = {board::ShapeKind::line,    board::ShapeKind::arrow,   board::ShapeKind::rectangle,
                             board::ShapeKind::ellipse, board::ShapeKind::freehand, board::ShapeKind::polygon,
                             board::ShapeKind::text,    board::ShapeKind::picture};
    std::vector<board::ShapeRecord> shapes;
    for (int i = 0; i < count; ++i) {
        board::ShapeRecord s;
        // The kinds take turns, so 200 shapes hold 25 of each. With a count that is no multiple of
        // 8, the kinds at the front of the list get one more.
        s.kind = kinds[i % 8];
        const int w = uniform(20, 500), h = uniform(20, 400);
        // A shape may stick out by up to 50 pixels on any side, so clipping is part of the work.
        // With w = 500, left runs from -50 to 1470 and the right edge reaches at most 1970.
        const int left = uniform(-50, board_width - w + 50), top = uniform(-50, board_height - h + 50);
        s.bounds = {left, top, left + w, top + h};

        board::ShapeStyle& st = s.style;
        // Mostly solid pens and fills in copy mode, as drawings usually are; some of the rest.
        const int pen_roll = uniform(0, 9);
        // Rolls 0 to 5 give type 1, 6 to 8 a type from 2 to 6, and 9 gives type 0: about 60, 30
        // and 10 percent.
        st.pen_type = pen_roll < 6 ? 1 : pen_roll < 9 ? uniform(2, 6) : 0;
        st.pen_width = uniform(0, 3) == 0 ? uniform(2, 8) : 1;
        st.draw_mode = uniform(0, 9) == 0 ? 6 : 12;
        const int brush_roll = uniform(0, 9);
        // Half the shapes get brush type 1, a fifth type 0 and the rest a type from 2 to 55.
        st.brush_type = brush_roll < 5 ? 1 : brush_roll < 7 ? 0 : uniform(2, 55);
        st.pen_colour = rng() & 0xFFFFFF;
        st.brush_colour = rng() & 0xFFFFFF;
        st.text_colour = rng() & 0xFFFFFF;
        // About a third get a random background colour. The others get a value above 24 bits,
        // which no masked random colour can equal.
        st.text_back_colour = uniform(0, 2) == 0 ? (rng() & 0xFFFFFF) : 0xFF000000u;
        st.font.size = uniform(9, 48);

        if (s.kind == board::ShapeKind::line || s.kind == board::ShapeKind::arrow) {
            // front() is written without adding a point first, so this relies on a new ShapeRecord
            // already holding one.
            s.points.front() = board::Point(uniform(0, 1), uniform(0, 1));
        } else if (s.kind == board::ShapeKind::rectangle && uniform(0, 2) == 0) {
            s.points.front() = board::Point(uniform(5, 40), uniform(5, 40));
        } else if (s.kind == board::ShapeKind::freehand || s.kind == board::ShapeKind::polygon) {
            const int n = s.kind == board::ShapeKind::freehand ? uniform(20, 80) : uniform(4, 8);
            s.points.clear();
            board::Point p(left + w / 2, top + h / 2);
            for (int k = 0; k < n; ++k) {
                if (s.kind == board::ShapeKind::freehand) {
                    // A freehand line is a random walk from the middle of the box, moving at most
                    // 12 pixels per axis at each step. It can wander out of the box chosen above.
                    p += board::Point(uniform(-12, 12), uniform(-12, 12));
                } else {
                    p = board::Point(uniform(left, left + w), uniform(top, top + h));
                }
                s.points.push_back(p);
            }
            // Closes the outline by repeating the first corner, so 4 to 8 corners become 5 to 9
            // points.
            if (s.kind == board::ShapeKind::polygon) s.points.push_back(s.points.front());
            // The bounds are taken again from the points, because these need not fill the first
            // box or stay inside it. Points (10, 20), (22, 15) and (5, 30) give {5, 15, 22, 30}.
            int l = s.points.front().x(), t = s.points.front().y(), r = l, b = t;
            for (const board::Point& q : s.points) {
                l = std::min(l, q.x());
                t = std::min(t, q.y());
                r = std::max(r, q.x());
                b = std::max(b, q.y());
            }
            s.bounds = {l, t, r, b};
        } else if (s.kind == board::ShapeKind::text) {
            s.text = QStringLiteral("画板文字 Board text %1").arg(i);
            if (uniform(0, 3) == 0) s.text += QStringLiteral("\n第二行 second line");
        } else if (s.kind == board::ShapeKind::picture) {
            s.picture = pictures[std::size_t(i) % pictures.size()];
            // Some pictures leave out a colour, as cut-out shapes do.
            if (uniform(0, 1) == 0) s.points.front() = board::Point(int(board::empty_pixel_colour), 0);
        }
        shapes.push_back(std::move(s));
    }
    return shapes;
}

// ---------- the frames ----------

QByteArray frame_bmp(unsigned seed) {
    QImage image = sample_picture(board_width, board_height, seed);
    return platform::encode_bmp24(image);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform plugin when constructed. With
    // offscreen no display is needed; a value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 10;
    int shape_count = 200;
    unsigned seed = 20240611;
    QString dump;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            // Text that is no number reads as 0 and becomes 1, which keeps summarise from getting
            // an empty list.
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--shapes") == 0 && i + 1 < argc) {
            shape_count = std::max(0, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) {
            dump = QString::fromLocal8Bit(argv[++i]);
        } else {
            // An option given last without its value ends up here too.
            std::fprintf(stderr, "usage: %s [--rounds R] [--shapes N] [--seed S] [--dump PREFIX]\n",
                         argv[0]);
            return 2;
        }
    }

    // Declared after app, so it is destroyed before it. It owns main_board as its child and is
    // never shown by this code.
    QWidget window;
    auto* main_board = new platform::DrawingBoard(&window);
    if (!main_board->set_board_size(board_width, board_height)) {
        std::fprintf(stderr, "cannot make a %d x %d board\n", board_width, board_height);
        return 1;
    }
    main_board->clear();
    board::set_main_board(main_board);
    board::make_work_boards(*main_board);

    // The baseline: one plain copy of the board's pixels.
    const QImage source = sample_picture(board_width, board_height, 99);
    QImage copy_target(board_width, board_height, QImage::Format_RGB32);
    const auto plain_pixel_copy = [&] {
        // Source and target share size and format, so their byte counts match: 1920 x 1080 x 4 =
        // 8,294,400 bytes.
        std::memcpy(copy_target.bits(), source.constBits(), std::size_t(source.sizeInBytes()));
    };

    std::printf("board %d x %d, %d rounds each, best of the rounds (median in brackets)\n\n",
                board_width, board_height, rounds);

    // 1. Redrawing.
    const std::vector<board::ShapeRecord> shapes = make_shapes(shape_count, seed);
    // shapes itself is kept, as the runs by kind below pick their records from it.
    board::owned_shape_state().shape_list.assign(shapes);
    if (!dump.isEmpty()) {
        // The redrawn board as BMP bytes, to compare the pixels of two builds.
        board::redraw_board(0);
        // Written before any timing starts, so the file work stays out of the measurements. The
        // prefix /tmp/a gives /tmp/a-board.bmp.
        QFile out(dump + QStringLiteral("-board.bmp"));
        if (!out.open(QIODevice::WriteOnly) || out.write(main_board->image_bmp()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
    }
    const auto [redraw, redraw_copy] = compare(rounds, [] { board::redraw_board(0); },
                                               plain_pixel_copy);
    char label[64];
    std::snprintf(label, sizeof label, "redraw_board(0), %d shapes", shape_count);
    print_line(label, redraw, redraw_copy);

    // Where the time goes: the same redraw with no shapes (clearing and showing), then with the
    // shapes of one kind only.
    std::printf("\nparts of the redraw:\n");
    board::owned_shape_state().shape_list.clear();
    const auto [empty, empty_copy] = compare(rounds, [] { board::redraw_board(0); },
                                             plain_pixel_copy);
    print_line("  no shapes (clear and show)", empty, empty_copy);
    const board::ShapeKind kinds[] = {board::ShapeKind::line,    board::ShapeKind::arrow,   board::ShapeKind::rectangle,
                             board::ShapeKind::ellipse, board::ShapeKind::freehand, board::ShapeKind::polygon,
                             board::ShapeKind::text,    board::ShapeKind::picture};
    for (const board::ShapeKind kind : kinds) {
        std::vector<board::ShapeRecord> only;
        for (const board::ShapeRecord& s : shapes) {
            if (s.kind == kind) only.push_back(s);
        }
        board::owned_shape_state().shape_list.assign(only);
        const auto [part, part_copy] = compare(rounds, [] { board::redraw_board(0); },
                                               plain_pixel_copy);
        // Subtracting the empty redraw leaves the cost of the shapes themselves: 7.5 ms against
        // 4.0 ms prints 3.5. For a kind with few or no shapes the result is mostly noise and can
        // fall below zero.
        std::printf("  %-8s x %3zu: %8.3f ms above the empty redraw\n", qPrintable(board::shape_kind_name(kind)),
                    only.size(), (part.best - empty.best) * 1e3);
        (void)part_copy;
    }
    // The frame timings below then run with no shapes on the board.
    board::owned_shape_state().shape_list.clear();

    // 2. Showing a frame from the working file.
    QTemporaryDir folder(QStringLiteral("/tmp/board_bench-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a folder for the working file\n");
        return 1;
    }
    // Set before the working frame file is opened, so that the file is made in the temporary
    // folder.
    platform::set_program_folder_for_tests(folder.path());
    if (!frames::open_working_frame_file()) {
        std::fprintf(stderr, "cannot open the working frame file in %s\n",
                     qPrintable(folder.path()));
        return 1;
    }
    constexpr int frame_count = 4;
    for (int k = 0; k < frame_count; ++k) {
        // The seeds 10 to 13 give each frame a picture of its own.
        if (!frames::add_frame_picture(frame_bmp(unsigned(k) + 10), 0, false, 100)) {
            std::fprintf(stderr, "cannot store a frame\n");
            frames::close_and_delete_working_frame_file();
            return 1;
        }
    }
    frames::frames_changed();

    // Each run shows the next frame, so nothing is left over from the run before.
    int next = 0;
    const auto show_next_frame = [&next] {
        // Frame numbers start at 1: next goes 1, 2, 3, 4 and back to 1.
        next = next % frame_count + 1;
        frames::show_frame_as_backdrop(next);
        board::redraw_board(0);
    };
    // The baseline: the same picture bytes read from the file and copied once.
    QFile file(frames::frame_file_path());
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the working frame file\n");
        frames::close_and_delete_working_frame_file();
        return 1;
    }
    int next_plain = 0;
    QByteArray bytes_target;
    const auto plain_read_and_copy = [&] {
        // A counter of its own, stepped just like next. As compare calls both callbacks equally
        // often, subject and baseline handle the same frame in each round, beginning with frame 2
        // after the untimed run.
        next_plain = next_plain % frame_count + 1;
        const frames::FrameRecord& record = frames::frame_table.at(next_plain);
        file.seek(record.file_offset);
        const QByteArray bytes = file.read(record.picture_length);
        bytes_target.resize(bytes.size());
        std::memcpy(bytes_target.data(), bytes.constData(), std::size_t(bytes.size()));
    };
    std::printf("\n");
    const auto [shown, shown_plain] = compare(rounds, show_next_frame, plain_read_and_copy);
    print_line("show a frame (backdrop + redraw)", shown, shown_plain, "read+copy");

    std::printf("\nparts of showing a frame:\n");
    std::vector<double> read_times, decode_times, redraw_times;
    for (int r = 0; r < rounds; ++r) {
        const int n = r % frame_count + 1;
        QByteArray bytes;
        read_times.push_back(seconds_of([&] { bytes = frames::read_frame_picture(n); }));
        platform::Picture picture;
        decode_times.push_back(seconds_of([&] { picture = platform::load_picture(bytes); }));
        // Runs untimed, to give the redraw below a new backdrop. Its own cost is thus missing from
        // the parts, and the three lines need not add up to the total above.
        frames::show_frame_as_backdrop(n);
        redraw_times.push_back(seconds_of([] { board::redraw_board(0); }));
    }
    std::printf("  read_frame_picture %8.3f ms\n", summarise(read_times).best * 1e3);
    std::printf("  load_picture       %8.3f ms\n", summarise(decode_times).best * 1e3);
    std::printf("  redraw_board(0)    %8.3f ms\n", summarise(redraw_times).best * 1e3);

    board::owned_shape_state().shape_list.clear();
    // The baseline's handle is closed before the working file is deleted.
    file.close();
    frames::close_and_delete_working_frame_file();
    // window deletes the board when main returns, so the registered pointer is cleared while the
    // board still exists.
    board::set_main_board(nullptr);
    return 0;
}
