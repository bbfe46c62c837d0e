#include "platform/sys/processes.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace platform {

namespace {

// The kernel keeps 16 bytes of a program's name, the terminating NUL included.
constexpr qsizetype comm_bytes = 15;

// A /proc file's content; they report a size of 0, so read until the end.
QByteArray read_proc_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QString last_path_component(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

// Programs that run a Windows program named by their first argument.
bool is_windows_loader(const QString& name) {
    static const QStringList loaders = {QStringLiteral("wine"), QStringLiteral("wine64"),
                                        QStringLiteral("wine-preloader"),
                                        QStringLiteral("wine64-preloader")};
    return loaders.contains(name);
}

}  // namespace

QList<ProcessEntry> list_processes(const QString& proc_root) {
    QList<ProcessEntry> processes;
    const QStringList entries = QDir(proc_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid <= 0) continue;
        const QString folder = proc_root + u'/' + entry;
        QByteArray comm = read_proc_file(folder + QStringLiteral("/comm"));
        if (comm.isEmpty()) continue;  // gone meanwhile
        if (comm.endsWith('\n')) comm.chop(1);
        ProcessEntry process;
        process.pid = pid;
        process.comm = QString::fromUtf8(comm);
        QByteArray line = read_proc_file(folder + QStringLiteral("/cmdline"));
        if (line.endsWith('\0')) line.chop(1);
        if (!line.isEmpty()) {
            for (const QByteArray& argument : line.split('\0'))
                process.arguments.append(QFile::decodeName(argument));
        }
        processes.append(process);
    }
    std::sort(processes.begin(), processes.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return processes;
}

QStringList process_names(const ProcessEntry& process) {
    QStringList names;
    if (!process.arguments.isEmpty()) {
        const QString program = last_path_component(process.arguments.first());
        if (!program.isEmpty()) names.append(program);
        if (is_windows_loader(program) && process.arguments.size() > 1) {
            const QString started = last_path_component(process.arguments.at(1));
            if (!started.isEmpty()) names.append(started);
        }
    }
    // A short name of the full 15 bytes may have been cut; it says nothing then.
    if (!process.comm.isEmpty() && process.comm.toUtf8().size() < comm_bytes &&
        !names.contains(process.comm))
        names.append(process.comm);
    return names;
}

QList<qint64> processes_named(const QString& name, const QString& proc_root) {
    QList<qint64> found;
    if (name.isEmpty()) return found;
    for (const ProcessEntry& process : list_processes(proc_root)) {
        const QStringList names = process_names(process);
        const bool matches = std::any_of(names.begin(), names.end(), [&](const QString& known) {
            return known.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (matches) found.append(process.pid);
    }
    return found;
}

}  // namespace platform
