#include "platform/codecs/gif_placement.h"

#include "platform/codecs/colour_map.h"
#include "platform/codecs/pixel_view.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// Errors are squared RGB distances (summed over the three channels).
//
// In a dithered frame, a changed pixel keeps what is shown when that is no further from the
// frame's pixel than its new colour: dithering would otherwise make still-looking areas
// flicker between neighbouring colours. Any looser bound lets a pixel whose source creeps
// along a gradient carry more error than a fresh colour would, and a slowly moving gradient
// then loses quality frame after frame until it settles at the bound. What is shown must also
// lie within a bound of the source pixel's own error to the palette (its nearest colour),
// never of the error that dithering carried into it.
constexpr int kKeepOwnFactor = 2;
constexpr int kKeepOwnSlack = 8;
inline bool keeps_shown(int shown_error, int new_error, int own_error) {
    return shown_error <= new_error && shown_error <= kKeepOwnFactor * own_error + kKeepOwnSlack;
}

}  // namespace

void GifScreen::reset(int width, int height) {
    width_ = width;
    height_ = height;
    screen_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
}

void GifScreen::clear() { screen_ = {}; }

bool GifScreen::owes_repair(const GifJob& job) const { return job.exact && !screen_exact_ && !job.source.isNull(); }

// A frame owed exact colours after one that was approximated: unchanged pixels would show
// the approximation, so every pixel that does not show the frame is coded again, in exact
// colours (the frame has at most 256 of them).
void GifScreen::repair(GifJob& job) {
    const PixelView src = view_of(job.source);
    const int sw = width_;
    int left = sw, right = -1, top = src.height, bottom = -1;
    for (int y = 0; y < src.height; ++y) {
        const std::uint32_t* shown = screen_.data() + static_cast<std::size_t>(y) * sw;
        const std::uint32_t* s = src.row(y);
        for (int x = 0; x < src.width; ++x) {
            if (shown[x] == (s[x] | 0xFF000000u)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    if (right < 0) return;  // the screen shows the frame already
    const QRect r = QRect(left, top, right - left + 1, bottom - top + 1).united(job.rect);

    // The colours to code, and whether some pixels may stay as shown.
    ExactColourIndex needed, all;
    std::array<double, 256> use{};
    bool keeps = false;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const std::uint32_t* shown = screen_.data() + static_cast<std::size_t>(y) * sw;
        const std::uint32_t* s = src.row(y);
        for (int x = r.left(); x <= r.right(); ++x) {
            all.add(s[x]);
            if (shown[x] == (s[x] | 0xFF000000u)) {
                keeps = true;
            } else {
                const int k = needed.add(s[x]);
                if (k >= 0) use[static_cast<std::size_t>(k)] += 1;
            }
        }
    }
    const GifPalette& current = *job.palette;
    const bool transparency = keeps && (needed.size() < 256);
    // Without a transparent entry the pixels that stay are coded as their colour too.
    const ExactColourIndex& must = transparency || !keeps ? needed : all;
    bool fits = transparency ? current.has_transparent : !current.has_transparent || !keeps;
    for (int k = 0; k < must.size() && fits; ++k) fits = current.exact.find(must.colour(k)) >= 0;
    if (!fits) {
        std::vector<double> counts(use.begin(), use.begin() + must.size());
        job.palette = make_palette(by_use(must.colours(), counts), transparency);
        job.global = false;
    }
    const GifPalette& pal = *job.palette;
    job.rect = r;
    job.codes.resize(static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height()));
    for (int y = 0; y < r.height(); ++y) {
        const std::uint32_t* shown = screen_.data() + static_cast<std::size_t>(r.top() + y) * sw + r.left();
        const std::uint32_t* s = src.row(r.top() + y) + r.left();
        std::uint16_t* codes = job.codes.data() + static_cast<std::size_t>(y) * r.width();
        for (int x = 0; x < r.width(); ++x) {
            const bool stays = shown[x] == (s[x] | 0xFF000000u);
            codes[x] = stays && pal.has_transparent ? kUnchangedPixel : static_cast<std::uint16_t>(pal.exact.find(s[x]));
        }
    }
}

void GifScreen::begin_placement(GifJob& job) {
    if (owes_repair(job)) repair(job);
    if (!job.rect.isEmpty()) screen_exact_ = job.exact;
    job.primary.resize(job.codes.size());
    job.alternative.resize(job.codes.size());
    job.placed_bands.assign(static_cast<std::size_t>(band_count_), {});
}

// The frame's rows within screen band k, against what the screen shows there; each pixel
// is coded as its new colour, or (when what is shown may stay) as transparent with what is
// shown as the alternative.
void GifScreen::place_band(GifJob& job, int k) {
    const QRect r = job.rect;
    const int first = std::max(band_top(k), r.top()) - r.top();
    const int end = std::min(band_top(k + 1), r.top() + r.height()) - r.top();
    if (r.isEmpty() || first >= end) return;
    const GifPalette& pal = *job.palette;
    const int t = pal.transparent();
    const int sw = width_;
    const bool keeps = job.keep_shown && job.bounds.size() == job.codes.size();
    std::unique_ptr<NearestColour> nearest;
    int left = r.width(), right = -1, top = r.height(), bottom = -1;
    bool flexible = false;
    for (int y = first; y < end; ++y) {
        std::uint32_t* shown = screen_.data() + static_cast<std::size_t>(r.top() + y) * sw + r.left();
        const std::uint32_t* source =
            keeps ? reinterpret_cast<const std::uint32_t*>(job.source.constScanLine(r.top() + y)) + r.left()
                  : nullptr;
        const std::size_t base = static_cast<std::size_t>(y) * r.width();
        const std::uint16_t* codes = job.codes.data() + base;
        std::uint8_t* primary = job.primary.data() + base;
        std::uint8_t* alternative = job.alternative.data() + base;
        bool must_row = false;
        // Screen content comes in runs: the last lookup of what is shown is kept.
        std::uint32_t last_shown = 0;
        int last_entry = -2;
        for (int x = 0; x < r.width(); ++x) {
            const std::uint16_t code = codes[x];
            int a, b;
            if (code == kUnchangedPixel) {
                if (t >= 0) {
                    // Transparent, or the entry of what is shown when the table has it.
                    a = t;
                    if (last_entry == -2 || shown[x] != last_shown) {
                        last_shown = shown[x];
                        last_entry = (shown[x] >> 24) ? pal.find(shown[x]) : -1;
                    }
                    b = last_entry < 0 ? t : last_entry;
                } else {
                    // No transparent entry: the pixel is coded as what is shown.
                    a = (shown[x] >> 24) ? pal.find(shown[x]) : -1;
                    if (a < 0) {
                        if (!nearest) nearest = std::make_unique<NearestColour>(pal.colours);
                        a = pal.entry(nearest->find_cached(shown[x]));
                    }
                    b = a;
                    shown[x] = 0xFF000000u | pal.colour_of(a);
                }
            } else {
                a = b = pal.entry(code);
                const std::uint32_t colour = 0xFF000000u | pal.colours[code];
                if (t >= 0 && shown[x] == colour) {
                    b = t;  // transparent shows the same
                } else if (t >= 0 && source && (shown[x] >> 24) &&
                           keeps_shown(colour_distance(shown[x], source[x]), colour_distance(colour, source[x]),
                                       job.bounds[base + x])) {
                    a = b = t;  // dithering moved the pixel; what is shown is as close to the frame
                } else {
                    shown[x] = colour;
                }
            }
            primary[x] = static_cast<std::uint8_t>(a);
            alternative[x] = static_cast<std::uint8_t>(b);
            if (a != b) flexible = true;
            if (a != t && b != t) {
                must_row = true;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (must_row) {
            top = std::min(top, y);
            bottom = y;
        }
    }
    GifJob::PlacedBand& band = job.placed_bands[static_cast<std::size_t>(k)];
    band.left = left;
    band.right = right;
    band.top = top;
    band.bottom = bottom;
    band.flexible = flexible;
}

void finish_placement(GifJob& job) {
    const int t = job.palette->transparent();
    const QRect r = job.rect;
    int left = r.width(), right = -1, top = r.height(), bottom = -1;
    bool flexible = false;
    for (const GifJob::PlacedBand& band : job.placed_bands) {
        left = std::min(left, band.left);
        right = std::max(right, band.right);
        top = std::min(top, band.top);
        bottom = std::max(bottom, band.bottom);
        flexible = flexible || band.flexible;
    }
    job.placed_bands = {};
    job.codes = {};
    job.bounds = {};
    job.source = QImage();
    job.flexible = flexible;
    if (right < 0) {
        // Nothing changed, or every pixel may stay as shown.
        job.out = QRect(0, 0, 1, 1);
        job.primary.assign(1, static_cast<std::uint8_t>(t));
        job.alternative.clear();
        job.flexible = false;
        return;
    }
    job.out = QRect(r.left() + left, r.top() + top, right - left + 1, bottom - top + 1);
    if (job.out != r) {
        // Crop to what has to be stored.
        const int w = job.out.width(), h = job.out.height();
        for (int y = 0; y < h; ++y) {
            const std::size_t from = static_cast<std::size_t>(top + y) * r.width() + left;
            const std::size_t to = static_cast<std::size_t>(y) * w;
            std::memmove(job.primary.data() + to, job.primary.data() + from, static_cast<std::size_t>(w));
            std::memmove(job.alternative.data() + to, job.alternative.data() + from, static_cast<std::size_t>(w));
        }
        job.primary.resize(static_cast<std::size_t>(w) * h);
        job.alternative.resize(static_cast<std::size_t>(w) * h);
    }
}

}  // namespace platform
