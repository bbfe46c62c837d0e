#include "platform/sys/exclusive_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

ExclusiveFile::~ExclusiveFile() { close(); }

ExclusiveFile::ExclusiveFile(ExclusiveFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::exchange(other.path_, QString())) {}

ExclusiveFile& ExclusiveFile::operator=(ExclusiveFile&& other) noexcept {
    if (this != &other) {
        // Releases the file held so far, whose descriptor would otherwise leak.
        close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::exchange(other.path_, QString());
    }
    return *this;
}

ExclusiveFile::Result ExclusiveFile::open(const QString& path) {
    close();
    const QByteArray name = QFile::encodeName(path);
    // The holder of a file may swap a new file in under the same name (the frame store's
    // replacement renames a locked file over its locked working file). A lock taken on the
    // inode the name held a moment ago guards nothing, so the name is looked up again after
    // locking and the open is repeated when it moved on.
    for (int attempt = 0; attempt < 16; ++attempt) {
        int fd;
        do {
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return Result::failed;

        // Only regular files of our own: a device or a pipe is nothing to lock and work on,
        // and another user's file is not ours to empty or delete (root can open anything).
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
            ::close(fd);
            return Result::failed;
        }

        int locked;
        do {
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            return held ? Result::held_by_other : Result::failed;
        }
        struct stat named {};
        if (::lstat(name.constData(), &named) != 0 || named.st_dev != status.st_dev ||
            named.st_ino != status.st_ino) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        path_ = path;
        return Result::opened;
    }
    return Result::failed;
}

void ExclusiveFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    path_.clear();
}

}  // namespace platform
