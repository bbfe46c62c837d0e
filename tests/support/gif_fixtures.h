#pragma once
// What the GIF tests of the codecs, the save window and the open and split commands share: an
// independent reading of a GIF's structure, the small committed GIFs of tests/platform/data/gif
// (see the README there), their pictures as rows of letters for readable failures, and where
// each frame of a file ends (to make damaged copies).
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QLatin1String>
#include <QRect>
#include <QString>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gif_fixtures {

// A GIF's blocks as the file states them, read straight from its bytes.
struct GifStructure {
    bool ok = false;  // every block read, up to the trailer
    int width = 0, height = 0;  // the logical screen
    std::optional<int> loop_count;  // the NETSCAPE2.0 extension's count, when there is one
    struct Frame {
        int delay = -1;  // the graphic control's, in hundredths; -1 without one
        bool transparency = false;
        int disposal = 0;
        QRect rect;
        bool local_table = false;
        bool interlaced = false;
        int min_code_size = 0;  // of its LZW data
    };
    std::vector<Frame> frames;

    std::vector<int> delays() const {
        std::vector<int> all;
        for (const Frame& frame : frames) all.push_back(frame.delay);
        return all;
    }
};

// Stops where a block runs past the end or an unknown one comes (ok stays false).
inline GifStructure read_gif_structure(const QByteArray& gif) {
    GifStructure s;
    const auto byte = [&gif](qsizetype at) { return at < gif.size() ? static_cast<unsigned char>(gif[at]) : 0; };
    const auto u16 = [&byte](qsizetype at) { return byte(at) | (byte(at + 1) << 8); };
    if (gif.size() < 13 || !gif.startsWith("GIF89a")) return s;
    s.width = u16(6);
    s.height = u16(8);
    qsizetype at = 13;
    if (byte(10) & 0x80) at += 3 * (qsizetype{2} << (byte(10) & 7));
    // Skips data sub-blocks; false when they run past the end.
    const auto skip_sub_blocks = [&] {
        while (at < gif.size()) {
            const int length = byte(at++);
            if (length == 0) return true;
            at += length;
        }
        return false;
    };
    GifStructure::Frame pending;
    while (at < gif.size()) {
        const int introducer = byte(at++);
        if (introducer == 0x3B) {
            s.ok = true;
            return s;
        }
        if (introducer == 0x21) {
            if (at >= gif.size()) return s;
            const int label = byte(at++);
            if (label == 0xF9 && at + 5 < gif.size() && byte(at) == 4) {
                pending.transparency = byte(at + 1) & 1;
                pending.disposal = (byte(at + 1) >> 2) & 7;
                pending.delay = u16(at + 2);
            } else if (label == 0xFF && at + 16 < gif.size() && byte(at) == 11 &&
                       gif.mid(at + 1, 11) == "NETSCAPE2.0" && byte(at + 12) == 3 && byte(at + 13) == 1) {
                s.loop_count = u16(at + 14);
            }
            if (!skip_sub_blocks()) return s;
        } else if (introducer == 0x2C) {
            if (at + 9 > gif.size()) return s;
            pending.rect = QRect(u16(at), u16(at + 2), u16(at + 4), u16(at + 6));
            const int flags = byte(at + 8);
            pending.local_table = flags & 0x80;
            pending.interlaced = flags & 0x40;
            at += 9;
            if (flags & 0x80) at += 3 * (qsizetype{2} << (flags & 7));
            pending.min_code_size = byte(at++);
            if (!skip_sub_blocks()) return s;
            s.frames.push_back(pending);
            pending = {};
        } else {
            return s;
        }
    }
    return s;
}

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
