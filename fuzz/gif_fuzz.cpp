// Fuzzes the GIF reader that opening and splitting a GIF use: any bytes must give frames or an
// error, never a crash, an overrun or a leak; every frame is the whole screen, and a failed read
// hands over no frames.
#include "platform/codecs/gif_decoder.h"

#include <QByteArrayView>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

int u16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

// The screen's area as the reader will size it: the header's, or for a screen of no size the
// first frame's extent. Only an estimate to keep each run small; a wrong guess costs memory,
// not correctness.
std::int64_t screen_area(const std::uint8_t* data, std::size_t size) {
    if (size < 13) return 0;
    std::int64_t width = u16(data + 6);
    std::int64_t height = u16(data + 8);
    if (width > 0 && height > 0) return width * height;
    std::size_t at = 13;
    if (data[10] & 0x80) at += std::size_t(3) << ((data[10] & 7) + 1);
    while (at < size) {
        if (data[at] == 0x2C) {
            if (at + 9 > size) return 0;
            width = std::min(16385, u16(data + at + 1) + u16(data + at + 5));
            height = std::min(16385, u16(data + at + 3) + u16(data + at + 7));
            return width * height;
        }
        if (data[at] != 0x21) return 0;
        at += 2;
        while (at < size && data[at] != 0) at += data[at] + 1u;
        ++at;
    }
    return 0;
}

// Pixels a run may hold or touch: each frame held whole, or composited one after another.
constexpr std::int64_t kMaxScreenPixels = std::int64_t(1) << 24;
constexpr std::int64_t kMaxHeldPixels = std::int64_t(1) << 24;
constexpr std::int64_t kMaxWorkPixels = std::int64_t(1) << 26;
// The smallest frame takes a dozen bytes (descriptor, code size, data, terminator).
constexpr std::int64_t kMinFrameBytes = 12;

void check_frame(const QImage& screen, const QRect& rect) {
    if (screen.format() != QImage::Format_RGB32) std::abort();
    if (!screen.rect().contains(rect) && !rect.isEmpty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::int64_t area = std::max<std::int64_t>(1, screen_area(data, size));
    if (area > kMaxScreenPixels) return 0;
    const std::int64_t most_frames = static_cast<std::int64_t>(size) / kMinFrameBytes + 1;

    if (area * most_frames <= kMaxHeldPixels) {
        // What opening a GIF does: the whole animation at once.
        const platform::DecodedGif gif = platform::decode_gif(input);
        if (gif.ok()) {
            if (gif.frames.size() != static_cast<std::size_t>(gif.frame_count)) std::abort();
            if (gif.rects.size() != gif.frames.size() || gif.delays_hundredths.size() != gif.frames.size())
                std::abort();
            for (std::size_t i = 0; i < gif.frames.size(); ++i) {
                if (gif.frames[i].size() != QSize(gif.width, gif.height)) std::abort();
                check_frame(gif.frames[i], gif.rects[i]);
            }
        } else if (!gif.frames.empty() || gif.frame_count != 0) {
            std::abort();
        }
        return 0;
    }

    // Many frames on a large screen: streamed, each screen dropped once seen, up to a budget.
    std::int64_t work = 0;
    (void)platform::read_gif(input, [&](const QImage& screen, const QRect& rect, int delay) {
        if (delay < 0 || delay > 65535) std::abort();
        check_frame(screen, rect);
        work += area;
        return work < kMaxWorkPixels;
    });
    return 0;
}
