#pragma once
// The GIF encoder's placement of each analysed frame against what the screen shows after the
// frames before it: which pixels must be stored, which may stay as shown (transparent, or
// either of two indices), and the repair of a frame owed exact colours after an approximated
// one.
//
// Thread: placement goes in frame order, cut into bands of screen rows. A frame's rows touch
// only their own rows of the screen, so band k of the next frame may be placed as soon as band
// k of this one is, on another thread than the other bands. begin_placement reads the whole
// screen when it repairs: it must follow every band of the frames before. The schedule
// (gif_schedule.h) keeps that order.
#include "platform/codecs/gif_job.h"

#include <cstdint>
#include <vector>

namespace platform {

class GifScreen {
public:
    // A screen of width × height on which nothing is known to be shown (alpha 0 matches no
    // palette colour). Throws std::bad_alloc.
    void reset(int width, int height);
    // Frees the screen once the file is done.
    void clear();
    // The number of bands of screen rows, at least 1; set before the first frame is placed.
    void set_bands(int count) { band_count_ = count; }
    int bands() const { return band_count_; }

    // Whether the frame, owed exact colours, follows one that was approximated.
    bool owes_repair(const GifJob& job) const;
    // In frame order, before any band of the frame: the repair it may be owed, then room for
    // its indices.
    void begin_placement(GifJob& job);
    // The frame's rows within screen band k, in frame order for each band.
    void place_band(GifJob& job, int k);

private:
    // The screen rows [band_top(k), band_top(k + 1)) of band k.
    int band_top(int k) const { return height_ * k / band_count_; }
    void repair(GifJob& job);

    int width_ = 0, height_ = 0;
    int band_count_ = 1;
    // What the decoder shows after the frames placed so far. It shows the last placed frame
    // exactly unless that frame was approximated.
    std::vector<std::uint32_t> screen_;
    bool screen_exact_ = false;
};

// Once every band is placed (any thread): the rectangle to store is what the bands must store,
// and what the frame no longer needs goes.
void finish_placement(GifJob& job);

}  // namespace platform
