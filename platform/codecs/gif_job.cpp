/*
 * Builds the colour tables that frames are coded with, and orders colours so that the most used
 * get the lowest entries.
 */
#include "platform/codecs/gif_job.h"

#include <algorithm>

namespace platform {

std::shared_ptr<GifPalette> make_palette(std::vector<Rgb> colours, bool with_transparency) {
    auto p = std::make_shared<GifPalette>();
    p->set(std::move(colours), with_transparency);
    return p;
}

std::vector<Rgb> by_use(const std::vector<Rgb>& colours, const std::vector<double>& use) {
    std::vector<std::size_t> order(colours.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorting places rather than colours keeps each matched to its use: uses of 5, 9, 5 give the
    // order 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return use[a] > use[b]; });
    std::vector<Rgb> out;
    out.reserve(colours.size());
    for (std::size_t i : order) out.push_back(colours[i]);
    return out;
}

}  // namespace platform
