#include "platform/codecs/gif_encoder.h"

#include "platform/codecs/bmp.h"
#include "platform/codecs/byte_writer.h"
#include "platform/codecs/colour_depth.h"
#include "platform/codecs/colour_map.h"
#include "platform/codecs/frame_diff.h"
#include "platform/codecs/gif_lzw.h"
#include "platform/codecs/gif_quantizer.h"
#include "platform/codecs/pixel_view.h"
#include "platform/sys/diagnostics.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <chrono>
#include <new>
#include <numeric>
#include <thread>
#include <vector>

namespace platform {

namespace {

// Times in the encoder's diagnostics count from the program's start.
const auto diagnostics_epoch = std::chrono::steady_clock::now();

// A colour table: the transparent entry first (when it has one), then its colours, the most
// used first, so that a frame using few of them needs only short codes.
struct Palette {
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

using PalettePtr = std::shared_ptr<const Palette>;

std::shared_ptr<Palette> make_palette(std::vector<Rgb> colours, bool with_transparency) {
    auto p = std::make_shared<Palette>();
    p->set(std::move(colours), with_transparency);
    return p;
}

// Colours ordered by how many pixels use them, the most used first (ties keep their order).
std::vector<Rgb> by_use(const std::vector<Rgb>& colours, const std::vector<double>& use) {
    std::vector<std::size_t> order(colours.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return use[a] > use[b]; });
    std::vector<Rgb> out;
    out.reserve(colours.size());
    for (std::size_t i : order) out.push_back(colours[i]);
    return out;
}

// A colour table of 2^bits() entries; the transparent entry and those past the colours are
// black.
void write_table(ByteWriter& b, const Palette& p) {
    const int size = 1 << p.bits();
    for (int i = 0; i < size; ++i) {
        const Rgb c = p.colour_of(i);
        b.u8(red_of(c));
        b.u8(green_of(c));
        b.u8(blue_of(c));
    }
}

// Data in sub-blocks of at most 255 bytes, each after its length, then the empty one that
// ends them.
void write_sub_blocks(ByteWriter& b, const std::vector<std::uint8_t>& payload) {
    for (std::size_t at = 0; at < payload.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, payload.size() - at);
        b.u8(static_cast<std::uint32_t>(n));
        b.bytes(QByteArrayView(payload.data() + at, static_cast<qsizetype>(n)));
    }
    b.u8(0);
}

// A frame's placement starts with `placing` (a repair when it is owed one, in frame order) and
// goes on in `placing_rows`, band by band of screen rows, each band in frame order.
enum class Stage { raw, converting, waiting, analysing, analysed, placing, placing_rows, placed, compressing, done };
constexpr std::size_t kStages = static_cast<std::size_t>(Stage::done) + 1;

struct Job {
    int index = 0;
    QImage source, previous;
    int delay = 0;
    bool dither = false;
    int depth = 0;  // colour depth the frame is reduced to first (Stage::raw), 0 none
    QByteArray encoded;  // the frame's file bytes, decoded first (Stage::raw); source then
    Stage stage = Stage::waiting;
    // Until the frame before has been reduced too: that frame, whose source then becomes this
    // frame's previous.
    std::shared_ptr<Job> before;
    bool failed = false;

    // Analysis: the changed rectangle, the palette and each pixel's index there.
    QRect rect;
    PalettePtr palette;
    bool global = false;
    std::vector<std::uint16_t> codes;
    bool keep_shown = false;  // dithered: placement compares with the source (kept till then)
    std::vector<std::uint16_t> bounds;  // dithered: each changed pixel's own error (MapInput)
    bool exact = false;       // at most 256 colours: owed exactly (the source is kept till placement)
    double first_error = 0;   // the first frame: see State::global_error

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
using JobPtr = std::shared_ptr<Job>;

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
// In a dithered frame, a changed pixel keeps what is shown when that is no further from the
// frame's pixel than its new colour plus kKeepShown: dithering would otherwise make
// still-looking areas flicker between neighbouring colours. It must also lie within a bound of
// the source pixel's own error to the palette (its nearest colour), never of the error that
// dithering carried into it, so that a kept colour cannot drift away frame after frame.
constexpr int kKeepShown = 48;
constexpr int kKeepOwnFactor = 2;
constexpr int kKeepOwnSlack = 8;
inline bool keeps_shown(int shown_error, int new_error, int own_error) {
    return shown_error <= new_error + kKeepShown && shown_error <= kKeepOwnFactor * own_error + kKeepOwnSlack;
}
// A frame uses only the first entries of its table when the error grows no more than this.
constexpr double kPrefixRatio = 1.05;
constexpr double kPrefixExtra = 1.0;
// Weight of the changes in the frames ahead, when the first frame is quantised into the global
// table: their own pixel count, but at least kAheadWeight times the first frame's, so that the
// few colours a screen changes to still get entries and a video's frames count as much as the
// first.
constexpr double kAheadWeight = 0.25;

// Where the trials pay, measured on screen recordings: a table kept full while a trial says it
// pays (adaptive) is as small as clearing at once or smaller on nearly every frame; clearing
// wins now and then, by a few per cent, on frames that fill the table once or twice, where
// a second pass costs little. So frames that fill it more often are coded adaptively only.
constexpr int kClearTrialFills = 2;

// The smaller of the two ways to treat a full string table, the second only where it is cheap.
std::vector<std::uint8_t> compress_best(LzwImage image) {
    int filled = 0;
    image.tables_filled = &filled;
    std::vector<std::uint8_t> adaptive = lzw_compress(image, LzwTableFull::adaptive);
    image.tables_filled = nullptr;
    // The two ways differ only once the table has filled.
    if (filled == 0 || filled > kClearTrialFills) return adaptive;
    std::vector<std::uint8_t> clearing = lzw_compress(image, LzwTableFull::clear);
    return clearing.size() < adaptive.size() ? clearing : adaptive;
}

// Frames with pixels that may take either of two indices are coded both with transparency and
// with colours first, which wins by a few per cent now and then. A frame of more pixels than
// this is coded both ways on a sample of its rows only (one band of kSampleRows in every
// kSampleEvery), and in full the way the sample prefers.
constexpr std::size_t kBothOrdersPixels = 1 << 16;
constexpr int kSampleRows = 8;
constexpr int kSampleEvery = 16;

// True when colours first code the sample of rows smaller than transparency first.
bool colours_first_pays(const LzwImage& image) {
    const auto w = static_cast<std::size_t>(image.width);
    std::vector<std::uint8_t> primary, alternative;
    for (int y = 0; y < image.height; ++y) {
        if ((y / kSampleRows) % kSampleEvery != 0) continue;
        primary.insert(primary.end(), image.primary + static_cast<std::size_t>(y) * w, image.primary + (static_cast<std::size_t>(y) + 1) * w);
        alternative.insert(alternative.end(), image.alternative + static_cast<std::size_t>(y) * w,
                           image.alternative + (static_cast<std::size_t>(y) + 1) * w);
    }
    LzwImage sample = image;
    sample.interlaced = false;
    sample.height = static_cast<int>(primary.size() / w);
    sample.primary = primary.data();
    sample.alternative = alternative.data();
    const std::size_t transparency_first = lzw_compress(sample).size();
    sample.primary = alternative.data();
    sample.alternative = primary.data();
    return lzw_compress(sample).size() < transparency_first;
}

// A frame as the screen holds it: Format_RGB32 (or ARGB32) of the screen's size, drawn at
// (0, 0) on black when it has another size. Null when memory runs out.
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

thread_local std::unique_ptr<ColourHistogram> tl_histogram;

ColourHistogram& histogram() {
    if (!tl_histogram) tl_histogram = std::make_unique<ColourHistogram>();
    tl_histogram->clear();
    return *tl_histogram;
}

}  // namespace

struct GifEncoder::State {
    GifSettings settings;
    GifWriter writer;
    bool running = false;
    bool failed = false;
    QString error;
    int added = 0;
    int max_jobs = 2;        // frames in flight once the global table is made
    int lookahead = 1;       // frames the global table is made from (the first and those after it)
    bool finishing = false;  // no more frames will come
    QImage last_source;
    std::shared_ptr<Job> last_job;  // the frame added last, while it may still be reduced
    bool header_written = false;

    std::mutex mutex;
    // Seconds spent in each stage, summed over the frames (under mutex).
    std::array<double, kStages> busy_seconds{};
    std::vector<double> band_seconds;  // placing_rows, per band
    double writing_seconds = 0;
    std::condition_variable work;
    std::condition_variable progress;
    std::deque<JobPtr> jobs;  // in frame order; the front is the next to be written
    int next_to_place = 0;
    // Placement is cut into bands of screen rows: a frame's rows touch only their own rows of
    // the screen, so a band of the next frame may be placed as soon as the same band of this
    // one is. band_next[k] is the frame band k places next, band_busy[k] whether it is at work.
    int band_count = 1;
    std::vector<int> band_next;
    std::vector<char> band_busy;
    bool stop = false;
    std::vector<std::thread> workers;

    // Set when the first frame has been analysed: the global table, and the mean error it
    // showed on the first frame's pixels that it could not hold exactly (0 when it held all).
    PalettePtr global;
    double global_error = 0;
    QByteArray header;

    // What the decoder shows after the frames placed so far; only placement touches it. It
    // shows the last placed frame exactly unless that frame was approximated.
    std::vector<std::uint32_t> screen;
    bool screen_exact = false;

    ~State() { stop_workers(); }

    void start_workers(int count) {
        stop = false;
        for (int i = 0; i < count; ++i) workers.emplace_back([this] { work_loop(); });
    }
    void stop_workers() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        work.notify_all();
        for (std::thread& t : workers) t.join();
        workers.clear();
    }

    struct Task {
        JobPtr job;
        Stage stage = Stage::done;
        int band = -1;  // placing_rows
    };

    // The screen rows [band_top(k), band_top(k + 1)) of band k.
    int band_top(int k) const { return settings.height * k / band_count; }
    bool owes_repair(const Job& job) const { return job.exact && !screen_exact && !job.source.isNull(); }

    // Placement goes in frame order: each frame is coded against the screen that the frames
    // before it leave, in each band of rows. Analysis and compression run on any number of
    // frames at once, compression of older frames first, so finished frames reach the writer
    // early.
    Task next_task() {
        for (const JobPtr& job : jobs) {
            if (job->index != next_to_place) continue;
            if (job->stage != Stage::analysed) break;
            // A repair reads the whole screen: every band must have placed the frames before.
            bool ready = true;
            if (owes_repair(*job))
                for (int k = 0; k < band_count && ready; ++k) ready = band_next[static_cast<std::size_t>(k)] == job->index;
            if (!ready) break;
            job->stage = Stage::placing;
            return {job, Stage::placing};
        }
        for (int k = 0; k < band_count; ++k) {
            if (band_busy[static_cast<std::size_t>(k)]) continue;
            for (const JobPtr& job : jobs) {
                if (job->index != band_next[static_cast<std::size_t>(k)]) continue;
                if (job->stage != Stage::placing_rows) break;
                band_busy[static_cast<std::size_t>(k)] = 1;
                return {job, Stage::placing_rows, k};
            }
        }
        for (const JobPtr& job : jobs) {
            if (job->stage == Stage::placed) {
                job->stage = Stage::compressing;
                return {job, Stage::compressing};
            }
        }
        for (const JobPtr& job : jobs) {
            if (job->stage == Stage::raw) {
                job->stage = Stage::converting;
                return {job, Stage::converting};
            }
        }
        // A frame knows its previous once the frame before is reduced.
        int known = 0;
        for (const JobPtr& job : jobs) {
            if (job->before && job->before->stage > Stage::converting) {
                job->previous = job->before->source;
                job->before.reset();
            }
            if (job->stage > Stage::converting && !job->before && known == job->index - jobs.front()->index) ++known;
        }
        for (const JobPtr& job : jobs) {
            if (job->before || job->stage != Stage::waiting) continue;
            // The first frame waits for the frames its global table looks ahead to.
            const int count = static_cast<int>(jobs.size());
            const bool ready = job->index == 0 ? (count >= lookahead || finishing) && known >= std::min(lookahead, count)
                                               : global != nullptr;
            if (ready) {
                job->stage = Stage::analysing;
                return {job, Stage::analysing};
            }
        }
        return {};
    }

    void work_loop() {
        std::unique_lock lock(mutex);
        for (;;) {
            Task task;
            work.wait(lock, [&] { return stop || (task = next_task()).job != nullptr; });
            if (stop) return;
            const JobPtr job = task.job;
            const Stage stage = task.stage;
            // Several bands of a frame may be placed at once: its failure is read here only.
            const bool failed_before = job->failed;
            std::vector<JobPtr> ahead;
            if (stage == Stage::analysing && job->index == 0) {
                for (std::size_t i = 1; i < jobs.size() && static_cast<int>(i) < lookahead; ++i) ahead.push_back(jobs[i]);
            }
            lock.unlock();
            const auto ts = std::chrono::steady_clock::now();
            bool ok = true;
            try {
                if (failed_before) {
                    // A frame that failed is only carried to the writer, which reports it.
                } else if (stage == Stage::converting) {
                    // A frame that cannot be decoded or reduced fails; its source (black when
                    // it did not decode) is still the next one's previous.
                    if (!job->encoded.isEmpty()) {
                        const QImage decoded = decode_picture(job->encoded);
                        job->encoded = QByteArray();
                        job->source = screen_sized(decoded, settings.width, settings.height);
                        if (decoded.isNull() || job->source.isNull()) ok = false;
                    }
                    if (job->depth != 0 && !job->source.isNull()) {
                        QImage reduced = convert_colour_depth(job->source, job->depth, job->dither);
                        if (reduced.isNull()) {
                            ok = false;
                        } else {
                            job->source = std::move(reduced);
                        }
                    }
                } else if (stage == Stage::analysing) {
                    if (job->index == 0)
                        analyse_first(*job, ahead);
                    else
                        analyse(*job);
                } else if (stage == Stage::placing) {
                    begin_placement(*job);
                } else if (stage == Stage::placing_rows) {
                    place_band(*job, task.band);
                } else {
                    compress(*job);
                }
            } catch (...) {
                ok = false;  // out of memory, in practice
            }
            if (diagnostics_enabled()) {
                const auto since = [](std::chrono::steady_clock::time_point at) {
                    return long(std::chrono::duration_cast<std::chrono::microseconds>(at - diagnostics_epoch).count());
                };
                diagnostic("GIF encoder: stage %d frame %d: %ld..%ld us", int(stage), job->index, since(ts),
                           since(std::chrono::steady_clock::now()));
            }
            lock.lock();
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - ts).count();
            busy_seconds[static_cast<std::size_t>(stage)] += took;
            if (stage == Stage::placing_rows) band_seconds[static_cast<std::size_t>(task.band)] += took;
            if (!ok) job->failed = true;
            if (stage == Stage::converting) {
                job->stage = Stage::waiting;
                if (job == last_job) last_source = job->source;
            } else if (stage == Stage::analysing) {
                job->stage = Stage::analysed;
                if (job->index == 0) make_header(*job);
            } else if (stage == Stage::placing) {
                job->stage = Stage::placing_rows;
                job->bands_left = band_count;
                ++next_to_place;
            } else if (stage == Stage::placing_rows) {
                band_busy[static_cast<std::size_t>(task.band)] = 0;
                ++band_next[static_cast<std::size_t>(task.band)];
                if (--job->bands_left == 0) job->stage = Stage::placed;
            } else {
                job->stage = Stage::done;
            }
            work.notify_all();
            progress.notify_all();
        }
    }

    // ---- Analysis (any thread, any order once the first frame's palette is known) ----

    // The first frame: its table becomes the global one, made from its colours and those the
    // next few frames change to, the colours those frames use most first. Which colours come
    // first matters: a frame that uses only low entries is coded with short codes.
    void analyse_first(Job& job, const std::vector<JobPtr>& ahead) {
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
        for (const JobPtr& a : ahead) {
            ahead_rects.push_back(changed_rect(view_of(a->source), view_of(a->previous)));
            ahead_pixels += qint64(ahead_rects.back().width()) * ahead_rects.back().height();
        }
        const int ahead_step = static_cast<int>(std::max<qint64>(1, ahead_pixels >> 20));
        for (std::size_t j = 0; j < ahead.size(); ++j) {
            const JobPtr& a = ahead[j];
            const PixelView s = view_of(a->source), p = view_of(a->previous);
            const QRect r = ahead_rects[j];
            if (r.isEmpty()) continue;
            qint64 n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const std::uint32_t* sr = s.row(y);
                const std::uint32_t* pr = p.row(y);
                for (int x = r.left(); x <= r.right(); ++x)
                    if (sr[x] != pr[x] && n++ % ahead_step == 0) later.add(sr[x]);
            }
        }
        const std::vector<WeightedColour> later_colours = later.colours();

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
            // Quantised from the frame and the changes ahead (see kAheadWeight).
            lossy = true;
            ColourHistogram both;
            const qint64 pixels = qint64(src.width) * src.height;
            const int step = static_cast<int>(std::max<qint64>(1, (pixels + (1 << 23) - 1) >> 23));
            qint64 n = 0;
            for (int y = 0; y < src.height; ++y) {
                const std::uint32_t* s = src.row(y);
                for (int x = 0; x < src.width; ++x)
                    if (step == 1 || n++ % step == 0) both.add(s[x]);
            }
            const double later_total = static_cast<double>(later.total());
            // Each sampled pixel ahead stands for ahead_step pixels, each of the frame's for step.
            // Bins hold 32-bit sums of 8-bit channels: all weights together stay below 2^24.
            const double own_total = static_cast<double>(both.total());
            const double room = double(1 << 24) - own_total - static_cast<double>(later_colours.size());
            const double scale =
                later_total > 0 ? std::min(std::max(kAheadWeight * own_total / later_total, static_cast<double>(ahead_step) / step),
                                           std::max(0.0, room) / later_total)
                                : 0.0;
            for (const WeightedColour& c : later_colours) {
                const auto w = static_cast<std::uint32_t>(std::min(double(1 << 20), std::max(1.0, c.weight * scale)));
                both.add(c.colour, w);
            }
            colours = quantize_colours(both.colours(), 255);
            // The table's error on the frame's own colours, measured as later frames' are.
            ColourHistogram own_colours;
            n = 0;
            for (int y = 0; y < src.height; ++y) {
                const std::uint32_t* s = src.row(y);
                for (int x = 0; x < src.width; ++x)
                    if (step == 1 || n++ % step == 0) own_colours.add(s[x]);
            }
            const std::vector<WeightedColour> points = own_colours.colours();
            const std::vector<WeightedColour> sample = points.size() > 65536 ? sample_colours(points, 65536) : points;
            NearestColour nearest(colours);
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
                    qint64 n = 0;
                    for (int y = r.top(); y <= r.bottom(); ++y) {
                        const std::uint32_t* sr = sv.row(y);
                        const std::uint32_t* pr = pv.row(y);
                        for (int x = r.left(); x <= r.right(); ++x) {
                            if (sr[x] == pr[x] || n++ % ahead_step != 0) continue;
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

    void analyse(Job& job) {
        const PixelView src = view_of(job.source);
        const PixelView prev = job.index > 0 ? view_of(job.previous) : PixelView{};
        const QRect rect = prev.empty() ? QRect(0, 0, src.width, src.height) : changed_rect(src, prev);
        job.rect = rect;
        const Palette* global_palette = job.index > 0 ? global.get() : nullptr;

        if (rect.isEmpty()) {
            // Nothing changed: one transparent pixel keeps the frame and its delay.
            if (global_palette && global_palette->has_transparent) {
                job.palette = global;
                job.global = true;
            } else {
                job.palette = make_palette({0}, true);
            }
            release(job);
            return;
        }

        // Census of the changed pixels' colours, with their counts.
        ExactColourIndex changed;
        std::array<std::uint32_t, 256> counts{};
        bool over = false, has_unchanged = false;
        std::uint32_t last = 0;
        int last_index = -1;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const std::uint32_t* s = src.row(y);
            const std::uint32_t* p = prev.empty() ? nullptr : prev.row(y);
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (p && p[x] == s[x]) {
                    has_unchanged = true;
                    continue;
                }
                if (over) continue;
                if (last_index < 0 || s[x] != last) {
                    last = s[x];
                    last_index = changed.add(last);
                    if (last_index < 0) {
                        over = true;
                        continue;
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
        auto all_in = [](const std::vector<Rgb>& colours, const Palette& p) {
            return std::all_of(colours.begin(), colours.end(), [&](Rgb c) { return p.exact.find(c) >= 0; });
        };

        bool lossy = false;
        bool opaque = false;  // every pixel of the rectangle is coded by its own colour
        std::vector<WeightedColour> weighted;  // the changed colours, when they may be approximated
        const int n = changed.size();
        if (!over && (n <= 255 || (n == 256 && !has_unchanged))) {
            std::vector<Rgb> colours = changed.colours();
            if (!frame_exact) {
                for (int k = 0; k < n; ++k) weighted.push_back({colours[static_cast<std::size_t>(k)], counts[static_cast<std::size_t>(k)]});
            }
            // A table without a transparent entry codes unchanged pixels by their colour too.
            auto rect_in = [&](const Palette& p) {
                if (p.has_transparent || !has_unchanged) return true;
                for (int y = rect.top(); y <= rect.bottom(); ++y) {
                    const std::uint32_t* s = src.row(y);
                    for (int x = rect.left(); x <= rect.right(); ++x)
                        if (p.exact.find(s[x]) < 0) return false;
                }
                return true;
            };
            if (global_palette && all_in(colours, *global_palette) && rect_in(*global_palette)) {
                job.palette = global;
                job.global = true;
            } else if (global_palette && !frame_exact && (!has_unchanged || global_palette->has_transparent) &&
                       palette_error(weighted, global_palette->colours) <= serves_limit(0.0)) {
                job.palette = global;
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
                job.palette = global;
                job.global = true;
            } else {
                job.palette = make_palette(std::move(colours), false);
            }
        } else {
            lossy = true;
            weighted = choose_quantised_palette(job, src, prev, rect, has_unchanged, global_palette);
        }

        // A frame that may be approximated uses only the first entries of its table when the
        // rest add next to nothing: fewer entries, shorter codes.
        std::span<const Rgb> usable(job.palette->colours);
        if (!frame_exact && !weighted.empty()) {
            // Fewer entries never do better, so the search stops at the first that fails.
            const double limit = palette_error(weighted, usable) * kPrefixRatio + kPrefixExtra;
            for (int bits = 7; bits >= 1; --bits) {
                const std::size_t n = static_cast<std::size_t>((1 << bits) - job.palette->first());
                if (n >= usable.size()) continue;
                if (n == 0 || palette_error(weighted, usable.first(n)) > limit) break;
                usable = usable.first(n);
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

    // The error up to which the global table serves a frame that may be approximated, given
    // the error of a table of its own: close to that, or no worse than the global table did
    // on the first frame.
    double serves_limit(double own) const {
        return std::max(own * kServesRatio + kServesExact, global_error * kServesFirst);
    }

    std::vector<WeightedColour> choose_quantised_palette(Job& job, const PixelView& src, const PixelView& prev, const QRect& rect,
                                  bool transparency, const Palette* global_palette) {
        ColourHistogram& hist = histogram();
        // Bins hold 32-bit sums: past 16 M pixels every step-th pixel is counted.
        const qint64 pixels = qint64(rect.width()) * rect.height();
        const int step = static_cast<int>(std::max<qint64>(1, (pixels + (1 << 24) - 1) >> 24));
        qint64 counter = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const std::uint32_t* s = src.row(y);
            const std::uint32_t* p = prev.empty() ? nullptr : prev.row(y);
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (p && p[x] == s[x]) continue;
                if (step > 1 && counter++ % step != 0) continue;
                hist.add(s[x]);
            }
        }
        const std::vector<WeightedColour> colours = hist.colours();
        const bool global_fits = global_palette && (!transparency || global_palette->has_transparent);
        double shared = 0;
        if (global_fits) {
            // No table of the frame's own could push the limit below this: no need to make one.
            shared = palette_error(colours, global_palette->colours);
            if (shared <= serves_limit(0.0)) {
                job.palette = global;
                job.global = true;
                return colours;
            }
        }
        std::vector<Rgb> local = quantize_colours(colours, transparency ? 255 : 256);
        {
            // Most used first, judged on a sample of the colours.
            NearestColour nearest(local);
            std::vector<double> use(local.size(), 0.0);
            const std::vector<WeightedColour> sample = colours.size() > 8192 ? sample_colours(colours, 8192) : colours;
            for (const WeightedColour& c : sample) use[static_cast<std::size_t>(nearest.find(c.colour))] += c.weight;
            local = by_use(local, use);
        }
        if (global_fits) {
            // The global table serves while it is nearly as good as a table of the frame's own.
            if (shared <= serves_limit(palette_error(colours, local))) {
                job.palette = global;
                job.global = true;
                return colours;
            }
        }
        job.palette = make_palette(std::move(local), transparency);
        return colours;
    }

    static void release(Job& job) {
        job.source = QImage();
        job.previous = QImage();
    }

    void make_header(const Job& first) {
        // Under the lock: the first frame's palette becomes the global colour table.
        global = first.palette ? first.palette : make_palette({0}, true);
        global_error = first.first_error;
        ByteWriter b;
        b.text("GIF89a");
        b.u16(settings.width);
        b.u16(settings.height);
        b.u8(0x80 | 0x70 | (global->bits() - 1));
        b.u8(0);  // background colour index
        b.u8(0);  // no aspect ratio
        write_table(b, *global);
        if (settings.loop) {
            b.u8(0x21);
            b.u8(0xFF);
            b.u8(11);
            b.text("NETSCAPE2.0");
            b.u8(3);
            b.u8(1);
            b.u16(std::clamp(settings.loop_count, 0, 65535));
            b.u8(0);
        }
        header = b.data;
    }

    // ---- Placement (in frame order): against the screen as the previous frames left it ----

    // A frame owed exact colours after one that was approximated: unchanged pixels would show
    // the approximation, so every pixel that does not show the frame is coded again, in exact
    // colours (the frame has at most 256 of them).
    void repair(Job& job) {
        const PixelView src = view_of(job.source);
        const int sw = settings.width;
        int left = sw, right = -1, top = src.height, bottom = -1;
        for (int y = 0; y < src.height; ++y) {
            const std::uint32_t* shown = screen.data() + static_cast<std::size_t>(y) * sw;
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
            const std::uint32_t* shown = screen.data() + static_cast<std::size_t>(y) * sw;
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
        const Palette& current = *job.palette;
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
        const Palette& pal = *job.palette;
        job.rect = r;
        job.codes.resize(static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height()));
        for (int y = 0; y < r.height(); ++y) {
            const std::uint32_t* shown = screen.data() + static_cast<std::size_t>(r.top() + y) * sw + r.left();
            const std::uint32_t* s = src.row(r.top() + y) + r.left();
            std::uint16_t* codes = job.codes.data() + static_cast<std::size_t>(y) * r.width();
            for (int x = 0; x < r.width(); ++x) {
                const bool stays = shown[x] == (s[x] | 0xFF000000u);
                codes[x] = stays && pal.has_transparent ? kUnchangedPixel : static_cast<std::uint16_t>(pal.exact.find(s[x]));
            }
        }
    }

    // In frame order, before any band of the frame: the repair it may be owed, then room for
    // its indices.
    void begin_placement(Job& job) {
        if (owes_repair(job)) repair(job);
        if (!job.rect.isEmpty()) screen_exact = job.exact;
        job.primary.resize(job.codes.size());
        job.alternative.resize(job.codes.size());
        job.placed_bands.assign(static_cast<std::size_t>(band_count), {});
    }

    // The frame's rows within screen band k, against what the screen shows there; each pixel
    // is coded as its new colour, or (when what is shown may stay) as transparent with what is
    // shown as the alternative.
    void place_band(Job& job, int k) {
        const QRect r = job.rect;
        const int first = std::max(band_top(k), r.top()) - r.top();
        const int end = std::min(band_top(k + 1), r.top() + r.height()) - r.top();
        if (r.isEmpty() || first >= end) return;
        const Palette& pal = *job.palette;
        const int t = pal.transparent();
        const int sw = settings.width;
        const bool keeps = job.keep_shown && job.bounds.size() == job.codes.size();
        std::unique_ptr<NearestColour> nearest;
        int left = r.width(), right = -1, top = r.height(), bottom = -1;
        bool flexible = false;
        for (int y = first; y < end; ++y) {
            std::uint32_t* shown = screen.data() + static_cast<std::size_t>(r.top() + y) * sw + r.left();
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
        Job::PlacedBand& band = job.placed_bands[static_cast<std::size_t>(k)];
        band.left = left;
        band.right = right;
        band.top = top;
        band.bottom = bottom;
        band.flexible = flexible;
    }

    // Once every band is placed (any thread): the rectangle to store is what the bands must
    // store, and what the frame no longer needs goes.
    void finish_placement(Job& job) {
        const int t = job.palette->transparent();
        const QRect r = job.rect;
        int left = r.width(), right = -1, top = r.height(), bottom = -1;
        bool flexible = false;
        for (const Job::PlacedBand& band : job.placed_bands) {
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

    // ---- Compression (any thread, any order) ----

    // The code size only has to cover the entries a frame must use; an alternative beyond
    // them is dropped rather than allowed to widen every code.
    static int code_size_for(Job& job) {
        int largest = 0;
        for (std::uint8_t k : job.primary) largest = std::max<int>(largest, k);
        const int bits = std::max(2, Palette::bits_for(largest));
        if (job.flexible) {
            const int limit = (1 << bits) - 1;
            for (std::size_t i = 0; i < job.alternative.size(); ++i)
                if (job.alternative[i] > limit) job.alternative[i] = job.primary[i];
        }
        return bits;
    }

    void compress(Job& job) {
        finish_placement(job);
        const int w = job.out.width(), h = job.out.height();
        LzwImage image;
        image.primary = job.primary.data();
        image.alternative = job.flexible ? job.alternative.data() : nullptr;
        image.width = w;
        image.height = h;
        image.interlaced = settings.interlaced;
        const Palette* pal = job.palette.get();
        image.min_code_size = code_size_for(job);
        const bool both_orders = job.flexible && static_cast<std::size_t>(w) * static_cast<std::size_t>(h) <= kBothOrdersPixels;
        if (job.flexible && !both_orders && colours_first_pays(image)) {
            // Colours rather than transparency first where either will do, as the sample says.
            job.primary.swap(job.alternative);
            image.primary = job.primary.data();
            image.alternative = job.alternative.data();
        }
        std::vector<std::uint8_t> coded = compress_best(image);
        if (both_orders) {
            // Also with colours rather than transparency first where either will do: runs and
            // rows then often repeat better.
            std::vector<std::uint8_t> swapped_primary = job.alternative, swapped_alternative = job.primary;
            LzwImage swapped = image;
            swapped.primary = swapped_primary.data();
            swapped.alternative = swapped_alternative.data();
            std::vector<std::uint8_t> other = compress_best(swapped);
            if (other.size() < coded.size()) {
                coded = std::move(other);
                job.primary.swap(swapped_primary);
                job.alternative.swap(swapped_alternative);
            }
        }

        // A frame on the global table may still be smaller with a small table of its own that
        // holds just the colours it uses.
        std::shared_ptr<Palette> local;
        if (job.global && job.index > 0 && image.min_code_size > 2) {
            std::vector<int> remap(256, -1);
            std::vector<Rgb> used;
            const int t = pal->transparent();
            bool uses_transparency = false;
            // Past this many colours the small table would not be small enough.
            const std::size_t most = std::size_t(1) << (image.min_code_size - 2);
            for (std::uint8_t k : job.primary) {
                if (k == t) {
                    uses_transparency = true;
                } else if (remap[k] < 0) {
                    remap[k] = static_cast<int>(used.size());
                    used.push_back(pal->colour_of(k));
                    if (used.size() > most) break;
                }
            }
            if (job.flexible) {
                for (std::uint8_t k : job.alternative)
                    if (k == t) uses_transparency = true;
            }
            auto candidate = make_palette(used, uses_transparency);
            if (std::max(2, candidate->bits()) <= image.min_code_size - 2 &&
                (!uses_transparency || candidate->has_transparent)) {
                const int ct = candidate->transparent();
                auto map = [&](int k) {
                    return static_cast<std::uint8_t>(k == t || remap[k] < 0 ? ct : candidate->entry(remap[k]));
                };
                std::vector<std::uint8_t> primary(job.primary.size()), alternative;
                for (std::size_t i = 0; i < primary.size(); ++i) primary[i] = map(job.primary[i]);
                if (job.flexible) {
                    alternative.resize(job.alternative.size());
                    for (std::size_t i = 0; i < alternative.size(); ++i) alternative[i] = map(job.alternative[i]);
                }
                LzwImage small = image;
                small.primary = primary.data();
                small.alternative = job.flexible ? alternative.data() : nullptr;
                small.min_code_size = std::max(2, candidate->bits());
                std::vector<std::uint8_t> small_coded = compress_best(small);
                const std::size_t small_size = small_coded.size() + 3 * (std::size_t(1) << candidate->bits());
                if (small_size < coded.size()) {
                    coded = std::move(small_coded);
                    local = candidate;
                    image.min_code_size = small.min_code_size;
                }
            }
        }
        const Palette& used = local ? *local : *pal;
        const bool own_table = local || !job.global;
        const int t = used.transparent();

        ByteWriter b;
        b.data.reserve(static_cast<qsizetype>(coded.size() + coded.size() / 255 + 800));
        // Graphic control: leave the frame in place, its delay, its transparent index.
        b.u8(0x21);
        b.u8(0xF9);
        b.u8(4);
        b.u8((1 << 2) | (used.has_transparent ? 1 : 0));
        b.u16(job.delay);
        b.u8(used.has_transparent ? t : 0);
        b.u8(0);
        // Image descriptor.
        b.u8(0x2C);
        b.u16(job.out.left());
        b.u16(job.out.top());
        b.u16(w);
        b.u16(h);
        b.u8((own_table ? 0x80 | (used.bits() - 1) : 0) | (settings.interlaced ? 0x40 : 0));
        if (own_table) write_table(b, used);
        b.u8(image.min_code_size);
        write_sub_blocks(b, coded);
        job.primary = {};
        job.alternative = {};
        job.bytes = std::move(b.data);
    }

    // ---- Driving thread ----

    bool write(const QByteArray& bytes) {
        if (failed) return false;
        const auto start = std::chrono::steady_clock::now();
        if (!writer(bytes.constData(), bytes.size())) {
            failed = true;
            error = QStringLiteral("the GIF file could not be written");
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::lock_guard lock(mutex);
        writing_seconds += took;
        return !failed;
    }

    // Frames in flight: a few, or until the global table is made as many as it looks ahead to.
    std::size_t in_flight_limit() const {
        return static_cast<std::size_t>(global ? max_jobs : std::max(max_jobs, lookahead));
    }

    // Writes the finished frames at the front; with `all`, waits for every frame, otherwise
    // until no more than the in-flight limit remain.
    void flush(bool all) {
        std::unique_lock lock(mutex);
        for (;;) {
            while (!jobs.empty() && jobs.front()->stage == Stage::done) {
                JobPtr job = jobs.front();
                jobs.pop_front();
                lock.unlock();
                if (job->failed && !failed) {
                    failed = true;
                    error = QStringLiteral("not enough memory to encode the GIF frames");
                }
                if (!header_written) {
                    write(header);
                    header_written = true;
                }
                write(job->bytes);
                lock.lock();
            }
            if (jobs.size() <= (all ? 0 : in_flight_limit())) return;
            progress.wait(lock);
        }
    }
};

GifEncoder::GifEncoder() : state_(std::make_unique<State>()) {}

GifEncoder::~GifEncoder() = default;

bool GifEncoder::begin(const GifSettings& settings, GifWriter writer) {
    State& s = *state_;
    if (s.running) {
        s.error = QStringLiteral("a GIF file is already being written");
        return false;
    }
    if (settings.width < 1 || settings.width > 65535 || settings.height < 1 || settings.height > 65535) {
        s.error = QStringLiteral("the GIF size is out of range");
        return false;
    }
    if (!writer) {
        s.error = QStringLiteral("no writer for the GIF file");
        return false;
    }
    s.settings = settings;
    s.writer = std::move(writer);
    s.failed = false;
    s.error.clear();
    s.added = 0;
    s.last_source = QImage();
    s.header_written = false;
    s.jobs.clear();
    s.next_to_place = 0;
    s.busy_seconds = {};
    s.writing_seconds = 0;
    s.global.reset();
    s.header.clear();
    // Before the first frame nothing is known to be shown (alpha 0 matches no palette colour).
    try {
        s.screen.assign(static_cast<std::size_t>(settings.width) * static_cast<std::size_t>(settings.height), 0u);
    } catch (const std::bad_alloc&) {
        s.error = QStringLiteral("not enough memory to encode the GIF frames");
        return false;
    }

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int threads = settings.threads > 0 ? settings.threads : static_cast<int>(cores);
    // A job holds its frame and about as much again while it is worked on.
    const double frame_bytes = 4.0 * settings.width * settings.height;
    const int by_memory = static_cast<int>((768.0 * 1024 * 1024) / (2.5 * frame_bytes));
    // The look-ahead depends on the frame size only, so the file does not depend on the threads.
    // The global table looks ahead over as many frames as fit in a fixed budget.
    constexpr double kLookaheadBytes = 64.0 * 1024 * 1024;
    s.lookahead = std::clamp(static_cast<int>(kLookaheadBytes / frame_bytes), 1, 64);
    s.max_jobs = std::max(2, std::min(threads + 2, by_memory));
    // Bands of at least a few dozen rows, about one per thread: more only add hand-overs.
    constexpr int kRowsPerBand = 32, kMostBands = 8;
    s.band_count = std::clamp(settings.height / kRowsPerBand, 1, std::clamp(threads, 1, kMostBands));
    s.band_next.assign(static_cast<std::size_t>(s.band_count), 0);
    s.band_busy.assign(static_cast<std::size_t>(s.band_count), 0);
    s.band_seconds.assign(static_cast<std::size_t>(s.band_count), 0.0);
    s.finishing = false;
    s.start_workers(threads);
    s.running = true;
    return true;
}

bool GifEncoder::begin(const GifSettings& settings, QIODevice* device) {
    if (!device) {
        state_->error = QStringLiteral("no writer for the GIF file");
        return false;
    }
    return begin(settings, [device](const char* data, qsizetype size) {
        return device->write(data, size) == size;
    });
}

bool GifEncoder::add_frame(const GifFrame& frame) {
    State& s = *state_;
    if (!s.running) {
        s.error = QStringLiteral("no GIF file has been begun");
        return false;
    }
    if (s.failed) return false;
    const bool encoded = frame.image.isNull() && !frame.picture.isEmpty();
    QImage image;
    if (!encoded) {
        image = screen_sized(frame.image, s.settings.width, s.settings.height);
        if (image.isNull()) {
            s.failed = true;
            s.error = QStringLiteral("not enough memory to encode the GIF frames");
            return false;
        }
    }
    auto job = std::make_shared<Job>();
    job->index = s.added++;
    job->source = image;
    if (encoded) job->encoded = frame.picture;
    job->delay = std::clamp(frame.delay_hundredths, 0, 65535);
    job->dither = frame.dither;
    job->depth = frame.colour_depth;
    if (job->depth != 0 || encoded) job->stage = Stage::raw;
    {
        std::lock_guard lock(s.mutex);
        // The previous frame as the frames are coded: reduced, once its worker has reduced it.
        if (s.last_job && s.last_job->stage <= Stage::converting) {
            job->before = s.last_job;
        } else {
            job->previous = s.last_source;
        }
        if (job->stage != Stage::raw) s.last_source = image;
        s.last_job = job;
        s.jobs.push_back(std::move(job));
    }
    s.work.notify_one();
    s.flush(false);
    return !s.failed;
}

GifStageSeconds GifEncoder::stage_seconds() const {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    GifStageSeconds t;
    t.reducing = s.busy_seconds[static_cast<std::size_t>(Stage::converting)];
    t.analysing = s.busy_seconds[static_cast<std::size_t>(Stage::analysing)];
    // In order: the repairs, and the busiest band's rows; all placement work: every band's.
    const double repairing = s.busy_seconds[static_cast<std::size_t>(Stage::placing)];
    t.placing = repairing + (s.band_seconds.empty() ? 0.0 : *std::max_element(s.band_seconds.begin(), s.band_seconds.end()));
    t.placing_work = repairing + s.busy_seconds[static_cast<std::size_t>(Stage::placing_rows)];
    t.compressing = s.busy_seconds[static_cast<std::size_t>(Stage::compressing)];
    t.writing = s.writing_seconds;
    return t;
}

bool GifEncoder::finish() {
    State& s = *state_;
    if (!s.running) {
        s.error = QStringLiteral("no GIF file has been begun");
        return false;
    }
    {
        std::lock_guard lock(s.mutex);
        s.finishing = true;
    }
    s.work.notify_all();
    s.flush(true);
    s.stop_workers();
    s.running = false;
    s.last_source = QImage();
    s.last_job.reset();
    s.screen = {};
    if (!s.header_written && !s.failed) {
        // No frames: the screen alone.
        ByteWriter b;
        b.text("GIF89a");
        b.u16(s.settings.width);
        b.u16(s.settings.height);
        b.u8(0);
        b.u8(0);
        b.u8(0);
        s.write(b.data);
        s.header_written = true;
    }
    s.write(QByteArray(1, ';'));
    s.global.reset();
    return !s.failed;
}

QString GifEncoder::error() const { return state_->error; }

int GifEncoder::frames_added() const { return state_->added; }

}  // namespace platform
