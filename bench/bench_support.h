#pragma once
// What the benchmarks share: wall and CPU clocks, the peak resident memory of one run, and the
// plain copy that file operations are measured against.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

namespace bench_support {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double mb(double bytes) { return bytes / 1e6; }

// The file benchmarks' command line: "--frames N" (at least min_frames) and "--dir FOLDER".
// Nothing when it is not understood; the usage line has been printed then.
struct FileBenchArgs {
    int frames = 0;
    QString dir;
};
inline std::optional<FileBenchArgs> parse_file_bench_args(int argc, char** argv, int default_frames,
                                                          int min_frames = 1) {
    FileBenchArgs args{default_frames, {}};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            args.frames = std::max(min_frames, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            args.dir = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--frames N] [--dir FOLDER]\n", argv[0]);
            return std::nullopt;
        }
    }
    return args;
}

// A new folder named after the benchmark under dir (or /tmp), removed when it goes.
inline std::unique_ptr<QTemporaryDir> scratch_folder(const QString& dir, const char* name) {
    auto folder = std::make_unique<QTemporaryDir>((dir.isEmpty() ? QStringLiteral("/tmp") : dir) +
                                                  QLatin1Char('/') + QLatin1String(name) +
                                                  QStringLiteral("-XXXXXX"));
    if (!folder->isValid()) {
        std::fprintf(stderr, "cannot make a folder for the files\n");
        return nullptr;
    }
    return folder;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline long status_kb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// The peak resident memory over one run. The kernel's own high-water mark (VmHWM) is reset to
// the current size by writing 5 to /proc/self/clear_refs, so it covers that run only and misses
// nothing between samples. Where that reset is refused, a thread samples VmRSS every 2 ms instead
// (a peak shorter than that can slip through).
class PeakMeter {
public:
    void start() {
        // Memory freed earlier (the pictures of the fill) goes back to the system first, so the
        // size before the run counts only what is live and the run cannot hide in freed pages.
        ::malloc_trim(0);
        before_kb_ = status_kb("VmRSS");
        const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
        exact_ = fd >= 0 && ::write(fd, "5", 1) == 1;
        if (fd >= 0) ::close(fd);
        if (exact_) return;
        sampled_kb_ = before_kb_;
        running_ = true;
        sampler_ = std::thread([this] {
            while (running_) {
                sampled_kb_ = std::max(sampled_kb_.load(), status_kb("VmRSS"));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    // The peak in kB since start.
    long stop() {
        if (exact_) return status_kb("VmHWM");
        running_ = false;
        sampler_.join();
        return std::max(sampled_kb_.load(), status_kb("VmRSS"));
    }
    long before_kb() const { return before_kb_; }
    const char* method() const { return exact_ ? "VmHWM reset per run" : "VmRSS sampled every 2 ms"; }

private:
    long before_kb_ = 0;
    bool exact_ = false;
    std::atomic<bool> running_{false};
    std::atomic<long> sampled_kb_{0};
    std::thread sampler_;
};

// One measurement run in a process of its own: this program started again with args, which
// prints "peak_kB wall cpu frames message" on one line. peak_kb is -1 when it failed.
struct ChildRun {
    long peak_kb = -1;
    double wall = 0;
    double cpu = 0;
    int frames = 0;
    QString message;
};
inline ChildRun run_measure_child(const QStringList& args) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    ChildRun result;
    if (!child.waitForFinished(-1) || child.exitCode() != 0) return result;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() < 5) return result;
    result.peak_kb = fields[0].toLong();
    result.wall = fields[1].toDouble();
    result.cpu = fields[2].toDouble();
    result.frames = fields[3].toInt();
    result.message = QString::fromUtf8(fields[4]);
    return result;
}

// CPU seconds of the whole process (all threads) so far.
inline double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

inline bool write_all(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n <= 0) return false;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// A file's bytes read and written to another file in chunks (4 MiB unless told), then (with
// sync) synced to disk. False on a failure.
inline bool copy_file_bytes(const QString& from, const QString& to, bool sync = false,
                            std::size_t chunk = std::size_t{4} << 20) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    const std::unique_ptr<char[]> buffer(new char[chunk]);
    while (ok) {
        const ssize_t n = ::read(in, buffer.get(), chunk);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = write_all(out, buffer.get(), static_cast<std::size_t>(n));
    }
    ok = ok && (!sync || ::fsync(out) == 0);
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return ok;
}

// The baseline: the working file's bytes copied to another file (copy_file_bytes), with sync as
// the exports sync their files before renaming them into place. The copy is removed again.
// Seconds, or -1 on a failure.
inline double plain_copy(const QString& from, const QString& to, bool sync = true) {
    const Clock::time_point start = Clock::now();
    const bool ok = copy_file_bytes(from, to, sync);
    const double elapsed = seconds_since(start);
    ::unlink(QFile::encodeName(to).constData());
    return ok ? elapsed : -1;
}

// The pointer, an arrow of 12 x 20 pixels with its tip at `at`, as scenes of a screen show it.
inline void draw_cursor(QPainter& p, QPointF at) {
    QPainterPath arrow;
    arrow.moveTo(at);
    arrow.lineTo(at + QPointF(0, 17));
    arrow.lineTo(at + QPointF(4, 13));
    arrow.lineTo(at + QPointF(8, 20));
    arrow.lineTo(at + QPointF(10, 19));
    arrow.lineTo(at + QPointF(6, 12));
    arrow.lineTo(at + QPointF(12, 12));
    arrow.closeSubpath();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPath(arrow);
}

}  // namespace bench_support
