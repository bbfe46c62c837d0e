#pragma once
// Writing a self-playing file: the player's image with the frames of frame_table, their
// delays, the board's settings and an optional sound behind it (the layout is the container's,
// platform/codecs/self_playing_container.h).
//
// The pictures go from the working frame file into the compressor one by one, so a long
// recording is never held in memory whole. Thread: the user-interface thread only.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>

namespace frames {

// What the main board looks like: its size in pixels and its background colour (0x00BBGGRR).
struct ExeBoard {
    int width = 0;
    int height = 0;
    std::uint32_t background_colour = 0xFFFFFF;
};

enum class ExeSoundKind { none, mp3, wav };

// The sound written behind the settings: an MP3 the user chose or the recorded WAV. A file
// that cannot be read means no sound.
struct ExeSound {
    ExeSoundKind kind = ExeSoundKind::none;
    QString path;
};

// Called after every frame with (frame number, frame count), and with (0, frame count) at the
// end: the caller shows it on the progress bar and lets pending events run there (while the
// frame commands stay blocked).
using ExeProgress = std::function<void(int done, int total)>;

// Receives the frame data piece by piece; false stops the packing.
using ExeFrameSink = std::function<bool(QByteArrayView bytes)>;

// The length of the frame data for the frames as they are now: every picture with its
// separator, then the delay list (a picture that holds the separator may still change length
// when it is written).
std::uint64_t exe_frame_data_length();

// Builds the frame data into sink, in list order: each picture as the store holds it (made free
// of the separator, platform::separator_free_picture) followed by the frame separator, then each delay in decimal followed by "|". False when the working
// frame file does not exist, a picture cannot be read in full, or the sink refuses.
bool pack_frames_for_exe(const ExeFrameSink& sink, const ExeProgress& progress = {});

// Writes the self-playing file at target: written to a temporary file beside it and renamed
// into place, with the execute bit. False, with nothing left behind and any earlier file at
// target unchanged, when the frame data cannot be built (working frame file missing), is
// longer than 4 GiB - 1, or any write fails. The title goes into the settings text without
// the container's marker.
bool write_self_playing_exe(const QString& target, const QString& title, const ExeBoard& board,
                            const ExeSound& sound, const ExeProgress& progress = {});

// The same with another player image; for tests.
bool write_self_playing_exe_with_image(QByteArrayView player_image, const QString& target,
                                       const QString& title, const ExeBoard& board,
                                       const ExeSound& sound, const ExeProgress& progress = {});

}  // namespace frames
