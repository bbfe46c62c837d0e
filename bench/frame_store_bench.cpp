// Frame store speed against plain file I/O of the same bytes.
//  1. Appending N pictures of 6 MB through add_frame_picture against one plain sequential
//     write of the same bytes (goal: at most 2 times as long).
//  2. Replacing a picture in the middle of a large working file by a longer and by a shorter
//     one, against moving the same tail by as much inside a copy of the file (goal: about one
//     such move, a ratio up to 1.5).
// Exits with 1 when a run fails or a goal is missed ("SLOW").
//
// Usage: bench_frame_store_bench [--frames N] [--file-mb M] [--rounds R] [--dir FOLDER]
//   --frames   pictures appended in the append test (default 50)
//   --file-mb  size of the working file in the replace test, in MiB (default 1024)
//   --rounds   runs of each measurement; the best run counts (default 3)
//   --dir      where the files go (default a new folder under /tmp); removed afterwards
#include "bench_support.h"
#include "frames/store/frame_store.h"
#include "platform/sys/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bench_support::write_all;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Wall and CPU time of one run (wall < 0: the run failed); the best run has the least wall time.
struct Took {
    double wall = -1, cpu = 0;
};
class Span {
public:
    Took done(bool ok = true) const { return ok ? Took{seconds_since(wall_), bench_support::cpu_seconds() - cpu_} : Took{}; }

private:
    Clock::time_point wall_ = Clock::now();
    double cpu_ = bench_support::cpu_seconds();
};
void keep_best(Took& so_far, Took run) {
    if (so_far.wall < 0 || (run.wall >= 0 && run.wall < so_far.wall)) so_far = run;
}

QByteArray picture(int seed, qsizetype length) {
    QByteArray bytes(length, Qt::Uninitialized);
    std::uint64_t state = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(seed + 1);
    auto* out = reinterpret_cast<std::uint64_t*>(bytes.data());
    for (qsizetype i = 0; i < length / 8; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        out[i] = state;
    }
    return bytes;
}

// The baseline of the append test: the same blocks written one after another to a plain file.
Took plain_sequential_write(const QString& path, const std::vector<QByteArray>& pictures) {
    const QByteArray name = QFile::encodeName(path);
    const Span span;
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return {};
    bool ok = true;
    for (const QByteArray& p : pictures) {
        ok = ok && write_all(fd, p.constData(), static_cast<std::size_t>(p.size())) &&
             write_all(fd, frames::FRAME_SEPARATOR.data(), frames::FRAME_SEPARATOR.size());
    }
    ::close(fd);
    const Took took = span.done(ok);
    ::unlink(name.constData());
    return took;
}

constexpr std::int64_t kChunk = std::int64_t{4} << 20;  // the store moves blocks in these

// The baseline of the replace test: length bytes at offset moved by delta inside an existing
// file, in the same chunks the store uses, from the far end first so that nothing is read after
// it was written over; a move down ends with the file cut behind the moved bytes.
Took move_inside(const QString& path, std::int64_t offset, std::int64_t length, std::int64_t delta) {
    const Span span;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    bool ok = fd >= 0;
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (std::int64_t done = 0; ok && done < length;) {
        const std::int64_t n = std::min(kChunk, length - done);
        const std::int64_t at = delta > 0 ? offset + length - done - n : offset + done;
        ok = ::pread(fd, buffer.get(), static_cast<std::size_t>(n), at) == n &&
             ::pwrite(fd, buffer.get(), static_cast<std::size_t>(n), at + delta) == n;
        done += n;
    }
    if (ok && delta < 0) ok = ::ftruncate(fd, offset + delta + length) == 0;
    if (fd >= 0) ::close(fd);
    return span.done(ok);
}

// One line; false when the goal is missed.
bool report(const char* what, Took store, Took baseline, double goal) {
    const double ratio = baseline.wall > 0 ? store.wall / baseline.wall : 0;
    const bool met = ratio <= goal;
    std::printf("%-30s store %6.3f s (CPU %6.3f s)  baseline %6.3f s (CPU %6.3f s)  ratio %5.2f  (goal <= %.1f) %s\n",
                what, store.wall, store.cpu, baseline.wall, baseline.cpu, ratio, goal, met ? "ok" : "SLOW");
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int frame_count = 50;
    std::int64_t file_mb = 1024;
    int rounds = 3;
    QString dir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frame_count = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--file-mb") == 0 && i + 1 < argc) {
            file_mb = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            dir = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--frames N] [--file-mb M] [--rounds R] [--dir FOLDER]\n",
                         argv[0]);
            return 2;
        }
    }
    QTemporaryDir folder((dir.isEmpty() ? QStringLiteral("/tmp") : dir) +
                         QStringLiteral("/frame_store_bench-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a folder for the files\n");
        return 1;
    }
    platform::set_program_folder_for_tests(folder.path());
    if (!frames::open_working_frame_file()) {
        std::fprintf(stderr, "cannot open the working frame file in %s\n",
                     qPrintable(folder.path()));
        return 1;
    }
    std::printf("files in %s\n", qPrintable(folder.path()));
    int status = 0;
    bool slow = false;  // a goal missed: the measurements go on, the exit status says it

    // 1. Appending 6 MB pictures. Each side runs `rounds` times, alternating, with dirty pages
    // flushed before each run; the best run of each counts.
    {
        constexpr qsizetype picture_length = 6'000'000;
        std::vector<QByteArray> pictures;
        for (int i = 0; i < frame_count; ++i) pictures.push_back(picture(i, picture_length));
        Took baseline, store;
        for (int round = 0; round < rounds && status == 0; ++round) {
            ::sync();
            const Took plain = plain_sequential_write(folder.filePath("plain.bin"), pictures);
            frames::reset_frame_store();
            ::sync();
            const Span span;
            bool ok = true;
            for (const QByteArray& p : pictures) {
                ok = ok && frames::add_frame_picture(p, 0, false, 100);
            }
            const Took took = span.done(ok);
            if (!ok || plain.wall < 0) {
                std::fflush(stdout);
                std::fprintf(stderr, "append failed (disk full?)\n");
                status = 1;
            }
            keep_best(baseline, plain);
            keep_best(store, took);
        }
        if (status == 0) {
            char what[64];
            std::snprintf(what, sizeof what, "append %d x 6 MB", frame_count);
            if (!report(what, store, baseline, 2.0)) slow = true;
        }
        frames::reset_frame_store();
    }

    // 2. Replacing a picture in the middle of a large file.
    if (status == 0) {
        constexpr qsizetype picture_length = 8 << 20;
        const int count = static_cast<int>(std::max<std::int64_t>(3, file_mb / 8));
        const QByteArray block = picture(1, picture_length);
        bool ok = true;
        for (int i = 0; i < count && ok; ++i) ok = frames::add_frame_picture(block, 0, false, 100);
        const int middle = count / 2;
        const frames::FrameRecord& record = frames::frame_table.at(middle);
        const std::int64_t tail_from = record.file_offset + record.picture_length;
        const std::int64_t tail = frames::frame_file_length() - tail_from;
        std::printf("working file %.0f MiB, tail behind frame %d: %.0f MiB\n",
                    static_cast<double>(frames::frame_file_length()) / (1 << 20), middle,
                    static_cast<double>(tail) / (1 << 20));
        const QByteArray longer_picture = picture(2, picture_length + 1'000'000);
        const QByteArray shorter_picture = picture(3, picture_length - 2'000'000);
        // The baseline moves the same bytes inside a copy of the working file, as the store
        // moves them inside the working file: by 1 MB up, then by 3 MB down.
        const QString moved = folder.filePath("moved.bin");
        const std::int64_t full_length = frames::frame_file_length();
        ok = bench_support::copy_file_bytes(frames::frame_file_path(), moved);
        Took baseline_longer, baseline_shorter, longer, shorter;
        for (int round = 0; round < rounds && ok; ++round) {
            // What the longer picture moves: everything behind the middle picture as it stands
            // now; then the shorter one moves the same bytes back down past where they were.
            const std::int64_t from = record.file_offset + record.picture_length;
            const std::int64_t length = frames::frame_file_length() - from;
            ::sync();
            const Took up = ok ? move_inside(moved, from, length, 1'000'000) : Took{};
            ::sync();
            const Took down = up.wall >= 0 ? move_inside(moved, from + 1'000'000, length, -3'000'000) : Took{};
            ok = ok && up.wall >= 0 && down.wall >= 0 &&
                 ::truncate(QFile::encodeName(moved).constData(), full_length) == 0;
            keep_best(baseline_longer, up);
            keep_best(baseline_shorter, down);
            ::sync();
            {
                const Span span;
                ok = ok && frames::replace_frame_picture(middle, longer_picture);
                keep_best(longer, span.done(ok));
            }
            ::sync();
            {
                const Span span;
                ok = ok && frames::replace_frame_picture(middle, shorter_picture);
                keep_best(shorter, span.done(ok));
            }
        }
        if (!ok) {
            std::fflush(stdout);
            std::fprintf(stderr, "replace failed (disk full?)\n");
            status = 1;
        } else {
            if (!report("replace middle, 1 MB longer", longer, baseline_longer, 1.5)) slow = true;
            if (!report("replace middle, 2 MB shorter", shorter, baseline_shorter, 1.5)) slow = true;
        }
    }

    frames::close_and_delete_working_frame_file();
    platform::set_program_folder_for_tests(QString());
    return status != 0 || slow ? 1 : 0;
}
