#pragma once
// The GIF encoder's work on one frame before it is placed: reduction to its colour depth, then
// analysis (the changed rectangle, the colours, the table, each pixel's index in it). Thread:
// any, any order, once the first frame has been analysed; one histogram per thread.
#include "platform/codecs/gif_job.h"

#include <QImage>

#include <vector>

namespace platform {

// The global colour table, set once the first frame has been analysed, and the mean error it
// showed on the first frame's pixels that it could not hold exactly (0 when it held all).
struct GifGlobalTable {
    GifPalettePtr palette;
    double first_error = 0;
};

// A frame as the screen holds it: Format_RGB32 (or ARGB32) of the screen's size, drawn at
// (0, 0) on black when it has another size. Null when memory runs out.
QImage screen_sized(QImage image, int w, int h);

// Decodes the frame's file bytes (when it came as a picture) to the screen's size and reduces
// it to its colour depth. False when it does not decode or memory runs out; its source (black
// when it did not decode) is still the next frame's previous.
bool reduce_frame(GifJob& job, int width, int height);

// The first frame against the frames `ahead` (the ones after it that the global table looks
// ahead to): its table becomes the global one.
void analyse_first(GifJob& job, const std::vector<GifJobPtr>& ahead);

// Any later frame, against the one before it and the global table.
void analyse(GifJob& job, const GifGlobalTable& global);

}  // namespace platform
