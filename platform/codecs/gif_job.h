#pragma once
// A frame on its way through the GIF encoder's stages (gif_schedule.h runs them): what each
// stage leaves for the next, and the colour tables the frames are coded with. Thread: a job is
// worked on by one stage at a time, except its bands of screen rows during placement, which
// touch only their own rows.
#include "platform/codecs/colour_map.h"

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// A colour table: the transparent entry first (when it has one), then its colours, the most
// used first, so that a frame using few of them needs only short codes.
struct GifPalette {
    std::vector<Rgb> colours;
    bool has_transparent = false;
    ExactColourIndex exact;  // colour to its place in `colours`

    void set(std::vector<Rgb> c, bool with_transparency) {
        colours = std::move(c);
        exact.clear();
        for (Rgb colour : colours) exact.add(colour);
        has_transparent = with_transparency && colours.size() < 256;
    }
    int first() const { return has_transparent ? 1 : 0; }
    int transparent() const { return has_transparent ? 0 : -1; }
    int entries() const { return static_cast<int>(colours.size()) + first(); }
    // The table entry of colour k, and the colour of table entry i.
    int entry(int k) const { return k + first(); }
    Rgb colour_of(int i) const {
        return i < first() || i >= entries() ? 0 : colours[static_cast<std::size_t>(i - first())];
    }
    // The table entry showing exactly this colour, or -1.
    int find(Rgb c) const {
        const int k = exact.find(c);
        return k < 0 ? -1 : entry(k);
    }
    int bits() const { return bits_for(entries() - 1); }
    static int bits_for(int largest_index) {
        int bits = 1;
        while ((1 << bits) <= largest_index) ++bits;
        return bits;
    }
};

using GifPalettePtr = std::shared_ptr<const GifPalette>;

std::shared_ptr<GifPalette> make_palette(std::vector<Rgb> colours, bool with_transparency);

// Colours ordered by how many pixels use them, the most used first (ties keep their order).
std::vector<Rgb> by_use(const std::vector<Rgb>& colours, const std::vector<double>& use);

// A frame's placement starts with `placing` (a repair when it is owed one, in frame order) and
// goes on in `placing_rows`, band by band of screen rows, each band in frame order.
enum class GifStage { raw, converting, waiting, analysing, analysed, placing, placing_rows, placed, compressing, done };
constexpr std::size_t kGifStages = static_cast<std::size_t>(GifStage::done) + 1;

struct GifJob {
    int index = 0;
    QImage source, previous;
    int delay = 0;
    bool dither = false;
    int depth = 0;  // colour depth the frame is reduced to first (GifStage::raw), 0 none
    QByteArray encoded;  // the frame's file bytes, decoded first (GifStage::raw); source then
    GifStage stage = GifStage::waiting;
    // Until the frame before has been reduced too: that frame, whose source then becomes this
    // frame's previous.
    std::shared_ptr<GifJob> before;
    bool failed = false;

    // Analysis: the changed rectangle, the palette and each pixel's index there.
    QRect rect;
    GifPalettePtr palette;
    bool global = false;
    std::vector<std::uint16_t> codes;
    bool keep_shown = false;  // dithered: placement compares with the source (kept till then)
    std::vector<std::uint16_t> bounds;  // dithered: each changed pixel's own error (MapInput)
    bool exact = false;       // at most 256 colours: owed exactly (the source is kept till placement)
    double first_error = 0;   // the first frame: see GifGlobalTable::first_error

    // Placement against what the screen shows: each band's share of the rectangle to store
    // (rows and columns within rect), then the rectangle itself and its indices.
    struct PlacedBand {
        // Empty until placed; a band with none of the frame's rows stays empty.
        int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
        bool flexible = false;
    };
    std::vector<PlacedBand> placed_bands;
    int bands_left = 0;
    QRect out;
    std::vector<std::uint8_t> primary, alternative;
    bool flexible = false;

    QByteArray bytes;
};
using GifJobPtr = std::shared_ptr<GifJob>;

}  // namespace platform
