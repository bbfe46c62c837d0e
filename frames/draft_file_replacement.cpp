/*
 * Collects frames in a staging file and swaps them into the frame store in one go. The constructor
 * opens the staging file, each add() appends one picture and notes where it lies, and commit()
 * copies them across. ok_ is shared by all steps: once false it stays false, so later calls
 * refuse.
 */
#include "frames/draft_file_replacement.h"

#include "frames/frame_store.h"
#include "platform/codecs/digest.h"

#include <QFileInfo>

#include <sys/statvfs.h>

namespace frames {

DraftFileReplacement::DraftFileReplacement() {
    // Returning here leaves staging_ null and ok_ false, which is why add() and commit() test ok_
    // before touching staging_.
    if (!frame_file_open() || frame_file_path.isEmpty()) return;
    staging_ = std::make_unique<QFile>(frame_file_path + QStringLiteral(".new"));
    ok_ = staging_->open(QIODevice::ReadWrite | QIODevice::Truncate);
}

DraftFileReplacement::~DraftFileReplacement() {
    if (staging_) {
        staging_->close();
        staging_->remove();
    }
}

bool DraftFileReplacement::fail() {
    ok_ = false;
    return false;
}

bool DraftFileReplacement::add(QByteArrayView picture, int delay_ms) {
    if (!ok_) return false;
    FrameRecord record;
    // Taken before the write, so pictures of 100 and 50 bytes get offsets 0 and 100.
    record.file_offset = staging_->pos();
    record.picture_length = picture.size();
    record.delay_ms = delay_ms;
    if (staging_->write(picture.data(), picture.size()) != picture.size()) return fail();
    records_.push_back(record);
    return true;
}

bool DraftFileReplacement::commit() {
    // Flushing first brings out buffered write errors while the store still holds its old frames.
    if (!ok_ || !staging_->flush()) return fail();
    // The working file shrinks to nothing and grows to the staged size: room for that much
    // more beside the staging file is what the appends need.
    const std::int64_t needed = staging_->size() + static_cast<std::int64_t>(records_.size()) *
                                                       static_cast<std::int64_t>(FRAME_SEPARATOR.size());
    const std::int64_t held = std::max<std::int64_t>(0, frame_file_length());
    struct statvfs space {};
    const QByteArray folder = QFile::encodeName(QFileInfo(frame_file_path).absolutePath());
    if (statvfs(folder.constData(), &space) != 0) return fail();
    const auto free_bytes = static_cast<std::int64_t>(space.f_bavail) * static_cast<std::int64_t>(space.f_frsize);
    // Held bytes count as room because the reset gives them back: 200 free plus 300 held covers
    // 500 needed.
    if (free_bytes + held < needed) return fail();
    if (!reset_frame_store()) return fail();
    for (FrameRecord record : records_) {
        if (!staging_->seek(record.file_offset)) return fail();
        const QByteArray picture = staging_->read(record.picture_length);
        if (picture.size() != record.picture_length || !append_frame_block(picture, record)) {
            reset_frame_store();
            return fail();
        }
        frame_table.append(record);
    }
    ok_ = false;  // used up
    return true;
}

}  // namespace frames
