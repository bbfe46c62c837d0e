#include "frames/store/frame_store.h"

#include "frames/store/frame_store_io.h"

#include "frames/store/frame_table_owner.h"
#include "frames/store/frame_writer.h"
#include "platform/codecs/digest.h"
#include "platform/sys/exclusive_file.h"
#include "platform/sys/paths.h"
#include "platform/text/number.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace frames {

namespace {

// The working frame file's path: set by open_working_frame_file only.
QString working_path;

platform::ExclusiveFile working_file;
// Set when an I/O error struck after stored blocks had started to move: the file no longer
// matches the table, so nothing more is written until the store is emptied or reopened.
bool broken = false;

// Blocks behind a changed picture move through a buffer of this size, so that a long tail is
// never held in memory whole.
constexpr std::int64_t move_chunk = std::int64_t{4} << 20;

constexpr std::int64_t separator_length = static_cast<std::int64_t>(FRAME_SEPARATOR.size());

// The test seam of fail_frame_file_write_for_tests. Atomic: the recording's writer thread
// counts it down while the user-interface thread arms or clears it.
std::atomic<int> writes_until_failure{0};
std::atomic<bool> fail_next_write{false};

// True when this write is the one the seam was armed for; counts the others down.
bool seam_strikes() {
    int left = writes_until_failure.load();
    while (left > 0 && !writes_until_failure.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

ssize_t write_parts(int fd, const iovec* parts, int count, std::int64_t offset) {
    if (fail_next_write.exchange(false)) {
        errno = EIO;
        return -1;
    }
    if (seam_strikes()) {
        const std::size_t half = parts[0].iov_len / 2;
        if (half > 0) {
            fail_next_write = true;
            return pwrite(fd, parts[0].iov_base, half, offset);
        }
        errno = EIO;
        return -1;
    }
    return pwritev(fd, parts, count, offset);
}

int open_fd() { return working_file.is_open() ? working_file.fd() : -1; }

std::int64_t file_size(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    return st.st_size;
}

bool truncate_to(int fd, std::int64_t length) {
    while (ftruncate(fd, length) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// Writes every byte of parts at offset, on through partial writes and interruptions. False on
// an error (a full disk, the file size limit) or when the system accepts no more bytes.
bool write_all_at(int fd, std::int64_t offset, iovec* parts, int count) {
    while (count > 0) {
        const ssize_t written = write_parts(fd, parts, count, offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            // Nothing written though bytes remain (empty parts are skipped below first).
            std::size_t remaining = 0;
            for (int i = 0; i < count; ++i) remaining += parts[i].iov_len;
            if (remaining > 0) return false;
        }
        offset += written;
        auto left = static_cast<std::size_t>(written);
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return true;
}

bool write_all_at(int fd, std::int64_t offset, const char* data, std::int64_t length) {
    iovec part{const_cast<char*>(data), static_cast<std::size_t>(length)};
    return write_all_at(fd, offset, &part, length > 0 ? 1 : 0);
}

// Reads exactly length bytes at offset; false on an error or when the file ends first.
bool read_all_at(int fd, std::int64_t offset, char* data, std::int64_t length) {
    while (length > 0) {
        const ssize_t got = pread(fd, data, static_cast<std::size_t>(length), offset);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return false;
        data += got;
        offset += got;
        length -= got;
    }
    return true;
}

// Moves length bytes of the file from `from` to `to` one chunk at a time. The ranges may
// overlap: moving up goes from the end backwards, moving down from the start forwards, so no
// byte is overwritten before it has been read. changed tells the caller whether any byte of
// the file was written before a failure.
bool move_range(int fd, std::int64_t from, std::int64_t to, std::int64_t length, bool& changed) {
    if (length <= 0 || from == to) return true;
    const std::int64_t buffer_length = std::min(length, move_chunk);
    const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(buffer_length)]);
    for (std::int64_t done = 0; done < length;) {
        const std::int64_t n = std::min(buffer_length, length - done);
        const std::int64_t at = to > from ? length - done - n : done;
        if (!read_all_at(fd, from + at, buffer.get(), n)) return false;
        changed = true;
        if (!write_all_at(fd, to + at, buffer.get(), n)) return false;
        done += n;
    }
    return true;
}

// Reserves the bytes from `from` up to `to`, extending the file to `to`, so that the writes
// that follow cannot run out of space. On failure the file is put back to `from` bytes.
bool reserve(int fd, std::int64_t from, std::int64_t to) {
    int error;
    do {
        error = posix_fallocate(fd, from, to - from);
    } while (error == EINTR);
    if (error == 0) return true;
    if (!truncate_to(fd, from)) broken = true;
    return false;
}

// Puts the file back to its length before a failed append; should even that fail, the stray
// bytes would belong to no record, so the store is marked broken.
void restore_length(int fd, std::int64_t length) {
    if (!truncate_to(fd, length)) broken = true;
}

// Whether the record's picture and its separator lie inside a file of size bytes.
bool record_fits(const FrameRecord& record, std::int64_t size) {
    return record.file_offset >= 0 && record.picture_length >= 0 &&
           record.picture_length <= size - separator_length &&
           record.file_offset <= size - separator_length - record.picture_length;
}

}  // namespace

bool frame_file_open() {
    settle_frame_writes();
    return working_file.is_open();
}

int frame_file_no() {
    settle_frame_writes();
    return working_file.is_open() ? working_file.fd() : 0;
}

bool frame_store_broken() {
    settle_frame_writes();
    return broken;
}

std::int64_t frame_file_length() {
    settle_frame_writes();
    const int fd = open_fd();
    return fd < 0 ? -1 : file_size(fd);
}

namespace {

// Names tried before giving up: each running copy holds one, the rest are obstacles.
constexpr int max_working_names = 1000;

QString working_name(const QString& folder, int counter) {
    return counter == 0 ? folder + QStringLiteral("/DOvad.lz")
                        : folder + QStringLiteral("/DOvad%1.lz").arg(counter);
}

bool is_working_name(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^DOvad([1-9][0-9]*)?\\.lz$"));
    return pattern.match(name).hasMatch();
}

// Deletes the file at path if it is the one fd holds; a name that moved on to another file
// is left alone.
void unlink_if_held(int fd, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::lstat(name.constData(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        ::unlink(name.constData());
    }
}

// Working files in folder that no running copy holds (a copy that was killed) go; so do the
// second files of replacements such a copy left behind.
void remove_stale_working_files(const QString& folder) {
    const QStringList names = QDir(folder).entryList({QStringLiteral("DOvad*.lz")}, QDir::Files);
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        if (!is_working_name(name) || path == working_path) continue;
        platform::ExclusiveFile stale;
        // Deleted while we hold it, so no starting copy can take it up in between.
        if (stale.open(path) == platform::ExclusiveFile::Result::opened) unlink_if_held(stale.fd(), path);
    }
    remove_stale_replacement_files(folder);
}

}  // namespace

bool is_replacement_file_name(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\.DOvad[0-9]*\\.lz\\.new-[0-9a-f]+$"));
    return pattern.match(name).hasMatch();
}

void remove_stale_replacement_files(const QString& folder) {
    if (folder.isEmpty()) return;
    const QStringList names =
        QDir(folder).entryList({QStringLiteral(".DOvad*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!is_replacement_file_name(name)) continue;
        const QString path = folder + QLatin1Char('/') + name;
        platform::ExclusiveFile file;
        // A running copy that streams into it holds its lock; only an unheld file goes, and
        // it goes while we hold the lock, so nobody can take it up in between.
        if (file.open(path) != platform::ExclusiveFile::Result::opened) continue;
        ::unlink(QFile::encodeName(path).constData());
    }
}

bool open_working_frame_file() {
    settle_frame_writes();
    working_file.close();
    broken = false;
    const QString folder = platform::program_folder();
    working_path.clear();
    if (folder.isEmpty()) return false;
    // Any name that cannot be opened and locked (held by another copy, a folder of that name,
    // another user's file, a file we may not write) is passed over for the next one.
    for (int counter = 0; counter < max_working_names; ++counter) {
        const QString candidate = working_name(folder, counter);
        if (working_file.open(candidate) != platform::ExclusiveFile::Result::opened) continue;
        // Emptied only now that the lock is ours: a copy that still uses the file keeps it.
        // Screen captures are for this user's eyes only, also in a file left from before.
        if (!truncate_to(working_file.fd(), 0) || ::fchmod(working_file.fd(), 0600) != 0) {
            working_file.close();
            continue;
        }
        lseek(working_file.fd(), 0, SEEK_SET);
        working_path = candidate;
        remove_stale_working_files(folder);
        return true;
    }
    return false;
}

void close_and_delete_working_frame_file() {
    settle_frame_writes();
    // Only the file this copy opened and holds, and before its lock goes: once released,
    // another copy may have taken the name.
    if (working_file.is_open() && !working_path.isEmpty()) {
        unlink_if_held(working_file.fd(), working_path);
    }
    working_file.close();
}

const QString& frame_file_path() { return working_path; }

void set_frame_file_path_for_tests(const QString& path) { working_path = path; }

QByteArray frame_separator() { return QByteArray(FRAME_SEPARATOR.data(), qsizetype(FRAME_SEPARATOR.size())); }

void append_frame_record(const FrameRecord& record) { owned_frame_table().append(record); }

void swap_frame_records(int a, int b) { std::swap(owned_frame_table().at(a), owned_frame_table().at(b)); }

void set_frame_delay(int n, int delay_ms) { owned_frame_table().at(n).delay_ms = delay_ms; }

std::vector<int> number_duplicate_groups() { return owned_frame_table().number_duplicate_groups(); }

bool reopen_working_frame_file() {
    settle_frame_writes();
    if (working_file.is_open()) return true;
    // The name may be gone or taken meanwhile: the search starts again.
    return open_working_frame_file();
}

QByteArray read_frame_picture(int n) {
    if (!check_frame_number(n, 1, frame_table.count())) return {};
    const int fd = open_fd();
    if (fd < 0) return {};
    const FrameRecord& record = frame_table.at(n);
    // A record that points past the end (a damaged draft) reads as no picture, and never
    // makes us allocate what the file cannot hold.
    if (!record_fits(record, file_size(fd))) return {};
    QByteArray picture(static_cast<qsizetype>(record.picture_length), Qt::Uninitialized);
    if (!read_all_at(fd, record.file_offset, picture.data(), record.picture_length)) return {};
    return picture;
}

void shift_frame_offsets(std::int64_t changed_offset, std::int64_t amount, bool grow) {
    for (FrameRecord& record : owned_frame_table()) {
        if (record.file_offset > changed_offset) record.file_offset += grow ? amount : -amount;
    }
}

bool replace_frame_picture(int n, QByteArrayView picture) {
    if (!check_frame_number(n, 1, frame_table.count())) return false;
    const int fd = open_fd();
    if (fd < 0 || broken) return false;
    FrameRecord& record = owned_frame_table().at(n);
    const std::int64_t size = file_size(fd);
    if (!record_fits(record, size)) return false;

    const std::int64_t start = record.file_offset;
    const std::int64_t old_length = record.picture_length;
    const std::int64_t new_length = picture.size();
    const std::int64_t diff = new_length - old_length;
    // Everything from the old picture's separator to the end of the file moves by diff.
    const std::int64_t tail_from = start + old_length;
    const std::int64_t tail_length = size - tail_from;

    if (diff == 0) {
        // Kept so that a failed overwrite (possible on file systems that allocate on write)
        // can be undone.
        QByteArray old_picture(static_cast<qsizetype>(old_length), Qt::Uninitialized);
        if (!read_all_at(fd, start, old_picture.data(), old_length)) return false;
        if (write_all_at(fd, start, picture.data(), new_length)) return true;
        if (!write_all_at(fd, start, old_picture.constData(), old_length)) broken = true;
        return false;
    }

    bool changed = false;
    if (diff > 0) {
        if (!reserve(fd, size, size + diff)) return false;
        if (!move_range(fd, tail_from, tail_from + diff, tail_length, changed) ||
            !write_all_at(fd, start, picture.data(), new_length)) {
            if (changed) {
                broken = true;
            } else {
                restore_length(fd, size);
            }
            return false;
        }
        record.picture_length = new_length;
        shift_frame_offsets(start, diff, true);
        return true;
    }

    if (!move_range(fd, tail_from, tail_from + diff, tail_length, changed) ||
        !write_all_at(fd, start, picture.data(), new_length) || !truncate_to(fd, size + diff)) {
        if (changed) broken = true;
        return false;
    }
    record.picture_length = new_length;
    shift_frame_offsets(start, -diff, false);
    return true;
}

bool append_frame_block(QByteArrayView picture, FrameRecord& record) {
    settle_frame_writes();
    return append_frame_block_from_writer(picture, record);
}

bool append_frame_block_from_writer(QByteArrayView picture, FrameRecord& record) {
    const int fd = open_fd();
    if (fd < 0 || broken) return false;
    const std::int64_t size = file_size(fd);
    if (size < 0) return false;
    // Picture and separator go out in one write, so a block is never half there.
    iovec parts[2] = {
        {const_cast<char*>(picture.data()), static_cast<std::size_t>(picture.size())},
        {const_cast<char*>(FRAME_SEPARATOR.data()), FRAME_SEPARATOR.size()},
    };
    if (!write_all_at(fd, size, parts, 2)) {
        restore_length(fd, size);
        return false;
    }
    lseek(fd, 0, SEEK_END);
    record.file_offset = size;
    record.picture_length = picture.size();
    record.picture_key = platform::digest_text(picture);
    return true;
}

bool add_frame_picture(QByteArrayView picture, int position, bool notify, int delay) {
    // Checked before the write, so that a bad position leaves no block without a record.
    if (position >= 1 && !check_frame_number(position, 1, frame_table.count() + 1)) return false;
    FrameRecord record;
    record.delay_ms = delay;
    record.duplicate_group = 0;
    if (!append_frame_block(picture, record)) return false;
    if (position < 1) {
        owned_frame_table().append(record);
    } else {
        owned_frame_table().insert(position, record);
    }
    if (notify) frames_changed();
    return true;
}

bool delete_frame_block(std::int64_t offset, std::int64_t length) {
    settle_frame_writes();
    const int fd = open_fd();
    if (fd < 0 || broken) return false;
    const std::int64_t size = file_size(fd);
    if (offset < 0 || length < 0 || size < 0 || length > size || offset > size - length) {
        return false;
    }
    if (length == 0) return true;
    bool changed = false;
    const std::int64_t tail_from = offset + length;
    if (!move_range(fd, tail_from, offset, size - tail_from, changed) ||
        !truncate_to(fd, size - length)) {
        if (changed) broken = true;
        return false;
    }
    shift_frame_offsets(offset, length, false);
    return true;
}

bool reset_frame_store() {
    settle_frame_writes();
    owned_frame_table().clear();
    const int fd = open_fd();
    if (fd < 0) return false;
    if (!truncate_to(fd, 0)) return false;
    lseek(fd, 0, SEEK_SET);
    // An empty file matches an empty table again.
    broken = false;
    return true;
}

bool copy_working_frame_file_to(const QString& target) {
    settle_frame_writes();
    const int fd = open_fd();
    if (fd < 0) return false;
    const std::int64_t size = file_size(fd);
    if (size < 0) return false;
    const QByteArray target_name = QFile::encodeName(target);
    const int out = ::open(target_name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return false;
    bool ok = true;
    const std::int64_t buffer_length = std::max<std::int64_t>(1, std::min(size, move_chunk));
    const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(buffer_length)]);
    for (std::int64_t done = 0; ok && done < size;) {
        const std::int64_t n = std::min(buffer_length, size - done);
        ok = read_all_at(fd, done, buffer.get(), n) && write_all_at(out, done, buffer.get(), n);
        done += n;
    }
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(target_name.constData());
    return ok;
}

void fail_frame_file_write_for_tests(int write) {
    // Cleared before it is armed, so a write in between never sees half of the change.
    writes_until_failure = 0;
    fail_next_write = false;
    writes_until_failure = std::max(0, write);
}

// The calls frame_store_io.h shares with the store's other writers.
bool write_frame_file_at(int fd, std::int64_t offset, iovec* parts, int count) {
    return write_all_at(fd, offset, parts, count);
}

bool read_frame_file_at(int fd, std::int64_t offset, char* data, std::int64_t length) {
    return read_all_at(fd, offset, data, length);
}

void mark_frame_store_consistent() { broken = false; }

void mark_frame_store_broken() { broken = true; }

}  // namespace frames
