/*
 * Walks the chunks of a RIFF/WAVE file and reports its format and where its sound data lies,
 * without loading the data. One walk serves both entry points, which differ in the read function
 * they hand it: one copies from bytes in memory, the other seeks and reads in an open file. Either
 * may return fewer bytes than asked, so the walk checks the length of each piece before using it.
 */
#include "platform/codecs/wav.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <functional>

namespace platform {

namespace {

// A "fmt " chunk larger than this is not a format but damage.
constexpr qint64 kMaxFormatChunk = 64 * 1024;

using ReadAt = std::function<QByteArray(qint64 offset, qint64 size)>;

quint16 le16(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}
quint32 le32(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

bool is_chunk_id(const QByteArray& bytes) {
    if (bytes.size() < 4) return false;
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

bool take_format(const QByteArray& body, WavInfo& info) {
    if (body.size() < 16) return false;
    info.format_chunk = body;
    info.format_tag = le16(body, 0);
    info.channels = le16(body, 2);
    // Capped so that a huge stored value cannot turn negative as an int.
    info.sample_rate = static_cast<int>(std::min<quint32>(le32(body, 4), 0x7FFFFFFF));
    info.byte_rate = static_cast<int>(std::min<quint32>(le32(body, 8), 0x7FFFFFFF));
    info.block_align = le16(body, 12);
    info.bits = le16(body, 14);
    // WAVEFORMATEXTENSIBLE: cbSize at 16, then valid bits, channel mask and the sub-format
    // GUID, whose first two bytes are the format tag it stands for.
    if (info.format_tag == kWavFormatExtensible && body.size() >= 40 && le16(body, 16) >= 22)
        info.format_tag = le16(body, 24);
    return info.channels > 0 && info.sample_rate > 0 && info.byte_rate > 0 && info.block_align > 0;
}

std::optional<WavInfo> walk(qint64 total, const ReadAt& read_at) {
    const QByteArray riff = read_at(0, 12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") return {};
    WavInfo info;
    bool have_format = false;
    bool have_data = false;
    qint64 pos = 12;
    // The two chunks may come in either order, and the walk stops once it has both, so whatever
    // follows them is not examined.
    while (pos + 8 <= total && !(have_format && have_data)) {
        const QByteArray head = read_at(pos, 8);
        if (head.size() < 8 || !is_chunk_id(head)) return {};
        // Held in 64 bits, so a size near 4 GiB cannot wrap round in the sum below and pass the
        // check.
        const qint64 size = le32(head, 4);
        const qint64 body = pos + 8;
        if (body + size > total) return {};  // truncated or damaged
        const QByteArray id = head.left(4);
        if (id == "fmt ") {
            if (have_format || size > kMaxFormatChunk) return {};
            const QByteArray format = read_at(body, size);
            if (format.size() != size || !take_format(format, info)) return {};
            have_format = true;
        } else if (id == "data" && !have_data) {
            info.data_offset = body;
            info.data_size = size;
            have_data = true;
        }
        pos = body + size;
        // Say an odd chunk ends at 49. An id found at 49 but not at 50 means no padding;
        // otherwise, also when both or neither look like ids, 50 is taken.
        if (size & 1) {
            // The padding byte, unless the writer left it out and the next chunk starts here.
            const bool next_here = pos + 8 <= total && is_chunk_id(read_at(pos, 4));
            const bool next_after_pad = pos + 9 <= total && is_chunk_id(read_at(pos + 1, 4));
            if (!(next_here && !next_after_pad)) ++pos;
        }
    }
    if (!have_format || !have_data) return {};
    // A last incomplete sample block is cut off: 1003 bytes with 4 per block become 1000.
    // take_format has made sure the divisor is not 0.
    info.data_size -= info.data_size % info.block_align;
    return info;
}

}  // namespace

std::optional<WavInfo> parse_wav(QByteArrayView bytes) {
    const qint64 total = bytes.size();
    return walk(total, [&](qint64 offset, qint64 size) {
        if (offset < 0 || offset >= total) return QByteArray();
        return bytes.sliced(offset, std::min(size, total - offset)).toByteArray();
    });
}

std::optional<WavInfo> parse_wav_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const qint64 total = file.size();
    auto info = walk(total, [&](qint64 offset, qint64 size) {
        if (!file.seek(offset)) return QByteArray();
        return file.read(size);
    });
    // parse_wav leaves the path unset, and SwfWriter::set_pcm_sound refuses a sound with an empty
    // one.
    if (info) info->path = path;
    return info;
}

}  // namespace platform
