#include "platform/media/private_folder.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// True when path is a directory (not a symlink to one) owned by us that nobody else can enter.
bool is_private_folder(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
                    (info.st_mode & 0777) == 0700;
    ::close(fd);
    return ok;
}

bool make_private_folder(const QByteArray& path) {
    if (::mkdir(path.constData(), 0700) == 0) {
        // The umask may have taken bits away; set the mode on what we made, not on a name.
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = ::fchmod(fd, 0700) == 0;
        ::close(fd);
        return ok && is_private_folder(path);
    }
    if (errno != EEXIST) return false;
    return is_private_folder(path);
}

QMutex fallback_mutex;
QString fallback_folder;  // made by mkdtemp, kept for the life of the process

}  // namespace

QString private_temp_folder() {
    const QString fixed = QDir::tempPath() + QStringLiteral("/welkmoor-") + QString::number(::geteuid());
    if (make_private_folder(QFile::encodeName(fixed))) return fixed;

    QMutexLocker lock(&fallback_mutex);
    if (fallback_folder.startsWith(fixed + QLatin1Char('-')) &&
        is_private_folder(QFile::encodeName(fallback_folder)))
        return fallback_folder;
    QByteArray name = QFile::encodeName(fixed + QStringLiteral("-XXXXXX"));
    if (::mkdtemp(name.data()) == nullptr || !is_private_folder(name)) return {};
    fallback_folder = QFile::decodeName(name);
    return fallback_folder;
}

QString recorded_sound_path() {
    const QString folder = private_temp_folder();
    if (folder.isEmpty()) return {};
    return folder + QStringLiteral("/录制文件.wav");
}

}  // namespace platform
