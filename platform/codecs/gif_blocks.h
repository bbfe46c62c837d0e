#pragma once
// The blocks of a GIF file as the encoder writes them: the header with the global colour table
// and the loop extension, and each placed frame's block, its indices compressed the smallest of
// the ways tried. Thread: any; a frame's block is made on the thread that compresses it.
#include "platform/codecs/gif_encoder.h"
#include "platform/codecs/gif_job.h"

#include <QByteArray>

namespace platform {

// The signature, the logical screen, the global colour table and (when the settings ask for
// it) the loop extension.
QByteArray file_header(const GifSettings& settings, const GifPalette& global);
// The header of a file without frames: the signature and the logical screen alone.
QByteArray screen_header(const GifSettings& settings);

// Compresses a placed frame (finish_placement done) into job.bytes: its graphic control, its
// image descriptor, its own table when it has one, and its codes in sub-blocks. A frame on the
// global table gets a small table of its own when that makes it smaller.
void compress(GifJob& job, bool interlaced);

}  // namespace platform
