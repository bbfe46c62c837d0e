#include "platform/codecs/gif_lzw.h"

#include <algorithm>
#include <array>
#include <memory>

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
constexpr int kSlotBits = 14;
constexpr int kSlots = 1 << kSlotBits;
// Pixels over which a full table and a fresh one are tried against each other.
#include <cstdlib>
const std::size_t kTrialPixels = getenv("LZW_W") ? atoi(getenv("LZW_W")) : 8192;
const double kBias = getenv("LZW_B") ? atof(getenv("LZW_B")) : 1.1;

// The string table: (prefix code, pixel) → code, open addressing, emptied by a new epoch.
class Table {
public:
    Table() : key_(kSlots), code_(kSlots), epoch_(kSlots, 0) {}
    void clear() {
        if (++current_ == 0) {
            std::fill(epoch_.begin(), epoch_.end(), 0);
            current_ = 1;
        }
    }
    int find(int prefix, int pixel) const {
        const std::uint32_t key = (std::uint32_t(prefix) << 8 | std::uint32_t(pixel)) + 1;
        for (unsigned s = slot_of(key);; s = (s + 1) & (kSlots - 1)) {
            if (epoch_[s] != current_) return -1;
            if (key_[s] == key) return code_[s];
        }
    }
    void insert(int prefix, int pixel, int code) {
        const std::uint32_t key = (std::uint32_t(prefix) << 8 | std::uint32_t(pixel)) + 1;
        unsigned s = slot_of(key);
        while (epoch_[s] == current_) s = (s + 1) & (kSlots - 1);
        epoch_[s] = current_;
        key_[s] = key;
        code_[s] = static_cast<std::uint16_t>(code);
    }

private:
    std::vector<std::uint32_t> key_;
    std::vector<std::uint16_t> code_;
    std::vector<std::uint16_t> epoch_;
    std::uint16_t current_ = 1;
    static unsigned slot_of(std::uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kSlotBits); }
};

// The pixels in the order they are sent, each with the index it may take instead.
struct Stream {
    const std::uint8_t* a;
    const std::uint8_t* b;
    std::size_t size;
};

// The code state shared by the real coder and its trials: next code, code width, and the
// string being built.
struct Coder {
    int clear, eoi, min_size;
    int next_code = 0, code_bits = 0, max_code1 = 0;
    int prefix = 0, last = 0;

    void reset() {
        next_code = eoi + 1;
        code_bits = min_size + 1;
        max_code1 = 1 << code_bits;
    }
    // The width a code is sent with, and the width's growth after it, as the decoder sees it:
    // the width grows once the next code to be made no longer fits.
    int send(int code) {
        const int bits = code_bits;
        if (next_code >= max_code1 && code <= kMaxCode) {
            ++code_bits;
            max_code1 = 1 << code_bits;
        }
        return bits;
    }
    bool full() const { return next_code >= kMaxCode; }

    // Takes pixel i into the string. When the string cannot grow, sends its code through
    // `emit` (before the table grows, which the code width depends on), adds the longer
    // string to the table unless it is full, and starts a new string.
    template <typename Emit>
    void step(Table& table, const Stream& s, std::size_t i, Emit&& emit) {
        const int a = s.a[i], b = s.b[i];
        int code = table.find(prefix, a);
        int chosen = a;
        if (code < 0 && b != a) {
            code = table.find(prefix, b);
            chosen = b;
        }
        if (code >= 0) {
            prefix = code;
            last = chosen;
            return;
        }
        // No string goes on: send the prefix and start a new string, preferring the index
        // that continues a run.
        chosen = (b != a && b == last) ? b : a;
        emit(prefix);
        if (!full()) table.insert(prefix, chosen, next_code++);
        prefix = last = chosen;
    }
    void start(const Stream& s, std::size_t i) {
        const int a = s.a[i], b = s.b[i];
        prefix = last = (b != a && b == last) ? b : a;
    }
};

class Compressor {
public:
    Compressor(int min_code_size, LzwTableFull full) : mode_(full) {
        coder_.min_size = min_code_size;
        coder_.clear = 1 << min_code_size;
        coder_.eoi = coder_.clear + 1;
        coder_.reset();
        out_.reserve(4096);
        put(coder_.clear);
    }

    void run(const Stream& s) {
        if (s.size == 0) {
            put(coder_.eoi);
            flush_bits();
            return;
        }
        coder_.start(s, 0);
        std::size_t next_trial = 0;
        for (std::size_t i = 1; i < s.size; ++i) {
            if (coder_.full() && i >= next_trial) {
                if (mode_ == LzwTableFull::clear || fresh_table_pays(s, i)) {
                    // Send the string so far and begin again with an empty table.
                    put(coder_.prefix);
                    put(coder_.clear);
                    coder_.reset();
                    table_.clear();
                    coder_.start(s, i);
                    continue;
                }
                next_trial = i + kTrialPixels;
            }
            coder_.step(table_, s, i, [this](int code) { put(code); });
        }
        put(coder_.prefix);
        put(coder_.eoi);
        flush_bits();
    }

    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    LzwTableFull mode_;
    Coder coder_;
    Table table_;
    Table trial_table_;
    std::uint64_t bits_ = 0;
    int bit_count_ = 0;
    std::vector<std::uint8_t> out_;

    void put(int code) {
        const int width = coder_.send(code);
        bits_ |= std::uint64_t(code) << bit_count_;
        bit_count_ += width;
        while (bit_count_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(bits_));
            bits_ >>= 8;
            bit_count_ -= 8;
        }
    }
    void flush_bits() {
        if (bit_count_ > 0) out_.push_back(static_cast<std::uint8_t>(bits_));
        bit_count_ = 0;
        bits_ = 0;
    }

    // Codes the next pixels both ways, without sending anything: on with the full table, or
    // from a clear with an empty one. True when the empty one is smaller.
    bool fresh_table_pays(const Stream& s, std::size_t from) {
        const std::size_t to = std::min(s.size, from + kTrialPixels);
        std::uint64_t full_bits = 0, fresh_bits = 0;
        Coder on = coder_;
        for (std::size_t i = from; i < to; ++i)  // a full table is not changed
            on.step(table_, s, i, [&](int code) { full_bits += static_cast<std::uint64_t>(on.send(code)); });
        full_bits += static_cast<std::uint64_t>(on.code_bits);

        Coder fresh = coder_;
        fresh_bits += static_cast<std::uint64_t>(fresh.send(fresh.prefix));
        fresh_bits += static_cast<std::uint64_t>(fresh.send(fresh.clear));
        fresh.reset();
        trial_table_.clear();
        fresh.start(s, from);
        for (std::size_t i = from + 1; i < to; ++i)
            fresh.step(trial_table_, s, i, [&](int code) { fresh_bits += static_cast<std::uint64_t>(fresh.send(code)); });
        fresh_bits += static_cast<std::uint64_t>(fresh.code_bits);
        return double(fresh_bits) < double(full_bits) * kBias;
    }
};

}  // namespace

std::vector<std::uint8_t> lzw_compress(const LzwImage& image, LzwTableFull full) {
    const int min_size = image.min_code_size < 2 ? 2 : image.min_code_size > 8 ? 8 : image.min_code_size;
    Compressor compressor(min_size, full);
    const bool valid = image.width > 0 && image.height > 0 && image.primary;
    const std::size_t w = valid ? static_cast<std::size_t>(image.width) : 0;
    const std::size_t count = valid ? w * static_cast<std::size_t>(image.height) : 0;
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
    return compressor.take();
}

}  // namespace platform
