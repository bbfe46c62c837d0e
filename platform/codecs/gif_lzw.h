#pragma once
// The LZW compressor of the GIF encoder. Thread: any.
#include <cstdint>
#include <vector>

namespace platform {

// How the compressor treats a full string table (4095 codes).
enum class LzwTableFull {
    clear,     // send a clear code at once (what most encoders do)
    adaptive,  // keep coding with the full table while a trial over the next pixels says it
               // beats a fresh one; clear when it stops
};

struct LzwImage {
    const std::uint8_t* primary = nullptr;      // width × height indices, rows top to bottom
    const std::uint8_t* alternative = nullptr;  // optional: a second acceptable index per pixel
    int width = 0;
    int height = 0;
    bool interlaced = false;  // rows are sent in the four passes of an interlaced image
    int min_code_size = 2;    // 2..8: covers every index coded
    int* tables_filled = nullptr;    // optional output: how often the string table filled up
};

// Compresses the indices to GIF LZW codes packed into bytes (not yet split into sub-blocks).
// Where `alternative` is given, each pixel may be coded as either of its two indices (both show
// the same colour, for example a transparent index over a pixel that did not change); the
// compressor follows both through its string table at once and sends the longest string the
// pixels can spell. The table grows as in plain LZW, so any decoder reads the result.
std::vector<std::uint8_t> lzw_compress(const LzwImage& image,
                                       LzwTableFull full = LzwTableFull::adaptive);

// The row that the n-th row sent of an interlaced image of `height` rows lands on.
int interlaced_row(int n, int height);

}  // namespace platform
