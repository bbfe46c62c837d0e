#pragma once
// The colour quantiser of the GIF encoder: picks up to 256 colours for pixels that have more.
// Wu's variance-cutting boxes on a 5-bit colour cube give the first palette, a few rounds of
// k-means over the frame's colours (binned at 6 bits per channel) refine it. Thread: any; one
// histogram per thread.
#include "platform/codecs/colour_map.h"

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

struct WeightedColour {
    Rgb colour;
    std::uint32_t weight;
};

// Colour counts of a set of pixels: exact while there are at most 65536 distinct colours, then
// binned at 6 bits per channel, each bin keeping the mean of its colours.
class ColourHistogram {
public:
    ColourHistogram();
    void clear();
    void add(Rgb colour, std::uint32_t count = 1);
    std::uint64_t total() const { return total_; }
    bool exact() const { return !binned_; }
    // The distinct colours (or bins) as (colour, count), in a fixed order.
    std::vector<WeightedColour> colours() const;

private:
    static constexpr int kExactSlots = 1 << 17;
    static constexpr int kMaxExact = 1 << 16;
    struct Bin {
        std::uint32_t count = 0, r = 0, g = 0, b = 0;
    };
    struct Slot {
        std::uint32_t key = 0;  // colour | 1 << 24 when used
        std::uint32_t count = 0;
    };
    std::vector<Slot> slots_;  // a colour and its count side by side: one cache line a look-up
    std::vector<std::uint32_t> used_;   // used slots, exact or binned
    std::vector<Bin> bins_;
    bool binned_ = false;
    std::uint64_t total_ = 0;
    void add_binned(Rgb c, std::uint32_t count);
};

// About `limit` of the colours, drawn by weight: a colour heavier than the sampling interval
// is always kept with its weight; lighter ones are taken whenever their running weight fills
// an interval, standing for that interval's weight. Heavy colours (a screen's background)
// therefore never drop out. The same input gives the same sample.
std::vector<WeightedColour> sample_colours(std::span<const WeightedColour> colours, std::size_t limit);

// Up to max_colours colours (1..256) that represent the weighted colours well; fewer when
// fewer are needed. The result is the same for the same input.
std::vector<Rgb> quantize_colours(std::span<const WeightedColour> colours, int max_colours);

// The weighted mean squared RGB distance from the colours to their nearest palette entry
// (estimated from a sample of them when there are many).
double palette_error(std::span<const WeightedColour> colours, std::span<const Rgb> palette);
// The colours palette_error measures (a sample when there are many), and the error of such a
// sample: palette_error(c, p) == sample_error(error_sample(c), p). For measuring several
// palettes against the same colours.
std::vector<WeightedColour> error_sample(std::span<const WeightedColour> colours);
// With `nearest`, also each sample colour's nearest palette entry; `search`: a search of
// `palette` to use rather than a new one.
double sample_error(std::span<const WeightedColour> sample, std::span<const Rgb> palette,
                    std::vector<int>* nearest = nullptr, const NearestColour* search = nullptr);
// sample_error of each prefix of `palette` from `sizes` (longest first, each shorter than the
// palette), stopping after the first above `limit`: only colours whose nearest entry falls
// outside the next prefix are searched again. Gives the errors up to that first one.
// `index`: the sample colours' nearest entries in the whole palette, if known.
std::vector<double> prefix_errors(std::span<const WeightedColour> sample, std::span<const Rgb> palette,
                                  std::span<const std::size_t> sizes, double limit, std::vector<int> index = {});

}  // namespace platform
