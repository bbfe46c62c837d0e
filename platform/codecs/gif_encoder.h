#pragma once
// Our animated GIF encoder. Thread: one thread drives a GifEncoder (begin, add_frame, finish);
// the encoder works on frames with threads of its own and calls the writer only from the
// driving thread, inside add_frame and finish.
//
// What it does with the frames: each frame after the first is stored as the rectangle in which
// it differs from the frame before, with the pixels that did not change made transparent (or
// coded as their colour, whichever compresses better). A frame with at most 256 colours keeps
// its exact colours; the palette of the first frame is the global colour table and is reused
// while it holds a frame's colours (or, for frames with more colours, while it serves nearly as
// well as a palette of their own); otherwise the frame carries a local table. Frames with more
// than 256 colours go through our quantiser, dithered (Floyd-Steinberg) when the frame asks for
// it; since pixels that did not change stay transparent, still areas stay identical from frame
// to frame, dithered or not.
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

namespace platform {

struct GifSettings {
    int width = 0;   // the logical screen, 1..65535
    int height = 0;
    bool loop = true;     // write the loop extension
    int loop_count = 0;   // 0 plays endlessly; clamped to 0..65535
    bool interlaced = false;
    int threads = 0;      // worker threads; 0: one per core
};

struct GifFrame {
    // Any format (alpha is ignored). A frame that does not have the screen's size is drawn at
    // (0, 0) on a black screen, so it is padded at the right and bottom or cut there.
    QImage image;
    int delay_hundredths = 0;  // clamped to 0..65535
    bool dither = false;       // for frames with more than 256 colours
};

// Receives the file's bytes in order; false stops the encoder with an error.
using GifWriter = std::function<bool(const char* data, qsizetype size)>;

class GifEncoder {
public:
    GifEncoder();
    ~GifEncoder();  // an unfinished file is abandoned; nothing more is written
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    // Starts a file. False (with error()) for a size out of range or a running file.
    bool begin(const GifSettings& settings, GifWriter writer);
    bool begin(const GifSettings& settings, QIODevice* device);
    // Queues a frame. Blocks while a few frames are already being encoded, so memory stays
    // bounded by a few frames whatever the length of the animation. False once anything failed.
    bool add_frame(const GifFrame& frame);
    // Waits for the queued frames, writes them and the trailer. True when the whole file was
    // written. The encoder can then begin another file.
    bool finish();

    QString error() const;
    int frames_added() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
