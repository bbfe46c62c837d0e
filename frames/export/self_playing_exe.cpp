#include "frames/export/self_playing_exe.h"

#include "frames/export/player_image.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_table.h"
#include "platform/codecs/exe_pictures.h"
#include "platform/codecs/self_playing_container.h"
#include "platform/sys/termination_signals.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

namespace frames {

namespace {

QByteArray delay_item(int delay_ms) { return QByteArray::number(delay_ms) + '|'; }

bool working_file_exists() {
    return frame_file_open() && !frame_file_path().isEmpty() && QFile::exists(frame_file_path());
}

// The sound piece's tag and bytes; a file that cannot be read gives no sound.
bool read_sound(const ExeSound& sound, QByteArray& kind, QByteArray& bytes) {
    kind.clear();
    bytes.clear();
    if (sound.kind == ExeSoundKind::none || sound.path.isEmpty()) return true;
    QFile file(sound.path);
    if (!file.open(QIODevice::ReadOnly)) return true;
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        bytes.clear();
        return true;
    }
    kind = sound.kind == ExeSoundKind::mp3 ? QByteArray(platform::EXE_SOUND_MP3)
                                           : QByteArray(platform::EXE_SOUND_WAV);
    return true;
}

// Gives the open file the execute bit wherever it may be read, before it takes the target's
// name, so the file never stands there without it.
bool make_executable(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    mode_t mode = info.st_mode & 07777;
    if (mode & S_IRUSR) mode |= S_IXUSR;
    if (mode & S_IRGRP) mode |= S_IXGRP;
    if (mode & S_IROTH) mode |= S_IXOTH;
    return fchmod(fd, mode) == 0;
}

}  // namespace

std::uint64_t exe_frame_data_length() {
    std::uint64_t length = 0;
    for (const FrameRecord& record : frame_table) {
        length += static_cast<std::uint64_t>(record.picture_length) + FRAME_SEPARATOR.size() +
                  static_cast<std::uint64_t>(delay_item(record.delay_ms).size());
    }
    return length;
}

bool pack_frames_for_exe(const ExeFrameSink& sink, const ExeProgress& progress) {
    if (!working_file_exists()) return false;
    const int count = frame_table.count();
    const QByteArrayView separator(FRAME_SEPARATOR.data(),
                                   static_cast<qsizetype>(FRAME_SEPARATOR.size()));
    QByteArray delays;
    bool ok = true;
    for (int i = 1; i <= count; ++i) {
        // Pending events ran in the last progress call; the table must be as it was, and the
        // program must not be ending.
        if (frame_table.count() != count || platform::program_ending()) {
            ok = false;
            break;
        }
        const FrameRecord& record = frame_table.at(i);
        QByteArray picture = read_frame_picture(i);
        if (picture.size() != record.picture_length) {
            ok = false;
            break;
        }
        // Readers split the frame data on the separator: no picture may hold it.
        picture = platform::separator_free_picture(std::move(picture));
        if (!sink(picture) || !sink(separator)) {
            ok = false;
            break;
        }
        delays += delay_item(record.delay_ms);
        if (progress) progress(i, count);
    }
    if (ok) ok = sink(delays);
    if (progress) progress(0, count);
    return ok;
}

bool write_self_playing_exe_with_image(QByteArrayView player_image, const QString& target,
                                       const QString& title, const ExeBoard& board,
                                       const ExeSound& sound, const ExeProgress& progress) {
    if (!working_file_exists()) return false;
    const std::uint64_t length = exe_frame_data_length();
    if (length > platform::EXE_MAX_FRAME_DATA) return false;
    QByteArray sound_kind;
    QByteArray sound_bytes;
    read_sound(sound, sound_kind, sound_bytes);

    // QSaveFile writes beside the target and renames over it only on commit; anything short
    // of that removes the temporary file and leaves the target as it was.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) return false;
    platform::ContainerWriter writer(file);
    // A picture made free of the separator may change its length (one that is not a BMP
    // becomes one), so the length goes in at the end.
    const bool written =
        writer.begin(player_image, platform::ContainerWriter::length_at_finish) &&
        pack_frames_for_exe([&writer](QByteArrayView bytes) { return writer.add_frame_data(bytes); },
                            progress) &&
        writer.finish(platform::exe_settings_text(board.width, board.height,
                                                  board.background_colour, title),
                      sound_kind, sound_bytes);
    if (!written || !file.flush() || !make_executable(file.handle())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool write_self_playing_exe(const QString& target, const QString& title, const ExeBoard& board,
                            const ExeSound& sound, const ExeProgress& progress) {
    return write_self_playing_exe_with_image(player_image(), target, title, board, sound, progress);
}

}  // namespace frames
