// The GIF encoder and decoder, their hot loops, and the colour depth reductions.
#include "platform/codecs/bmp.h"
#include "platform/codecs/colour_depth.h"
#include "platform/codecs/colour_map.h"
#include "platform/codecs/frame_diff.h"
#include "platform/codecs/gif_blocks.h"
#include "platform/codecs/gif_decoder.h"
#include "platform/codecs/gif_encoder.h"
#include "platform/codecs/gif_lzw.h"
#include "platform/codecs/gif_quantizer.h"
#include "support/gif_fixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

using namespace platform;

namespace {

// ---------- helpers ----------

QImage filled(int w, int h, QRgb colour) {
    // RGB32 keeps the alpha byte at 0xFF whatever is passed, so filled(30, 20, 0) is opaque black
    // and not a transparent picture.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// QRect's right() and bottom() are inclusive, so both loops use <=: QRect(5, 5, 9, 6) paints x 5
// to 13 and y 5 to 10. An empty rectangle paints nothing. Nothing is clipped here, so callers pass
// rectangles that lie inside the image or intersect them with it first.
void fill_rect(QImage& image, const QRect& r, QRgb colour) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) image.setPixel(x, y, colour);
}

// A screen-like picture: flat areas and "text" in a few dozen colours.
QImage screen_like(int w, int h, unsigned seed) {
    // The generator is seeded by the caller, so a call repeated with the same size and seed gives
    // the same picture; several tests build the same sequence twice and count on that.
    std::mt19937 rng(seed);
    QImage image = filled(w, h, 0xFFF0F0F0);
    // w and h must be at least 3, because w / 3 and h / 3 are divisors below. Each rectangle
    // starts inside the picture but may run over its edge, hence the intersection. Its channels
    // are multiples of 0x33, so twelve rectangles, the background and the text colour make at most
    // 14 colours.
    for (int i = 0; i < 12; ++i) {
        const int x = int(rng() % w), y = int(rng() % h);
        fill_rect(image, QRect(x, y, 1 + int(rng() % (w / 3)), 1 + int(rng() % (h / 3))).intersected(image.rect()),
                  0xFF000000u | (rng() % 6) * 0x330000u | (rng() % 6) * 0x3300u | (rng() % 6) * 0x33u);
    }
    // Every seventh row from row 2 becomes a line of "text", where about one pixel in three turns
    // dark. That gives short irregular runs next to the flat areas.
    for (int y = 2; y < h; y += 7)
        for (int x = 3; x < w; ++x)
            if (rng() % 3 == 0) image.setPixel(x, y, 0xFF202020);
    return image;
}

// A photo-like picture: smooth gradients with noise, thousands of colours.
QImage photo_like(int w, int h, unsigned seed, int phase = 0) {
    std::mt19937 rng(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // `phase` slides the gradient to the left by that many pixels while y stays put. With
            // a phase, fx can pass 1, so red can exceed 255 before it is clamped.
            const double fx = (x + phase) / double(w), fy = y / double(h);
            int r = int(255 * fx), g = int(255 * fy), b = int(128 + 100 * std::sin(6 * fx + 4 * fy));
            // Each channel gets its own noise of -6 to +6. This is what lifts the picture above
            // 256 colours and so makes the encoder approximate it.
            r += int(rng() % 13) - 6;
            g += int(rng() % 13) - 6;
            b += int(rng() % 13) - 6;
            // qRgb keeps only the low byte of each argument, so without the clamp a red of -3
            // would wrap to 253 and leave a bright speck in a dark area.
            image.setPixel(x, y, qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)));
        }
    }
    return image;
}

// A desktop of smooth gradients, thousands of colours, lifted by `lift` levels.
QImage graded_desktop(int w, int h, int lift) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // The cast relies on RGB32 holding one 32-bit value per pixel. Writing whole rows avoids a
        // checked setPixel for each pixel.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // All integer arithmetic and no noise, so equal arguments give equal pixels. Before
            // the lift red stays below 190, green below 160 and blue below 210; the small lifts
            // used here therefore move every channel of every pixel by exactly `lift`.
            const int r = 40 + 120 * x / w + 30 * y / h, g = 70 + 90 * y / h, b = 150 + 60 * (x + y) / (w + h);
            row[x] = qRgb(std::min(255, r + lift), std::min(255, g + lift), std::min(255, b + lift));
        }
    }
    return image;
}

// Colours are counted without their alpha byte. Tests use the count to establish which case they
// are in: up to 256 colours a frame must come back exactly, above that it may be approximated.
int colour_count(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y) & 0xFFFFFF);
    return int(colours.size());
}

// The squared error is averaged over the three channels together. An error of one level in every
// channel is a mean of 1, about 48 dB; 30 dB means a typical error of about 8 levels and 14 dB
// about 51. `b` is read at the coordinates of `a`, so it must be at least as large.
double psnr(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d[3] = {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)};
            sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
    }
    const double mse = sum / (3.0 * a.width() * a.height());
    // Equal pictures have no error to divide by, so they get a fixed 99 dB, which passes every
    // threshold used here.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Pixels equal, ignoring the alpha byte.
::testing::AssertionResult same_pixels(const QImage& a, const QImage& b) {
    // The sizes come first because the loop reads both images at the coordinates of `a`. A null
    // image from a failed decode also ends here, with a plain message.
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << "): " << std::hex << a.pixel(x, y) << " vs " << b.pixel(x, y);
    return ::testing::AssertionSuccess();
}

// An aggregate, so tests can write {image}, {image, delay} or all three values, and the order of
// the fields matters. The delay is in hundredths of a second, as GIF stores it.
struct Input {
    QImage image;
    int delay = 10;
    bool dither = false;
};

// Runs a whole encoding and returns the bytes passed to the sink. `out` is declared before the
// encoder, so it is destroyed after it and the reference held by the sink stays valid. The checks
// are EXPECT and not ASSERT because ASSERT cannot be used in a function that returns a value.
QByteArray encode(const std::vector<Input>& frames, GifSettings settings) {
    QByteArray out;
    GifEncoder encoder;
    EXPECT_TRUE(encoder.begin(settings, [&](const char* d, qsizetype n) {
        out.append(d, n);
        return true;
    }));
    for (const Input& f : frames) EXPECT_TRUE(encoder.add_frame({f.image, f.delay, f.dither}));
    EXPECT_TRUE(encoder.finish()) << encoder.error().toStdString();
    return out;
}

// The screen takes the size of the given image. The other settings, such as the number of threads,
// keep their defaults, and tests that care set them on the returned value.
GifSettings settings_for(const QImage& first, bool loop = true, int count = 0, bool interlaced = false) {
    GifSettings s;
    s.width = first.width();
    s.height = first.height();
    s.loop = loop;
    s.loop_count = count;
    s.interlaced = interlaced;
    return s;
}

// An independent reading of the file's structure, shared with the save window's tests.
using Parsed = gif_fixtures::GifStructure;
// Tests read rectangles, tables, flags and code sizes through this reader and not through
// decode_gif, so a mistake shared by our encoder and decoder does not hide itself.
Parsed parse(const QByteArray& bytes) { return gif_fixtures::read_gif_structure(bytes); }

// Frames as ffmpeg decodes them; empty when ffmpeg fails.
std::vector<QImage> ffmpeg_frames(const QByteArray& gif, int w, int h) {
    // The directory and the file in it are removed when this object goes out of scope, on the
    // early returns too.
    QTemporaryDir dir;
    const QString path = dir.filePath("t.gif");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(gif) != gif.size()) return {};
    // Closing flushes the file; ffmpeg is started only afterwards and so reads all of it.
    file.close();
    QProcess ffmpeg;
    // "passthrough" keeps ffmpeg from repeating or dropping frames to even out the delays. Without
    // it the number of frames would not match the number stored.
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
                            "-pix_fmt", "rgb24", "-"});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return {};
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    std::vector<QImage> frames;
    // rgb24 is three bytes per pixel with no padding between rows, so a 61×47 frame takes 8601
    // bytes. The output is one run of such frames without separators: w and h must be the GIF's
    // own, or every frame after the first would be read from the wrong place.
    const qsizetype size = qsizetype(w) * h * 3;
    for (qsizetype at = 0; at + size <= raw.size(); at += size) {
        QImage image(w, h, QImage::Format_RGB32);
        const auto* p = reinterpret_cast<const unsigned char*>(raw.constData() + at);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x, p += 3) image.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        frames.push_back(image);
    }
    return frames;
}

// Tests treat ffmpeg as an extra witness: without it they leave out the comparison or end as
// skipped once their own checks have run.
bool have_ffmpeg() { return !QStandardPaths::findExecutable("ffmpeg").isEmpty(); }

// A sequence of screen frames with at most 256 colours each: small changes, a still frame,
// a frame with new colours, a frame changed all over.
std::vector<Input> screen_sequence(int w, int h) {
    // The order is relied on: the round trip test looks up frames 1, 2 and 3 by index and expects
    // the rectangle painted below. The screen must be at least 14×11 for that rectangle to fit.
    std::vector<Input> frames;
    QImage base = screen_like(w, h, 7);
    frames.push_back({base, 10});
    // QImage shares its pixels until one copy is written. Each later change to `f` therefore
    // detaches it, and the frames already in the list keep their own pictures.
    QImage f = base;
    fill_rect(f, QRect(5, 5, 9, 6), 0xFF336699);  // a colour of the first frame's kind
    frames.push_back({f, 20});
    frames.push_back({f, 30});  // unchanged
    // This colour has channels that are not multiples of 0x33, so no rectangle of screen_like can
    // have brought it in. Together with the pixel changed at the opposite corner it stretches the
    // changed area over nearly the whole screen.
    fill_rect(f, QRect(w - 12, h - 9, 10, 7), 0xFF12AB34);  // a new colour
    f.setPixel(0, 0, 0xFF010203);
    frames.push_back({f, 40});
    frames.push_back({screen_like(w, h, 99), 50});
    // A noisy frame in 200 colours fills the string table.
    std::mt19937 rng(3);
    // k * 0x010305 differs for each k, and for k = 199 it still fits in 24 bits. So there are at
    // most 200 colours, the alpha byte is untouched, and the frame must still come back exactly
    // although it compresses badly.
    QImage noisy(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) noisy.setPixel(x, y, 0xFF000000u | (rng() % 200) * 0x010305u);
    frames.push_back({noisy, 60});
    return frames;
}

// ---------- hot loops against their scalar twins ----------

TEST(CodecsLoops, ChangedRectMatchesScalar) {
    std::mt19937 rng(1);
    for (int round = 0; round < 300; ++round) {
        // Widths from 1 to 41 cover rows shorter than a block that a fast loop might take at once,
        // whole blocks, and blocks with a remainder.
        const int w = 1 + int(rng() % 41), h = 1 + int(rng() % 23);
        QImage a = filled(w, h, 0xFF102030), b = a;
        // With zero changes both functions must agree on what an empty result looks like. Several
        // changes may also hit the same pixel.
        const int changes = int(rng() % 4);
        for (int i = 0; i < changes; ++i) b.setPixel(int(rng() % w), int(rng() % h), 0xFF000000u | rng());
        EXPECT_EQ(changed_rect(view_of(a), view_of(b)), changed_rect_scalar(view_of(a), view_of(b)))
            << w << "x" << h;
    }
    // Strides wider than the rows.
    QImage big = filled(64, 8, 0xFF000000), other = big;
    other.setPixel(40, 3, 0xFFFFFFFF);
    PixelView va = view_of(big), vb = view_of(other);
    // Only the width is lowered; the step from row to row stays that of the 64-pixel image. Pixel
    // 40 lies inside a view of 48 columns but just outside one of 40, whose last column is 39, so
    // a loop that reads past the width reports it in the second check.
    va.width = vb.width = 48;
    EXPECT_EQ(changed_rect(va, vb), QRect(40, 3, 1, 1));
    va.width = vb.width = 40;
    EXPECT_TRUE(changed_rect(va, vb).isEmpty());
}

TEST(CodecsLoops, NearestColourMatchesScalar) {
    std::mt19937 rng(2);
    for (int round = 0; round < 20; ++round) {
        std::vector<Rgb> palette(1 + rng() % 256);
        // Even rounds keep two bits per channel, which leaves 64 possible colours. Larger palettes
        // then hold duplicates and many entries at equal distance, so the fast search must break
        // ties exactly as the scalar one does.
        for (Rgb& c : palette) c = rng() & (round % 2 ? 0xFFFFFF : 0xC0C0C0);  // with many ties
        for (auto use : {NearestColour::Use::few, NearestColour::Use::many}) {
            NearestColour nearest(palette, use);
            for (int i = 0; i < 2000; ++i) {
                const Rgb c = rng() & 0xFFFFFF;
                // The plain and the cached lookup are both held to the scalar answer for the same
                // colour. ASSERT stops at the first mismatch, which spares thousands of equal
                // messages.
                ASSERT_EQ(nearest.find(c), nearest_colour_scalar(palette, c));
                ASSERT_EQ(nearest.find_cached(c), nearest_colour_scalar(palette, c));
            }
        }
    }
}

TEST(CodecsLoops, MapToPaletteMatchesScalar) {
    const QImage source = photo_like(37, 19, 5);
    QImage previous = source;
    fill_rect(previous, QRect(3, 3, 10, 10), 0xFF000000);
    std::mt19937 rng(9);
    std::vector<Rgb> palette(60);
    for (Rgb& c : palette) c = rng() & 0xFFFFFF;
    for (bool dither : {false, true}) {
        for (bool with_previous : {false, true}) {
            // The rectangle starts at (2, 1) and ends before the picture does, so both functions
            // must apply its offset and must not assume whole rows. An empty PixelView stands for
            // having no previous frame.
            MapInput in{view_of(source), with_previous ? view_of(previous) : PixelView{}, QRect(2, 1, 30, 17), dither};
            // The output has one entry per pixel of the rectangle, row by row: pixel (x, y) is at
            // (y - 1) * 30 + (x - 2). Entry 0 is pixel (2, 1), outside the black square; entry 3 *
            // 30 + 3 is pixel (5, 4), inside it.
            std::vector<std::uint16_t> fast(30 * 17), slow(30 * 17);
            map_to_palette(in, palette, fast.data());
            map_to_palette_scalar(in, palette, slow.data());
            EXPECT_EQ(fast, slow) << dither << with_previous;
            if (with_previous) {
                // Outside the blacked square the previous frame equals the source.
                EXPECT_EQ(fast[0], kUnchangedPixel);
                EXPECT_NE(fast[3 * 30 + 3], kUnchangedPixel);
            }
        }
    }
}

TEST(CodecsLoops, ColourDepthMatchesScalar) {
    // An odd width of 23 leaves a remainder at the end of each row for loops that work on several
    // pixels at once.
    const QImage source = photo_like(23, 17, 4);
    for (int bits : {1, 4, 8, 16})
        for (bool dither : {false, true})
            EXPECT_TRUE(same_pixels(convert_colour_depth(source, bits, dither),
                                    convert_colour_depth_scalar(source, bits, dither)))
                << bits << " " << dither;
}

// ---------- colour depth ----------

TEST(CodecsColourDepth, ColoursAreThoseOfTheDepth) {
    const QImage source = photo_like(32, 32, 8);
    struct Case {
        int bits;
        // An upper bound: a picture need not use every colour of the depth. For 16 bits it is 32 ×
        // 32 × 32, five bits per channel.
        int max_colours;
    } cases[] = {{1, 2}, {4, 16}, {8, 256}, {16, 32768}};
    for (const Case& c : cases) {
        const std::vector<Rgb> palette = depth_palette(c.bits);
        for (bool dither : {false, true}) {
            const QImage out = convert_colour_depth(source, c.bits, dither);
            ASSERT_EQ(out.format(), QImage::Format_RGB32);
            ASSERT_EQ(out.size(), source.size());
            EXPECT_LE(colour_count(out), c.max_colours);
            for (int y = 0; y < out.height(); ++y) {
                for (int x = 0; x < out.width(); ++x) {
                    const Rgb p = out.pixel(x, y) & 0xFFFFFF;
                    // A 5-bit value becomes a byte by repeating its top three bits below it, so 0
                    // stays 0 and 31 becomes 255. A channel of 156 passes: 156 >> 3 is 19, 19 << 3
                    // is 152, plus 156 >> 5 = 4 gives 156. A channel of 150 would give 148 and
                    // fail.
                    if (c.bits == 16) {
                        // 5-5-5: each channel is a 5-bit value widened.
                        for (int v : {red_of(p), green_of(p), blue_of(p)}) ASSERT_EQ(v, (v >> 3 << 3) | (v >> 5));
                    } else {
                        // Dithering may choose another entry than the nearest, but it must not
                        // invent a colour between two entries.
                        ASSERT_NE(std::find(palette.begin(), palette.end(), p), palette.end());
                    }
                }
            }
        }
    }
    EXPECT_EQ(depth_palette(8).size(), 256u);
    // Depths without reduction leave the pixels alone.
    for (int bits : {0, 24, 32}) EXPECT_TRUE(same_pixels(convert_colour_depth(source, bits, true), source));
}

TEST(CodecsColourDepth, DitheringKeepsTheMeanAndStillAreas) {
    // A flat grey between two palette greys dithers to a mix with about its own mean.
    const QImage grey = filled(32, 32, qRgb(100, 100, 100));
    // Without dithering a flat area takes the same nearest entry at every pixel, so one colour is
    // left and the mean is off. The dithered result below needs both entries to keep it.
    EXPECT_EQ(colour_count(convert_colour_depth(grey, 1, false)), 1);
    const QImage dithered = convert_colour_depth(grey, 1, true);
    EXPECT_EQ(colour_count(dithered), 2);
    double mean = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) mean += qRed(dithered.pixel(x, y));
    // 1024 is the number of pixels, 32 × 32. The mean may be up to 8 levels off because a pattern
    // of two colours can only approach 100 in steps.
    EXPECT_NEAR(mean / 1024, 100, 8);
    // Changing one corner changes nothing elsewhere.
    QImage changed = grey;
    // The comparison takes the 24×24 square that touches the repainted corner diagonally. It holds
    // when each pixel's dither depends on its own colour and place; passing the error on to
    // neighbours would carry the change across and make still areas flicker in an animation.
    fill_rect(changed, QRect(0, 0, 8, 8), qRgb(200, 10, 10));
    const QImage a = convert_colour_depth(grey, 8, true), b = convert_colour_depth(changed, 8, true);
    EXPECT_TRUE(same_pixels(a.copy(8, 8, 24, 24), b.copy(8, 8, 24, 24)));
}

// ---------- quantiser and LZW ----------

TEST(CodecsQuantizer, FewColoursComeBackAndManyAreReduced) {
    ColourHistogram hist;
    for (int i = 0; i < 10; ++i)
        for (int n = 0; n < 5; ++n) hist.add(rgb(i * 20, 0, 255 - i * 20));
    // Ten distinct colours, each added five times, fit into 256 entries, so none may be merged,
    // dropped or doubled.
    EXPECT_EQ(quantize_colours(hist.colours(), 256).size(), 10u);
    hist.clear();
    const QImage photo = photo_like(64, 64, 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) hist.add(photo.pixel(x, y));
    // The total counts pixels and not distinct colours: 64 × 64 = 4096. It also shows that clear()
    // dropped the 50 added before.
    EXPECT_EQ(hist.total(), 4096u);
    const auto colours = hist.colours();
    const std::vector<Rgb> palette = quantize_colours(colours, 64);
    EXPECT_LE(palette.size(), 64u);
    // The quantiser may return fewer entries than allowed, but it must use more than half of them,
    // or it would waste quality.
    EXPECT_GT(palette.size(), 32u);
    // Better than a uniform 4×4×4 cube of as many colours by a wide margin.
    std::vector<Rgb> cube;
    // The levels are the centres of four equal steps: 32, 96, 160 and 224. That makes 64 entries,
    // as many as the quantiser was allowed.
    for (int r = 0; r < 4; ++r)
        for (int g = 0; g < 4; ++g)
            for (int b = 0; b < 4; ++b) cube.push_back(rgb(32 + 64 * r, 32 + 64 * g, 32 + 64 * b));
    EXPECT_LT(palette_error(colours, palette), 0.6 * palette_error(colours, cube));
    // Encoded files are compared byte for byte elsewhere, which only works if the quantiser has no
    // dependence on chance or on container order.
    EXPECT_EQ(quantize_colours(colours, 64), palette);  // the same input gives the same palette
}

TEST(CodecsQuantizer, PrefixErrorsAreThoseOfEachPrefixAlone) {
    ColourHistogram hist;
    const QImage photo = photo_like(160, 120, 5);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) hist.add(photo.pixel(x, y));
    const auto colours = hist.colours();
    ASSERT_GT(colours.size(), 8192u);  // measured on a sample
    const std::vector<Rgb> palette = quantize_colours(colours, 255);
    // The sizes fall from one to the next, and errors[k] belongs to sizes[k]. Each prefix is the
    // first sizes[k] entries of the one palette, so the order of the palette's entries is part of
    // what is measured.
    const std::vector<std::size_t> sizes = {127, 63, 31, 15, 7, 3, 1};
    const std::vector<WeightedColour> sample = error_sample(colours);
    std::vector<int> nearest;
    // Besides the error this collects the nearest entry for each sampled colour, which
    // prefix_errors can take over to save a search. EXPECT_EQ on doubles asks for identical bits,
    // so both ways must add the same terms in the same order.
    EXPECT_EQ(sample_error(sample, palette, &nearest), palette_error(colours, palette));
    for (const bool known : {false, true}) {
        SCOPED_TRACE(known ? "nearest entries given" : "nearest entries searched");
        // The limit of 1e9 is meant to be out of reach, so one error per size is expected. An
        // empty vector makes prefix_errors search the nearest entries itself; both ways must agree
        // with palette_error.
        const std::vector<double> errors = prefix_errors(sample, palette, sizes, 1e9, known ? nearest : std::vector<int>{});
        ASSERT_EQ(errors.size(), sizes.size());
        for (std::size_t k = 0; k < sizes.size(); ++k)
            EXPECT_EQ(errors[k], palette_error(colours, std::span<const Rgb>(palette).first(sizes[k]))) << sizes[k];
        // It stops after the first error above the limit.
        const std::vector<double> cut = prefix_errors(sample, palette, sizes, errors[2], known ? nearest : std::vector<int>{});
        // The limit is the error of size 31. An error equal to the limit is not above it, so 127,
        // 63 and 31 are all reported; the last value returned is the first one above the limit,
        // and none follows it.
        ASSERT_GE(cut.size(), 3u);
        EXPECT_GT(cut.back(), errors[2]);
        for (std::size_t k = 0; k + 1 < cut.size(); ++k) EXPECT_LE(cut[k], errors[2]);
    }
}

TEST(CodecsLzw, InterlacedRowsCoverEveryRowOnce) {
    // Interlacing stores rows in four passes. For 9 rows the order is 0, 8, 4, 2, 6, 1, 3, 5, 7;
    // for a height of 1 only the first pass has a row, so the small heights check that empty
    // passes are stepped over.
    for (int h : {1, 2, 3, 5, 8, 9, 17, 100}) {
        std::set<int> rows;
        for (int n = 0; n < h; ++n) rows.insert(interlaced_row(n, h));
        EXPECT_EQ(int(rows.size()), h);
        EXPECT_EQ(*rows.rbegin(), h - 1);
    }
}

// One frame of palette indices on a global table, written by hand around lzw_compress.
QByteArray single_frame_gif(int w, int h, const std::vector<std::uint8_t>& indices, int bits, LzwTableFull mode,
                            const std::vector<std::uint8_t>* alternative = nullptr) {
    QByteArray b("GIF89a");
    auto u8 = [&](int v) { b.append(char(v & 0xFF)); };
    // GIF stores 16-bit numbers with the low byte first. u8 keeps the low eight bits, so the shift
    // is all that is needed for the second byte.
    auto u16 = [&](int v) { u8(v); u8(v >> 8); };
    u16(w); u16(h);
    // The flag 0x80 announces a global table and the low three bits give its size as a power of
    // two less one: bits = 4 writes 3, for 16 entries.
    u8(0x80 | 0x70 | (bits - 1)); u8(0); u8(0);
    // Entry i has red i, so a decoded pixel's red channel gives its index back. u8 cuts i * 3 to a
    // byte; indices_as_image must use the same formula.
    for (int i = 0; i < (1 << bits); ++i) { u8(i); u8(255 - i); u8(i * 3); }
    u8(0x2C); u16(0); u16(0); u16(w); u16(h); u8(0);
    LzwImage im;
    im.primary = indices.data();
    // Null means that each pixel has just the one index. LzwImage holds plain pointers, so the
    // vectors must live until lzw_compress has returned.
    im.alternative = alternative ? alternative->data() : nullptr;
    im.width = w;
    im.height = h;
    // GIF has no minimum code size below 2, so a picture of one bit per pixel also starts with 2.
    // The same value goes into the file ahead of the data, or the decoder would read the codes at
    // the wrong width.
    im.min_code_size = std::max(2, bits);
    const std::vector<std::uint8_t> data = lzw_compress(im, mode);
    u8(im.min_code_size);
    // The data is cut into blocks of at most 255 bytes, each after its length: 600 bytes become
    // 255, 255 and 90. A block of length 0 ends the list, and the trailer byte ends the file.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const int n = int(std::min<std::size_t>(255, data.size() - at));
        u8(n);
        b.append(reinterpret_cast<const char*>(data.data() + at), n);
    }
    u8(0);
    u8(0x3B);
    return b;
}

QImage indices_as_image(int w, int h, const std::vector<std::uint8_t>& indices) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = indices[std::size_t(y * w + x)];
            // Mirrors the table written by single_frame_gif, the cut to a byte included: index 100
            // has blue 300 & 0xFF = 44.
            image.setPixel(x, y, qRgb(i, 255 - i, (i * 3) & 0xFF));
        }
    return image;
}

TEST(CodecsLzw, BothTableFullModesDecodeEverywhere) {
    // Noise fills the string table several times; a pattern then makes a full table pay off
    // until the picture changes again.
    const int w = 160, h = 120;
    std::mt19937 rng(12);
    for (int bits : {1, 4, 8}) {
        std::vector<std::uint8_t> indices(std::size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Rows are grouped by 30 into four bands: 0 and 2 hold the pattern, 1 and 3 the
                // noise. The mask keeps the low bits of v, so the index fits the table even where
                // the conversion to int turned negative.
                const int band = y / 30;
                const int v = band % 2 ? int(rng()) : (x / 3 + band);
                indices[std::size_t(y * w + x)] = std::uint8_t(v & ((1 << bits) - 1));
            }
        const QImage expected = indices_as_image(w, h, indices);
        // Once the table is full a decoder adds no more entries until it reads a clear code.
        // `clear` and `adaptive` differ in when that code is sent, and both must yield the same
        // pixels.
        for (LzwTableFull mode : {LzwTableFull::clear, LzwTableFull::adaptive}) {
            const QByteArray gif = single_frame_gif(w, h, indices, bits, mode);
            const DecodedGif d = decode_gif(gif);
            ASSERT_TRUE(d.ok()) << d.error.toStdString();
            EXPECT_TRUE(same_pixels(d.frames[0], expected)) << bits;
            // Qt's own decoder reads the same bytes. It may return another pixel format, so the
            // image is converted before the comparison.
            QImage qt;
            ASSERT_TRUE(qt.loadFromData(gif, "GIF"));
            EXPECT_TRUE(same_pixels(qt.convertToFormat(QImage::Format_RGB32), expected)) << bits;
            if (have_ffmpeg()) {
                const std::vector<QImage> theirs = ffmpeg_frames(gif, w, h);
                ASSERT_EQ(theirs.size(), 1u);
                EXPECT_TRUE(same_pixels(theirs[0], expected)) << bits;
            }
        }
    }
}

TEST(CodecsLzw, AlternativesPickEitherIndex) {
    // Every other pixel may be 0 or its own index: the decoded pixel is always one of the two.
    // The large picture alternates bands of noise and of a pattern, so that the table fills
    // many times and the trials at a full table go both ways (their codes are sent as coded).
    struct Case {
        int w, h;
        bool bands;
    };
    for (const Case c : {Case{90, 70, false}, Case{400, 300, true}}) {
        const int w = c.w, h = c.h;
        std::mt19937 rng(13);
        std::vector<std::uint8_t> primary(std::size_t(w * h)), alternative(primary.size());
        for (std::size_t i = 0; i < primary.size(); ++i) {
            const int y = int(i) / w, x = int(i) % w;
            const bool noise = !c.bands || (y / 25) % 2 == 0;
            // The small picture is noise throughout. In the large one rows are grouped by 25 into
            // twelve bands, noise and pattern in turn, and both stay within the 16 indices of a
            // 4-bit table.
            primary[i] = std::uint8_t(noise ? rng() % 16 : (x / 4 + y / 25) % 16);
            // For even i the two indices are equal, which leaves no choice; for odd i the
            // compressor may take 0 instead.
            alternative[i] = i % 2 ? 0 : primary[i];
        }
        for (LzwTableFull mode : {LzwTableFull::clear, LzwTableFull::adaptive}) {
            const QByteArray with = single_frame_gif(w, h, primary, 4, mode, &alternative);
            const QByteArray without = single_frame_gif(w, h, primary, 4, mode);
            // The freedom must pay off. A compressor that ignored the alternatives would still
            // give valid pixels, and only this check would notice.
            EXPECT_LT(with.size(), without.size()) << w;
            const DecodedGif d = decode_gif(with);
            ASSERT_TRUE(d.ok()) << w;
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::size_t i = std::size_t(y * w + x);
                    // Red equals the index in this table. A pixel with primary 9 and alternative 0
                    // may decode as 9 or 0, and anything else is counted as wrong.
                    const int k = qRed(d.frames[0].pixel(x, y));
                    if (k != primary[i] && k != alternative[i]) ++wrong;
                }
            EXPECT_EQ(wrong, 0) << w << "x" << h << (mode == LzwTableFull::clear ? " clear" : " adaptive");
            if (have_ffmpeg() && c.bands) {
                // Another decoder reads the same pixels.
                const std::vector<QImage> theirs = ffmpeg_frames(with, w, h);
                ASSERT_EQ(theirs.size(), 1u);
                // Which of the two indices was taken is not known beforehand, so the other decoder
                // is compared with ours and not with the source.
                EXPECT_TRUE(same_pixels(theirs[0], d.frames[0]));
            }
        }
    }
}

TEST(CodecsGifBlocks, CodeSizeCoversOnlyTheIndicesPixelsMustTake) {
    // A placed frame on a table of 100 colours: its pixels take entry 3 or one of two entries
    // (0 is the transparent one). The codes need cover only the smaller of each pixel's two.
    struct Case {
        const char* what;
        int primary, alternative;  // of every other pixel; the rest must take entry 3
        int bits;
    };
    // The size needed is that of max(3, min(primary, alternative)). For 90 and 0, in either order,
    // that is 3, which fits in 2 bits; for 90 and 40 it is 40, which takes 6; for 90 and 90 it is
    // 90, which takes 7.
    const Case cases[] = {
        {"changed to the colour shown", 90, 0, 2},
        {"unchanged", 0, 90, 2},
        {"either of two colours", 90, 40, 6},
        {"one colour only", 90, 90, 7},
    };
    std::vector<Rgb> colours;
    for (int k = 0; k < 100; ++k) colours.push_back(qRgb(k, 255 - k, k * 3));
    const std::shared_ptr<GifPalette> palette = make_palette(colours, true);
    const int w = 24, h = 10;
    GifSettings settings;
    settings.width = w;
    settings.height = h;
    for (const Case& c : cases) {
        GifJob job;
        job.palette = palette;
        job.global = true;
        job.out = QRect(0, 0, w, h);
        // Every pixel starts with both indices at 3, and the loop then changes the pixels at even
        // positions. Those at odd positions keep entry 3 as their only choice, which is why no
        // case gets below 2 bits.
        job.primary.assign(std::size_t(w * h), 3);
        job.alternative = job.primary;
        for (std::size_t i = 0; i < job.primary.size(); i += 2) {
            job.primary[i] = std::uint8_t(c.primary);
            job.alternative[i] = std::uint8_t(c.alternative);
        }
        // Copied before compress, which works on the job itself and leaves its result in
        // job.bytes. The check at the end needs the indices as they were given.
        const std::vector<std::uint8_t> primary = job.primary, alternative = job.alternative;
        // Tells the compressor that some pixels have a real choice. In the last case both indices
        // are equal, so there is none.
        job.flexible = c.primary != c.alternative;
        compress(job, false);
        // A whole file is the header with the global table, the frame's bytes and the trailer
        // 0x3B.
        const QByteArray gif = file_header(settings, *palette) + job.bytes + QByteArray(1, char(0x3B));
        const Parsed parsed = parse(gif);
        ASSERT_TRUE(parsed.ok) << c.what;
        ASSERT_EQ(parsed.frames.size(), 1u);
        EXPECT_EQ(parsed.frames[0].min_code_size, c.bits) << c.what;
        const DecodedGif d = decode_gif(gif);
        ASSERT_TRUE(d.ok()) << c.what;
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = std::size_t(y * w + x);
                const QRgb shown = d.frames[0].pixel(x, y) & 0xFFFFFF;
                // The colours are looked up through the palette itself, so the test does not
                // depend on where make_palette put each colour.
                if (shown != (palette->colour_of(primary[i]) & 0xFFFFFF) &&
                    shown != (palette->colour_of(alternative[i]) & 0xFFFFFF))
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

// ---------- encoder ----------

struct RoundTrip {
    const char* name;
    bool interlaced;
    int threads;
};

class CodecsGifRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CodecsGifRoundTrip, ScreenFramesComeBackExactly) {
    // Neither 61 nor 47 is a multiple of 8, so rows end off any block boundary and the interlaced
    // passes have unequal lengths.
    const std::vector<Input> frames = screen_sequence(61, 47);
    GifSettings s = settings_for(frames[0].image, true, 0, GetParam().interlaced);
    s.threads = GetParam().threads;
    const QByteArray gif = encode(frames, s);

    const Parsed parsed = parse(gif);
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.frames.size(), frames.size());
    EXPECT_EQ(parsed.width, 61);
    EXPECT_EQ(parsed.height, 47);
    for (const Parsed::Frame& f : parsed.frames) {
        EXPECT_EQ(f.interlaced, GetParam().interlaced);
        // Disposal 1 leaves the frame on the screen. Later frames store only their changed
        // rectangle and build on what is there, so any other disposal would lose the rest of the
        // picture.
        EXPECT_EQ(f.disposal, 1);
    }
    // Only what changed is stored; the still frame is a single pixel.
    EXPECT_EQ(parsed.frames[0].rect, QRect(0, 0, 61, 47));
    EXPECT_EQ(parsed.frames[1].rect, QRect(5, 5, 9, 6));
    // A GIF frame must have some pixels to carry its delay, so an unchanged picture shrinks to one
    // pixel but is not dropped. Only the area is checked; where that pixel lies is left to the
    // encoder.
    EXPECT_EQ(parsed.frames[2].rect.width() * parsed.frames[2].rect.height(), 1);
    EXPECT_TRUE(parsed.frames[3].local_table);  // new colours

    const DecodedGif ours = decode_gif(gif);
    ASSERT_TRUE(ours.ok()) << ours.error.toStdString();
    ASSERT_EQ(ours.frames.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(same_pixels(ours.frames[i], frames[i].image)) << "frame " << i;
        EXPECT_EQ(ours.delays_hundredths[i], frames[i].delay);
    }

    // Qt's reader is a third, independent decoder.
    QByteArray copy = gif;
    // QBuffer takes a pointer to a QByteArray it could write to, and `gif` is const; hence the
    // copy, which must outlive the reader.
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    // Each read() moves on to the next frame and returns the picture composed so far, so the
    // images have to be asked for in order.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << "frame " << i << " " << reader.errorString().toStdString();
        EXPECT_TRUE(same_pixels(image.convertToFormat(QImage::Format_RGB32), frames[i].image)) << "Qt, frame " << i;
    }

    // Everything above has already been checked at this point; the skip only reports that the last
    // comparison was not made.
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<QImage> theirs = ffmpeg_frames(gif, 61, 47);
    ASSERT_EQ(theirs.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(same_pixels(theirs[i], frames[i].image)) << "ffmpeg, frame " << i;
}

// The last argument turns each entry's name into the end of the test's name. GoogleTest accepts
// only letters, digits and underscores there and wants the names to be distinct, hence
// "one_thread".
INSTANTIATE_TEST_SUITE_P(Layouts, CodecsGifRoundTrip,
                         ::testing::Values(RoundTrip{"progressive", false, 0}, RoundTrip{"interlaced", true, 0},
                                           RoundTrip{"one_thread", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodecsGifEncoder, OutputDoesNotDependOnThreads) {
    // The taller screen is placed in several bands of rows at once; exact frames after
    // approximated ones are repaired across all of them.
    for (const QSize size : {QSize(40, 30), QSize(48, 260)}) {
        std::vector<Input> frames = screen_sequence(size.width(), size.height());
        // Frames 0 and 2 of these four are dithered and the others are not, so the switch between
        // the two ways is part of what must not depend on threads.
        for (int i = 0; i < 4; ++i) frames.push_back({photo_like(size.width(), size.height(), 11, i * 3), 5, i % 2 == 0});
        const std::vector<Input> exact_again = screen_sequence(size.width(), size.height());
        // Only the first two screen frames return. They have few colours and follow approximated
        // frames, so pixels shown approximately must be put right.
        frames.insert(frames.end(), exact_again.begin(), exact_again.begin() + 2);
        for (int i = 0; i < 3; ++i) frames.push_back({photo_like(size.width(), size.height(), 12, i), 5, true});
        GifSettings s = settings_for(frames[0].image);
        s.threads = 1;
        // The one-thread file is the reference. Equal bytes are asked for, not just equal pixels,
        // so palettes, rectangles and code choices may not depend on which thread finishes first.
        const QByteArray one = encode(frames, s);
        for (int threads : {3, 8}) {
            s.threads = threads;
            EXPECT_EQ(encode(frames, s), one) << size.width() << "x" << size.height() << ", " << threads << " threads";
        }
    }
    // A change in the lowest rows only, most of it to a colour that shows as before: the bands
    // above have nothing to place, and less than the changed rows is stored.
    QImage low = photo_like(48, 260, 13);
    fill_rect(low, QRect(0, 248, 48, 12), 0xFF808080);
    std::vector<Input> frames = {{low, 5}};
    // Six rows change by a single level of red, and a 6×2 patch inside them changes strongly. The
    // list already holds the earlier picture, because writing to `low` detaches it.
    fill_rect(low, QRect(0, 254, 48, 6), 0xFF818080);
    fill_rect(low, QRect(24, 258, 6, 2), 0xFF102030);
    frames.push_back({low, 5});
    GifSettings s = settings_for(low);
    s.threads = 1;
    const QByteArray one = encode(frames, s);
    ASSERT_EQ(parse(one).frames.size(), 2u);
    // The one-level change is shown by the same colour as before and needs no storing. Of 288
    // changed pixels only the 12 of the patch remain.
    EXPECT_EQ(parse(one).frames[1].rect, QRect(24, 258, 6, 2));
    s.threads = 8;
    EXPECT_EQ(encode(frames, s), one) << "a change in the lowest rows";
}

TEST(CodecsGifEncoder, DecodingAndColourDepthOnTheEncodersThreadsEqualDoingThemFirst) {
    // Many frames, so that later frames are decoded and reduced while earlier ones are still
    // analysed. Depth 0: decoding only; a smaller picture is padded as an image would be.
    std::vector<Input> frames = screen_sequence(40, 30);
    for (int i = 0; i < 12; ++i) frames.push_back({photo_like(40, 30, 11, i), 5, i % 3 != 0});
    frames.push_back({photo_like(30, 20, 12), 5, true});
    for (int bits : {0, 1, 4, 8, 16}) {
        for (int threads : {1, 6}) {
            GifSettings s = settings_for(frames[0].image);
            s.threads = threads;
            std::vector<Input> reduced = frames;
            // The encoder reduces a frame once it has the screen's size, padded with black.
            for (Input& f : reduced) {
                // The order matters: the picture is padded to the screen first and reduced
                // afterwards, so the black border goes through the reduction too. With the order
                // reversed the bytes could differ from the encoder's.
                QImage padded = filled(40, 30, 0xFF000000u);
                for (int y = 0; y < f.image.height(); ++y)
                    for (int x = 0; x < f.image.width(); ++x) padded.setPixel(x, y, f.image.pixel(x, y));
                f.image = convert_colour_depth(padded, bits, f.dither);
            }
            // These frames are already reduced and are added without a depth of their own. The
            // result is the reference for the encoder that is given the depth and does the work
            // itself.
            const QByteArray first = encode(reduced, s);
            QByteArray on_threads;
            GifEncoder encoder;
            ASSERT_TRUE(encoder.begin(s, [&](const char* d, qsizetype n) {
                on_threads.append(d, n);
                return true;
            }));
            for (std::size_t i = 0; i < frames.size(); ++i) {
                const Input& f = frames[i];
                // Every other frame as its BMP bytes.
                GifFrame frame{i % 2 ? QImage() : f.image, f.delay, f.dither, bits};
                if (i % 2) frame.picture = encode_bmp24(f.image);
                ASSERT_TRUE(encoder.add_frame(frame));
            }
            ASSERT_TRUE(encoder.finish());
            EXPECT_EQ(on_threads, first) << bits << " bits, " << threads << " threads";
        }
    }
}

TEST(CodecsGifEncoder, APictureThatDoesNotDecodeFailsTheFile) {
    const QImage image = filled(8, 8, 0xFF336699);
    GifEncoder encoder;
    ASSERT_TRUE(encoder.begin(settings_for(image), [](const char*, qsizetype) { return true; }));
    EXPECT_TRUE(encoder.add_frame({image, 5, false}));
    GifFrame broken{QImage(), 5, false};
    broken.picture = "not a picture";
    // The results of these two calls are left unchecked, because decoding may happen on another
    // thread and the failure may not be known yet. finish() is where it must have surfaced,
    // together with a message.
    encoder.add_frame(broken);
    encoder.add_frame({image, 5, false});
    EXPECT_FALSE(encoder.finish());
    EXPECT_FALSE(encoder.error().isEmpty());
}

TEST(CodecsGifEncoder, LoopExtension) {
    const QImage image = filled(4, 4, 0xFF00FF00);
    struct Case {
        bool loop;
        int count;
        int written;  // -1: no extension
    } cases[] = {{true, 3, 3}, {true, 0, 0}, {false, 3, -1}, {true, 70000, 65535}, {true, -2, 0}};
    for (const Case& c : cases) {
        const Parsed p = parse(encode({{image}, {image}}, settings_for(image, c.loop, c.count)));
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.loop_count.has_value(), c.written >= 0) << c.count;
        if (c.written >= 0) {
            EXPECT_EQ(p.loop_count, c.written);
        }
    }
}

TEST(CodecsGifEncoder, DelaysInHundredthsAreClamped) {
    const QImage a = filled(4, 4, 0xFF00FF00), b = filled(4, 4, 0xFFFF0000);
    // 5 ms and 1234 ms reach the encoder as 0 and 123 hundredths.
    const int given[] = {5 / 10, 1234 / 10, -7, 70000, 65535};
    std::vector<Input> frames;
    // The two pictures alternate, so every frame differs from the one before it.
    for (int i = 0; i < 5; ++i) frames.push_back({i % 2 ? b : a, given[i]});
    const Parsed p = parse(encode(frames, settings_for(a)));
    ASSERT_EQ(p.frames.size(), 5u);
    const int written[] = {0, 123, 0, 65535, 65535};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p.frames[i].delay, written[i]) << i;
    const DecodedGif d = decode_gif(encode(frames, settings_for(a)));
    EXPECT_EQ(d.delays_hundredths, std::vector<int>(std::begin(written), std::end(written)));
}

TEST(CodecsGifEncoder, FrameWithAll256ColoursHasNoTransparentIndex) {
    QImage full(16, 16, QImage::Format_RGB32);
    // Red equals i, so the 256 pixels have 256 different colours and fill the largest table GIF
    // allows.
    for (int i = 0; i < 256; ++i) full.setPixel(i % 16, i / 16, qRgb(i, 255 - i, (i * 7) & 0xFF));
    // The second frame moves every colour one place: it still needs all 256.
    QImage moved(16, 16, QImage::Format_RGB32);
    // Pixel i takes the colour of pixel i + 1: pixel 15 reads from (0, 1), and pixel 255 wraps
    // round to (0, 0). Every pixel changes and every colour is still in use, so no table entry is
    // free to mean "unchanged".
    for (int i = 0; i < 256; ++i) moved.setPixel(i % 16, i / 16, full.pixel((i + 1) % 16, ((i + 1) % 256) / 16));
    QImage third = moved;
    // Only one pixel changes here, but to a colour that neither earlier frame has.
    third.setPixel(3, 3, qRgb(1, 2, 3));
    const std::vector<Input> frames = {{full}, {moved}, {third}};
    const QByteArray gif = encode(frames, settings_for(full));
    const Parsed p = parse(gif);
    ASSERT_EQ(p.frames.size(), 3u);
    EXPECT_FALSE(p.frames[0].transparency);
    EXPECT_FALSE(p.frames[1].transparency);
    const DecodedGif d = decode_gif(gif);
    ASSERT_TRUE(d.ok());
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(same_pixels(d.frames[i], frames[i].image)) << i;
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<QImage> theirs = ffmpeg_frames(gif, 16, 16);
    ASSERT_EQ(theirs.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(same_pixels(theirs[i], frames[i].image)) << i;
}

TEST(CodecsGifEncoder, PhotoFramesStayCloseToTheSource) {
    for (bool dither : {false, true}) {
        const QImage photo = photo_like(64, 48, 21);
        // Guards the premise: with 256 colours or fewer the frame would come back exactly and the
        // thresholds below would say nothing.
        ASSERT_GT(colour_count(photo), 256);
        const QImage second = photo_like(64, 48, 22, 5);
        const QByteArray gif = encode({{photo, 10, dither}, {second, 10, dither}}, settings_for(photo));
        const DecodedGif d = decode_gif(gif);
        ASSERT_TRUE(d.ok());
        ASSERT_EQ(d.frames.size(), 2u);
        // Dithering trades error at single pixels for a better average over an area, so its
        // threshold is 2 dB lower.
        EXPECT_GT(psnr(d.frames[0], photo), dither ? 30.0 : 32.0) << dither;
        EXPECT_GT(psnr(d.frames[1], second), dither ? 30.0 : 32.0) << dither;
        if (have_ffmpeg()) {
            const std::vector<QImage> theirs = ffmpeg_frames(gif, 64, 48);
            ASSERT_EQ(theirs.size(), 2u);
            for (std::size_t i = 0; i < 2; ++i) EXPECT_TRUE(same_pixels(theirs[i], d.frames[i])) << i;
        }
    }
}

TEST(CodecsGifEncoder, StillAreasStayIdenticalWithDithering) {
    const QImage photo = photo_like(48, 40, 31);
    struct Case {
        const char* name;
        int bits;  // depth reduction before the encoder; 0: none
    } cases[] = {{"quantised", 0}, {"8 bits", 8}, {"4 bits", 4}, {"16 bits", 16}};
    for (const Case& c : cases) {
        std::vector<Input> frames;
        QImage f = photo;
        for (int i = 0; i < 4; ++i) {
            // `f` is not reset between frames, so the square leaves a trail. In the last frame
            // columns 20, 21 and 22 still have the colours of frames 0, 1 and 2, and the square
            // covers 23 to 28.
            fill_rect(f, QRect(20 + i, 16, 6, 6), qRgb(40 * i, 200, 90));  // a small moving square
            frames.push_back({convert_colour_depth(f, c.bits, true), 10, true});
        }
        const QByteArray gif = encode(frames, settings_for(photo));
        const DecodedGif d = decode_gif(gif);
        ASSERT_TRUE(d.ok());
        ASSERT_EQ(d.frames.size(), 4u);
        if (have_ffmpeg()) {
            const std::vector<QImage> theirs = ffmpeg_frames(gif, 48, 40);
            ASSERT_EQ(theirs.size(), 4u);
            for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(same_pixels(theirs[i], d.frames[i])) << c.name << " " << i;
        }
        // Rows 0 to 13 lie above the square, which starts at row 16. Their source never changes,
        // so any difference there would be flicker made by the encoder.
        const QRect still(0, 0, 48, 14);
        for (int i = 1; i < 4; ++i)
            EXPECT_TRUE(same_pixels(d.frames[i].copy(still), d.frames[0].copy(still))) << c.name << " frame " << i;
        if (c.bits == 4 || c.bits == 8) {
            // Reduced depths hold at most 256 colours: they come back exactly.
            for (int i = 0; i < 4; ++i) EXPECT_TRUE(same_pixels(d.frames[i], frames[i].image)) << c.name << " " << i;
        }
    }
}

TEST(CodecsGifEncoder, FewColoursAfterAnApproximatedFrameComeBackExactly) {
    // The first frame has many colours and is approximated, the rare colours of its left half
    // too. The second keeps that half unchanged and replaces the rest by one colour: it has few
    // colours, which are owed exactly, the unchanged half included.
    const QImage photo = photo_like(40, 30, 41);
    QImage first = photo;
    // The parity of x + y follows from x % 10 and y % 10, so the left half has 100 colours at six
    // pixels each. They are rare beside the picture as a whole, and a palette made for all of it
    // will not hold them all.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x) first.setPixel(x, y, qRgb((x % 10) * 25, (y % 10) * 25, (x + y) % 2 * 100));
    QImage second = first;
    fill_rect(second, QRect(20, 0, 20, 30), 0xFF808080);
    ASSERT_GT(colour_count(first), 256);
    // The second frame has the 100 colours of the left half and one grey, 101 in all, so it falls
    // under the exact case.
    ASSERT_LE(colour_count(second), 256);
    QImage third = second;
    fill_rect(third, QRect(5, 5, 4, 4), 0xFF123456);
    for (bool dither : {false, true}) {
        const std::vector<Input> frames = {{first, 10, dither}, {second, 10, dither}, {third, 10, dither}};
        const QByteArray gif = encode(frames, settings_for(photo));
        const DecodedGif d = decode_gif(gif);
        ASSERT_TRUE(d.ok());
        ASSERT_EQ(d.frames.size(), frames.size());
        EXPECT_FALSE(same_pixels(d.frames[0], first));  // approximated
        // The left half has the same source in frames 0 and 1, yet it must be redrawn where frame
        // 0 was approximated. An encoder that compared only source with source would leave the
        // wrong colours standing.
        for (std::size_t i : {1u, 2u}) EXPECT_TRUE(same_pixels(d.frames[i], frames[i].image)) << i << " " << dither;
        if (have_ffmpeg()) {
            const std::vector<QImage> theirs = ffmpeg_frames(gif, 40, 30);
            ASSERT_EQ(theirs.size(), frames.size());
            for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(same_pixels(theirs[i], d.frames[i])) << i;
        }
    }
}

TEST(CodecsGifEncoder, DitheredSlowlyChangingSceneDoesNotDrift) {
    // A photo-like scene whose colours wander slowly, a step at a time here and there, as a
    // camera's noise does: the pixels kept as shown must not wander off their source with it.
    const int w = 96, h = 64, n = 100;
    const QImage base = photo_like(w, h, 51);
    std::mt19937 rng(52);
    std::vector<Input> frames;
    QImage f = base;
    for (int i = 0; i < n; ++i) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // About one pixel in four moves in each frame, by one level in all channels alike.
                // `f` carries the changes on, so over 100 frames a pixel takes about 25 steps up
                // or down.
                if (rng() % 4 != 0) continue;
                const QRgb p = f.pixel(x, y);
                const int step = rng() % 2 ? 1 : -1;
                f.setPixel(x, y, qRgb(std::clamp(qRed(p) + step, 0, 255), std::clamp(qGreen(p) + step, 0, 255),
                                      std::clamp(qBlue(p) + step, 0, 255)));
            }
        }
        frames.push_back({f, 4, true});
    }
    const QByteArray gif = encode(frames, settings_for(base));
    const DecodedGif d = decode_gif(gif);
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(d.frames.size(), std::size_t(n));
    const double first = psnr(d.frames[0], frames[0].image);
    for (int i : {49, 99}) {
        // The first frame has no predecessor and so sets the quality that fresh dithering reaches.
        // Half a decibel allows for chance; pixels kept too long would lower the value more and
        // more towards the last frame.
        EXPECT_GE(psnr(d.frames[std::size_t(i)], frames[std::size_t(i)].image), first - 0.5)
            << "frame " << i + 1 << " against frame 1 at " << first << " dB";
    }
    if (have_ffmpeg()) {
        const std::vector<QImage> theirs = ffmpeg_frames(gif, w, h);
        ASSERT_EQ(theirs.size(), std::size_t(n));
        for (int i : {0, 49, 99}) EXPECT_TRUE(same_pixels(theirs[std::size_t(i)], d.frames[std::size_t(i)])) << i;
    }
}

TEST(CodecsGifEncoder, DitheredCreepingGradientDoesNotDrift) {
    // A title bar whose gradient slides by a fraction of a pixel each frame above a still
    // desktop: each of its pixels changes by a little in every frame, so it may keep what it
    // shows. A kept colour that may carry more error than a fresh one would loses quality
    // frame after frame, until the bar settles at the bound; the last frame must stay as good
    // as the first.
    const int w = 160, h = 48, n = 60, bar = 12;
    const QImage desktop = screen_like(w, h, 53);
    std::vector<Input> frames;
    for (int i = 0; i < n; ++i) {
        // Each frame starts again from the still desktop, so only the bar's twelve rows differ
        // between frames.
        QImage f = desktop;
        for (int y = 0; y < bar; ++y) {
            auto* row = reinterpret_cast<QRgb*>(f.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // The gradient moves by 0.7 pixel of a 320-pixel span each frame, which is about
                // 0.3 level of blue. A pixel thus changes by a single level every few frames. The
                // largest t is about 0.63, so fmod never wraps and no edge runs through the bar.
                const double t = std::fmod((x + 0.7 * i) / (2.0 * w), 1.0);
                row[x] = qRgb(int(10 + 90 * t) + 3 * y, int(40 + 120 * t) + 2 * y, int(110 + 140 * t) - y);
            }
        }
        frames.push_back({f, 10, true});
    }
    ASSERT_GT(colour_count(frames[0].image), 256);
    const DecodedGif d = decode_gif(encode(frames, settings_for(desktop)));
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(d.frames.size(), std::size_t(n));
    const double first = psnr(d.frames[0], frames[0].image);
    // The middle and the last frame are checked, since a slow loss would show most at the end.
    for (int i : {n / 2 - 1, n - 1}) {
        EXPECT_GE(psnr(d.frames[std::size_t(i)], frames[std::size_t(i)].image), first - 0.5)
            << "frame " << i + 1 << " against frame 1 at " << first << " dB";
    }
}

TEST(CodecsGifEncoder, DitheredBrighteningDesktopDoesNotDrift) {
    // A still desktop of gradients that brightens by a level every 25 frames while a small
    // square moves over it. Every pixel changes now and then by a little, so a pixel may keep
    // what it shows; if that may stay as far from its source as the dithered colour would be,
    // the error of what is kept grows frame after frame. Dithering costs some PSNR against the
    // undithered file of the same frames; that cost must not grow across the animation.
    const int w = 96, h = 64, n = 100;
    std::vector<Input> dithered, plain;
    for (int i = 0; i < n; ++i) {
        // The lift goes from 0 to 3 over the 100 frames. Each picture is built anew, so the square
        // leaves no trail; its left edge stays below w - 8 and it always fits.
        QImage f = graded_desktop(w, h, i / 25);
        fill_rect(f, QRect((7 * i) % (w - 8), h / 2, 8, 8), 0xFF202020);
        dithered.push_back({f, 4, true});
        plain.push_back({f, 4, false});
    }
    ASSERT_GT(colour_count(dithered[0].image), 256);
    const QByteArray gif = encode(dithered, settings_for(dithered[0].image));
    const DecodedGif d = decode_gif(gif);
    const DecodedGif p = decode_gif(encode(plain, settings_for(plain[0].image)));
    ASSERT_TRUE(d.ok());
    ASSERT_TRUE(p.ok());
    ASSERT_EQ(d.frames.size(), std::size_t(n));
    ASSERT_EQ(p.frames.size(), std::size_t(n));
    // Decibels lost by dithering, for one and the same source frame. Taking the difference removes
    // what the changing picture itself does to the quality, so frames 1, 50 and 100 can be
    // compared.
    auto cost = [&](std::size_t i) { return psnr(p.frames[i], plain[i].image) - psnr(d.frames[i], dithered[i].image); };
    const double first = cost(0);
    for (std::size_t i : {49u, 99u})
        EXPECT_LE(cost(i), first + 1.0) << "frame " << i + 1 << ": dithering costs " << cost(i) << " dB, at frame 1 " << first;
    if (have_ffmpeg()) {
        const std::vector<QImage> theirs = ffmpeg_frames(gif, w, h);
        ASSERT_EQ(theirs.size(), std::size_t(n));
        for (std::size_t i : {0u, 49u, 99u}) EXPECT_TRUE(same_pixels(theirs[i], d.frames[i])) << i;
    }
}

TEST(CodecsGifEncoder, RandomSequencesKeepTheirPromises) {
    // Random sequences of few, 256-ish, many and mixed colours with random changes: every frame
    // of at most 256 colours comes back exactly, the others closely, with their delays.
    for (unsigned round = 0; round < 30; ++round) {
        // The round is the seed and appears in most failure messages, so a failing sequence can be
        // repeated on its own. Sizes go down to 1×1 and lengths down to a single frame.
        std::mt19937 rng(round);
        const int w = 1 + int(rng() % 50), h = 1 + int(rng() % 40), n = 1 + int(rng() % 8);
        const int kind = int(rng() % 4);
        // Kind 0 gives 8 greys, kind 1 up to 256 greys and kind 2 any colour; kind 3 mixes the
        // three pixel by pixel.
        auto colour = [&](int k) -> QRgb {
            if (k == 0) return 0xFF000000u | (rng() % 8) * 0x202020u;
            if (k == 1) return 0xFF000000u | (rng() % 256) * 0x010101u;
            return 0xFF000000u | (rng() & 0xFFFFFF);
        };
        QImage current(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) current.setPixel(x, y, colour(kind == 3 ? int(rng() % 3) : kind));
        std::vector<Input> frames;
        for (int i = 0; i < n; ++i) {
            // The first frame gets no change, and later ones get none to three. With none the
            // frame repeats the one before, which the encoder must still write with its own delay.
            for (int c = int(rng() % 4); i > 0 && c > 0; --c) {
                const QRect r(int(rng() % w), int(rng() % h), 1 + int(rng() % w), 1 + int(rng() % h));
                // A sequence of few colours stays one of few colours; in the other kinds a change
                // may bring in any sort.
                const int k = kind == 0 ? 0 : int(rng() % 3);
                // The rectangle may reach over the right and bottom edges, so the loops are cut
                // there.
                for (int y = r.top(); y <= std::min(h - 1, r.bottom()); ++y)
                    for (int x = r.left(); x <= std::min(w - 1, r.right()); ++x) current.setPixel(x, y, colour(k));
            }
            // Delays run from -20 to 279, so the clamp at zero is exercised as well.
            frames.push_back({current, int(rng() % 300) - 20, rng() % 2 == 1});
        }
        GifSettings s = settings_for(current, true, 0, rng() % 2 == 1);
        const DecodedGif d = decode_gif(encode(frames, s));
        ASSERT_TRUE(d.ok()) << round;
        ASSERT_EQ(d.frames.size(), frames.size()) << round;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(d.delays_hundredths[i], std::clamp(frames[i].delay, 0, 65535));
            // The number of colours in the source decides the promise, whether or not the frame is
            // dithered. Random colours are the hardest thing to approximate with one table, hence
            // the low bound of 14 dB for the others.
            if (colour_count(frames[i].image) <= 256)
                EXPECT_TRUE(same_pixels(d.frames[i], frames[i].image)) << "round " << round << " frame " << i;
            else
                EXPECT_GT(psnr(d.frames[i], frames[i].image), 14.0) << "round " << round << " frame " << i;
        }
    }
}

TEST(CodecsGifEncoder, FramesOfAnotherSizeArePaddedOrCut) {
    GifSettings s;
    s.width = 8;
    s.height = 6;
    const QImage small = filled(5, 4, 0xFFFF0000), large = filled(12, 9, 0xFF0000FF);
    const DecodedGif d = decode_gif(encode({{small}, {large}}, s));
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(d.frames.size(), 2u);
    // (4, 3) is the last pixel of the 5×4 picture. (5, 3) and (4, 4) are the first ones past its
    // right and lower edges and must be black.
    EXPECT_EQ(d.frames[0].pixel(4, 3), 0xFFFF0000u);
    EXPECT_EQ(d.frames[0].pixel(5, 3), 0xFF000000u);
    EXPECT_EQ(d.frames[0].pixel(4, 4), 0xFF000000u);
    EXPECT_TRUE(same_pixels(d.frames[1], filled(8, 6, 0xFF0000FF)));
}

TEST(CodecsGifEncoder, FailuresAreResults) {
    GifEncoder encoder;
    GifSettings s;
    EXPECT_FALSE(encoder.begin(s, [](const char*, qsizetype) { return true; }));  // no size
    EXPECT_FALSE(encoder.error().isEmpty());
    EXPECT_FALSE(encoder.add_frame({filled(2, 2, 0), 0, false}));  // not begun
    s.width = s.height = 4;
    int calls = 0;
    // The sink accepts the first piece and refuses every later one, as a full disk would. Writing
    // may lag behind add_frame, so the loop does not check its result and finish() has to report
    // the failure.
    ASSERT_TRUE(encoder.begin(s, [&](const char*, qsizetype) { return ++calls < 2; }));
    for (int i = 0; i < 6; ++i) encoder.add_frame({filled(4, 4, 0xFF000000u | i * 40), 1, false});
    EXPECT_FALSE(encoder.finish());
    EXPECT_FALSE(encoder.error().isEmpty());
    // The encoder can begin again after a failure.
    QByteArray out;
    // The same object is used on purpose: begin() must clear the error and whatever the failed run
    // left behind, so that the new file holds one frame only.
    ASSERT_TRUE(encoder.begin(s, [&](const char* d, qsizetype n) {
        out.append(d, n);
        return true;
    }));
    EXPECT_TRUE(encoder.add_frame({filled(4, 4, 0xFF112233), 1, false}));
    EXPECT_TRUE(encoder.finish());
    EXPECT_EQ(decode_gif(out).frame_count, 1);
}

// ---------- decoder ----------

// A small GIF written by hand: two frames on a 4×3 screen with the given disposals.
QByteArray handmade(int first_disposal, bool trailer = true) {
    QByteArray b("GIF89a");
    auto u8 = [&](int v) { b.append(char(v & 0xFF)); };
    auto u16 = [&](int v) { u8(v); u8(v >> 8); };
    u16(4); u16(3);
    // The low bits hold the table size as a power of two less one: 1 stands for 4 entries.
    u8(0x80 | 0x70 | 1);  // global table of 4 colours
    u8(3); u8(0);         // background index 3
    for (QRgb c : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu}) { u8(qRed(c)); u8(qGreen(c)); u8(qBlue(c)); }
    auto frame = [&](int disposal, int delay, QRect r, std::vector<std::uint8_t> pixels, int transparent) {
        u8(0x21); u8(0xF9); u8(4);
        // The disposal sits above the lowest two bits and bit 0 says whether the transparent index
        // counts. A negative `transparent` means there is none; the byte for it is written as 0
        // all the same.
        u8(disposal << 2 | (transparent >= 0 ? 1 : 0)); u16(delay); u8(transparent >= 0 ? transparent : 0); u8(0);
        u8(0x2C); u16(r.left()); u16(r.top()); u16(r.width()); u16(r.height()); u8(0);
        // This byte must agree with the minimum code size that lzw_compress works with, which is
        // left at LzwImage's default here.
        u8(2);
        LzwImage im;
        im.primary = pixels.data();
        im.width = r.width();
        im.height = r.height();
        const std::vector<std::uint8_t> data = lzw_compress(im);
        // One length byte is enough, since a frame has at most 12 pixels and its data stays far
        // below 255 bytes.
        u8(int(data.size()));
        b.append(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
        u8(0);
    };
    // Three frames in all: the first has the disposal under test, the later two stay on the
    // screen. Their delays of 7, 0 and 3 are all different, so a mix-up would show.
    frame(first_disposal, 7, QRect(0, 0, 4, 3), std::vector<std::uint8_t>(12, 0), -1);  // all red
    frame(1, 0, QRect(1, 1, 2, 1), {1, 2}, -1);                                       // green, blue
    // Index 2 is transparent here, so of the four pixels only the last, (1, 1), is drawn, with
    // entry 0.
    frame(1, 3, QRect(0, 0, 2, 2), {2, 2, 2, 0}, 2);                                  // only (1,1) red
    if (trailer) u8(0x3B);
    return b;
}

TEST(CodecsGifDecoder, DisposalMethodsAreHonoured) {
    const QRgb red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, white = 0xFFFFFFFF;
    struct Case {
        int disposal;
        QRgb after_first;  // what the first frame leaves outside the second one's rectangle
    } cases[] = {{1, red}, {2, white}, {3, white}};
    for (const Case& c : cases) {
        const DecodedGif d = decode_gif(handmade(c.disposal));
        ASSERT_TRUE(d.ok()) << d.error.toStdString();
        ASSERT_EQ(d.frames.size(), 3u);
        EXPECT_EQ(d.width, 4);
        EXPECT_EQ(d.delays_hundredths, (std::vector<int>{7, 0, 3}));
        EXPECT_EQ(d.rects[1], QRect(1, 1, 2, 1));
        EXPECT_EQ(d.frames[0].pixel(3, 2), red);
        EXPECT_EQ(d.frames[1].pixel(1, 1), green);
        // Pixel (2, 1) is blue from the second frame and lies outside the third one's 2×2
        // rectangle, so it must still be blue at the end.
        EXPECT_EQ(d.frames[1].pixel(2, 1), blue);
        EXPECT_EQ(d.frames[1].pixel(0, 0), c.after_first) << c.disposal;
        // Transparent pixels of the third frame show what was there.
        EXPECT_EQ(d.frames[2].pixel(1, 1), red);
        EXPECT_EQ(d.frames[2].pixel(2, 1), blue);
        EXPECT_EQ(d.frames[2].pixel(0, 0), c.after_first);
    }
}

TEST(CodecsGifDecoder, DamagedFilesGiveAnErrorAndNoFrames) {
    const QByteArray good = encode(screen_sequence(30, 20), settings_for(filled(30, 20, 0)));
    ASSERT_TRUE(decode_gif(good).ok());
    const Parsed p = parse(good);
    ASSERT_GE(p.frames.size(), 3u);
    QByteArray garbage(500, '\0');
    std::mt19937 rng(4);
    for (char& c : garbage) c = char(rng());
    // The trailer is replaced by a byte that starts no GIF record, followed by more data. The
    // decoder must not take this for a file that merely lacks its end.
    QByteArray bad_record = good.left(good.size() - 1);
    bad_record.append('\x99');
    bad_record.append(good.right(20));
    // The last case swaps the 13 header bytes for a screen of 0x5000 = 20480 pixels each way. Its
    // length is given because the text contains zero bytes, at which QByteArray would otherwise
    // stop.
    const QByteArray cases[] = {
        QByteArray(),
        garbage,
        QByteArray("GIF89a"),
        good.left(good.size() / 2),                  // inside a frame
        good.left(40),                               // inside the first frame
        bad_record,                                  // an unknown record after the frames
        QByteArray("GIF89a\x00\x50\x00\x50\x00\x00\x00", 13) + good.mid(13),  // screen too large
    };
    for (const QByteArray& bytes : cases) {
        const DecodedGif d = decode_gif(bytes);
        EXPECT_FALSE(d.ok()) << bytes.size();
        // Frames decoded before the damage are dropped too: half of a good file yields none, so a
        // caller never gets a partial animation by mistake.
        EXPECT_TRUE(d.frames.empty());
        EXPECT_EQ(d.frame_count, 0);
    }
}

TEST(CodecsGifDecoder, MissingTrailerKeepsTheCompleteFrames) {
    const DecodedGif d = decode_gif(handmade(1, false));
    ASSERT_TRUE(d.ok()) << d.error.toStdString();
    // The one loss that is tolerated: when the data ends right after a whole frame, the result is
    // good and only this flag tells the difference.
    EXPECT_TRUE(d.trailer_missing);
    EXPECT_EQ(d.frames.size(), 3u);
    const DecodedGif whole = decode_gif(handmade(1, true));
    EXPECT_FALSE(whole.trailer_missing);
    const QByteArray ours = encode(screen_sequence(30, 20), settings_for(filled(30, 20, 0)));
    const DecodedGif cut = decode_gif(ours.left(ours.size() - 1));
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(cut.frame_count, decode_gif(ours).frame_count);
}

TEST(CodecsGifDecoder, ReadsAFileAndStreamsFrames) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.gif");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(handmade(1));
    // Closing writes out what is still buffered, so the decoder finds the complete file under its
    // path.
    file.close();
    EXPECT_EQ(decode_gif_file(path).frame_count, 3);
    EXPECT_FALSE(decode_gif_file(dir.filePath("missing.gif")).ok());
    int seen = 0;
    // The callback accepts the first frame and refuses the second. Reading then stops: the third
    // frame is never handed over, and the result is not ok although the data is sound.
    const GifReadResult r = read_gif(handmade(1), [&](const QImage&, const QRect&, int) { return ++seen < 2; });
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(seen, 2);
}

}  // namespace
