#include "platform/sys/file_removal.h"

#include "platform/sys/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace platform {

namespace {

QString canonical_folder(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return QFileInfo(canonical).isDir() ? canonical : QString();
}

}  // namespace

EntryKind entry_kind(const QString& path) {
    struct stat status {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return EntryKind::missing;
    if (S_ISLNK(status.st_mode)) return EntryKind::link;
    if (S_ISDIR(status.st_mode)) return EntryKind::folder;
    if (S_ISREG(status.st_mode)) return EntryKind::file;
    return EntryKind::other;
}

QString resolved_entry_path(const QString& path) {
    if (path.isEmpty()) return {};
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    // The last component as written, before any cleaning could fold a ".." into the folder.
    QString trimmed = absolute;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/')) trimmed.chop(1);
    const qsizetype cut = trimmed.lastIndexOf(u'/');
    const QString name = trimmed.mid(cut + 1);
    if (name.isEmpty() || name == u"." || name == u"..") return {};
    const QString folder = canonical_folder(cut <= 0 ? QStringLiteral("/") : trimmed.left(cut));
    if (folder.isEmpty()) return {};
    return folder == u"/" ? u'/' + name : folder + u'/' + name;
}

bool entry_inside(const QString& path, const QString& folder) {
    const QString entry = resolved_entry_path(path);
    const QString root = canonical_folder(folder);
    if (entry.isEmpty() || root.isEmpty()) return false;
    const QString prefix = root == u"/" ? root : root + u'/';
    return entry.startsWith(prefix) && entry.size() > prefix.size();
}

bool is_protected_folder(const QString& folder) {
    const QString resolved = canonical_folder(folder);
    if (resolved.isEmpty()) return false;  // nothing there to protect
    if (resolved == u"/") return true;
    // The home folder and every folder on the way to it.
    const QString home = canonical_folder(QDir::homePath());
    if (!home.isEmpty() && (home == resolved || home.startsWith(resolved + u'/'))) return true;
    // Folders directly below "/" are the system's own.
    if (resolved.count(u'/') == 1) return true;
    static const char* const system_folders[] = {
        "/usr/bin", "/usr/sbin", "/usr/lib", "/usr/lib32", "/usr/lib64", "/usr/libexec",
        "/usr/include", "/usr/share", "/usr/local", "/usr/local/bin", "/usr/local/lib",
        "/usr/local/share", "/usr/src", "/var/lib", "/var/log", "/var/cache", "/var/tmp",
        "/usr/share/applications"};
    for (const char* system_folder : system_folders) {
        if (resolved == QLatin1String(system_folder)) return true;
    }
    QStringList user_folders = {QDir::tempPath(), xdg_data_home(), applications_folder(),
                                QDir::homePath() + QStringLiteral("/.local"),
                                QDir::homePath() + QStringLiteral("/.config")};
    for (QStandardPaths::StandardLocation location :
         {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
          QStandardPaths::DownloadLocation, QStandardPaths::MusicLocation,
          QStandardPaths::PicturesLocation, QStandardPaths::MoviesLocation})
        user_folders += QStandardPaths::standardLocations(location);
    for (const QString& user_folder : user_folders) {
        if (!user_folder.isEmpty() && canonical_folder(user_folder) == resolved) return true;
    }
    return false;
}

bool remove_entry(const QString& path) {
    if (path.isEmpty()) return false;
    std::error_code error;
    // remove_all looks at the path itself, not at where a link points, and unlinks links inside.
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    return !error && entry_kind(path) == EntryKind::missing;
}

QString applications_folder() { return xdg_data_home() + QStringLiteral("/applications"); }

}  // namespace platform
