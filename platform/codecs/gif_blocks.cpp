#include "platform/codecs/gif_blocks.h"

#include "platform/codecs/byte_writer.h"
#include "platform/codecs/gif_lzw.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace platform {

namespace {

// A colour table of 2^bits() entries; the transparent entry and those past the colours are
// black.
void write_table(ByteWriter& b, const GifPalette& p) {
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

// One row of follow_neighbours. `left` is what the pixel on the left took (256: none). Each
// pixel waits on the one before: what it takes when its left neighbour does not lead is worked
// out first, and no branch is taken, as pixels with one and with two indices alternate.
template <bool kAbove>
void follow_row(std::uint8_t* first, std::uint8_t* second, const std::uint8_t* above, std::size_t width) {
    unsigned left = 256;
    for (std::size_t x = 0; x < width; ++x) {
        const unsigned a = first[x], b = second[x];
        const unsigned otherwise = kAbove && above[x] == b ? b : a;
        const unsigned took = (unsigned(left == a) | unsigned(left == b)) ? left : otherwise;
        first[x] = static_cast<std::uint8_t>(took);
        second[x] = static_cast<std::uint8_t>(a ^ b ^ took);
        left = took;
    }
}

// Where a pixel may take either of two indices, it takes the one the pixel before it took, on
// its left or else above it: runs and rows then repeat, whichever index began them.
void follow_neighbours(std::vector<std::uint8_t>& first, std::vector<std::uint8_t>& second, int width) {
    const auto w = static_cast<std::size_t>(width);
    if (w == 0) return;
    std::uint8_t* f = first.data();
    std::uint8_t* s = second.data();
    for (std::size_t row = 0; row + w <= first.size(); row += w) {
        if (row == 0)
            follow_row<false>(f, s, nullptr, w);
        else
            follow_row<true>(f + row, s + row, f + row - w, w);
    }
}

// Frames with pixels that may take either of two indices are coded both as their neighbours
// lead and with colours first, which wins by a few per cent now and then. A frame of more
// pixels than this is coded with transparency or with colours first, as a sample of its rows
// (one band of kSampleRows in every kSampleEvery) prefers: there a pass after the neighbours
// costs more than it gains (on scrolling text 4 % more time for 0.3 % fewer bytes).
constexpr std::size_t kBothOrdersPixels = 1 << 16;
constexpr int kSampleRows = 8;
constexpr int kSampleEvery = 16;

// True when colours first code the sample of rows smaller than transparency first.
bool colours_first_pays(const LzwImage& image) {
    const auto w = static_cast<std::size_t>(image.width);
    std::vector<std::uint8_t> primary, alternative;
    for (int y = 0; y < image.height; ++y) {
        if ((y / kSampleRows) % kSampleEvery != 0) continue;
        const std::size_t at = static_cast<std::size_t>(y) * w;
        primary.insert(primary.end(), image.primary + at, image.primary + at + w);
        alternative.insert(alternative.end(), image.alternative + at, image.alternative + at + w);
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

// The code size only has to cover the entries a frame must use: a pixel that may take either
// of two indices needs only the smaller one covered, and an index beyond the size is dropped
// for the other rather than allowed to widen every code.
int code_size_for(GifJob& job) {
    // In chunks, a byte-wide maximum the compiler can vectorise; past 127 the size is 8 bits
    // whatever follows.
    const bool two = job.flexible && job.alternative.size() == job.primary.size();
    std::uint8_t largest = 0;
    constexpr std::size_t kChunk = 4096;
    for (std::size_t at = 0; at < job.primary.size() && largest < 128; at += kChunk) {
        const std::size_t end = std::min(job.primary.size(), at + kChunk);
        std::uint8_t m = largest;
        if (two) {
            for (std::size_t i = at; i < end; ++i) {
                const std::uint8_t need = std::min(job.primary[i], job.alternative[i]);
                m = need > m ? need : m;
            }
        } else {
            for (std::size_t i = at; i < end; ++i) m = job.primary[i] > m ? job.primary[i] : m;
        }
        largest = m;
    }
    const int bits = std::max(2, GifPalette::bits_for(largest));
    if (two && bits < 8) {
        const int limit = (1 << bits) - 1;
        for (std::size_t i = 0; i < job.alternative.size(); ++i) {
            if (job.primary[i] > limit) job.primary[i] = job.alternative[i];
            if (job.alternative[i] > limit) job.alternative[i] = job.primary[i];
        }
    }
    return bits;
}

}  // namespace

QByteArray file_header(const GifSettings& settings, const GifPalette& global) {
    ByteWriter b;
    b.text("GIF89a");
    b.u16(settings.width);
    b.u16(settings.height);
    b.u8(0x80 | 0x70 | (global.bits() - 1));
    b.u8(0);  // background colour index
    b.u8(0);  // no aspect ratio
    write_table(b, global);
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
    return b.data;
}

QByteArray screen_header(const GifSettings& settings) {
    ByteWriter b;
    b.text("GIF89a");
    b.u16(settings.width);
    b.u16(settings.height);
    b.u8(0);
    b.u8(0);
    b.u8(0);
    return b.data;
}

void compress(GifJob& job, bool interlaced) {
    const int w = job.out.width(), h = job.out.height();
    LzwImage image;
    image.primary = job.primary.data();
    image.alternative = job.flexible ? job.alternative.data() : nullptr;
    image.width = w;
    image.height = h;
    image.interlaced = interlaced;
    const GifPalette* pal = job.palette.get();
    image.min_code_size = code_size_for(job);
    std::vector<std::uint8_t> coded;
    if (!job.flexible) {
        coded = compress_best(image);
    } else if (static_cast<std::size_t>(w) * static_cast<std::size_t>(h) <= kBothOrdersPixels) {
        // Colours rather than transparency first where either will do, kept aside before the
        // neighbours lead.
        std::vector<std::uint8_t> colours_primary = job.alternative, colours_alternative = job.primary;
        follow_neighbours(job.primary, job.alternative, w);
        coded = compress_best(image);
        LzwImage colours = image;
        colours.primary = colours_primary.data();
        colours.alternative = colours_alternative.data();
        std::vector<std::uint8_t> other = compress_best(colours);
        if (other.size() < coded.size()) {
            coded = std::move(other);
            job.primary.swap(colours_primary);
            job.alternative.swap(colours_alternative);
        }
    } else {
        if (colours_first_pays(image)) {
            job.primary.swap(job.alternative);
            std::swap(image.primary, image.alternative);
        }
        coded = compress_best(image);
    }
    // The indices coded, should the frame's own small table be tried below.
    image.primary = job.primary.data();
    image.alternative = job.flexible ? job.alternative.data() : nullptr;

    // A frame on the global table may still be smaller with a small table of its own that
    // holds just the colours it uses.
    std::shared_ptr<GifPalette> local;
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
        // Past `most` colours no table is small enough, with or without a transparent entry.
        if (job.flexible && used.size() <= most) {
            for (std::uint8_t k : job.alternative)
                if (k == t) uses_transparency = true;
        }
        auto candidate = used.size() <= most ? make_palette(used, uses_transparency) : nullptr;
        if (candidate && std::max(2, candidate->bits()) <= image.min_code_size - 2 &&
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
    const GifPalette& used = local ? *local : *pal;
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
    b.u8((own_table ? 0x80 | (used.bits() - 1) : 0) | (interlaced ? 0x40 : 0));
    if (own_table) write_table(b, used);
    b.u8(image.min_code_size);
    write_sub_blocks(b, coded);
    job.primary = {};
    job.alternative = {};
    job.bytes = std::move(b.data);
}

}  // namespace platform
