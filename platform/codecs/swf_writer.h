#pragma once
// Movies of pictures (version 8, uncompressed "FWS": the pictures are zlib-compressed already).
// Each picture is a lossless bitmap drawn by a shape at depth 1, replacing the one before, and
// held for whole movie frames until the movie's time catches up with the pictures' time, so
// that delays shorter than a movie frame do not add up to drift. Equal pictures share one
// definition. An optional sound streams with the frames, as MP3 or as 16-bit PCM.
//
// The writer streams: memory holds one picture and its compressed form (and an MP3 sound, which
// the caller reads whole), never the movie. It writes to the path given; the caller writes
// beside its target and renames, and removes the file after a failure. Thread: one writer per
// thread.
#include "platform/codecs/pixel_view.h"
#include "platform/codecs/wav.h"

#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

namespace platform {

inline constexpr int kSwfMaxFrames = 65535;  // the header's frame count is 16-bit

class SwfWriter {
public:
    SwfWriter();
    ~SwfWriter();
    SwfWriter(const SwfWriter&) = delete;
    SwfWriter& operator=(const SwfWriter&) = delete;

    // Creates the file for a stage of width × height pixels (1 to 16384 each) at frame_rate
    // movie frames per second, stored as 8.8 fixed point: a rate that is not above 0 and below
    // 256 is refused. background is a colour value 0x00BBGGRR (red in the low byte).
    bool begin(const QString& path, int width, int height, double frame_rate, std::uint32_t background);

    // The movie's sound, before the first picture. MP3 bytes, or an FLV file whose audio tags
    // carry MP3, at 44.1, 22.05 or 11.025 kHz; or a WAV of 16-bit PCM, mono or stereo, at
    // 5.5, 11.025, 22.05 or 44.1 kHz, read from its file as the frames are written. Other sound
    // fails with the error "unsupported sound" and leaves the movie as it was, silent.
    bool set_mp3_sound(QByteArrayView bytes);
    bool set_pcm_sound(const WavInfo& wav);

    // Shows a picture for delay_ms (at least one movie frame). Fails when the movie would
    // exceed kSwfMaxFrames frames. Pictures are opaque: the alpha of the pixels is ignored.
    bool add_picture(const PixelView& picture, int delay_ms);
    bool add_picture(const QImage& picture, int delay_ms);

    // Ends the movie, writes the header's length and frame count, and closes the file.
    bool finish();

    // Why the last call failed. After a failure of the movie itself (a write, too many frames)
    // every later call fails with the same text; a refused sound or picture leaves it usable.
    const QString& error() const;
    int frame_count() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
