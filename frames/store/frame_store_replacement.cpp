#include "frames/store/frame_store_replacement.h"

#include "frames/store/frame_store.h"
#include "frames/store/frame_store_io.h"
#include "frames/store/frame_table_owner.h"
#include "platform/codecs/digest.h"
#include "platform/sys/exclusive_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstdio>  // renameat2
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace frames {

namespace {

bool fail_commit = false;
bool always_named = false;

// A hidden name beside the working file that no file has yet; empty when none was found.
QByteArray new_hidden_name(const QString& working_path) {
    const QFileInfo info(working_path);
    const QString base = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                         QStringLiteral(".new-");
    const QString hex = QString::number(QRandomGenerator::system()->generate64(), 16);
    return QFile::encodeName(base + hex);
}

// Opens the second file: unnamed in the working file's folder when the file system can, else
// under a new hidden name (filled into name). -1 on failure.
int open_second_file(const QString& working_path, QByteArray& name) {
    name.clear();
    const QByteArray folder = QFile::encodeName(QFileInfo(working_path).absolutePath());
    int fd = -1;
    if (!always_named) {
        do {
            fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) return fd;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray candidate = new_hidden_name(working_path);
        do {
            fd = ::open(candidate.constData(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            name = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Gives the unnamed file fd a new hidden name beside the working file; empty on failure.
QByteArray link_unnamed(int fd, const QString& working_path) {
    const QByteArray source = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray name = new_hidden_name(working_path);
        if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, name.constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            return name;
        }
        if (errno != EEXIST) break;
    }
    return {};
}

int dup2_retrying(int from, int to) {
    int result;
    do {
        result = ::dup2(from, to);
    } while (result < 0 && errno == EINTR);
    return result;
}

// Gives the file named from the name to, whose file is held open by the caller. The names are
// exchanged where the file system can (exchanged set; the old file then has the name from):
// renaming over an existing file makes ext4 start writing out every dirty page of the new file
// at once, a good part of the time its writing took, while an exchange does not.
bool replace_name(const QByteArray& from, const QByteArray& to, bool& exchanged) {
    exchanged = false;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        exchanged = true;
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    return ::rename(from.constData(), to.constData()) == 0;
}

// Descriptors being closed in the background, for wait_for_old_files.
std::mutex closing_lock;
std::condition_variable closing_done;
int closing = 0;

// Closes the last descriptor of a file without a name. Its blocks and cached pages are freed
// then, which for a working file of gigabytes takes a good part of the time it took to write
// it; a thread of its own does that, so the new frames are there at once.
void close_in_background(int fd) {
    {
        const std::lock_guard<std::mutex> hold(closing_lock);
        ++closing;
    }
    const auto closed = [] {
        const std::lock_guard<std::mutex> hold(closing_lock);
        --closing;
        closing_done.notify_all();
    };
    try {
        std::thread([fd, closed] {
            ::close(fd);
            closed();
        }).detach();
    } catch (const std::system_error&) {
        ::close(fd);
        closed();
    }
}

// Whether the records' blocks lie end to end from the start of the file to its end.
bool blocks_cover(const FrameTable& table, std::int64_t size) {
    std::vector<std::pair<std::int64_t, std::int64_t>> blocks;
    blocks.reserve(static_cast<std::size_t>(table.count()));
    for (const FrameRecord& record : table) {
        blocks.emplace_back(record.file_offset,
                            record.picture_length + static_cast<std::int64_t>(FRAME_SEPARATOR.size()));
    }
    std::sort(blocks.begin(), blocks.end());
    std::int64_t end = 0;
    for (const auto& [offset, length] : blocks) {
        if (offset != end) return false;
        end += length;
    }
    return end == size;
}

}  // namespace

FrameStoreReplacement::FrameStoreReplacement() {
    if (!frame_file_open() || frame_file_path().isEmpty()) return;
    fd_ = open_second_file(frame_file_path(), named_path_);
    if (fd_ < 0) return;
    // Locked from the start: once it carries the working file's name it must already be held,
    // and a copy starting meanwhile must not take a named one for a stale leftover.
    int locked;
    do {
        locked = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    ok_ = locked == 0;
}

FrameStoreReplacement::~FrameStoreReplacement() { discard(); }

void FrameStoreReplacement::discard() {
    if (!named_path_.isEmpty()) ::unlink(named_path_.constData());
    named_path_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ok_ = false;
}

bool FrameStoreReplacement::ok() const { return ok_; }

bool FrameStoreReplacement::add(QByteArrayView picture, int delay_ms) {
    if (!ok_) return false;
    // Picture and separator in one write, as in the working file.
    iovec parts[2] = {
        {const_cast<char*>(picture.data()), static_cast<std::size_t>(picture.size())},
        {const_cast<char*>(FRAME_SEPARATOR.data()), FRAME_SEPARATOR.size()},
    };
    if (!write_frame_file_at(fd_, size_, parts, 2)) {
        discard();  // frees the space at once: the disk may well be full
        return false;
    }
    FrameRecord record;
    record.file_offset = size_;
    record.picture_length = picture.size();
    record.delay_ms = delay_ms;
    record.picture_key = platform::digest_text(picture);
    table_.append(record);
    size_ += picture.size() + static_cast<std::int64_t>(FRAME_SEPARATOR.size());
    return true;
}

bool FrameStoreReplacement::append_blocks(QByteArrayView bytes) {
    if (!ok_) return false;
    iovec part{const_cast<char*>(bytes.data()), static_cast<std::size_t>(bytes.size())};
    if (!write_frame_file_at(fd_, size_, &part, 1)) {
        discard();
        return false;
    }
    size_ += bytes.size();
    return true;
}

bool FrameStoreReplacement::add_block(std::int64_t offset, std::int64_t length, int delay_ms,
                                      const QString& key) {
    if (!ok_) return false;
    const auto separator = static_cast<std::int64_t>(FRAME_SEPARATOR.size());
    char behind[FRAME_SEPARATOR.size()];
    if (offset < 0 || length < 0 || offset > size_ || length + separator > size_ - offset ||
        !read_frame_file_at(fd_, offset + length, behind, separator) ||
        std::string_view(behind, sizeof behind) != FRAME_SEPARATOR) {
        discard();
        return false;
    }
    FrameRecord record;
    record.file_offset = offset;
    record.picture_length = length;
    record.delay_ms = delay_ms;
    record.picture_key = key;
    table_.append(record);
    copied_blocks_ = true;
    return true;
}

QByteArray FrameStoreReplacement::picture(int n) const {
    if (!ok_ || !check_frame_number(n, 1, table_.count())) return {};
    const FrameRecord& record = table_.at(n);
    QByteArray bytes(static_cast<qsizetype>(record.picture_length), Qt::Uninitialized);
    if (!read_frame_file_at(fd_, record.file_offset, bytes.data(), record.picture_length)) return {};
    return bytes;
}

int FrameStoreReplacement::delay(int n) const {
    if (!check_frame_number(n, 1, table_.count())) return 0;
    return table_.at(n).delay_ms;
}

bool FrameStoreReplacement::commit() {
    if (!ok_ || !frame_file_open() || (copied_blocks_ && !blocks_cover(table_, size_))) {
        discard();
        return false;
    }
    const int working_fd = frame_file_no();
    QByteArray name = named_path_;
    if (name.isEmpty()) name = link_unnamed(fd_, frame_file_path());
    if (name.isEmpty()) {
        discard();
        return false;
    }
    named_path_ = name;  // removed by discard() should anything below fail

    // The old file stays open (and locked) through a second descriptor until the new one holds
    // both the working descriptor and the name; so either step can be undone.
    const int old_file = ::fcntl(working_fd, F_DUPFD_CLOEXEC, 0);
    if (old_file < 0) {
        discard();
        return false;
    }
    if (dup2_retrying(fd_, working_fd) < 0) {
        ::close(old_file);
        discard();
        return false;
    }
    const QByteArray working_name = QFile::encodeName(frame_file_path());
    bool exchanged = false;
    const bool renamed = !fail_commit && replace_name(name, working_name, exchanged);
    fail_commit = false;
    if (!renamed) {
        // The working descriptor goes back to the old file; its lock was never given up.
        dup2_retrying(old_file, working_fd);
        ::close(old_file);
        discard();
        return false;
    }
    // Exchanged, the old file now carries the hidden name, still locked through old_file.
    if (exchanged) ::unlink(name.constData());
    named_path_.clear();
    close_in_background(old_file);  // the old file's lock goes with its last descriptor
    ::close(fd_);       // the working descriptor shares the new file's lock
    fd_ = -1;
    ok_ = false;
    ::lseek(working_fd, 0, SEEK_END);
    owned_frame_table() = std::move(table_);
    table_ = FrameTable();
    mark_frame_store_consistent();
    return true;
}

void FrameStoreReplacement::wait_for_old_files() {
    std::unique_lock<std::mutex> hold(closing_lock);
    closing_done.wait(hold, [] { return closing == 0; });
}

void FrameStoreReplacement::fail_next_commit_for_tests() { fail_commit = true; }

void FrameStoreReplacement::name_second_files_for_tests(bool named) { always_named = named; }

}  // namespace frames
