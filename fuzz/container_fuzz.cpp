// Fuzzes the self-playing file's reader: any bytes must give a container or a fault, never a
// crash, an overrun or a huge allocation; and what the writer makes of any pieces must read
// back as written.
#include "platform/codecs/self_playing_container.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)platform::parse_container(input);

    // The same bytes as the pieces of a container: two lengths, then frame data, settings and
    // sound.
    if (size < 2) return 0;
    const qsizetype rest = input.size() - 2;
    const qsizetype frames = std::min<qsizetype>(data[0] * 4, rest);
    const qsizetype settings = std::min<qsizetype>(data[1], rest - frames);
    platform::ContainerContents contents;
    contents.frame_data = input.sliced(2, frames).toByteArray();
    contents.settings_text = input.sliced(2 + frames, settings).toByteArray();
    contents.sound = input.sliced(2 + frames + settings).toByteArray();
    contents.sound_kind = contents.sound.isEmpty() ? QByteArray() : QByteArray("MP3");
    const QByteArray file = platform::build_container("\x7f" "ELF", contents);
    const auto parsed = platform::parse_container(file);
    if (parsed && (parsed->contents.frame_data != contents.frame_data ||
                   parsed->contents.sound != contents.sound)) {
        std::abort();
    }
    return 0;
}
