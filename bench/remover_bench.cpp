// Remover benchmark: an installation of N listed files (default 20,000) removed through the
// remover's window as the user runs it ("卸载" clicked, the removal on its own thread, the
// window's event loop running), against deleting the same number of files with a plain loop.
// Also: how long the UI thread went without answering, and what reading the list key by key
// would cost. See bench/README.md.
//
// Usage: bench_remover_bench [--entries N] [--dir FOLDER]
//   --entries  files listed in the record (default 20000)
//   --dir      where the files go (default a new folder under /tmp); removed afterwards
#include "platform/ini/ini_file.h"
#include "platform/ui/message_box.h"
#include "remover/removal.h"
#include "remover/remover_window.h"

#include "ui_remover_window.h"

#include "bench_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using namespace bench_support;

// CPU seconds of the calling thread so far.
double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// count empty files in folder/many; their paths, then that folder, in list order.
QStringList make_files(const QString& folder, int count) {
    QStringList paths;
    if (!QDir().mkpath(folder + QStringLiteral("/many"))) return {};
    for (int n = 1; n <= count; ++n) {
        const QString path = folder + QStringLiteral("/many/f%1.dat").arg(n);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return {};
        paths.append(path);
    }
    paths.append(folder + QStringLiteral("/many"));
    return paths;
}

// The record as an installer writes it, in one go.
bool write_record(const QString& record, const QString& folder, const QStringList& paths) {
    QByteArray bytes = "[Info]\r\ntitle=Bench\r\nInstallDir=" + QFile::encodeName(folder) +
                       "\r\nMenuGroupName=\r\nLinkFileName=\r\n\r\n[Rovelt]\r\n";
    for (int n = 0; n < paths.size(); ++n)
        bytes += QByteArray::number(n + 1) + '=' + QFile::encodeName(paths[n]) + "\r\n";
    QFile file(record);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int entries = 20000;
    QString dir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--entries") == 0 && i + 1 < argc) {
            entries = std::max(10, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            dir = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--entries N] [--dir FOLDER]\n", argv[0]);
            return 2;
        }
    }
    const std::unique_ptr<QTemporaryDir> scratch = scratch_folder(dir, "remover_bench");
    if (!scratch) return 1;
    // Nothing of the user's program menu is in reach.
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch->filePath(QStringLiteral("data"))));
    QApplication app(argc, argv);
    platform::set_message_box_answerer([](const QString& text, int, const QString&) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return int{platform::answer_ok};
    });

    // The baseline: the same number of files deleted one by one, then their folder.
    const QString plain_folder = scratch->filePath(QStringLiteral("plain"));
    const QStringList plain_paths = make_files(plain_folder, entries);
    if (plain_paths.isEmpty()) return 1;
    Clock::time_point start = Clock::now();
    double cpu_start = cpu_seconds();
    for (const QString& path : plain_paths) {
        const QByteArray name = QFile::encodeName(path);
        if (::unlink(name.constData()) != 0) ::rmdir(name.constData());
    }
    const double plain_wall = seconds_since(start);
    const double plain_cpu = cpu_seconds() - cpu_start;

    const QString install = scratch->filePath(QStringLiteral("install"));
    const QStringList paths = make_files(install, entries);
    const QString remover = install + QStringLiteral("/Rovelt");
    const QString record = install + QStringLiteral("/Rovelt.ini");
    if (paths.isEmpty() || !QFile(remover).open(QIODevice::WriteOnly) ||
        !write_record(record, install, paths)) {
        std::fprintf(stderr, "cannot make the installation in %s\n", qPrintable(install));
        return 1;
    }
    remover::set_remover_executable_for_tests(remover);

    // What the list cost key by key: a sample of keys, each reading the whole record.
    constexpr int sample = 100;
    start = Clock::now();
    for (int n = 1; n <= sample; ++n)
        (void)platform::ini_read(record, QStringLiteral("Rovelt"), QString::number(n * (entries / sample)));
    const double per_key = seconds_since(start) / sample;

    remover::RemoverWindow window;
    if (!window.show_removal_prompt()) return 1;
    window.show();
    // The UI thread's answer: the longest time between two ticks of a 10 ms timer.
    QElapsedTimer since_tick;
    qint64 longest_gap_ms = 0;
    int ticks = 0;
    QTimer ui_timer;
    QObject::connect(&ui_timer, &QTimer::timeout, [&] {
        longest_gap_ms = std::max(longest_gap_ms, since_tick.restart());
        ++ticks;
    });
    QString last_status;
    int status_changes = 0;
    QObject::connect(&ui_timer, &QTimer::timeout, [&] {
        const QString status = window.ui()->标签_状态->text();
        if (status != last_status) ++status_changes;
        last_status = status;
    });
    start = Clock::now();
    cpu_start = cpu_seconds();
    const double ui_cpu_start = thread_cpu_seconds();
    since_tick.start();
    ui_timer.start(10);
    window.ui()->按钮1->click();
    // The event loop runs as the remover's own does, until the removal is over.
    QEventLoop loop;
    QObject::connect(&ui_timer, &QTimer::timeout, [&] {
        if (!window.removal_running()) loop.quit();
    });
    if (window.removal_running()) loop.exec();
    const double wall = seconds_since(start);
    const double cpu = cpu_seconds() - cpu_start;
    const double ui_cpu = thread_cpu_seconds() - ui_cpu_start;
    ui_timer.stop();
    longest_gap_ms = std::max(longest_gap_ms, since_tick.elapsed());
    last_status = window.ui()->标签_状态->text();

    const bool removed = !QFileInfo::exists(install) && window.last_result().remover_deleted;
    // "A few seconds" for 20,000 entries, and no worse than linear beyond.
    const double goal = std::max(5.0, 5.0 * entries / 20000.0);
    const bool ok = removed && wall <= goal && longest_gap_ms < 1000;
    std::printf("%d listed files (%d record entries)\n", entries, static_cast<int>(paths.size()));
    std::printf("plain unlink loop          %7.3f s wall  %7.3f s CPU\n", plain_wall, plain_cpu);
    std::printf("remover window             %7.3f s wall  %7.3f s CPU  ratio %.2f  (goal <= %.0f s)  "
                "everything removed: %s\n",
                wall, cpu, plain_wall > 0 ? wall / plain_wall : 0.0, goal, removed ? "yes" : "NO");
    std::printf("  UI thread: %.3f s CPU, %d ticks of a 10 ms timer, longest gap %lld ms (goal < 1000 ms); "
                "status label changed %d times, at the end \"%s\"\n",
                ui_cpu, ticks, static_cast<long long>(longest_gap_ms), status_changes, qPrintable(last_status));
    std::printf("  reading the list key by key: %.2f ms a key, about %.0f s for the %d keys\n",
                per_key * 1e3, per_key * static_cast<double>(paths.size()), static_cast<int>(paths.size()));
    std::printf("%s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
