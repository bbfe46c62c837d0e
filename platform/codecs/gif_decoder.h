#pragma once
// GIF reading (through giflib). Thread: any; calls on different files may run in parallel.
#include <QByteArrayView>
#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

namespace platform {

struct GifReadResult {
    int width = 0;        // the logical screen
    int height = 0;
    int frame_count = 0;  // complete frames handed over
    // The file ended after a complete frame without its trailer; the frames before count.
    bool trailer_missing = false;
    QString error;        // empty when the file was read
    bool ok() const { return error.isEmpty(); }
};

// Receives each frame once it is complete: the whole screen as it shows at that frame
// (Format_RGB32, disposal methods applied; pixels no frame has drawn are the background
// colour of the global table, or white without one), the frame's own rectangle on the screen,
// and its delay in hundredths of a second (0 without a graphic control block).
// Returning false stops reading (the result then has the error "stopped").
using GifFrameSink = std::function<bool(const QImage& screen, const QRect& rect, int delay_hundredths)>;

// Reads a GIF held in memory, handing frames over as they complete. A damaged file (not a
// GIF, truncated inside a frame or block, a bad record, a side above 16384) gives an error;
// frames handed over before it must then be thrown away by the caller. A file that simply
// ends after a complete frame is not damaged: it reads with trailer_missing set. A file with
// no frames reads without error and frame_count 0.
GifReadResult read_gif(QByteArrayView bytes, const GifFrameSink& sink);
// The same from a file, read as the frames need it: memory holds a frame or two, never the file
// or the whole animation. A file that cannot be opened gives an error.
GifReadResult read_gif_file(const QString& path, const GifFrameSink& sink);

struct DecodedGif : GifReadResult {
    std::vector<QImage> frames;
    std::vector<QRect> rects;
    std::vector<int> delays_hundredths;
};

// The whole animation at once. On an error there are no frames, so nothing is replaced with
// half a file; an animation too large to hold in memory is an error as well.
DecodedGif decode_gif(QByteArrayView bytes);
DecodedGif decode_gif_file(const QString& path);

}  // namespace platform
