#include "platform/codecs/gif_analysis.h"

#include "platform/codecs/bmp.h"
#include "platform/codecs/colour_depth.h"
#include "platform/codecs/colour_map.h"
#include "platform/codecs/frame_diff.h"
#include "platform/codecs/gif_quantizer.h"
#include "platform/codecs/pixel_view.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <span>

namespace platform {

namespace {

// Trade-offs between size and fidelity for frames that may be approximated (frames of more
// than 256 colours), set on the benchmark's scenes. Errors are mean squared RGB distances
// (summed over the three channels).
//
// The global table serves such a frame when its error is within kServesRatio times that of
// a table of the frame's own plus kServesExact, or within kServesFirst times the error it
// showed on the first frame's approximated pixels.
constexpr double kServesRatio = 1.25;
constexpr double kServesExact = 12.0;
constexpr double kServesFirst = 2.0;
// A frame uses only the first entries of its table when the error grows no more than this.
constexpr double kPrefixRatio = 1.05;
constexpr double kPrefixExtra = 1.0;
// Changed pixels counted to judge whether the global table serves a frame: some eight times
// the colours its error is measured on (kErrorColours, 8192, in gif_quantizer.cpp).
constexpr qint64 kJudgedPixels = 1 << 16;

// Every step-th of the pixels offered to it, from the first: a countdown rather than a
// division a pixel.
class EveryNth {
public:
    explicit EveryNth(qint64 step) : step_(step) {}
    bool take() {
        if (--left_ > 0) return false;
        left_ = step_;
        return true;
    }

private:
    qint64 step_;
    qint64 left_ = 1;
};

thread_local std::unique_ptr<ColourHistogram> tl_histogram;

ColourHistogram& histogram() {
    if (!tl_histogram) tl_histogram = std::make_unique<ColourHistogram>();
    tl_histogram->clear();
    return *tl_histogram;
}

// A frame whose indices are made needs no pictures any more.
void release(GifJob& job) {
    job.source = QImage();
    job.previous = QImage();
}

// The error up to which the global table serves a frame that may be approximated, given
// the error of a table of its own: close to that, or no worse than the global table did
// on the first frame.
double serves_limit(const GifGlobalTable& global, double own) {
    return std::max(own * kServesRatio + kServesExact, global.first_error * kServesFirst);
}

// The changed colours of a frame that may be approximated, as its table's error is measured,
// and that error where it is already known.
struct ChangedColours {
    std::vector<WeightedColour> colours;
    std::vector<WeightedColour> sample;  // error_sample(colours)
    std::vector<Rgb> measured;           // the table whose error is known
    double error = 0;
    std::vector<int> nearest;            // and each sample colour's nearest entry in it
};

// The changed pixels' first colours, with their counts, up to the pixel that brings one too
// many.
struct Census {
    ExactColourIndex colours;
    std::array<std::uint32_t, 256> counts{};
    bool over = false;       // stopped at (over_x, over_y)
    int over_x = 0, over_y = 0;
    bool has_unchanged = false;  // so far
};

// A table for the changed pixels of a frame of more than 256 colours: the global one while it
// serves, otherwise one quantised from them. Gives the changed colours with their counts, and
// completes the census's `has_unchanged`.
ChangedColours choose_quantised_palette(GifJob& job, const PixelView& src, const PixelView& prev, const QRect& rect,
                                        Census& census, const GifGlobalTable& global) {
    const GifPalette* global_palette = global.palette.get();
    ColourHistogram& hist = histogram();
    // Bins hold 32-bit sums: past 16 M pixels every step-th pixel is counted.
    const qint64 pixels = qint64(rect.width()) * rect.height();
    const int full_step = static_cast<int>(std::max<qint64>(1, (pixels + (1 << 24) - 1) >> 24));
    bool has_unchanged = census.has_unchanged;
    // The changed pixels of row y from x0 on; a run of one colour is counted at once.
    auto count_row = [&](int y, int x0) {
        const std::uint32_t* s = src.row(y);
        const std::uint32_t* p = prev.empty() ? nullptr : prev.row(y);
        std::uint32_t run_colour = 0, run = 0;
        for (int x = x0; x <= rect.right(); ++x) {
            if (p && p[x] == s[x]) {
                has_unchanged = true;
                continue;
            }
            if (run > 0 && s[x] == run_colour) {
                ++run;
                continue;
            }
            if (run > 0) hist.add(run_colour, run);
            run_colour = s[x];
            run = 1;
        }
        if (run > 0) hist.add(run_colour, run);
    };
    auto count = [&](int step) {
        hist.clear();
        EveryNth counted(step);
        int from_y = rect.top(), from_x = rect.left();
        if (step == 1 && census.over) {
            // The census's colours first, in the order they came: the histogram is the one a
            // count from the first pixel gives.
            for (int k = 0; k < census.colours.size(); ++k)
                hist.add(census.colours.colour(k), census.counts[static_cast<std::size_t>(k)]);
            from_y = census.over_y;
            from_x = census.over_x;
        }
        for (int y = from_y; y <= rect.bottom(); ++y) {
            const int x0 = y == from_y ? from_x : rect.left();
            if (step == 1) {
                count_row(y, x0);
                continue;
            }
            const std::uint32_t* s = src.row(y);
            const std::uint32_t* p = prev.empty() ? nullptr : prev.row(y);
            for (int x = x0; x <= rect.right(); ++x) {
                if (p && p[x] == s[x]) {
                    has_unchanged = true;
                    continue;
                }
                if (counted.take()) hist.add(s[x]);
            }
        }
        census.has_unchanged = has_unchanged;
    };
    // Whether the global table serves is judged on a sample of kErrorColours colours drawn
    // by weight: the changed pixels of every n-th row, about kJudgedPixels pixels in all,
    // draw it as well as a count of all, and only those rows are read. A frame that gets a
    // table of its own is counted in full.
    const int judge_rows = static_cast<int>(pixels / kJudgedPixels);
    const bool judged = global_palette && judge_rows > 1;
    if (judged) {
        hist.clear();
        for (int y = rect.top(); y <= rect.bottom(); y += judge_rows) count_row(y, rect.left());
        // Whether any pixel stays is owed to the whole rectangle.
        for (int y = census.over_y; y <= rect.bottom() && !has_unchanged && !prev.empty(); ++y) {
            const std::uint32_t* s = src.row(y);
            const std::uint32_t* p = prev.row(y);
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (p[x] == s[x]) {
                    has_unchanged = true;
                    break;
                }
            }
        }
        census.has_unchanged = has_unchanged;
    } else {
        count(full_step);
    }
    const bool transparency = has_unchanged;
    ChangedColours changed;
    changed.colours = hist.colours();
    changed.sample = error_sample(changed.colours);
    const std::vector<WeightedColour>& sample = changed.sample;
    const bool global_fits = global_palette && (!transparency || global_palette->has_transparent);
    // The frames before mapped to the global table: its grid search is made already.
    auto global_error = [&] {
        return sample_error(sample, global_palette->colours, &changed.nearest,
                            &known_search(global_palette->colours, NearestColour::Use::many));
    };
    double shared = 0;
    if (global_fits) {
        // No table of the frame's own could push the limit below this: no need to make one.
        shared = global_error();
        changed.measured = global_palette->colours;
        changed.error = shared;
        if (shared <= serves_limit(global, 0.0)) {
            job.palette = global.palette;
            job.global = true;
            return changed;
        }
    }
    if (judged) {
        count(full_step);
        changed.colours = hist.colours();
        changed.sample = error_sample(changed.colours);
        if (global_fits) shared = global_error();
    }
    std::vector<Rgb> local = quantize_colours(changed.colours, transparency ? 255 : 256);
    {
        // Most used first, judged on a sample of the colours.
        NearestColour nearest(local);
        std::vector<double> use(local.size(), 0.0);
        for (const WeightedColour& c : sample) use[static_cast<std::size_t>(nearest.find(c.colour))] += c.weight;
        local = by_use(local, use);
    }
    std::vector<int> own_nearest;
    const double own = sample_error(sample, local, &own_nearest);
    if (global_fits) {
        // The global table serves while it is nearly as good as a table of the frame's own.
        if (shared <= serves_limit(global, own)) {
            job.palette = global.palette;
            job.global = true;
            return changed;
        }
    }
    changed.measured = local;
    changed.error = own;
    changed.nearest = std::move(own_nearest);
    job.palette = make_palette(std::move(local), transparency);
    return changed;
}

}  // namespace

QImage screen_sized(QImage image, int w, int h) {
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 && !image.isNull())
        image = image.convertToFormat(QImage::Format_RGB32);
    if (image.width() == w && image.height() == h) return image;
    QImage screen(w, h, QImage::Format_RGB32);
    if (screen.isNull()) return screen;
    screen.fill(0xFF000000u);
    const int cw = std::min(w, image.width()), ch = std::min(h, image.height());
    for (int y = 0; y < ch; ++y)
        std::memcpy(screen.scanLine(y), image.constScanLine(y), static_cast<std::size_t>(cw) * 4);
    return screen;
}

bool reduce_frame(GifJob& job, int width, int height) {
    bool ok = true;
    if (!job.encoded.isEmpty()) {
        const QImage decoded = decode_picture(job.encoded);
        job.encoded = QByteArray();
        job.source = screen_sized(decoded, width, height);
        if (decoded.isNull() || job.source.isNull()) ok = false;
    }
    if (job.depth != 0 && !job.source.isNull()) {
        QImage reduced = convert_colour_depth(job.source, job.depth, job.dither);
        if (reduced.isNull()) {
            ok = false;
        } else {
            job.source = std::move(reduced);
        }
    }
    return ok;
}

// The first frame: its table becomes the global one, made from its colours and those the
// next few frames change to, the colours those frames use most first. Which colours come
// first matters: a frame that uses only low entries is coded with short codes.
void analyse_first(GifJob& job, const std::vector<GifJobPtr>& ahead) {
    const PixelView src = view_of(job.source);
    const QRect rect(0, 0, src.width, src.height);
    job.rect = rect;
    job.global = true;

    ExactColourIndex own;
    std::vector<double> own_use(256, 0.0);
    bool over = false;
    std::uint32_t last = 0;
    int last_index = -1;
    for (int y = 0; y < src.height && !over; ++y) {
        const std::uint32_t* s = src.row(y);
        for (int x = 0; x < src.width; ++x) {
            if (last_index < 0 || s[x] != last) {
                last = s[x];
                last_index = own.add(last);
                if (last_index < 0) {
                    over = true;
                    break;
                }
            }
            own_use[static_cast<std::size_t>(last_index)] += 1;
        }
    }

    // What the frames ahead change to: their changed rectangles, and a sample of about a
    // million of their pixels in all.
    ColourHistogram& later = histogram();
    std::vector<QRect> ahead_rects;
    qint64 ahead_pixels = 0;
    for (const GifJobPtr& a : ahead) {
        ahead_rects.push_back(changed_rect(view_of(a->source), view_of(a->previous)));
        ahead_pixels += qint64(ahead_rects.back().width()) * ahead_rects.back().height();
    }
    const int ahead_step = static_cast<int>(std::max<qint64>(1, ahead_pixels >> 20));
    // A histogram's counts do not depend on the order of its pixels: a frame that is
    // quantised counts them in its pass over the frames ahead.
    std::vector<WeightedColour> later_colours;
    if (!over) {
        for (std::size_t j = 0; j < ahead.size(); ++j) {
            const GifJobPtr& a = ahead[j];
            const PixelView s = view_of(a->source), p = view_of(a->previous);
            const QRect r = ahead_rects[j];
            if (r.isEmpty()) continue;
            EveryNth counted(ahead_step);
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const std::uint32_t* sr = s.row(y);
                const std::uint32_t* pr = p.row(y);
                for (int x = r.left(); x <= r.right(); ++x)
                    if (sr[x] != pr[x] && counted.take()) later.add(sr[x]);
            }
        }
        later_colours = later.colours();
    }

    std::vector<Rgb> colours;
    bool lossy = false;
    bool with_transparency = true;
    double first_error = 0;
    if (!over && own.size() == 256) {
        colours = own.colours();  // all 256 entries are taken: no transparent one
        with_transparency = false;
    } else if (!over) {
        // Exact: the frame's colours, then the most used new colours ahead while room is left.
        colours = own.colours();
        std::vector<WeightedColour> extra;
        for (const WeightedColour& c : later_colours)
            if (own.find(c.colour) < 0) extra.push_back(c);
        std::stable_sort(extra.begin(), extra.end(),
                         [](const WeightedColour& a, const WeightedColour& b) { return a.weight > b.weight; });
        for (const WeightedColour& c : extra) {
            if (colours.size() >= 255 || !later.exact()) break;
            colours.push_back(c.colour);
        }
    } else {
        // Quantised from the frame and the changes ahead.
        lossy = true;
        // Each pixel weighs as many of the frames (this one and those ahead) as show it, as if
        // the whole stretch were counted frame by frame: a still desktop outweighs a title bar
        // that changes every frame, while a picture that changes everywhere counts in every
        // frame. Frames are walked from the last: `until` holds the frame that next changes a
        // pixel.
        const auto frames = static_cast<std::uint32_t>(ahead.size() + 1);
        std::vector<std::uint8_t> until(static_cast<std::size_t>(src.width) * static_cast<std::size_t>(src.height),
                                        static_cast<std::uint8_t>(frames));
        const qint64 pixels = qint64(src.width) * src.height;
        const int step = static_cast<int>(std::max<qint64>(1, (pixels + (1 << 23) - 1) >> 23));
        // Bins hold 32-bit sums of 8-bit channels: all weights together stay below 2^24. The
        // weights sum to frames × pixels before scaling; rounding adds at most 1 a pixel counted.
        const double counted = double(pixels / step + 1) + double(ahead_pixels / ahead_step + qint64(ahead.size()));
        const double unit = std::min(1.0, (double((1 << 24) - (1 << 20)) - counted) / (double(frames) * double(pixels)));
        auto weigh = [unit](double w) { return static_cast<std::uint32_t>(std::max(1.0, w * unit + 0.5)); };
        ColourHistogram both;
        for (std::size_t j = ahead.size(); j-- > 0;) {
            const GifJobPtr& a = ahead[j];
            const PixelView s = view_of(a->source), p = view_of(a->previous);
            const QRect r = ahead_rects[j];
            const auto shown_from = static_cast<std::uint8_t>(j + 1);
            EveryNth counted(ahead_step);
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const std::uint32_t* sr = s.row(y);
                const std::uint32_t* pr = p.row(y);
                std::uint8_t* u = until.data() + static_cast<std::size_t>(y) * src.width;
                for (int x = r.left(); x <= r.right(); ++x) {
                    if (sr[x] == pr[x]) continue;
                    if (counted.take()) {
                        both.add(sr[x], weigh(double(u[x] - shown_from) * ahead_step));
                        later.add(sr[x]);
                    }
                    u[x] = shown_from;
                }
            }
        }
        later_colours = later.colours();
        EveryNth pick(step);
        for (int y = 0; y < src.height; ++y) {
            const std::uint32_t* s = src.row(y);
            const std::uint8_t* u = until.data() + static_cast<std::size_t>(y) * src.width;
            for (int x = 0; x < src.width; ++x)
                if (pick.take()) both.add(s[x], weigh(double(u[x]) * step));
        }
        colours = quantize_colours(both.colours(), 255);
        // The table's error on the frame's own colours, measured as later frames' are.
        ColourHistogram own_colours;
        pick = EveryNth(step);
        for (int y = 0; y < src.height; ++y) {
            const std::uint32_t* s = src.row(y);
            for (int x = 0; x < src.width; ++x)
                if (pick.take()) own_colours.add(s[x]);
        }
        const std::vector<WeightedColour> points = own_colours.colours();
        const std::vector<WeightedColour> sample = points.size() > 65536 ? sample_colours(points, 65536) : points;
        NearestColour nearest(colours, sample.size() > 16384 ? NearestColour::Use::many : NearestColour::Use::few);
        double sum = 0, weight = 0;
        for (const WeightedColour& c : sample) {
            const int d = colour_distance(c.colour, colours[static_cast<std::size_t>(nearest.find(c.colour))]);
            if (d == 0) continue;
            sum += double(d) * c.weight;
            weight += c.weight;
        }
        first_error = weight > 0 ? sum / weight : 0.0;
    }

    // Rank: by the number of frames ahead that use a colour (a frame's codes are as long as
    // its highest entry needs), then by use in those frames, then in the frame itself.
    {
        NearestColour nearest(colours, NearestColour::Use::many, 16);
        std::vector<double> ahead_use(colours.size(), 0.0), first_use(colours.size(), 0.0);
        for (const WeightedColour& c : later_colours)
            ahead_use[static_cast<std::size_t>(nearest.find(c.colour))] += c.weight;
        const double ahead_total = std::max(1.0, std::accumulate(ahead_use.begin(), ahead_use.end(), 0.0));
        for (double& u : ahead_use) u /= ahead_total;
        {
            std::vector<int> seen(colours.size(), -1);
            for (std::size_t j = 0; j < ahead.size(); ++j) {
                const int index = static_cast<int>(j);
                const PixelView sv = view_of(ahead[j]->source), pv = view_of(ahead[j]->previous);
                const QRect r = ahead_rects[j];
                EveryNth counted(ahead_step);
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    const std::uint32_t* sr = sv.row(y);
                    const std::uint32_t* pr = pv.row(y);
                    for (int x = r.left(); x <= r.right(); ++x) {
                        if (sr[x] == pr[x] || !counted.take()) continue;
                        const auto k = static_cast<std::size_t>(nearest.find_cached(sr[x]));
                        if (seen[k] != index) {
                            seen[k] = index;
                            ahead_use[k] += 1;
                        }
                    }
                }
            }
        }
        if (!over) {
            for (int k = 0; k < own.size(); ++k)
                first_use[static_cast<std::size_t>(nearest.find(own.colour(k)))] += own_use[static_cast<std::size_t>(k)];
        } else {
            for (int y = 0; y < src.height; y += 4) {
                const std::uint32_t* s = src.row(y);
                for (int x = 0; x < src.width; x += 4) first_use[static_cast<std::size_t>(nearest.find_cached(s[x]))] += 1;
            }
        }
        const double first_total = std::max(1.0, std::accumulate(first_use.begin(), first_use.end(), 0.0));
        std::vector<double> score(colours.size());
        for (std::size_t i = 0; i < colours.size(); ++i) score[i] = ahead_use[i] + first_use[i] / first_total;
        colours = by_use(colours, score);
    }
    job.palette = make_palette(std::move(colours), with_transparency);
    job.first_error = first_error;
    job.exact = !over;

    job.codes.resize(static_cast<std::size_t>(rect.width()) * static_cast<std::size_t>(rect.height()));
    MapInput input;
    input.source = src;
    input.rect = rect;
    input.dither = lossy && job.dither;
    map_to_palette(input, job.palette->colours, job.codes.data());
    release(job);
}

void analyse(GifJob& job, const GifGlobalTable& global) {
    const PixelView src = view_of(job.source);
    const PixelView prev = job.index > 0 ? view_of(job.previous) : PixelView{};
    const QRect rect = prev.empty() ? QRect(0, 0, src.width, src.height) : changed_rect(src, prev);
    job.rect = rect;
    const GifPalette* global_palette = job.index > 0 ? global.palette.get() : nullptr;

    if (rect.isEmpty()) {
        // Nothing changed: one transparent pixel keeps the frame and its delay.
        if (global_palette && global_palette->has_transparent) {
            job.palette = global.palette;
            job.global = true;
        } else {
            job.palette = make_palette({0}, true);
        }
        release(job);
        return;
    }

    // Census of the changed pixels' colours, with their counts. A frame of more colours is
    // counted on by its histogram.
    Census census;
    ExactColourIndex& changed = census.colours;
    std::array<std::uint32_t, 256>& counts = census.counts;
    bool& over = census.over;
    bool& has_unchanged = census.has_unchanged;
    std::uint32_t last = 0;
    int last_index = -1;
    for (int y = rect.top(); y <= rect.bottom() && !over; ++y) {
        const std::uint32_t* s = src.row(y);
        const std::uint32_t* p = prev.empty() ? nullptr : prev.row(y);
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (p && p[x] == s[x]) {
                has_unchanged = true;
                continue;
            }
            if (last_index < 0 || s[x] != last) {
                last = s[x];
                last_index = changed.add(last);
                if (last_index < 0) {
                    over = true;
                    census.over_x = x;
                    census.over_y = y;
                    break;
                }
            }
            ++counts[static_cast<std::size_t>(last_index)];
        }
    }
    // Exact colours are owed to frames of at most 256 colours; others may be approximated
    // everywhere, the changed rectangle included.
    bool frame_exact = !over;
    if (frame_exact && (has_unchanged || rect != QRect(0, 0, src.width, src.height))) {
        ExactColourIndex whole = changed;
        for (int y = 0; y < src.height && frame_exact; ++y) {
            const std::uint32_t* s = src.row(y);
            for (int x = 0; x < src.width; ++x) {
                if (x > 0 && s[x] == s[x - 1]) continue;
                if (whole.add(s[x]) < 0) {
                    frame_exact = false;
                    break;
                }
            }
        }
    }
    auto all_in = [](const std::vector<Rgb>& colours, const GifPalette& p) {
        return std::all_of(colours.begin(), colours.end(), [&](Rgb c) { return p.exact.find(c) >= 0; });
    };

    bool lossy = false;
    bool opaque = false;  // every pixel of the rectangle is coded by its own colour
    ChangedColours weighted;  // the changed colours, when they may be approximated
    const int n = changed.size();
    if (!over && (n <= 255 || (n == 256 && !has_unchanged))) {
        std::vector<Rgb> colours = changed.colours();
        if (!frame_exact) {
            for (int k = 0; k < n; ++k)
                weighted.colours.push_back({colours[static_cast<std::size_t>(k)], counts[static_cast<std::size_t>(k)]});
            weighted.sample = error_sample(weighted.colours);
        }
        // A table without a transparent entry codes unchanged pixels by their colour too.
        auto rect_in = [&](const GifPalette& p) {
            if (p.has_transparent || !has_unchanged) return true;
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                const std::uint32_t* s = src.row(y);
                for (int x = rect.left(); x <= rect.right(); ++x)
                    if (p.exact.find(s[x]) < 0) return false;
            }
            return true;
        };
        if (global_palette && all_in(colours, *global_palette) && rect_in(*global_palette)) {
            job.palette = global.palette;
            job.global = true;
        } else if (global_palette && !frame_exact && (!has_unchanged || global_palette->has_transparent) &&
                   sample_error(weighted.sample, global_palette->colours) <= serves_limit(global, 0.0)) {
            job.palette = global.palette;
            job.global = true;
            lossy = true;
        } else {
            std::vector<double> use(counts.begin(), counts.begin() + n);
            job.palette = make_palette(by_use(colours, use), has_unchanged);
        }
    } else if (frame_exact) {
        // A frame that needs all 256 colours, unchanged pixels included, goes without a
        // transparent index.
        ExactColourIndex all;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const std::uint32_t* s = src.row(y);
            for (int x = rect.left(); x <= rect.right(); ++x) all.add(s[x]);
        }
        opaque = true;
        std::vector<Rgb> colours = all.colours();
        if (global_palette && all_in(colours, *global_palette)) {
            job.palette = global.palette;
            job.global = true;
        } else {
            job.palette = make_palette(std::move(colours), false);
        }
    } else {
        lossy = true;
        weighted = choose_quantised_palette(job, src, prev, rect, census, global);
    }

    // A frame that may be approximated uses only the first entries of its table when the
    // rest add next to nothing: fewer entries, shorter codes.
    std::span<const Rgb> usable(job.palette->colours);
    if (!frame_exact && !weighted.colours.empty()) {
        // Fewer entries never do better, so the search stops at the first that fails.
        const bool known = std::ranges::equal(weighted.measured, usable);
        const double limit = (known ? weighted.error : sample_error(weighted.sample, usable)) * kPrefixRatio + kPrefixExtra;
        std::vector<std::size_t> sizes;
        for (int bits = 7; bits >= 1; --bits) {
            const std::size_t n = static_cast<std::size_t>((1 << bits) - job.palette->first());
            if (n < usable.size()) sizes.push_back(n);
        }
        const std::vector<double> errors =
            prefix_errors(weighted.sample, usable, sizes, limit, known ? std::move(weighted.nearest) : std::vector<int>{});
        for (std::size_t k = 0; k < errors.size() && errors[k] <= limit; ++k) {
            usable = std::span<const Rgb>(job.palette->colours).first(sizes[k]);
            lossy = true;
        }
    }

    const std::size_t count = static_cast<std::size_t>(rect.width()) * static_cast<std::size_t>(rect.height());
    job.codes.resize(count);
    MapInput input;
    input.source = src;
    input.previous = opaque ? PixelView{} : prev;
    input.rect = rect;
    input.dither = lossy && job.dither;
    if (input.dither) {
        job.bounds.resize(count);
        input.bounds = job.bounds.data();
    }
    map_to_palette(input, usable, job.codes.data());
    job.keep_shown = input.dither;
    job.exact = frame_exact;
    job.previous = QImage();
    if (!job.keep_shown && !job.exact) job.source = QImage();
}

}  // namespace platform
