#include "platform/sys/file_beside.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

QString hidden_name(const QString& target) {
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
           QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
}

QByteArray fd_path(int fd) { return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd); }

}  // namespace

FileBeside::FileBeside(QString target) : target_(std::move(target)) {}

FileBeside::~FileBeside() { discard(); }

void FileBeside::discard() {
    if (!named_.isEmpty()) ::unlink(QFile::encodeName(named_).constData());
    named_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool FileBeside::create() {
    discard();
    failed_ = false;
    const QFileInfo info(target_);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    do {
        fd_ = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            const QString candidate = hidden_name(target_);
            // O_EXCL: a name that is taken, a link included, is never opened.
            fd_ = ::open(QFile::encodeName(candidate).constData(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                named_ = candidate;
            } else if (errno != EEXIST) {
                return false;
            }
        }
        if (fd_ < 0) return false;
    }
    // A file saved over keeps its permissions.
    struct stat replaced {};
    if (::stat(QFile::encodeName(target_).constData(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
        (void)::fchmod(fd_, replaced.st_mode & 07777);
    }
    return true;
}

QString FileBeside::path() const {
    if (!named_.isEmpty()) return named_;
    return fd_ < 0 ? QString() : QFile::decodeName(fd_path(fd_));
}

bool FileBeside::write(QByteArrayView bytes) {
    if (fd_ < 0 || failed_) return false;
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, static_cast<std::size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

bool FileBeside::commit() {
    if (fd_ < 0 || failed_) return false;
    // Flushed first: a write that fails only on the way to the disk must not replace the target.
    if (::fsync(fd_) != 0) return false;
    QString name = named_;
    if (name.isEmpty()) {
        for (int attempt = 0; attempt < 100 && name.isEmpty(); ++attempt) {
            const QString candidate = hidden_name(target_);
            if (::linkat(AT_FDCWD, fd_path(fd_).constData(), AT_FDCWD,
                         QFile::encodeName(candidate).constData(), AT_SYMLINK_FOLLOW) == 0) {
                name = candidate;
            } else if (errno != EEXIST) {
                return false;
            }
        }
        if (name.isEmpty()) return false;
        named_ = name;  // removed by discard() should the rename fail
    }
    if (::rename(QFile::encodeName(name).constData(), QFile::encodeName(target_).constData()) != 0) {
        return false;
    }
    named_.clear();
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
}

bool replace_file(const QString& path, QByteArrayView bytes) {
    FileBeside file(path);
    return file.create() && file.write(bytes) && file.commit();
}

}  // namespace platform
