#pragma once
// Our animated GIF encoder. Thread: one thread drives a GifEncoder (begin, add_frame, finish);
// the encoder works on frames with threads of its own (one per core) and calls the writer only
// from the driving thread, inside add_frame and finish.
//
// What it does with the frames:
// - Each frame after the first is stored as the rectangle in which it differs from the frame
//   before. Pixels that did not change may be transparent or their own colour; the LZW coder
//   takes whichever continues its strings. A frame with nothing changed is one transparent pixel,
//   so every frame and its delay are kept. Frames are never disposed (disposal 1).
// - A frame with at most 256 colours keeps its exact colours. Frames with more go through our
//   quantiser, dithered (Floyd-Steinberg) when the frame asks for it.
// - The global colour table is made from the first frame and the changes of the frames after
//   it (as many as fit in 64 MiB, at most 64), ordered so that most frames use only its first
//   entries and get short codes. A frame uses it while it holds the frame's colours (frames of
//   more than 256 colours: while it serves nearly as well as a table of their own); otherwise
//   the frame carries a local table. A frame that needs all 256 entries has no transparent one.
// - Still areas stay identical from frame to frame, dithered or not: unchanged pixels are
//   transparent, and in dithered frames a pixel that dithering merely moved keeps what is shown.
//
// Order of work: frames are reduced to their colour depth, analysed (changed rectangle, colours,
// table, mapping) and compressed in parallel; between analysis and compression, each frame is
// placed against the screen the frames before it leave, in frame order within each band of
// screen rows (a band of the next frame starts once this frame's same band is placed). Memory holds a few frames at a time (up to the look-ahead while the
// global table is being made), whatever the length of the animation. The bytes do not depend on
// the number of threads.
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
    // Reduced to this colour depth first (convert_colour_depth, dithered as above) on the
    // encoder's threads; 0 keeps the frame's colours.
    int colour_depth = 0;
    // Instead of image (left null): the picture's file bytes (BMP, or any format decode_picture
    // reads), decoded on the encoder's threads. A picture that does not decode fails the file.
    QByteArray picture{};
};

// Seconds each stage took, summed over the frames so far: reducing, analysing and compressing
// run on any thread at once, writing on the driving thread. Placing goes in frame order within
// each band of screen rows, the bands at once: `placing` is the part that runs strictly in
// order (the repairs and the busiest band), `placing_work` all of it.
struct GifStageSeconds {
    double reducing = 0, analysing = 0, placing = 0, placing_work = 0, compressing = 0, writing = 0;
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
    // Since begin; for measuring.
    GifStageSeconds stage_seconds() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
