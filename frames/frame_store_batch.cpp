#include "frames/frame_store_batch.h"

#include "frames/frame_store.h"
#include "frames/frame_table.h"
#include "platform/codecs/digest.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace frames {

namespace {

constexpr std::int64_t separator_length = static_cast<std::int64_t>(FRAME_SEPARATOR.size());
// Unchanged blocks are copied through a buffer of this size.
constexpr std::int64_t copy_chunk = std::int64_t{4} << 20;

std::int64_t bytes_written = 0;

enum class Action : char { keep, rewrite, drop };

// Frame numbers outside 1..count are a programming error; they raise the index fault.
bool mark(std::vector<Action>& actions, const std::vector<int>& frame_numbers, Action action) {
    for (const int n : frame_numbers) {
        if (!check_frame_number(n, 1, frame_table.count())) return false;
        actions[static_cast<std::size_t>(n - 1)] = action;
    }
    return true;
}

// The second file being filled; removed unless it was swapped in.
class SideFile {
public:
    ~SideFile() {
        if (!path_.isEmpty()) {
            file_.close();
            QFile::remove(path_);
        }
    }
    bool open() {
        path_ = frame_file_path + QStringLiteral(".batch");
        return file_.open(path_) == platform::ExclusiveFile::Result::opened &&
               ftruncate(file_.fd(), 0) == 0;
    }
    int fd() const { return file_.fd(); }
    bool write(std::int64_t& at, const char* data, std::int64_t length) {
        if (!store_io::write_at(file_.fd(), at, data, length)) return false;
        at += length;
        bytes_written += length;
        return true;
    }
    // Renames the file over the working file and makes it the store's open file.
    bool swap_in() {
        const QByteArray from = QFile::encodeName(path_);
        const QByteArray to = QFile::encodeName(frame_file_path);
        if (std::rename(from.constData(), to.constData()) != 0) return false;
        lseek(file_.fd(), 0, SEEK_END);
        store_io::adopt_working_file(std::move(file_));
        path_.clear();
        return true;
    }

private:
    platform::ExclusiveFile file_;
    QString path_;
};

// Streams every block that is not dropped into the second file in storage order, replacing the
// pictures of the frames to rewrite, and swaps it in when all of it was written.
bool rebuild(const std::vector<Action>& actions, const FramePictureMaker* make) {
    const int in = frame_file_no();
    if (in == 0 || frame_store_broken()) return false;
    struct stat status {};
    if (fstat(in, &status) != 0) return false;
    const std::int64_t size = status.st_size;

    const int count = frame_table.count();
    std::vector<int> storage_order(static_cast<std::size_t>(count));
    std::iota(storage_order.begin(), storage_order.end(), 1);
    std::stable_sort(storage_order.begin(), storage_order.end(), [](int a, int b) {
        return frame_table.at(a).file_offset < frame_table.at(b).file_offset;
    });

    SideFile side;
    if (!side.open()) return false;
    std::vector<FrameRecord> records(frame_table.begin(), frame_table.end());
    const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(copy_chunk)]);
    std::int64_t at = 0;
    for (const int n : storage_order) {
        const Action action = actions[static_cast<std::size_t>(n - 1)];
        if (action == Action::drop) continue;
        FrameRecord& record = records[static_cast<std::size_t>(n - 1)];
        // A record that points outside the file (a damaged draft) stops the batch rather than
        // copy what is not there.
        if (record.file_offset < 0 || record.picture_length < 0 ||
            record.file_offset > size - separator_length - record.picture_length) {
            return false;
        }
        const std::int64_t start = at;
        if (action == Action::keep) {
            const std::int64_t length = record.picture_length + separator_length;
            for (std::int64_t done = 0; done < length;) {
                const std::int64_t part = std::min(copy_chunk, length - done);
                if (!store_io::read_at(in, record.file_offset + done, buffer.get(), part) ||
                    !side.write(at, buffer.get(), part)) {
                    return false;
                }
                done += part;
            }
        } else {
            QByteArray old_picture(static_cast<qsizetype>(record.picture_length), Qt::Uninitialized);
            if (!store_io::read_at(in, record.file_offset, old_picture.data(), record.picture_length)) {
                return false;
            }
            QByteArray picture;
            if (!(*make)(n, old_picture, picture)) return false;
            if (!side.write(at, picture.constData(), picture.size()) ||
                !side.write(at, FRAME_SEPARATOR.data(), separator_length)) {
                return false;
            }
            record.picture_length = picture.size();
            record.picture_key = platform::digest_text(picture);
        }
        record.file_offset = start;
    }
    if (!side.swap_in()) return false;

    frame_table.clear();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (actions[i] != Action::drop) frame_table.append(records[i]);
    }
    return true;
}

}  // namespace

bool rewrite_frames(const std::vector<int>& frame_numbers, const FramePictureMaker& make) {
    if (frame_numbers.empty()) return true;
    std::vector<Action> actions(static_cast<std::size_t>(frame_table.count()), Action::keep);
    if (!make || !mark(actions, frame_numbers, Action::rewrite)) return false;
    return rebuild(actions, &make);
}

bool delete_frames(const std::vector<int>& frame_numbers) {
    if (frame_numbers.empty()) return true;
    std::vector<Action> actions(static_cast<std::size_t>(frame_table.count()), Action::keep);
    if (!mark(actions, frame_numbers, Action::drop)) return false;
    return rebuild(actions, nullptr);
}

bool replace_frame_picture_with_key(int n, QByteArrayView picture) {
    if (!replace_frame_picture(n, picture)) return false;
    frame_table.at(n).picture_key = platform::digest_text(picture);
    return true;
}

std::int64_t batch_bytes_written() { return bytes_written; }

}  // namespace frames
