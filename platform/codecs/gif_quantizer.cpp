/*
 * Gathers the colours of an image with their weights, reduces them to a palette of at most 256 and
 * measures how far colours lie from a palette. ColourHistogram counts colours exactly until there
 * are too many, then in coarse bins, and hands them out as a weighted list sorted by colour.
 * quantize_colours turns such a list into a palette: short lists pass through as they are,
 * middling ones are split point by point, long ones on Wu's grid, and k-means rounds then refine
 * the split. The error functions work on a weighted sample and give the mean squared distance per
 * unit of weight, so results for lists of different total weight compare directly.
 */
#include "platform/codecs/gif_quantizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace platform {

ColourHistogram::ColourHistogram() : slots_(kExactSlots) { used_.reserve(4096); }

// Resets just the entries named in used_, so the cost follows the colours seen and not the table
// size. It has to run before used_ is emptied and while binned_ still tells whether used_ holds
// bin keys or slot numbers.
void ColourHistogram::clear() {
    if (binned_) {
        // The whole bin goes back to zero, because add_binned adds to its sums and takes a count
        // of 0 as the sign of a bin not yet listed in used_.
        for (std::uint32_t key : used_) bins_[key] = Bin{};
    } else {
        // Key 0 marks a free slot. The old count may stay, since taking the slot again overwrites
        // it.
        for (std::uint32_t slot : used_) slots_[slot].key = 0;
    }
    used_.clear();
    binned_ = false;
    total_ = 0;
}

// The key joins the top six bits of each channel. For 0xFF8040 these are 63, 32 and 16, so the key
// is 63 × 4096 + 32 × 64 + 16 = 260112. The bin sums the full 8-bit channels, so that colours()
// can return the mean of what fell in rather than the centre of the bin.
void ColourHistogram::add_binned(Rgb c, std::uint32_t count) {
    const std::uint32_t key = (c >> 6 & 0x3F000) | (c >> 4 & 0xFC0) | (c >> 2 & 0x3F);
    Bin& bin = bins_[key];
    if (bin.count == 0) used_.push_back(key);
    bin.count += count;
    bin.r += (c >> 16) * count;
    bin.g += (c >> 8 & 0xFF) * count;
    bin.b += (c & 0xFF) * count;
}

// Counts a colour in an open-addressed hash table with linear probing, or in the bins once the
// histogram has switched to them. The switch lasts until clear().
void ColourHistogram::add(Rgb colour, std::uint32_t count) {
    // The top byte is dropped, so pixels that differ only in alpha count as one colour.
    const Rgb c = colour & 0xFFFFFF;
    total_ += count;
    if (binned_) {
        add_binned(c, count);
        return;
    }
    // Bit 24 is set in each stored key, which keeps black (0x000000) apart from a free slot.
    const std::uint32_t key = c | 1u << 24;
    // The top 17 bits of the product choose the first slot, so the table needs 2^17 slots, and the
    // wrap by mask needs a power of two. The probe ends only because kMaxExact leaves free slots.
    unsigned slot = (c * 0x9E3779B1u) >> (32 - 17);
    while (slots_[slot].key != 0 && slots_[slot].key != key) slot = (slot + 1) & (kExactSlots - 1);
    if (slots_[slot].key == key) {
        slots_[slot].count += count;
        return;
    }
    if (static_cast<int>(used_.size()) < kMaxExact) {
        slots_[slot] = {key, count};
        used_.push_back(slot);
        return;
    }
    // Too many colours to hold exactly: bin what is there and go on binned.
    if (bins_.empty()) bins_.resize(std::size_t(1) << 18);
    // used_ changes its meaning here from slot numbers to bin keys. The slots are moved aside
    // first, because add_binned appends to used_ while they are being read.
    std::vector<std::uint32_t> held;
    held.swap(used_);
    binned_ = true;
    // The slots are freed as they are emptied, so the exact table is ready for use after the next
    // clear(). total_ is not touched: it already includes these counts and the new one.
    for (std::uint32_t s : held) {
        add_binned(slots_[s].key & 0xFFFFFF, slots_[s].count);
        slots_[s].key = 0;
    }
    add_binned(c, count);
}

// The result has one entry per distinct colour, or per occupied bin with the rounded mean of its
// colours, sorted by colour value whatever order they were added in.
std::vector<WeightedColour> ColourHistogram::colours() const {
    std::vector<WeightedColour> out;
    out.reserve(used_.size());
    if (binned_) {
        for (std::uint32_t key : used_) {
            const Bin& bin = bins_[key];
            // Adding half the count rounds the integer division to nearest: a red sum of 500 over
            // 3 pixels gives (500 + 1) / 3 = 167, where plain division gives 166.
            const std::uint32_t n = bin.count, half = n / 2;
            out.push_back({rgb(static_cast<int>((bin.r + half) / n), static_cast<int>((bin.g + half) / n),
                               static_cast<int>((bin.b + half) / n)),
                           n});
        }
    } else {
        for (std::uint32_t slot : used_) out.push_back({slots_[slot].key & 0xFFFFFF, slots_[slot].count});
    }
    // By colour. The colours are distinct (a bin's mean lies inside its bin), so any sort
    // gives this order; many are sorted by their two 12-bit halves, low half first.
    constexpr std::size_t kRadixFrom = 2048;
    if (out.size() < kRadixFrom) {
        std::sort(out.begin(), out.end(), [](const WeightedColour& a, const WeightedColour& b) {
            return a.colour < b.colour;
        });
        return out;
    }
    std::vector<WeightedColour> other(out.size());
    // Each pass is a stable counting sort, so the second pass, on the high half, keeps the
    // low-half order among equal high halves. After two passes and two swaps the sorted list is
    // back in `out`.
    for (int shift : {0, 12}) {
        // Counts are stored one place up, so after the running sum start[k] is the first output
        // position for value k; it then advances with each colour placed.
        std::vector<std::uint32_t> start(4097, 0);
        for (const WeightedColour& c : out) ++start[((c.colour >> shift) & 0xFFF) + 1];
        for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
        for (const WeightedColour& c : out) other[start[(c.colour >> shift) & 0xFFF]++] = c;
        out.swap(other);
    }
    return out;
}

namespace {

// Wu's colour quantiser over a 32×32×32 cube of cumulative moments (index 0 is the zero plane).
class WuCube {
public:
    static constexpr int S = 33;
    // Every colour adds its weight, weighted channels and weighted squared length to one cell of 8
    // levels per channel. Red 200 falls in cell 200 / 8 + 1 = 26; the 1 keeps plane 0 empty, so
    // that a box starting at the edge can subtract it without a special case.
    explicit WuCube(std::span<const WeightedColour> colours)
        : wt_(S * S * S), mr_(S * S * S), mg_(S * S * S), mb_(S * S * S), m2_(S * S * S) {
        for (const WeightedColour& c : colours) {
            const int r = red_of(c.colour), g = green_of(c.colour), b = blue_of(c.colour);
            const int i = at((r >> 3) + 1, (g >> 3) + 1, (b >> 3) + 1);
            const double w = c.weight;
            wt_[i] += w;
            mr_[i] += w * r;
            mg_[i] += w * g;
            mb_[i] += w * b;
            m2_[i] += w * (r * r + g * g + b * b);
        }
        cumulate();
    }

    // Starts from one box around the whole cube and keeps cutting the box with the largest squared
    // error, until there are enough boxes or none is worth cutting. max_colours must be at least
    // 1, as boxes[0] is set unconditionally.
    std::vector<Rgb> palette(int max_colours) {
        std::vector<Box> boxes(static_cast<std::size_t>(max_colours));
        std::vector<double> variance(static_cast<std::size_t>(max_colours), 0.0);
        boxes[0] = {0, 32, 0, 32, 0, 32};
        int count = 1, next = 0;
        while (count < max_colours) {
            // A successful cut leaves the lower half in boxes[next] and the upper half in the new
            // box. A box of one cell gets variance 0, since the grid cannot divide it.
            if (cut(boxes[next], boxes[count])) {
                variance[next] = cells(boxes[next]) > 1 ? spread(boxes[next]) : 0.0;
                variance[count] = cells(boxes[count]) > 1 ? spread(boxes[count]) : 0.0;
                ++count;
            } else {
                // The box could not be cut, so it is ruled out for good; otherwise it would be
                // chosen again on each turn. boxes[count] was overwritten but is not counted, and
                // the next cut reuses it.
                variance[next] = 0.0;
            }
            next = 0;
            for (int i = 1; i < count; ++i)
                if (variance[i] > variance[next]) next = i;
            if (variance[next] <= 0.0) break;
        }
        std::vector<Rgb> out;
        for (int i = 0; i < count; ++i) {
            const double w = volume(boxes[i], wt_);
            if (w <= 0) continue;
            out.push_back(rgb(static_cast<int>(std::lround(volume(boxes[i], mr_) / w)),
                              static_cast<int>(std::lround(volume(boxes[i], mg_) / w)),
                              static_cast<int>(std::lround(volume(boxes[i], mb_) / w))));
        }
        return out;
    }

private:
    struct Box {
        // A box covers the cells r0 + 1 to r1, and likewise for green and blue. Two halves can
        // therefore share the cut position as a bound without sharing a cell.
        int r0, r1, g0, g1, b0, b1;  // lower bounds exclusive
    };
    std::vector<double> wt_, mr_, mg_, mb_, m2_;

    static int at(int r, int g, int b) { return (r * S + g) * S + b; }
    static int cells(const Box& x) { return (x.r1 - x.r0) * (x.g1 - x.g0) * (x.b1 - x.b0); }

    // Replaces each cell in place by the sum over all cells with indices no greater on the three
    // axes. `line` sums along blue, `area` adds up the lines of this red plane, and the finished
    // plane before it supplies the rest, so the loops must run upwards.
    void cumulate() {
        for (std::vector<double>* m : {&wt_, &mr_, &mg_, &mb_, &m2_}) {
            std::vector<double>& v = *m;
            for (int r = 1; r < S; ++r) {
                std::array<double, S> area{};
                for (int g = 1; g < S; ++g) {
                    double line = 0;
                    for (int b = 1; b < S; ++b) {
                        line += v[at(r, g, b)];
                        area[b] += line;
                        v[at(r, g, b)] = v[at(r - 1, g, b)] + area[b];
                    }
                }
            }
        }
    }

    // The sum over a box from its eight corners, by inclusion and exclusion on the cumulative
    // table. The cost is the same for a box of any size.
    static double volume(const Box& x, const std::vector<double>& m) {
        return m[at(x.r1, x.g1, x.b1)] - m[at(x.r1, x.g1, x.b0)] - m[at(x.r1, x.g0, x.b1)] +
               m[at(x.r1, x.g0, x.b0)] - m[at(x.r0, x.g1, x.b1)] + m[at(x.r0, x.g1, x.b0)] +
               m[at(x.r0, x.g0, x.b1)] - m[at(x.r0, x.g0, x.b0)];
    }
    // The part of volume() that does not move with a cut along `dir`.
    static double bottom(const Box& x, int dir, const std::vector<double>& m) {
        switch (dir) {
        case 0:
            return -m[at(x.r0, x.g1, x.b1)] + m[at(x.r0, x.g1, x.b0)] + m[at(x.r0, x.g0, x.b1)] -
                   m[at(x.r0, x.g0, x.b0)];
        case 1:
            return -m[at(x.r1, x.g0, x.b1)] + m[at(x.r1, x.g0, x.b0)] + m[at(x.r0, x.g0, x.b1)] -
                   m[at(x.r0, x.g0, x.b0)];
        default:
            return -m[at(x.r1, x.g1, x.b0)] + m[at(x.r1, x.g0, x.b0)] + m[at(x.r0, x.g1, x.b0)] -
                   m[at(x.r0, x.g0, x.b0)];
        }
    }
    // The part of volume() that depends on the cut position. bottom() + top(pos) is the sum over
    // the box with its upper bound along `dir` moved to `pos`.
    static double top(const Box& x, int dir, int pos, const std::vector<double>& m) {
        switch (dir) {
        case 0:
            return m[at(pos, x.g1, x.b1)] - m[at(pos, x.g1, x.b0)] - m[at(pos, x.g0, x.b1)] +
                   m[at(pos, x.g0, x.b0)];
        case 1:
            return m[at(x.r1, pos, x.b1)] - m[at(x.r1, pos, x.b0)] - m[at(x.r0, pos, x.b1)] +
                   m[at(x.r0, pos, x.b0)];
        default:
            return m[at(x.r1, x.g1, pos)] - m[at(x.r1, x.g0, pos)] - m[at(x.r0, x.g1, pos)] +
                   m[at(x.r0, x.g0, pos)];
        }
    }
    // The weighted squared distance of the box's colours from their mean: the sum of squares less
    // the squared sum over the weight. The box must have weight above 0, which cut() ensures for
    // both halves.
    double spread(const Box& x) const {
        const double r = volume(x, mr_), g = volume(x, mg_), b = volume(x, mb_);
        return volume(x, m2_) - (r * r + g * g + b * b) / volume(x, wt_);
    }

    // Finds the cut that leaves the smallest total squared error. The sum of squares of the box is
    // the same for every cut, so it is enough to maximise the squared sum over the weight, added
    // up for both halves. Cuts that leave a half without weight are skipped; if none remains,
    // cut_at is -1 and the result 0.
    double maximize(const Box& x, int dir, int first, int last, int& cut_at, double whole_r,
                    double whole_g, double whole_b, double whole_w) const {
        const double base_r = bottom(x, dir, mr_), base_g = bottom(x, dir, mg_);
        const double base_b = bottom(x, dir, mb_), base_w = bottom(x, dir, wt_);
        double best = 0.0;
        cut_at = -1;
        for (int i = first; i < last; ++i) {
            const double half_r = base_r + top(x, dir, i, mr_), half_g = base_g + top(x, dir, i, mg_);
            const double half_b = base_b + top(x, dir, i, mb_), half_w = base_w + top(x, dir, i, wt_);
            if (half_w <= 0) continue;
            const double rest_w = whole_w - half_w;
            if (rest_w <= 0) continue;
            const double rest_r = whole_r - half_r, rest_g = whole_g - half_g, rest_b = whole_b - half_b;
            const double value = (half_r * half_r + half_g * half_g + half_b * half_b) / half_w +
                                 (rest_r * rest_r + rest_g * rest_g + rest_b * rest_b) / rest_w;
            if (value > best) {
                best = value;
                cut_at = i;
            }
        }
        return best;
    }

    // Tries the three axes and cuts `a` along the best; on a tie red goes before green and green
    // before blue. On failure `a` is unchanged and `b` is a copy of it.
    bool cut(Box& a, Box& b) const {
        const double wr = volume(a, mr_), wg = volume(a, mg_), wb = volume(a, mb_), ww = volume(a, wt_);
        int cut_r, cut_g, cut_b;
        const double max_r = maximize(a, 0, a.r0 + 1, a.r1, cut_r, wr, wg, wb, ww);
        const double max_g = maximize(a, 1, a.g0 + 1, a.g1, cut_g, wr, wg, wb, ww);
        const double max_b = maximize(a, 2, a.b0 + 1, a.b1, cut_b, wr, wg, wb, ww);
        b = a;
        if (max_r >= max_g && max_r >= max_b) {
            // No position on the winning axis means its gain is 0, so the other axes offer no cut
            // either.
            if (cut_r < 0) return false;
            a.r1 = b.r0 = cut_r;
        } else if (max_g >= max_b) {
            if (cut_g < 0) return false;
            a.g1 = b.g0 = cut_g;
        } else {
            if (cut_b < 0) return false;
            a.b1 = b.b0 = cut_b;
        }
        return true;
    }
};

// Variance-cutting boxes over the colours themselves rather than a grid, so that boxes can be
// cut down to single colours: for frames of a few thousand colours (screens).
std::vector<Rgb> split_points(std::span<const WeightedColour> colours, int max_colours) {
    struct Box {
        // A box is the range [begin, end) of `points`. Sorting inside the range changes the order
        // but not the members, so the stored weight, sums and error stay valid.
        std::size_t begin, end;
        double weight, sum[3], error;
    };
    std::vector<WeightedColour> points(colours.begin(), colours.end());
    auto channel = [](const WeightedColour& c, int axis) {
        return axis == 0 ? red_of(c.colour) : axis == 1 ? green_of(c.colour) : blue_of(c.colour);
    };
    auto measure = [&](Box& box) {
        double w = 0, s[3] = {0, 0, 0}, sq = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            const double pw = points[i].weight;
            w += pw;
            for (int a = 0; a < 3; ++a) {
                const double v = channel(points[i], a);
                s[a] += pw * v;
                sq += pw * v * v;
            }
        }
        box.weight = w;
        for (int a = 0; a < 3; ++a) box.sum[a] = s[a];
        // A single colour gets exactly 0 rather than a rounding remainder, so it is never picked
        // for cutting.
        box.error = box.end - box.begin > 1 ? sq - (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / w : 0.0;
    };
    // The best cut of a box along an axis: the points sorted on it, the position and its gain.
    auto best_cut = [&](const Box& box, int axis, std::size_t& at) {
        // Equal values on the axis are ordered by colour, so that the order does not depend on how
        // std::sort treats ties.
        std::sort(points.begin() + static_cast<std::ptrdiff_t>(box.begin), points.begin() + static_cast<std::ptrdiff_t>(box.end),
                  [&](const WeightedColour& a, const WeightedColour& b) {
                      const int va = channel(a, axis), vb = channel(b, axis);
                      return va != vb ? va < vb : a.colour < b.colour;
                  });
        double w = 0, s[3] = {0, 0, 0}, best = -1;
        at = box.begin;
        // The lower half grows by one point at a time and the upper half is what remains of the
        // box's sums. For values 0, 10 and 12 of weight 1, cutting after 0 scores 0 + 22² / 2 =
        // 242 and cutting after 10 scores 10² / 2 + 12² = 194, so the first wins.
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            const double pw = points[i].weight;
            w += pw;
            for (int a = 0; a < 3; ++a) s[a] += pw * channel(points[i], a);
            // A cut goes only between different values on the axis. If all values are equal there
            // is no cut: `at` stays at box.begin and the result is -1.
            if (channel(points[i], axis) == channel(points[i + 1], axis)) continue;
            const double rw = box.weight - w;
            const double r[3] = {box.sum[0] - s[0], box.sum[1] - s[1], box.sum[2] - s[2]};
            const double value = (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / w + (r[0] * r[0] + r[1] * r[1] + r[2] * r[2]) / rw;
            if (value > best) {
                best = value;
                at = i + 1;
            }
        }
        return best;
    };

    std::vector<Box> boxes;
    boxes.push_back({0, points.size(), 0, {0, 0, 0}, 0});
    measure(boxes[0]);
    while (static_cast<int>(boxes.size()) < max_colours) {
        std::size_t worst = 0;
        for (std::size_t i = 1; i < boxes.size(); ++i)
            if (boxes[i].error > boxes[worst].error) worst = i;
        if (boxes[worst].error <= 0) break;
        // A copy, because boxes[worst] is replaced and push_back may move the vector's storage.
        Box box = boxes[worst];
        int best_axis = -1;
        double best = -1;
        std::size_t at = 0;
        for (int axis = 0; axis < 3; ++axis) {
            std::size_t cut = 0;
            const double value = best_cut(box, axis, cut);
            if (value > best && cut > box.begin) {
                best = value;
                best_axis = axis;
            }
        }
        if (best_axis < 0) {
            // No axis separates the points, so they are all the same colour and the error is only
            // rounding. Setting it to 0 keeps the loop from choosing this box again.
            boxes[worst].error = 0;
            continue;
        }
        // The trial loop left the points sorted on blue, and `at` must be an index into the order
        // of the chosen axis.
        best_cut(box, best_axis, at);  // sort again on the chosen axis
        Box low{box.begin, at, 0, {0, 0, 0}, 0}, high{at, box.end, 0, {0, 0, 0}, 0};
        measure(low);
        measure(high);
        boxes[worst] = low;
        boxes.push_back(high);
    }
    std::vector<Rgb> palette;
    for (const Box& box : boxes) {
        palette.push_back(rgb(static_cast<int>(std::lround(box.sum[0] / box.weight)),
                              static_cast<int>(std::lround(box.sum[1] / box.weight)),
                              static_cast<int>(std::lround(box.sum[2] / box.weight))));
    }
    return palette;
}

// Keeps the first of equal entries and the order of the rest. The search is quadratic, which is
// cheap for palettes of at most 256 colours.
void remove_duplicates(std::vector<Rgb>& palette) {
    std::vector<Rgb> seen;
    seen.reserve(palette.size());
    for (Rgb c : palette)
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    palette.swap(seen);
}

}  // namespace

// Thins the list to about `limit` colours while roughly keeping the total weight. Colours at least
// as heavy as the interval keep their own weight; the light ones are summed in order, and the one
// that completes an interval stands for it. Weights 10, 3, 3, 3, 1 with limit 4 give an interval
// of 5 and the result 10, 5, 5, from the first, third and fifth colour.
std::vector<WeightedColour> sample_colours(std::span<const WeightedColour> colours, std::size_t limit) {
    double total = 0;
    for (const WeightedColour& c : colours) total += c.weight;
    const double interval = total / static_cast<double>(limit);
    std::vector<WeightedColour> out;
    out.reserve(limit + limit / 4);
    double running = 0;
    for (const WeightedColour& c : colours) {
        if (c.weight >= interval) {
            out.push_back(c);
            continue;
        }
        running += c.weight;
        if (running >= interval) {
            // The remainder carries over. One subtraction is enough, as both the old sum and the
            // added weight were below the interval.
            running -= interval;
            out.push_back({c.colour, static_cast<std::uint32_t>(std::max(1.0, std::round(interval)))});
        }
    }
    return out;
}

// May return fewer than max_colours entries, and none for an empty list. Colours that already fit
// are returned in their order, without their top byte.
std::vector<Rgb> quantize_colours(std::span<const WeightedColour> colours, int max_colours) {
    max_colours = std::clamp(max_colours, 1, 256);
    std::vector<Rgb> palette;
    if (colours.empty()) return palette;
    if (colours.size() <= std::size_t(max_colours)) {
        for (const WeightedColour& c : colours) palette.push_back(c.colour & 0xFFFFFF);
        remove_duplicates(palette);
        return palette;
    }
    // Wu's grid is fast whatever the number of colours but cannot cut inside a 5-bit cell.
    constexpr std::size_t kPointSplitLimit = 16384;
    // split_points sorts the points of a box up to four times per cut, which is why long lists go
    // to the grid.
    palette = colours.size() <= kPointSplitLimit ? split_points(colours, max_colours)
                                                 : WuCube(colours).palette(max_colours);

    // k-means rounds move each colour to the weighted mean of the colours it serves.
    constexpr int kRounds = 8;
    std::vector<double> sum_r, sum_g, sum_b, sum_w;
    // The search structure is rebuilt each round because the palette has moved. The rounds end
    // early once no entry changes, since further rounds would repeat the same assignment.
    for (int round = 0; round < kRounds; ++round) {
        // Many colours: the grid's buckets pay for themselves.
        NearestColour nearest(palette, colours.size() > kPointSplitLimit ? NearestColour::Use::many : NearestColour::Use::few);
        sum_r.assign(palette.size(), 0.0);
        sum_g.assign(palette.size(), 0.0);
        sum_b.assign(palette.size(), 0.0);
        sum_w.assign(palette.size(), 0.0);
        for (const WeightedColour& c : colours) {
            const auto k = static_cast<std::size_t>(nearest.find(c.colour));
            const double w = c.weight;
            sum_r[k] += w * red_of(c.colour);
            sum_g[k] += w * green_of(c.colour);
            sum_b[k] += w * blue_of(c.colour);
            sum_w[k] += w;
        }
        bool moved = false;
        for (std::size_t k = 0; k < palette.size(); ++k) {
            // An entry that serves no colour stays where it is; there is no mean to move it to.
            if (sum_w[k] <= 0) continue;
            const Rgb c = rgb(static_cast<int>(std::lround(sum_r[k] / sum_w[k])),
                              static_cast<int>(std::lround(sum_g[k] / sum_w[k])),
                              static_cast<int>(std::lround(sum_b[k] / sum_w[k])));
            if (c != palette[k]) moved = true;
            palette[k] = c;
        }
        if (!moved) break;
    }
    // Rounding to whole channel values can bring two entries together.
    remove_duplicates(palette);
    return palette;
}

std::vector<WeightedColour> error_sample(std::span<const WeightedColour> colours) {
    constexpr std::size_t kErrorColours = 8192;
    if (colours.size() > kErrorColours) return sample_colours(colours, kErrorColours);
    return {colours.begin(), colours.end()};
}

// `nearest`, if given, receives the palette index of each sample colour in order, and is left
// empty when there is nothing to measure. A `search` passed in must have been built over this same
// palette, as its results index into it.
double sample_error(std::span<const WeightedColour> sample, std::span<const Rgb> palette, std::vector<int>* nearest,
                    const NearestColour* search) {
    if (nearest) nearest->clear();
    if (palette.empty() || sample.empty()) return 0.0;
    std::optional<NearestColour> own;
    if (!search) search = &own.emplace(palette);
    double sum = 0, weight = 0;
    for (const WeightedColour& c : sample) {
        const int k = search->find(c.colour);
        if (nearest) nearest->push_back(k);
        sum += double(c.weight) * colour_distance(c.colour, palette[static_cast<std::size_t>(k)]);
        weight += c.weight;
    }
    return weight > 0 ? sum / weight : 0.0;
}

double palette_error(std::span<const WeightedColour> colours, std::span<const Rgb> palette) {
    if (palette.empty() || colours.empty()) return 0.0;
    return sample_error(error_sample(colours), palette);
}

// Measures how the error grows as the palette is cut to its first n entries. `sizes` must be in
// descending order and no larger than the palette, since an index found for one prefix is reused
// for the next. `index` may bring the nearest entries for the full palette, as sample_error gives
// them; with another length it is computed here. The result can be shorter than `sizes`.
std::vector<double> prefix_errors(std::span<const WeightedColour> sample, std::span<const Rgb> palette,
                                  std::span<const std::size_t> sizes, double limit, std::vector<int> index) {
    std::vector<double> errors;
    if (palette.empty() || sample.empty()) return errors;
    // The nearest entry within a prefix is the nearest within the longer palette whenever
    // that one lies in the prefix (the lowest index wins a tie in both).
    if (index.size() != sample.size()) {
        index.resize(sample.size());
        NearestColour nearest(palette);
        for (std::size_t i = 0; i < sample.size(); ++i) index[i] = nearest.find(sample[i].colour);
    }
    std::vector<int> distance(sample.size());
    for (std::size_t i = 0; i < sample.size(); ++i)
        distance[i] = colour_distance(sample[i].colour, palette[static_cast<std::size_t>(index[i])]);
    for (const std::size_t n : sizes) {
        if (n == 0) break;
        const std::span<const Rgb> prefix = palette.first(n);
        std::optional<NearestColour> nearest;
        double sum = 0, weight = 0;
        for (std::size_t i = 0; i < sample.size(); ++i) {
            // Only colours whose entry was cut off are searched again. Going from 256 to 128
            // entries, a colour served by entry 5 keeps its distance, while one served by entry
            // 200 gets a new entry below 128.
            if (static_cast<std::size_t>(index[i]) >= n) {
                if (!nearest) nearest.emplace(prefix);
                index[i] = nearest->find(sample[i].colour);
                distance[i] = colour_distance(sample[i].colour, prefix[static_cast<std::size_t>(index[i])]);
            }
            sum += double(sample[i].weight) * distance[i];
            weight += sample[i].weight;
        }
        errors.push_back(weight > 0 ? sum / weight : 0.0);
        // The first error above the limit is still returned, as the last element, so a caller can
        // tell a size that failed from one that was not tried.
        if (errors.back() > limit) break;
    }
    return errors;
}

}  // namespace platform
