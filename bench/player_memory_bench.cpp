// Player memory benchmark: the player's start-up on self-playing files whose frame data packs
// a thousand to one, each in a process of its own, with its peak resident memory (VmHWM)
// against a baseline process that reads the same file and parses nothing. See
// bench/README.md.
//
// Usage: bench_player_memory_bench [--frames N] [--dir FOLDER]
//   --frames  frames of the still recording (default 40, 1920 x 1080, 6.2 MB each)
//   --dir     where the files go (default a new folder under /tmp); removed afterwards
#include "frames/export/player_image.h"
#include "platform/codecs/bmp.h"
#include "platform/codecs/self_playing_container.h"
#include "platform/ui/message_box.h"
#include "player/player_state.h"
#include "player/player_window.h"
#include "tests/support/packed_repeats.h"

#include "bench_support.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

using namespace bench_support;

constexpr qint64 mib = qint64{1} << 20;

// A self-playing file: the real player image, then frame data packed from head, chunk count
// times and tail, declared as that many bytes.
QByteArray self_playing_file(const QByteArray& head, const QByteArray& chunk, int count,
                             const QByteArray& tail) {
    const qint64 length = head.size() + chunk.size() * qint64{count} + tail.size();
    QByteArray block(platform::PACKED_HEADER_LENGTH, '\0');
    qToLittleEndian<quint32>(platform::PACKED_MAGIC, block.data());
    qToLittleEndian<quint32>(static_cast<quint32>(length), block.data() + 4);
    block += test_support::packed_repeats(head, chunk, count, tail);
    const QByteArray& m = platform::exe_marker();
    return frames::player_image().toByteArray() + m + block + m + "1920,1080;16777215;bench" + m +
           platform::exe_padding();
}

// The measurement in this process: the file read as the player reads its own, then (unless
// idle) the player window's start-up on it. Prints peak kB, wall, CPU, frames and the message.
int measure(bool idle, const QString& path) {
    QString message = QStringLiteral("-");
    platform::set_message_box_answerer([&message](const QString& text, int, const QString&) {
        message = text;
        return int{platform::answer_ok};
    });
    const Clock::time_point start = Clock::now();
    const double cpu_start = cpu_seconds();
    QFile own(path);
    QByteArray bytes;
    if (own.open(QIODevice::ReadOnly)) bytes = own.readAll();
    int frames = 0;
    if (idle) {
        // Every page of the file touched, as a reader that looks at all of it would.
        volatile char sum = 0;
        for (qsizetype i = 0; i < bytes.size(); i += 4096) sum = static_cast<char>(sum + bytes[i]);
    } else {
        player::PlayerWindow window;
        if (window.player_created(bytes)) frames = player::player_frame_count();
        window.hide();
    }
    const double wall = seconds_since(start);
    const double cpu = cpu_seconds() - cpu_start;
    std::printf("%ld %.3f %.3f %d %s\n", status_kb("VmHWM"), wall, cpu, frames, qPrintable(message));
    return 0;
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--measure") == 0)
        return measure(std::strcmp(argv[2], "idle") == 0, QString::fromLocal8Bit(argv[3]));
    const std::optional<FileBenchArgs> args = parse_file_bench_args(argc, argv, 40);
    if (!args) return 2;
    const std::unique_ptr<QTemporaryDir> folder = scratch_folder(args->dir, "player_memory_bench");
    if (!folder) return 1;

    // 1 GiB of zeros; "BM" with a header that names no size, then zeros up to 1 GiB: the
    // longest run a picture may have before the reader gives up; a still recording of N equal
    // frames of one colour, which really holds that many pictures.
    const QByteArray zeros(static_cast<qsizetype>(mib), '\0');
    QByteArray bm_head("BM\xff\xff\xff\xff", 6);
    bm_head += QByteArray(static_cast<qsizetype>(mib) - bm_head.size(), '\0');
    QImage still(1920, 1080, QImage::Format_RGB32);
    still.fill(qRgb(0x3A, 0x6E, 0xA5));
    const QByteArray picture = platform::encode_bmp24(still);
    QByteArray delays;
    for (int i = 0; i < args->frames; ++i) delays += "40|";
    struct File {
        const char* name;
        QByteArray bytes;
        qint64 frame_data;
        bool plays;
    };
    const File files[] = {
        {"1 GiB of zeros", self_playing_file({}, zeros, 1024, {}), 1024 * mib, false},
        {"BM, then zeros to 1 GiB", self_playing_file(bm_head, zeros, 1023, {}), 1024 * mib, false},
        {"still recording", self_playing_file({}, picture + platform::EXE_FRAME_SEPARATOR, args->frames, delays),
         (picture.size() + platform::EXE_FRAME_SEPARATOR_LENGTH) * qint64{args->frames} + delays.size(), true},
    };

    int status = 0;
    std::printf("peak memory: VmHWM of a process of its own per run; goal for the zeros: under 300 MB\n");
    for (const File& f : files) {
        const QString path = folder->filePath(QString::fromLatin1(f.name).replace(u' ', u'_'));
        if (!write_file(path, f.bytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        const ChildRun baseline = run_measure_child({QStringLiteral("--measure"), QStringLiteral("idle"), path});
        const ChildRun r = run_measure_child({QStringLiteral("--measure"), QStringLiteral("player"), path});
        const bool read = r.frames > 0;
        bool ok = r.peak_kb >= 0 && baseline.peak_kb >= 0 && read == f.plays;
        const char* goal = "";
        if (&f == &files[0]) {
            ok = ok && r.peak_kb < 300 * 1024;
            goal = "  (goal < 300 MB)";
        }
        if (!ok) status = 1;
        const double packed = static_cast<double>(f.bytes.size() - frames::player_image().size());
        std::printf("\n%s: file %.1f MB, frame data %.0f MB packed %.0f : 1\n", f.name, mb(f.bytes.size()),
                    mb(static_cast<double>(f.frame_data)), static_cast<double>(f.frame_data) / packed);
        std::printf("  baseline (the file read)  peak %7.1f MB  wall %6.2f s  CPU %6.2f s\n",
                    baseline.peak_kb / 1024.0, baseline.wall, baseline.cpu);
        std::printf("  player start-up           peak %7.1f MB  wall %6.2f s  CPU %6.2f s  (+%.1f MB, "
                    "%.2f of the frame data)  frames %d  message %s%s  %s\n",
                    r.peak_kb / 1024.0, r.wall, r.cpu, (r.peak_kb - baseline.peak_kb) / 1024.0,
                    (r.peak_kb - baseline.peak_kb) * 1024.0 / static_cast<double>(f.frame_data), r.frames,
                    qPrintable(r.message), goal, ok ? "ok" : "FAILED");
    }
    return status;
}
