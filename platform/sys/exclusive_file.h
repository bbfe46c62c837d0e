#pragma once
// A file opened for reading and writing and held with an exclusive advisory lock (flock), the
// stand-in for opening a file with sharing that denies other processes. Other running copies of
// the program that try the same file fail to lock it. The lock lives as long as the object.
#include <QString>

namespace platform {

class ExclusiveFile {
public:
    ExclusiveFile() = default;
    ~ExclusiveFile();
    ExclusiveFile(ExclusiveFile&& other) noexcept;
    ExclusiveFile& operator=(ExclusiveFile&& other) noexcept;
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    enum class Result { opened, held_by_other, failed };
    // Opens path read-write, created when missing (mode 0600, never through a symlink), and
    // takes the lock without waiting. The lock is on the file the name refers to once it is
    // held. Only a regular file of this user opens. On held_by_other or failed the object stays
    // closed.
    Result open(const QString& path);
    void close();

    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const QString& path() const { return path_; }

private:
    int fd_ = -1;
    QString path_;
};

}  // namespace platform
