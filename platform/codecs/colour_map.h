#pragma once
// Colour mapping: nearest palette colours, exact colour look-ups and the mapping of a frame's
// pixels to palette indices with optional error diffusion. These are hot loops; every fast
// routine has a plain scalar twin that the tests hold it to. Thread: any; one object per thread.
#include "platform/codecs/pixel_view.h"

#include <QRect>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// A colour as 0x00RRGGBB; the top byte is ignored wherever a colour is read.
using Rgb = std::uint32_t;

inline int red_of(Rgb c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int green_of(Rgb c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int blue_of(Rgb c) { return static_cast<int>(c & 0xFF); }
inline Rgb rgb(int r, int g, int b) { return Rgb(r) << 16 | Rgb(g) << 8 | Rgb(b); }
inline int colour_distance(Rgb a, Rgb b) {
    const int dr = red_of(a) - red_of(b), dg = green_of(a) - green_of(b), db = blue_of(a) - blue_of(b);
    return dr * dr + dg * dg + db * db;
}

// The index of the palette colour nearest to `colour` (squared RGB distance); the lowest index
// wins a tie. -1 for an empty palette. The reference for NearestColour.
int nearest_colour_scalar(std::span<const Rgb> palette, Rgb colour);

// Nearest-colour search. For a few thousand look-ups the palette is searched in r+g+b order,
// pruned by the difference in r+g+b; for many (`Use::many`) through a grid of 16×16×16
// buckets, each listing (once first needed) only the entries that can be nearest somewhere
// in the bucket. A small cache sits in front of either. Gives exactly the answers of
// nearest_colour_scalar. Not for sharing between threads: the buckets fill as they are used.
class NearestColour {
public:
    enum class Use { few, many };
    NearestColour() = default;
    explicit NearestColour(std::span<const Rgb> palette, Use use = Use::few, int cache_bits = 12);
    int find(Rgb colour) const;
    int find_cached(Rgb colour);
    int size() const { return static_cast<int>(palette_.size()); }

private:
    struct Entry {
        int sum, r, g, b, index;  // sum = r + g + b, the order of the search
    };
    std::vector<Rgb> palette_;
    Use use_ = Use::few;
    // Sorted search.
    std::vector<Entry> sorted_;
    std::array<int, 766> start_{};  // first sorted position with sum >= v
    // Grid search.
    std::array<std::vector<std::int16_t>, 3> channels_;  // red, green, blue of each entry
    mutable std::vector<std::int32_t> bucket_start_;     // into pool_; -1 until the bucket is made
    mutable std::vector<std::uint16_t> bucket_size_;
    mutable std::vector<std::uint8_t> pool_;             // palette indices, ascending per bucket
    int cache_bits_ = 12;
    std::vector<std::uint32_t> cache_key_;  // colour | 1 << 24 when filled
    std::vector<std::uint8_t> cache_index_;
    int find_sorted(int r, int g, int b) const;
    int find_in_grid(int r, int g, int b) const;
    void make_bucket(int bucket) const;
};

// The calling thread's search of `palette`, kept with those of its last few palettes (frames
// mostly share one, whose grid buckets and cache are then made once); a new one is made, and
// kept, when none is. A grid search serves either use.
NearestColour& known_search(std::span<const Rgb> palette, NearestColour::Use use, int cache_bits = 12);

// Exact colour to index look-up for up to 256 colours (open addressing).
class ExactColourIndex {
public:
    ExactColourIndex() { clear(); }
    void clear();
    // Adds a colour when absent and gives its index; -1 once 256 colours are held and the
    // colour is new.
    int add(Rgb colour);
    int find(Rgb colour) const;
    int size() const { return count_; }
    // The colours in the order they were added.
    Rgb colour(int index) const { return colours_[static_cast<std::size_t>(index)]; }
    std::vector<Rgb> colours() const { return {colours_.begin(), colours_.begin() + count_}; }

private:
    static constexpr int kSlots = 1024;
    std::array<Rgb, 256> colours_{};
    std::array<std::uint32_t, kSlots> key_{};  // colour | 1 << 24 when filled
    std::array<std::uint8_t, kSlots> index_{};
    int count_ = 0;
    static unsigned slot_of(Rgb c) { return ((c & 0xFFFFFF) * 0x9E3779B1u) >> 22; }
};

// Marks a pixel equal to the previous frame's in map_to_palette's output.
inline constexpr std::uint16_t kUnchangedPixel = 0x100;

struct MapInput {
    PixelView source;
    PixelView previous;  // empty: every pixel counts as changed
    QRect rect;          // the part of source (and previous) to map
    bool dither = false;
    // Dithered only, optional: each changed pixel's squared distance to the palette colour
    // nearest its own colour (at most 65535), rect.width() * rect.height() entries like out.
    std::uint16_t* bounds = nullptr;
};

// Maps the pixels of input.rect, row by row, to the nearest palette index, or kUnchangedPixel
// where the previous frame has the same pixel. With dithering the quantisation error is spread
// Floyd-Steinberg fashion (serpentine rows) over the changed pixels only, so unchanged pixels
// neither take nor give error; neither do pixels whose colour the palette has or nearly has
// (within about two levels a channel), which take that colour.
// `out` holds rect.width() * rect.height() entries.
void map_to_palette(const MapInput& input, std::span<const Rgb> palette, std::uint16_t* out);
void map_to_palette_scalar(const MapInput& input, std::span<const Rgb> palette, std::uint16_t* out);

// An 8×8 ordered-dither threshold in 0..63 for a pixel position.
int bayer_threshold(int x, int y);

}  // namespace platform
