#include "frames/store/frame_store_batch.h"

#include "frames/store/frame_store.h"
#include "frames/store/frame_store_io.h"
#include "frames/store/frame_store_replacement.h"
#include "frames/store/frame_table.h"
#include "frames/store/frame_table_owner.h"
#include "platform/codecs/digest.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <numeric>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace frames {

namespace {

constexpr std::int64_t separator_length = static_cast<std::int64_t>(FRAME_SEPARATOR.size());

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

// Deleting in place. The blocks behind the first deleted one close up towards the start of the
// file, each moved once; the deleted blocks that the moves will overwrite are first copied into
// a journal, so that should any write fail the moves can be undone and the file put back as it
// was. Nothing in front of the first deleted block is touched.

constexpr std::int64_t move_chunk = std::int64_t{4} << 20;

bool read_at(int fd, std::int64_t offset, char* data, std::int64_t length) {
    return read_frame_file_at(fd, offset, data, length);
}

bool write_at(int fd, std::int64_t offset, const char* data, std::int64_t length) {
    iovec part{const_cast<char*>(data), static_cast<std::size_t>(length)};
    if (!write_frame_file_at(fd, offset, &part, length > 0 ? 1 : 0)) return false;
    bytes_written += length;
    return true;
}

// An unnamed file beside the working file (or in the temporary folder) for the journal.
class Journal {
public:
    Journal() {
        const QByteArray folder = QFile::encodeName(QFileInfo(frame_file_path()).absolutePath());
        do {
            fd_ = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) {
            file_ = std::tmpfile();
            if (file_) fd_ = ::fileno(file_);
        }
    }
    ~Journal() {
        if (file_) {
            std::fclose(file_);
        } else if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::FILE* file_ = nullptr;
};

// Copies length bytes from `from` to `to` in chunks: forwards when moving down, backwards when
// moving up, so that overlapping ranges come out right. On a failure `done` holds the bytes of
// the chunks finished and `pending` the source bytes of the chunk that failed (which the failed
// write may have overwritten where the ranges overlap).
bool copy_range(int fd, std::int64_t from, std::int64_t to, std::int64_t length, char* buffer,
                std::int64_t& done, std::int64_t& pending_at, QByteArray& pending) {
    done = 0;
    pending.clear();
    while (done < length) {
        const std::int64_t n = std::min(move_chunk, length - done);
        const std::int64_t at = to > from ? length - done - n : done;
        if (!read_at(fd, from + at, buffer, n)) return false;
        if (!write_at(fd, to + at, buffer, n)) {
            pending = QByteArray(buffer, static_cast<qsizetype>(n));
            pending_at = from + at;
            return false;
        }
        done += n;
    }
    return true;
}

struct BlockMove {
    std::int64_t from;
    std::int64_t to;
    std::int64_t length;
};

struct SavedBlock {
    std::int64_t offset;
    std::int64_t length;
    std::int64_t journal_at;
};

// Writes the saved blocks back from the journal to their places.
bool restore_saved(int fd, int journal, const std::vector<SavedBlock>& saved, char* buffer) {
    for (const SavedBlock& block : saved) {
        for (std::int64_t copied = 0; copied < block.length;) {
            const std::int64_t n = std::min(move_chunk, block.length - copied);
            if (!read_at(journal, block.journal_at + copied, buffer, n) ||
                !write_at(fd, block.offset + copied, buffer, n)) {
                return false;
            }
            copied += n;
        }
    }
    return true;
}

// Puts back the moves made so far (moves[0..count), the last of them `done` bytes into its
// chunks) and the saved blocks. False when even that fails.
bool undo_moves(int fd, const std::vector<BlockMove>& moves, std::size_t count, std::int64_t done,
                std::int64_t pending_at, const QByteArray& pending, int journal,
                const std::vector<SavedBlock>& saved, char* buffer) {
    bool ok = true;
    if (!pending.isEmpty()) ok = write_at(fd, pending_at, pending.constData(), pending.size());
    for (std::size_t i = count; ok && i-- > 0;) {
        const BlockMove& move = moves[i];
        const std::int64_t length = i + 1 == count ? done : move.length;
        std::int64_t back = 0;
        std::int64_t at = 0;
        QByteArray unused;
        // Moving down went forwards, so the first `length` bytes are the ones moved.
        ok = copy_range(fd, move.to, move.from, length, buffer, back, at, unused);
    }
    return ok && restore_saved(fd, journal, saved, buffer);
}

// Whether the blocks in storage order tile the file from its first byte to its last: the
// compaction then knows where every byte goes.
bool blocks_tile(const std::vector<int>& storage_order, std::int64_t size) {
    std::int64_t end = 0;
    for (const int n : storage_order) {
        const FrameRecord& record = frame_table.at(n);
        if (record.file_offset != end || record.picture_length < 0) return false;
        end += record.picture_length + separator_length;
    }
    return end == size;
}

std::vector<int> frames_in_storage_order() {
    std::vector<int> order(static_cast<std::size_t>(frame_table.count()));
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [](int a, int b) {
        return frame_table.at(a).file_offset < frame_table.at(b).file_offset;
    });
    return order;
}

// Deletes the frames marked drop in place. Returns false with nothing changed, or, when the
// blocks do not tile the file (a damaged draft), leaves the work to rebuild (tiled false).
bool delete_in_place(const std::vector<Action>& actions, bool& tiled) {
    const int fd = frame_file_no();
    const std::int64_t size = frame_file_length();
    const std::vector<int> order = frames_in_storage_order();
    tiled = fd != 0 && size >= 0 && blocks_tile(order, size);
    if (!tiled || frame_store_broken()) return false;

    std::vector<BlockMove> moves;
    std::vector<std::pair<std::int64_t, std::int64_t>> dropped;  // offset, length
    std::int64_t cursor = -1;  // where the next kept block goes, once the first is deleted
    for (const int n : order) {
        const FrameRecord& record = frame_table.at(n);
        const std::int64_t length = record.picture_length + separator_length;
        if (actions[static_cast<std::size_t>(n - 1)] == Action::drop) {
            if (cursor < 0) cursor = record.file_offset;
            dropped.emplace_back(record.file_offset, length);
        } else if (cursor >= 0) {
            moves.push_back({record.file_offset, cursor, length});
            cursor += length;
        }
    }
    if (cursor < 0) return true;
    const std::int64_t new_end = cursor;

    const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(move_chunk)]);
    // The deleted blocks the moves will write over, saved first.
    Journal journal;
    std::vector<SavedBlock> saved;
    std::int64_t journal_size = 0;
    for (const auto& [offset, length] : dropped) {
        if (offset >= new_end) break;
        if (journal.fd() < 0) return false;
        for (std::int64_t copied = 0; copied < length;) {
            const std::int64_t n = std::min(move_chunk, length - copied);
            if (!read_at(fd, offset + copied, buffer.get(), n) ||
                !write_at(journal.fd(), journal_size + copied, buffer.get(), n)) {
                return false;
            }
            copied += n;
        }
        saved.push_back({offset, length, journal_size});
        journal_size += length;
    }

    for (std::size_t i = 0; i < moves.size(); ++i) {
        std::int64_t done = 0;
        std::int64_t pending_at = 0;
        QByteArray pending;
        if (!copy_range(fd, moves[i].from, moves[i].to, moves[i].length, buffer.get(), done, pending_at, pending)) {
            if (!undo_moves(fd, moves, i + 1, done, pending_at, pending, journal.fd(), saved, buffer.get())) {
                mark_frame_store_broken();
            }
            return false;
        }
    }
    int truncated;
    do {
        truncated = ::ftruncate(fd, new_end);
    } while (truncated != 0 && errno == EINTR);
    if (truncated != 0) {
        if (!undo_moves(fd, moves, moves.size(), moves.empty() ? 0 : moves.back().length, 0, QByteArray(),
                        journal.fd(), saved, buffer.get())) {
            mark_frame_store_broken();
        }
        return false;
    }

    // The records follow their blocks; the deleted ones go.
    std::vector<std::int64_t> new_offset(static_cast<std::size_t>(frame_table.count()));
    std::size_t next_move = 0;
    for (const int n : order) {
        const FrameRecord& record = frame_table.at(n);
        std::int64_t& offset = new_offset[static_cast<std::size_t>(n - 1)];
        offset = record.file_offset;
        if (next_move < moves.size() && moves[next_move].from == record.file_offset &&
            actions[static_cast<std::size_t>(n - 1)] != Action::drop) {
            offset = moves[next_move++].to;
        }
    }
    FrameTable kept;
    for (int n = 1; n <= frame_table.count(); ++n) {
        if (actions[static_cast<std::size_t>(n - 1)] == Action::drop) continue;
        FrameRecord record = frame_table.at(n);
        record.file_offset = new_offset[static_cast<std::size_t>(n - 1)];
        kept.append(record);
    }
    owned_frame_table() = std::move(kept);
    ::lseek(fd, 0, SEEK_END);
    return true;
}

// Streams every frame that is not dropped into a replacement in storage order, with the new
// pictures of the frames to rewrite, and commits it only when all of them were stored. Frame
// made_frame, when given, takes made_picture instead of asking make again.
bool rebuild(const std::vector<Action>& actions, const FramePictureMaker* make, int made_frame = 0,
             const QByteArray& made_picture = QByteArray()) {
    if (!frame_file_open() || frame_store_broken()) return false;
    const int count = frame_table.count();
    const std::vector<int> storage_order = frames_in_storage_order();

    FrameStoreReplacement replacement;
    // Where each frame (list order) lands among the replacement's frames; -1 when dropped.
    std::vector<int> stored_as(static_cast<std::size_t>(count), -1);
    for (const int n : storage_order) {
        const Action action = actions[static_cast<std::size_t>(n - 1)];
        if (action == Action::drop) continue;
        const FrameRecord& record = frame_table.at(n);
        QByteArray picture = read_frame_picture(n);
        // A picture that cannot be read back whole (a damaged draft's record) stops the batch
        // rather than store what is not there.
        if (picture.size() != record.picture_length) return false;
        if (action == Action::rewrite && n == made_frame) {
            picture = made_picture;
        } else if (action == Action::rewrite) {
            QByteArray made;
            if (!(*make)(n, picture, made)) return false;
            picture = std::move(made);
        }
        if (!replacement.add(picture, record.delay_ms)) return false;
        bytes_written += picture.size() + separator_length;
        stored_as[static_cast<std::size_t>(n - 1)] = replacement.count();
    }
    std::vector<int> groups;
    for (const FrameRecord& record : frame_table) groups.push_back(record.duplicate_group);
    if (!replacement.commit()) return false;

    // The committed table is in storage order; the list keeps its own.
    const FrameTable stored = std::exchange(owned_frame_table(), FrameTable());
    for (std::size_t i = 0; i < stored_as.size(); ++i) {
        if (stored_as[i] < 0) continue;
        FrameRecord record = stored.at(stored_as[i]);
        record.duplicate_group = groups[i];
        owned_frame_table().append(record);
    }
    return true;
}

// Rewriting in place while every new picture is as long as the one it replaces (a stamp on
// frames of the board's size): only the rewritten pictures are written, each after its old
// bytes went into a journal. The first picture of another length hands the rest to rebuild,
// which takes the pictures already written as they now stand; should that fail, the journal
// puts every old picture back.
bool rewrite_in_place(std::vector<Action> actions, const FramePictureMaker& make) {
    if (!frame_file_open() || frame_store_broken()) return false;
    const int fd = frame_file_no();
    Journal journal;
    std::vector<SavedBlock> saved;
    std::vector<std::pair<int, QString>> new_keys;
    std::int64_t journal_size = 0;
    const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(move_chunk)]);
    const auto undo = [&] {
        if (!restore_saved(fd, journal.fd(), saved, buffer.get())) mark_frame_store_broken();
        return false;
    };
    for (const int n : frames_in_storage_order()) {
        if (actions[static_cast<std::size_t>(n - 1)] != Action::rewrite) continue;
        const FrameRecord& record = frame_table.at(n);
        const QByteArray old_picture = read_frame_picture(n);
        if (old_picture.size() != record.picture_length) return undo();
        QByteArray picture;
        if (!make(n, old_picture, picture)) return undo();
        if (picture.size() != old_picture.size() || journal.fd() < 0) {
            for (const auto& [done, key] : new_keys) actions[static_cast<std::size_t>(done - 1)] = Action::keep;
            return rebuild(actions, &make, n, picture) || undo();
        }
        if (!write_at(journal.fd(), journal_size, old_picture.constData(), old_picture.size())) return undo();
        saved.push_back({record.file_offset, record.picture_length, journal_size});
        journal_size += record.picture_length;
        if (!write_at(fd, record.file_offset, picture.constData(), picture.size())) return undo();
        new_keys.emplace_back(n, platform::digest_text(picture));
    }
    for (const auto& [n, key] : new_keys) owned_frame_table().at(n).picture_key = key;
    return true;
}

}  // namespace

bool rewrite_frames(const std::vector<int>& frame_numbers, const FramePictureMaker& make) {
    if (frame_numbers.empty()) return true;
    std::vector<Action> actions(static_cast<std::size_t>(frame_table.count()), Action::keep);
    if (!make || !mark(actions, frame_numbers, Action::rewrite)) return false;
    return rewrite_in_place(std::move(actions), make);
}

bool delete_frames(const std::vector<int>& frame_numbers) {
    if (frame_numbers.empty()) return true;
    std::vector<Action> actions(static_cast<std::size_t>(frame_table.count()), Action::keep);
    if (!mark(actions, frame_numbers, Action::drop)) return false;
    bool tiled = false;
    if (delete_in_place(actions, tiled)) return true;
    // Blocks that do not tile the file cannot close up in place; the kept ones are copied out.
    return !tiled && rebuild(actions, nullptr);
}

bool replace_frame_picture_with_key(int n, QByteArrayView picture) {
    if (!replace_frame_picture(n, picture)) return false;
    owned_frame_table().at(n).picture_key = platform::digest_text(picture);
    return true;
}

FrameAdditions::FrameAdditions() : length_before_(frame_file_length()) {}

bool FrameAdditions::roll_back() {
    if (length_before_ < 0) return false;
    for (int n = frame_table.count(); n >= 1; --n) {
        if (owned_frame_table().at(n).file_offset >= length_before_) owned_frame_table().remove(n);
    }
    const std::int64_t length_now = frame_file_length();
    if (length_now <= length_before_) return length_now == length_before_;
    return delete_frame_block(length_before_, length_now - length_before_);
}

std::int64_t batch_bytes_written() { return bytes_written; }

}  // namespace frames
