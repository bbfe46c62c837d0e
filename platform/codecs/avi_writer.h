#pragma once
// Uncompressed AVI movies: one video stream of 24-bit frames at a fixed rate and an optional
// sound stream copied from a WAV file, interleaved in chunks of about a second. A file that
// grows past the segment limit continues in OpenDML segments (RIFF AVIX) with the two-level
// index that large-file readers use; the first segment also keeps the old idx1 index.
//
// The writer streams: memory holds one frame's row and the index, never the movie. It writes
// to the path given; the caller writes beside its target and renames, and removes the file
// after a failure. Thread: one writer per thread.
#include "platform/codecs/pixel_view.h"
#include "platform/codecs/wav.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

namespace platform {

class AviWriter {
public:
    static constexpr qint64 kDefaultSegmentLimit = qint64(1) << 30;

    AviWriter();
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Creates the file for frames of width × height (1 to 16384 each), each lasting
    // scale / rate seconds (AVI's dwScale and dwRate: 5 frames per second is rate 5, scale 1;
    // one frame every 2 s is rate 1000, scale 2000). With a sound, its samples go into the
    // movie as they are, in the WAV's own format. segment_limit is the size past which the
    // file continues in a new segment (tests make it small); at least 4 KiB, at most 2 GiB.
    bool begin(const QString& path, int width, int height, std::uint32_t rate, std::uint32_t scale,
               const WavInfo* sound = nullptr, qint64 segment_limit = kDefaultSegmentLimit);

    // Appends a frame of the movie's size. The alpha of the pixels is ignored.
    bool add_frame(const PixelView& frame);
    bool add_frame(const QImage& frame);

    // Writes the rest of the sound, the indexes and the headers, and closes the file.
    bool finish();

    // Why the last call failed. After a failure every later call fails with the same text.
    const QString& error() const;
    qint64 frame_count() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
