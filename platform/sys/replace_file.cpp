#include "platform/sys/replace_file.h"

#include "platform/sys/file_removal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace platform {

bool replace_file(const QString& from, const QString& to) {
    // rename(2) replaces the target atomically; QFile::rename refuses an existing one.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool move_entries_into(const QString& from, const QString& to) {
    const QString source = QFileInfo(from).canonicalFilePath();
    if (source.isEmpty() || !QDir().mkpath(to)) return false;
    QDirIterator entries(source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString target = to + u'/' + path.mid(source.size() + 1);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !entry_inside(target, to))
            return false;
        const EntryKind kind = entry_kind(path);
        if (kind == EntryKind::folder) {
            if (!QDir().mkpath(target)) return false;
        } else if (!replace_file(path, target)) {
            return false;
        }
    }
    return true;
}

}  // namespace platform
