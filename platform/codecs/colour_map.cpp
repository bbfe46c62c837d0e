#include "platform/codecs/colour_map.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

namespace platform {

// The strict comparison keeps the first of equal entries; an empty palette gives -1.
int nearest_colour_scalar(std::span<const Rgb> palette, Rgb colour) {
    int best = INT_MAX, best_index = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int d = colour_distance(palette[i], colour);
        if (d < best) {
            best = d;
            best_index = static_cast<int>(i);
        }
    }
    return best_index;
}

// Members initialise in declaration order, so cache_bits_ must be declared before the two cache
// arrays sized from it. The clamp also keeps the hash shift in find_cached between 12 and 28.
NearestColour::NearestColour(std::span<const Rgb> palette, Use use, int cache_bits)
    : palette_(palette.begin(), palette.end()),
      use_(use),
      cache_bits_(std::clamp(cache_bits, 4, 20)),
      cache_key_(std::size_t(1) << cache_bits_, 0),
      cache_index_(std::size_t(1) << cache_bits_, 0) {
    // Indices are stored in bytes, so entries past 256 are dropped.
    if (palette_.size() > 256) palette_.resize(256);
    for (Rgb& c : palette_) c &= 0xFFFFFF;
    if (use_ == Use::few) {
        sorted_.reserve(palette_.size());
        for (std::size_t i = 0; i < palette_.size(); ++i) {
            const Rgb c = palette_[i];
            sorted_.push_back({red_of(c) + green_of(c) + blue_of(c), red_of(c), green_of(c), blue_of(c), static_cast<int>(i)});
        }
        std::sort(sorted_.begin(), sorted_.end(), [](const Entry& a, const Entry& b) {
            return a.sum != b.sum ? a.sum < b.sum : a.index < b.index;
        });
        // start_[v] becomes the first sorted position whose sum is at least v, or the list's size
        // if there is none. With sums 0, 300 and 765, start_[300] is 1 and start_[301] is 2. The
        // table must reach 765, the sum of white.
        std::size_t pos = 0;
        for (int v = 0; v < static_cast<int>(start_.size()); ++v) {
            while (pos < sorted_.size() && sorted_[pos].sum < v) ++pos;
            start_[static_cast<std::size_t>(v)] = static_cast<int>(pos);
        }
    } else {
        for (Rgb c : palette_) {
            channels_[0].push_back(static_cast<std::int16_t>(red_of(c)));
            channels_[1].push_back(static_cast<std::int16_t>(green_of(c)));
            channels_[2].push_back(static_cast<std::int16_t>(blue_of(c)));
        }
        // One bucket for each combination of the top four bits of the channels; -1 marks a bucket
        // not built yet.
        bucket_start_.assign(4096, -1);
        bucket_size_.assign(4096, 0);
        pool_.reserve(palette_.size() * 8);
    }
}

int NearestColour::find(Rgb colour) const {
    if (palette_.empty()) return -1;
    const int r = red_of(colour), g = green_of(colour), b = blue_of(colour);
    return use_ == Use::few ? find_sorted(r, g, b) : find_in_grid(r, g, b);
}

int NearestColour::find_sorted(int r, int g, int b) const {
    const int sum = r + g + b;
    const int n = static_cast<int>(sorted_.size());
    int best = INT_MAX, best_index = INT_MAX;
    // Entries with an equal or larger sum lie from up onwards, the smaller ones from down
    // backwards.
    int up = start_[static_cast<std::size_t>(sum)], down = up - 1;
    // Walk outwards in r+g+b. Since (dr+dg+db)² <= 3(dr²+dg²+db²), a side can stop once its
    // difference in r+g+b, squared, exceeds three times the best distance.
    auto consider = [&](const Entry& e) {
        const int d = (e.r - r) * (e.r - r) + (e.g - g) * (e.g - g) + (e.b - b) * (e.b - b);
        if (d < best || (d == best && e.index < best_index)) {
            best = d;
            best_index = e.index;
        }
    };
    while (up < n || down >= 0) {
        if (up < n) {
            const int ds = sorted_[up].sum - sum;
            // With best = 12 a difference of 7 stops the side, as 49 > 36. The test is strict
            // because an entry exactly at the limit may still tie and have a lower index. Testing
            // for INT_MAX first avoids overflow in 3 * best.
            if (best != INT_MAX && ds * ds > 3 * best) up = n;
            else consider(sorted_[up++]);
        }
        if (down >= 0) {
            const int ds = sum - sorted_[down].sum;
            if (best != INT_MAX && ds * ds > 3 * best) down = -1;
            else consider(sorted_[down--]);
        }
    }
    return best_index;
}

// Fills the bucket's candidate list at its first use. Though const, it changes pool_ and the
// bucket tables, so threads must not share an object, even through find().
void NearestColour::make_bucket(int bucket) const {
    // Lowest corner of the bucket: 0x123 covers red 16 to 31, green 32 to 47 and blue 48 to 63.
    const int lo[3] = {(bucket >> 8) << 4, ((bucket >> 4) & 15) << 4, (bucket & 15) << 4};
    const std::size_t n = palette_.size();
    // No point of the bucket is further from its nearest entry than `bound`, the smallest
    // farthest distance of any entry from the bucket; entries nearer than that to the bucket
    // are the only ones that can be nearest inside it.
    int bound = INT_MAX;
    for (std::size_t i = 0; i < n; ++i) {
        int d = 0;
        for (int c = 0; c < 3; ++c) {
            const int v = channels_[c][i];
            // Distance to the farther end of the bucket's range: 24 for v = 40 and a range of 16
            // to 31.
            const int e = std::max(v - lo[c], lo[c] + 15 - v);
            d += e * e;
        }
        bound = std::min(bound, d);
    }
    const auto at = static_cast<std::size_t>(bucket);
    bucket_start_[at] = static_cast<std::int32_t>(pool_.size());
    for (std::size_t i = 0; i < n; ++i) {
        int d = 0;
        for (int c = 0; c < 3; ++c) {
            const int v = channels_[c][i];
            // Distance to the nearer end, or 0 inside the range: 9 for the same values.
            const int e = std::max({lo[c] - v, v - (lo[c] + 15), 0});
            d += e * e;
        }
        // Equality is kept so that ties survive. The entry that set the bound passes too, so a
        // list is not empty.
        if (d <= bound) pool_.push_back(static_cast<std::uint8_t>(i));
    }
    bucket_size_[at] = static_cast<std::uint16_t>(pool_.size() - static_cast<std::size_t>(bucket_start_[at]));
}

int NearestColour::find_in_grid(int r, int g, int b) const {
    const int bucket = (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
    if (bucket_start_[static_cast<std::size_t>(bucket)] < 0) make_bucket(bucket);
    const std::uint8_t* list = pool_.data() + bucket_start_[static_cast<std::size_t>(bucket)];
    const int n = bucket_size_[static_cast<std::size_t>(bucket)];
    // Distance and index in one key, whose least is the nearest entry and, of equally near
    // ones, the first: no branch on each comparison.
    std::uint32_t best = UINT32_MAX;
    for (int k = 0; k < n; ++k) {
        const Rgb c = palette_[list[k]];
        const int dr = red_of(c) - r, dg = green_of(c) - g, db = blue_of(c) - b;
        const auto d = static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
        best = std::min(best, d << 8 | list[k]);
    }
    return n > 0 ? static_cast<int>(best & 0xFF) : -1;
}

// Each colour has one slot, and a newcomer overwrites the old one. Bit 24 marks a used slot;
// without it black would match an empty slot, whose key is 0. A result of -1 is not cached.
int NearestColour::find_cached(Rgb colour) {
    colour &= 0xFFFFFF;
    const unsigned slot = (colour * 0x9E3779B1u) >> (32 - cache_bits_);
    if (cache_key_[slot] == (colour | 1u << 24)) return cache_index_[slot];
    const int index = find(colour);
    if (index >= 0) {
        cache_key_[slot] = colour | 1u << 24;
        cache_index_[slot] = static_cast<std::uint8_t>(index);
    }
    return index;
}

// Only the keys need clearing, as the stored indices are read only behind a matching key.
void ExactColourIndex::clear() {
    key_.fill(0);
    count_ = 0;
}

// Returns the colour's existing index, or gives it the next one in order of arrival. Once 256
// colours are held, a new one gives -1 and changes nothing. Probing steps to the next slot and
// wraps by the mask, so kSlots must be a power of two, and above 256 so that an empty slot ends
// the search.
int ExactColourIndex::add(Rgb colour) {
    colour = (colour & 0xFFFFFF) | 1u << 24;
    for (unsigned slot = slot_of(colour);; slot = (slot + 1) & (kSlots - 1)) {
        if (key_[slot] == colour) return index_[slot];
        if (key_[slot] == 0) {
            if (count_ == 256) return -1;
            key_[slot] = colour;
            index_[slot] = static_cast<std::uint8_t>(count_);
            colours_[static_cast<std::size_t>(count_)] = colour & 0xFFFFFF;
            return count_++;
        }
    }
}

// An empty slot proves absence because add() takes the first free one and colours are not removed
// singly.
int ExactColourIndex::find(Rgb colour) const {
    colour = (colour & 0xFFFFFF) | 1u << 24;
    for (unsigned slot = slot_of(colour);; slot = (slot + 1) & (kSlots - 1)) {
        if (key_[slot] == colour) return index_[slot];
        if (key_[slot] == 0) return -1;
    }
}

int bayer_threshold(int x, int y) {
    static constexpr unsigned char kBayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
    // Masking repeats the 8×8 pattern in both directions.
    return kBayer[y & 7][x & 7];
}

namespace {

// With dithering, a pixel this near (squared RGB distance) to its nearest palette colour is
// coded as that colour and passes no error on: about two levels a channel.
constexpr int kNearlyExact = 12;

// One mapping routine for both versions; only the nearest-colour search differs.
template <typename Find>
void map_pixels(const MapInput& in, std::span<const Rgb> palette, std::uint16_t* out, Find&& find) {
    const int left = in.rect.left(), top = in.rect.top();
    const int w = in.rect.width(), h = in.rect.height();
    if (w <= 0 || h <= 0) return;
    const bool has_previous = !in.previous.empty();

    if (!in.dither) {
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* src = in.source.row(top + y) + left;
            const std::uint32_t* prev = has_previous ? in.previous.row(top + y) + left : nullptr;
            std::uint16_t* o = out + static_cast<qsizetype>(y) * w;
            // Screen content comes in runs of one colour: the last answer is kept.
            std::uint32_t last = src[0] ^ 1;
            std::uint16_t last_index = 0;
            for (int x = 0; x < w; ++x) {
                if (prev && prev[x] == src[x]) {
                    o[x] = kUnchangedPixel;
                } else {
                    if (src[x] != last) {
                        last = src[x];
                        last_index = static_cast<std::uint16_t>(find(last & 0xFFFFFF));
                    }
                    o[x] = last_index;
                }
            }
        }
        return;
    }

    // Errors in sixteenths, three channels, one guard entry at each end of a row.
    std::vector<int> errors(static_cast<std::size_t>(w + 2) * 6, 0);
    int* cur = errors.data();
    int* next = cur + (w + 2) * 3;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* src = in.source.row(top + y) + left;
        const std::uint32_t* prev = has_previous ? in.previous.row(top + y) + left : nullptr;
        std::uint16_t* o = out + static_cast<qsizetype>(y) * w;
        std::fill(next, next + (w + 2) * 3, 0);
        const bool forward = (y & 1) == 0;
        const int dir = forward ? 1 : -1;
        // Runs of one colour: the last pixel's own nearest entry is kept.
        std::uint32_t last = src[forward ? 0 : w - 1] ^ 1;
        int own = 0, own_error = 0;
        for (int i = 0; i < w; ++i) {
            const int x = forward ? i : w - 1 - i;
            if (prev && prev[x] == src[x]) {
                o[x] = kUnchangedPixel;
                continue;
            }
            // A colour the palette has, or nearly has, takes that entry and passes no error
            // on: flat areas, text and gradients next to approximated pixels do not turn to
            // noise, and errors too small to see are not spread into visible ones.
            if (src[x] != last) {
                last = src[x];
                own = find(src[x] & 0xFFFFFF);
                own_error = colour_distance(palette[static_cast<std::size_t>(own)], src[x] & 0xFFFFFF);
            }
            if (in.bounds) in.bounds[static_cast<qsizetype>(y) * w + x] = static_cast<std::uint16_t>(std::min(65535, own_error));
            if (own_error <= kNearlyExact) {
                o[x] = static_cast<std::uint16_t>(own);
                continue;
            }
            int* e = cur + (x + 1) * 3;
            const int r = std::clamp(red_of(src[x]) + ((e[0] + 8) >> 4), 0, 255);
            const int g = std::clamp(green_of(src[x]) + ((e[1] + 8) >> 4), 0, 255);
            const int b = std::clamp(blue_of(src[x]) + ((e[2] + 8) >> 4), 0, 255);
            const int k = find(rgb(r, g, b));
            o[x] = static_cast<std::uint16_t>(k);
            const Rgb p = palette[static_cast<std::size_t>(k)];
            const int err[3] = {r - red_of(p), g - green_of(p), b - blue_of(p)};
            int* ahead = cur + (x + 1 + dir) * 3;
            int* below_back = next + (x + 1 - dir) * 3;
            int* below = next + (x + 1) * 3;
            int* below_ahead = next + (x + 1 + dir) * 3;
            for (int c = 0; c < 3; ++c) {
                ahead[c] += err[c] * 7;
                below_back[c] += err[c] * 3;
                below[c] += err[c] * 5;
                below_ahead[c] += err[c];
            }
        }
        std::swap(cur, next);
    }
}

}  // namespace

namespace {

// The searches a thread made for its last few palettes. Frames mostly share a palette (the
// global table), so the grid's buckets and the cache are made once rather than per frame; the
// answers are the same either way.
struct KnownSearch {
    std::vector<Rgb> palette;
    std::unique_ptr<NearestColour> search;
    bool many = false;
};
constexpr std::size_t kKnownSearches = 4;
thread_local std::array<KnownSearch, kKnownSearches> tl_searches;
thread_local std::size_t tl_next_search = 0;

}  // namespace

NearestColour& known_search(std::span<const Rgb> palette, NearestColour::Use use, int cache_bits) {
    const bool many = use == NearestColour::Use::many;
    for (KnownSearch& k : tl_searches) {
        if (k.search && (k.many || !many) && std::equal(palette.begin(), palette.end(), k.palette.begin(), k.palette.end()))
            return *k.search;
    }
    KnownSearch& k = tl_searches[tl_next_search];
    tl_next_search = (tl_next_search + 1) % kKnownSearches;
    k.palette.assign(palette.begin(), palette.end());
    k.search = std::make_unique<NearestColour>(palette, use, cache_bits);
    k.many = many;
    return *k.search;
}

void map_to_palette(const MapInput& input, std::span<const Rgb> palette, std::uint16_t* out) {
    if (palette.empty()) return;
    // A cache about a quarter the size of the area, within 2^10..2^16 entries.
    const qint64 pixels = qint64(input.rect.width()) * input.rect.height();
    int bits = 10;
    while (bits < 16 && (qint64(1) << (bits + 2)) < pixels) ++bits;
    NearestColour& nearest = known_search(palette, pixels > 16384 ? NearestColour::Use::many : NearestColour::Use::few, bits);
    map_pixels(input, palette, out, [&nearest](Rgb c) { return nearest.find_cached(c); });
}

void map_to_palette_scalar(const MapInput& input, std::span<const Rgb> palette, std::uint16_t* out) {
    if (palette.empty()) return;
    map_pixels(input, palette, out, [palette](Rgb c) { return nearest_colour_scalar(palette, c); });
}

}  // namespace platform
