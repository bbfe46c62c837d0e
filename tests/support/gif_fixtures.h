#pragma once
// What the GIF tests of the codecs and of the open and split commands share: the small committed
// GIFs of tests/platform/data/gif (see the README there), their pictures as rows of letters for
// readable failures, and where each frame of a file ends (to make damaged copies).
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QLatin1String>
#include <QString>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gif_fixtures {

// The bytes of a committed GIF; empty, with a test failure, when it is missing.
inline QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(WELKMOOR_SOURCE_DIR "/tests/platform/data/gif/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    return file.readAll();
}

// The colour of one letter of the expected pictures (0 for none of them).
inline QRgb colour_of(char letter) {
    switch (letter) {
    case 'R': return 0xFFFF0000;
    case 'G': return 0xFF00FF00;
    case 'B': return 0xFF0000FF;
    case 'W': return 0xFFFFFFFF;
    case 'K': return 0xFF000000;
    case 'Y': return 0xFFFFFF00;
    case 'M': return 0xFFFF00FF;
    case 'C': return 0xFF00FFFF;
    case 'A': return 0xFF808080;  // grey, purple and navy: the local table's
    case 'P': return 0xFF800080;
    case 'N': return 0xFF000080;
    default: return 0;
    }
}

// A picture as rows of letters, one per pixel ('?' for a colour not in the list).
inline std::vector<std::string> letters(const QImage& picture) {
    const std::string known = "RGBWKYMCAPN";
    std::vector<std::string> rows;
    for (int y = 0; y < picture.height(); ++y) {
        std::string row;
        for (int x = 0; x < picture.width(); ++x) {
            char found = '?';
            for (char c : known) {
                if (colour_of(c) == (picture.pixel(x, y) | 0xFF000000u)) found = c;
            }
            row += found;
        }
        rows.push_back(row);
    }
    return rows;
}

// Offsets just past each frame's image data (its block terminator included).
inline std::vector<qsizetype> frame_ends(const QByteArray& gif) {
    std::vector<qsizetype> ends;
    const auto byte = [&](qsizetype at) { return at < gif.size() ? static_cast<std::uint8_t>(gif[at]) : 0; };
    const auto skip_blocks = [&](qsizetype at) {
        while (at < gif.size() && byte(at) != 0) at += byte(at) + 1;
        return at + 1;
    };
    qsizetype at = 13;
    if (byte(10) & 0x80) at += 3 << ((byte(10) & 7) + 1);
    while (at < gif.size()) {
        if (byte(at) == 0x21) {
            at = skip_blocks(at + 2);
        } else if (byte(at) == 0x2C) {
            const int flags = byte(at + 9);
            at += 10;
            if (flags & 0x80) at += 3 << ((flags & 7) + 1);
            at = skip_blocks(at + 1);
            ends.push_back(at);
        } else {
            break;
        }
    }
    return ends;
}

// One damaged byte: the bits of mask flipped at offset at.
struct Flip {
    qsizetype at;
    char mask;
    const char* what;
};
inline QByteArray flipped(QByteArray bytes, const Flip& flip) {
    bytes[flip.at] = char(bytes[flip.at] ^ flip.mask);
    return bytes;
}

}  // namespace gif_fixtures
