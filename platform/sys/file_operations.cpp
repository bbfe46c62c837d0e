#include "platform/sys/file_operations.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace platform {

bool valid_entry_name(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool rename_entry(const QString& folder, const QString& old_name, const QString& new_name) {
    if (!valid_entry_name(old_name) || !valid_entry_name(new_name)) return false;
    const QString from = folder + QLatin1Char('/') + old_name;
    const QString to = folder + QLatin1Char('/') + new_name;
    const QFileInfo source(from);
    if (!source.exists() && !source.isSymLink()) return false;
    // Never over an existing entry: QFile::rename refuses, QDir::rename would not for folders.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) return false;
    return QDir(folder).rename(old_name, new_name);
}

bool delete_path(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || info.isFile()) return QFile::remove(path);
    if (!info.isDir()) return false;
    // removeRecursively removes links inside without following them.
    return QDir(path).removeRecursively();
}

QString make_numbered_folder(const QString& folder, const QString& base) {
    QDir dir(folder);
    if (!dir.exists()) return {};
    QString name = base;
    for (int counter = 0; QFileInfo(dir.filePath(name)).exists() || QFileInfo(dir.filePath(name)).isSymLink();
         ++counter) {
        name = base + QString::number(counter);
    }
    return dir.mkdir(name) ? name : QString();
}

bool open_with_desktop(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace platform
