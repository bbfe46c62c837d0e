#pragma once
// The running processes, read from /proc. Thread: any.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// One process as /proc shows it.
struct ProcessEntry {
    qint64 pid = 0;
    QString comm;            // the kernel's short name (cut to 15 bytes)
    QStringList arguments;   // the command line, argv[0] first; empty for kernel threads
};

// Every process, lowest process id first. proc_root is for tests ("/proc" otherwise). Processes
// that end while they are read are left out.
QList<ProcessEntry> list_processes(const QString& proc_root = QStringLiteral("/proc"));

// The names a process is known by, for matching: the last path component of argv[0] (split on
// "/" and "\", so Windows paths work too) and, when argv[0] is a Windows compatibility layer's
// loader, of its first argument; the kernel's short name when it is not cut short.
QStringList process_names(const ProcessEntry& process);

// The processes one of whose names equals name without regard to case, lowest id first.
QList<qint64> processes_named(const QString& name,
                              const QString& proc_root = QStringLiteral("/proc"));

}  // namespace platform
