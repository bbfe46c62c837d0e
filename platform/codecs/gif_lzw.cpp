#include "platform/codecs/gif_lzw.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace platform {

int interlaced_row(int n, int height) {
    // Pass 1: every 8th row from 0; pass 2: every 8th from 4; pass 3: every 4th from 2;
    // pass 4: every 2nd from 1.
    const int pass1 = (height + 7) / 8;
    if (n < pass1) return n * 8;
    n -= pass1;
    const int pass2 = (height + 3) / 8;
    if (n < pass2) return 4 + n * 8;
    n -= pass2;
    const int pass3 = (height + 1) / 4;
    if (n < pass3) return 2 + n * 4;
    n -= pass3;
    return 1 + n * 2;
}

namespace {

constexpr int kMaxCode = 4095;  // codes stop one short of 4096, as giflib's own encoder does
// Pixels over which a full table and a fresh one are tried against each other.
constexpr std::size_t kTrialPixels = 8192;
// A fresh table wins the trial unless the full one is clearly smaller: a fresh table starts
// slowly and gains later, beyond the trial.
constexpr double kFreshBias = 1.1;
// Strings followed at once while pixels offer two indices.
constexpr int kMaxCandidates = 8;

// The string table: (string code, pixel) → code, open addressing, one 32-bit slot an entry
// (the key above the code; 0 is empty) so that it stays in the first-level cache; emptied slot
// by slot; and each code's first pixel. Sized to the codes an image can make (at most 4096).
class Table {
public:
    Table(int clear, std::size_t pixels) : clear_(clear) {
        while (bits_ < 14 && (std::size_t(1) << bits_) < 4 * std::min<std::size_t>(pixels + 2, 4096)) ++bits_;
        slot_.assign(std::size_t(1) << bits_, 0);
        used_.reserve(4096);
    }
    void clear() {
        for (const std::uint16_t s : used_) slot_[s] = 0;
        used_.clear();
    }
    int find(int prefix, int pixel) const {
        const std::uint32_t key = std::uint32_t(prefix) << 8 | std::uint32_t(pixel);
        const unsigned mask = (1u << bits_) - 1;
        for (unsigned s = slot_of(key);; s = (s + 1) & mask) {
            const std::uint32_t v = slot_[s];
            if (v == 0) return -1;
            if (v >> 12 == key) return static_cast<int>(v & 0xFFF);
        }
    }
    void insert(int prefix, int pixel, int code) {
        const std::uint32_t key = std::uint32_t(prefix) << 8 | std::uint32_t(pixel);
        const unsigned mask = (1u << bits_) - 1;
        unsigned s = slot_of(key);
        while (slot_[s] != 0) s = (s + 1) & mask;
        // Codes are above the clear code, so no entry is 0.
        slot_[s] = key << 12 | static_cast<std::uint32_t>(code);
        used_.push_back(static_cast<std::uint16_t>(s));
        first_[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(first_pixel(prefix));
    }
    int first_pixel(int code) const { return code < clear_ ? code : first_[static_cast<std::size_t>(code)]; }
    // Takes the last insertion back. With linear probing nothing inserted before it can lie
    // behind it on a probe path, so emptying its slot loses nothing else.
    void forget_last() { slot_[used_.back()] = 0; }

private:
    int clear_;
    int bits_ = 8;
    std::vector<std::uint32_t> slot_;
    std::vector<std::uint16_t> used_;  // the slots filled since the last clear
    std::array<std::uint8_t, 4096> first_{};
    unsigned slot_of(std::uint32_t key) const { return (key * 0x9E3779B1u) >> (32 - bits_); }
};

// The pixels in the order they are sent, each with the index it may take instead.
struct Stream {
    const std::uint8_t* a;
    const std::uint8_t* b;
    std::size_t size;
};

// The longest string of the table that the pixels from `at` can spell, each pixel taking
// either of its indices. `previous` is the string sent last: the table is about to hold it
// followed by the first pixel of this string, as code `pending` (or -1 when the table is full),
// and this string may already use that entry, as the decoder allows. Returns the code, its
// length and its first pixel.
int longest_match(const Table& table, const Stream& s, std::size_t at, int previous, int pending,
                  int& length, int& first) {
    struct Candidate {
        int code, first;
    };
    Candidate buffers[2][kMaxCandidates];
    Candidate* now = buffers[0];
    Candidate* next = buffers[1];
    int n = 0;
    now[n++] = {s.a[at], s.a[at]};
    if (s.b[at] != s.a[at]) now[n++] = {s.b[at], s.b[at]};
    const int previous_first = previous >= 0 ? table.first_pixel(previous) : -1;
    // The entry about to be made can follow `previous` with its own first pixel.
    auto extend = [&](const Candidate& c, int v) {
        const int code = table.find(c.code, v);
        if (code >= 0) return code;
        return pending >= 0 && c.code == previous && v == previous_first && c.first == previous_first ? pending : -1;
    };
    std::size_t i = at + 1;
    for (; i < s.size; ++i) {
        const int a = s.a[i], b = s.b[i];
        if (n == 1) {
            // One string: plain LZW, or its two extensions.
            const int ca = extend(now[0], a);
            if (a == b) {
                if (ca < 0) break;
                now[0].code = ca;
                continue;
            }
            const int cb = extend(now[0], b);
            if (ca >= 0 && cb >= 0) {
                now[1] = {cb, now[0].first};
                now[0].code = ca;
                n = 2;
            } else if (ca >= 0 || cb >= 0) {
                now[0].code = ca >= 0 ? ca : cb;
            } else {
                break;
            }
            continue;
        }
        // Distinct strings, each followed by one of two distinct pixels, are distinct strings
        // (the entry about to be made can follow only one of them): nothing to weed out, and
        // no string to look up once the candidates are full.
        int m = 0;
        for (int k = 0; k < n && m < kMaxCandidates; ++k) {
            const int ca = extend(now[k], a);
            if (ca >= 0) next[m++] = {ca, now[k].first};
            if (b != a && m < kMaxCandidates) {
                const int cb = extend(now[k], b);
                if (cb >= 0) next[m++] = {cb, now[k].first};
            }
        }
        if (m == 0) break;
        std::swap(now, next);
        n = m;
    }
    length = static_cast<int>(i - at);
    first = now[0].first;
    return now[0].code;
}

// The code state the decoder keeps in step with: next code and code width.
struct Codes {
    int clear, eoi, min_size;
    int next_code = 0, code_bits = 0, max_code1 = 0;

    void reset() {
        next_code = eoi + 1;
        code_bits = min_size + 1;
        max_code1 = 1 << code_bits;
    }
    // The width a code is sent with; the width grows after it once the next code to be made
    // no longer fits (the decoder, one code behind, grows at the same point).
    int send(int code) {
        const int bits = code_bits;
        if (next_code >= max_code1 && code <= kMaxCode) {
            ++code_bits;
            max_code1 = 1 << code_bits;
        }
        return bits;
    }
    bool full() const { return next_code >= kMaxCode; }
};

class Compressor {
public:
    Compressor(int min_code_size, LzwTableFull full, std::size_t pixels) : mode_(full) {
        codes_.min_size = min_code_size;
        codes_.clear = 1 << min_code_size;
        table_ = std::make_unique<Table>(codes_.clear, pixels);
        codes_.eoi = codes_.clear + 1;
        codes_.reset();
        out_.reserve(4096);
        put(codes_.clear);
    }

    void run(const Stream& s) {
        std::size_t i = 0;
        int previous = -1;  // the string sent last, whose longer form enters the table next
        std::size_t next_trial = 0;
        bool counted_full = false;
        while (i < s.size) {
            if (codes_.full() && i >= next_trial) {
                if (!counted_full) ++filled_;
                counted_full = true;
                if (mode_ == LzwTableFull::clear) {
                    put(codes_.clear);
                    codes_.reset();
                    table_->clear();
                    previous = -1;
                    counted_full = false;
                    next_trial = 0;
                } else if (fresh_table_pays(s, i)) {
                    put(codes_.clear);
                    codes_.reset();
                    previous = -1;
                    counted_full = false;
                    next_trial = 0;
                    // The trial coded these pixels from a clear as this pass would: its codes
                    // and its table are taken over, but for the last code, which the trial's
                    // end may have cut short, and the entry made with it.
                    std::swap(table_, trial_table_);
                    const std::size_t take = fresh_.size() - (i + kTrialPixels < s.size ? 1 : 0);
                    std::size_t k = 0;
                    for (; k < take && !codes_.full(); ++k) {
                        if (previous >= 0) ++codes_.next_code;
                        put(fresh_[k].code);
                        previous = fresh_[k].code;
                        i += static_cast<std::size_t>(fresh_[k].length);
                    }
                    if (k < fresh_.size() && fresh_[k].grew) table_->forget_last();
                    continue;
                } else {
                    next_trial = i + kTrialPixels;
                    // The full table no longer changes: the trial's codes are the ones to send,
                    // but for the last, which the trial's end may have cut short.
                    const std::size_t keep = kept_.size() - (next_trial < s.size ? 1 : 0);
                    for (std::size_t k = 0; k < keep; ++k) {
                        put(kept_[k].code);
                        previous = kept_[k].code;
                        i += static_cast<std::size_t>(kept_[k].length);
                    }
                    continue;
                }
            }
            const bool grows = previous >= 0 && !codes_.full();
            int length = 0, first = 0;
            const int code = longest_match(*table_, s, i, previous, grows ? codes_.next_code : -1, length, first);
            if (grows) table_->insert(previous, first, codes_.next_code++);
            put(code);
            previous = code;
            i += static_cast<std::size_t>(length);
        }
        put(codes_.eoi);
        if (bit_count_ > 0) out_.push_back(static_cast<std::uint8_t>(bits_));
    }

    std::vector<std::uint8_t> take() { return std::move(out_); }
    int filled() const { return filled_; }

private:
    LzwTableFull mode_;
    int filled_ = 0;
    Codes codes_;
    std::unique_ptr<Table> table_;
    std::unique_ptr<Table> trial_table_;  // made at the first trial
    struct Sent {
        int code, length;
    };
    std::vector<Sent> kept_;  // the last trial's codes with the full table
    struct Fresh {
        int code, length;
        bool grew;  // the step made a table entry
    };
    std::vector<Fresh> fresh_;  // and from a clear
    std::uint64_t bits_ = 0;
    int bit_count_ = 0;
    std::vector<std::uint8_t> out_;

    void put(int code) {
        const int width = codes_.send(code);
        bits_ |= std::uint64_t(code) << bit_count_;
        bit_count_ += width;
        while (bit_count_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(bits_));
            bits_ >>= 8;
            bit_count_ -= 8;
        }
    }

    // Codes the next pixels both ways without sending anything: on with the full table (which
    // no longer changes), or from a clear with an empty one. True when the empty one wins.
    bool fresh_table_pays(const Stream& s, std::size_t from) {
        const std::size_t to = std::min(s.size, from + kTrialPixels);
        const Stream window{s.a, s.b, to};
        std::uint64_t full_bits = 0, fresh_bits = 0;
        Codes on = codes_;
        kept_.clear();
        for (std::size_t i = from; i < to;) {
            int length = 0, first = 0;
            const int code = longest_match(*table_, window, i, -1, -1, length, first);
            full_bits += static_cast<std::uint64_t>(on.send(code));
            kept_.push_back({code, length});
            i += static_cast<std::size_t>(length);
        }
        Codes fresh = codes_;
        fresh_bits += static_cast<std::uint64_t>(fresh.send(fresh.clear));
        fresh.reset();
        if (!trial_table_) trial_table_ = std::make_unique<Table>(codes_.clear, kTrialPixels);
        trial_table_->clear();
        fresh_.clear();
        int last = -1;
        // Bits only add up: once past the full table's share the fresh one has lost.
        const double losing = double(full_bits) * kFreshBias;
        for (std::size_t i = from; i < to && double(fresh_bits) < losing;) {
            const bool grows = last >= 0 && !fresh.full();
            int length = 0, first = 0;
            const int code = longest_match(*trial_table_, window, i, last, grows ? fresh.next_code : -1, length, first);
            if (grows) trial_table_->insert(last, first, fresh.next_code++);
            fresh_bits += static_cast<std::uint64_t>(fresh.send(code));
            fresh_.push_back({code, length, grows});
            last = code;
            i += static_cast<std::size_t>(length);
        }
        return double(fresh_bits) < double(full_bits) * kFreshBias;
    }
};

}  // namespace

std::vector<std::uint8_t> lzw_compress(const LzwImage& image, LzwTableFull full) {
    const int min_size = image.min_code_size < 2 ? 2 : image.min_code_size > 8 ? 8 : image.min_code_size;
    const bool valid = image.width > 0 && image.height > 0 && image.primary;
    const std::size_t w = valid ? static_cast<std::size_t>(image.width) : 0;
    const std::size_t count = valid ? w * static_cast<std::size_t>(image.height) : 0;
    Compressor compressor(min_size, full, count);
    const std::uint8_t* alternative = image.alternative ? image.alternative : image.primary;
    if (!image.interlaced || image.height <= 1) {
        compressor.run({image.primary, alternative, count});
    } else {
        // The rows in the order of the four passes.
        std::vector<std::uint8_t> a(count), b(count);
        for (int n = 0; n < image.height; ++n) {
            const std::size_t y = static_cast<std::size_t>(interlaced_row(n, image.height));
            std::copy_n(image.primary + y * w, w, a.begin() + static_cast<std::ptrdiff_t>(n * w));
            std::copy_n(alternative + y * w, w, b.begin() + static_cast<std::ptrdiff_t>(n * w));
        }
        compressor.run({a.data(), b.data(), count});
    }
    if (image.tables_filled) *image.tables_filled = compressor.filled();
    return compressor.take();
}

}  // namespace platform
