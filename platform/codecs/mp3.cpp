#include "platform/codecs/mp3.h"

#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace platform {

namespace {

enum class MpegVersion { v1, v2, v25 };

struct Header {
    MpegVersion version = MpegVersion::v1;
    int size = 0;
    int samples = 0;
    int sample_rate = 0;
    int channels = 0;
    bool crc = false;

    bool same_stream(const Header& other) const {
        return version == other.version && sample_rate == other.sample_rate;
    }
};

std::uint8_t byte_at(QByteArrayView bytes, qint64 at) { return static_cast<std::uint8_t>(bytes[at]); }

// A layer III frame header at `at`, when the four bytes there are one. Free-format frames
// (bit-rate index 0) carry no size and are not taken.
std::optional<Header> header_at(QByteArrayView bytes, qint64 at) {
    if (at < 0 || at + 4 > bytes.size()) return {};
    const std::uint8_t b0 = byte_at(bytes, at), b1 = byte_at(bytes, at + 1);
    const std::uint8_t b2 = byte_at(bytes, at + 2), b3 = byte_at(bytes, at + 3);
    if (b0 != 0xFF || (b1 & 0xE0) != 0xE0) return {};
    const int version_bits = (b1 >> 3) & 3;
    const int layer_bits = (b1 >> 1) & 3;
    if (version_bits == 1 || layer_bits != 1) return {};  // reserved version; not layer III
    const int bitrate_index = b2 >> 4;
    const int rate_index = (b2 >> 2) & 3;
    if (bitrate_index == 0 || bitrate_index == 15 || rate_index == 3) return {};
    if ((b3 & 3) == 2) return {};  // reserved emphasis

    static const int kBitratesV1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kBitratesV2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int kRatesV1[3] = {44100, 48000, 32000};

    Header h;
    h.version = version_bits == 3 ? MpegVersion::v1 : version_bits == 2 ? MpegVersion::v2 : MpegVersion::v25;
    const bool v1 = h.version == MpegVersion::v1;
    const int divisor = v1 ? 1 : h.version == MpegVersion::v2 ? 2 : 4;
    h.sample_rate = kRatesV1[rate_index] / divisor;
    const int bitrate = 1000 * (v1 ? kBitratesV1[bitrate_index] : kBitratesV2[bitrate_index]);
    h.samples = v1 ? 1152 : 576;
    const int padding = (b2 >> 1) & 1;
    h.size = (h.samples / 8) * bitrate / h.sample_rate + padding;
    h.channels = (b3 >> 6) == 3 ? 1 : 2;
    h.crc = (b1 & 1) == 0;
    return h;
}

// Whether the frame at `at` is a VBR encoder's information frame rather than sound.
bool is_information_frame(QByteArrayView bytes, qint64 at, const Header& h) {
    const bool v1 = h.version == MpegVersion::v1;
    const int side_info = v1 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
    const qint64 xing = at + 4 + (h.crc ? 2 : 0) + side_info;
    const auto tag_at = [&](qint64 pos, const char* tag) {
        return pos + 4 <= at + h.size && bytes.sliced(pos, 4) == QByteArrayView(tag, 4);
    };
    return tag_at(xing, "Xing") || tag_at(xing, "Info") || tag_at(at + 4 + 32, "VBRI");
}

// Where the sound starts after any ID3v2 tags at the beginning.
qint64 skip_id3v2(QByteArrayView bytes) {
    qint64 pos = 0;
    while (pos + 10 <= bytes.size() && bytes.sliced(pos, 3) == QByteArrayView("ID3", 3)) {
        const std::uint8_t flags = byte_at(bytes, pos + 5);
        qint64 size = 0;
        for (int i = 6; i < 10; ++i) {
            const std::uint8_t b = byte_at(bytes, pos + i);
            if (b & 0x80) return pos;  // not a synchsafe size: not a tag
            size = (size << 7) | b;
        }
        pos += 10 + size + ((flags & 0x10) ? 10 : 0);  // a footer repeats the header
    }
    return std::min<qint64>(pos, bytes.size());
}

}  // namespace

std::vector<Mp3Frame> parse_mp3_frames(QByteArrayView bytes) {
    std::vector<Mp3Frame> frames;
    const qint64 total = bytes.size();
    qint64 pos = skip_id3v2(bytes);
    std::optional<Header> locked;  // the stream being followed, once two frames agree
    while (pos + 4 <= total) {
        const auto h = header_at(bytes, pos);
        if (!h || pos + h->size > total || (locked && !locked->same_stream(*h))) {
            locked.reset();
            ++pos;
            continue;
        }
        const qint64 next = pos + h->size;
        if (!locked && next + 4 <= total) {
            // Four bytes that look like a header prove little; the next frame must follow.
            const auto following = header_at(bytes, next);
            if (!following || !following->same_stream(*h)) {
                ++pos;
                continue;
            }
        }
        const bool first = frames.empty();
        locked = h;
        if (!(first && is_information_frame(bytes, pos, *h)))
            frames.push_back({pos, h->size, h->samples, h->sample_rate, h->channels});
        pos = next;
    }
    return frames;
}

bool is_flv(QByteArrayView bytes) {
    return bytes.size() >= 9 && bytes.first(3) == QByteArrayView("FLV", 3);
}

QByteArray mp3_from_flv(QByteArrayView flv) {
    QByteArray mp3;
    if (!is_flv(flv)) return mp3;
    const auto be24 = [&](qint64 at) {
        return (qint64(byte_at(flv, at)) << 16) | (qint64(byte_at(flv, at + 1)) << 8) | byte_at(flv, at + 2);
    };
    const qint64 total = flv.size();
    // The header's own size, then the first "previous tag size" (always 0).
    qint64 pos = qFromBigEndian<quint32>(flv.data() + 5) + qint64(4);
    while (pos + 11 <= total) {
        const std::uint8_t kind = byte_at(flv, pos);
        const qint64 size = be24(pos + 1);
        const qint64 body = pos + 11;
        if (body + size > total) break;
        const bool audio = (kind & 0x1F) == 8 && (kind & 0x20) == 0;  // not encrypted
        if (audio && size >= 1 && (byte_at(flv, body) >> 4) == 2)
            mp3.append(flv.sliced(body + 1, size - 1));
        pos = body + size + 4;  // the tag, then its "previous tag size"
    }
    return mp3;
}

}  // namespace platform
