#include "platform/codecs/avi_writer.h"

#include "platform/codecs/byte_writer.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace platform {

namespace {

constexpr int kMaxSide = 16384;
constexpr qint64 kMinSegmentLimit = 4 * 1024;
constexpr qint64 kMaxSegmentLimit = qint64(1) << 31;
// Slots of the super index reserved in each stream header: with 1 GiB segments, 256 GiB.
constexpr int kSuperIndexSlots = 256;
constexpr quint32 kKeyFrame = 0x10;          // AVIIF_KEYFRAME
constexpr quint32 kHasIndex = 0x10;          // AVIF_HASINDEX
constexpr quint32 kIsInterleaved = 0x100;    // AVIF_ISINTERLEAVED
constexpr quint32 kDmlhSize = 248;

// A chunk: id, size, body and the padding byte of an odd body.
void put_chunk(ByteWriter& out, const char* id, QByteArrayView body) {
    out.text(id);
    out.u32(static_cast<quint32>(body.size()));
    out.bytes(body);
    if (body.size() & 1) out.u8(0);
}

void put_list(ByteWriter& out, const char* kind, QByteArrayView body) {
    out.text("LIST");
    out.u32(static_cast<quint32>(body.size() + 4));
    out.text(kind);
    out.bytes(body);
}

quint32 clamp32(double v) {
    if (!(v > 0)) return 0;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<quint32>(std::llround(v));
}

struct Chunk {
    quint32 offset;  // of the chunk's header from the segment's "movi" id
    quint32 size;    // of the body, padding not counted
    int stream;
};

struct SuperEntry {
    quint64 offset;    // of the ix chunk in the file
    quint32 size;      // of the ix chunk, header included
    quint32 duration;  // in the stream's ticks
};

struct Stream {
    char chunk_id[5];
    char index_id[5];
    quint64 length = 0;  // ticks written: frames, or blocks of sound
    quint32 largest_chunk = 0;
    std::vector<SuperEntry> super;
};

}  // namespace

struct AviWriter::State {
    QFile file;
    QString error;
    bool begun = false;
    bool failed = false;
    bool finished = false;

    int width = 0;
    int height = 0;
    quint32 rate = 0;
    quint32 scale = 0;
    qsizetype stride = 0;  // bytes of a stored row, padded to 4
    quint32 frame_bytes = 0;
    qint64 segment_limit = 0;

    bool with_sound = false;
    WavInfo sound;
    QFile wav;
    qint64 sound_written = 0;  // bytes of samples
    quint32 sound_chunk = 0;   // bytes of about a second, whole blocks

    Stream streams[2] = {{"00db", "ix00", 0, 0, {}}, {"01wb", "ix01", 0, 0, {}}};
    qint64 header_size = 0;

    int segment = 0;            // 0 is the RIFF AVI, later ones are RIFF AVIX
    qint64 segment_start = 0;   // of the segment's "RIFF"
    qint64 movi = 0;            // of the segment's "movi" id
    std::vector<Chunk> chunks;  // of the segment being written
    bool open_dml = false;
    quint32 first_riff_size = 0;
    quint32 first_movi_size = 0;
    quint64 frames_in_first = 0;

    QByteArray row;
    QByteArray sound_buffer;

    int stream_count() const { return with_sound ? 2 : 1; }

    bool fail(const QString& text) {
        if (!failed) error = text;
        failed = true;
        return false;
    }
    bool write_failed() { return fail(QStringLiteral("write failed: ") + file.errorString()); }
    bool write(QByteArrayView bytes) {
        return file.write(bytes.data(), bytes.size()) == bytes.size() || write_failed();
    }
    bool write_u32_at(qint64 at, quint32 value) {
        const qint64 back = file.pos();
        char le[4];
        qToLittleEndian(value, le);
        return (file.seek(at) && file.write(le, 4) == 4 && file.seek(back)) || write_failed();
    }

    QByteArray header() const;
    QByteArray super_index(int s) const;
    bool start_chunk(int stream, quint32 size);
    bool end_chunk(quint32 size);
    bool write_sound_chunk();
    bool sound_due(qint64 frame) const;
    bool write_frame(const PixelView& frame);
    bool write_index_chunks();
    bool write_idx1();
    bool close_segment();
    bool next_segment();
};

// The super index of a stream (or, before the file turns OpenDML, a JUNK chunk of its size).
QByteArray AviWriter::State::super_index(int s) const {
    const Stream& stream = streams[s];
    ByteWriter body;
    body.u16(4);  // longs per entry
    body.u8(0);   // sub type
    body.u8(0);   // AVI_INDEX_OF_INDEXES
    body.u32(static_cast<quint32>(stream.super.size()));
    body.text(stream.chunk_id);
    body.zeros(12);
    for (const SuperEntry& entry : stream.super) {
        body.u64(entry.offset);
        body.u32(entry.size);
        body.u32(entry.duration);
    }
    body.zeros(16 * (kSuperIndexSlots - static_cast<qsizetype>(stream.super.size())));
    ByteWriter out;
    if (open_dml) {
        put_chunk(out, "indx", body.data);
    } else {
        put_chunk(out, "JUNK", QByteArray(body.data.size(), '\0'));
    }
    return out.data;
}

// Everything before the first frame: RIFF, hdrl and the start of movi. Its size never changes,
// so finish writes it again over the first one with the final counts.
QByteArray AviWriter::State::header() const {
    const Stream& video = streams[0];
    const Stream& audio = streams[1];
    const double frames_per_second = double(rate) / double(scale);

    ByteWriter avih;
    avih.u32(clamp32(1e6 * double(scale) / double(rate)));  // microseconds per frame
    avih.u32(clamp32(double(frame_bytes) * frames_per_second + (with_sound ? sound.byte_rate : 0)));
    avih.u32(0);  // padding granularity
    avih.u32(kHasIndex | (with_sound ? kIsInterleaved : 0));
    // With OpenDML the main header counts the first segment's frames; dmlh counts them all.
    avih.u32(static_cast<quint32>(open_dml ? frames_in_first : video.length));
    avih.u32(0);  // initial frames
    avih.u32(static_cast<quint32>(stream_count()));
    avih.u32(std::max(video.largest_chunk, audio.largest_chunk));
    avih.u32(static_cast<quint32>(width));
    avih.u32(static_cast<quint32>(height));
    avih.zeros(16);

    const auto stream_header = [](const char* type, quint32 tick_scale, quint32 tick_rate, quint64 length,
                                  quint32 buffer, quint32 sample_size, int w, int h) {
        ByteWriter strh;
        strh.text(type);
        strh.u32(0);  // no handler: uncompressed
        strh.u32(0);  // flags
        strh.u16(0);  // priority
        strh.u16(0);  // language
        strh.u32(0);  // initial frames
        strh.u32(tick_scale);
        strh.u32(tick_rate);
        strh.u32(0);  // start
        strh.u32(static_cast<quint32>(std::min<quint64>(length, 0xFFFFFFFFu)));
        strh.u32(buffer);
        strh.u32(0xFFFFFFFFu);  // default quality
        strh.u32(sample_size);
        strh.u16(0);  // frame rectangle: left, top, right, bottom
        strh.u16(0);
        strh.u16(static_cast<quint16>(w));
        strh.u16(static_cast<quint16>(h));
        return strh.data;
    };

    ByteWriter bitmap;  // BITMAPINFOHEADER: 24-bit BI_RGB, bottom-up (positive height)
    bitmap.u32(40);
    bitmap.u32(static_cast<quint32>(width));
    bitmap.u32(static_cast<quint32>(height));
    bitmap.u16(1);
    bitmap.u16(24);
    bitmap.u32(0);
    bitmap.u32(frame_bytes);
    bitmap.zeros(16);

    ByteWriter video_list;
    put_chunk(video_list, "strh", stream_header("vids", scale, rate, video.length, frame_bytes, 0, width, height));
    put_chunk(video_list, "strf", bitmap.data);
    video_list.bytes(super_index(0));

    ByteWriter hdrl;
    put_chunk(hdrl, "avih", avih.data);
    put_list(hdrl, "strl", video_list.data);
    if (with_sound) {
        // Ticks of the sound stream are blocks: dwRate / dwScale is blocks per second.
        ByteWriter audio_list;
        const auto block = static_cast<quint32>(sound.block_align);
        put_chunk(audio_list, "strh", stream_header("auds", block, static_cast<quint32>(sound.byte_rate),
                                               audio.length, audio.largest_chunk, block, 0, 0));
        put_chunk(audio_list, "strf", sound.format_chunk);
        audio_list.bytes(super_index(1));
        put_list(hdrl, "strl", audio_list.data);
    }
    ByteWriter dmlh;
    dmlh.u32(static_cast<quint32>(std::min<quint64>(video.length, 0xFFFFFFFFu)));
    dmlh.zeros(kDmlhSize - 4);
    ByteWriter odml;
    put_chunk(odml, "dmlh", dmlh.data);
    if (open_dml) {
        put_list(hdrl, "odml", odml.data);
    } else {
        put_chunk(hdrl, "JUNK", QByteArray(odml.data.size() + 4, '\0'));
    }

    ByteWriter out;
    out.text("RIFF");
    out.u32(first_riff_size);
    out.text("AVI ");
    put_list(out, "hdrl", hdrl.data);
    out.text("LIST");
    out.u32(first_movi_size);
    out.text("movi");
    return out.data;
}

bool AviWriter::State::start_chunk(int stream, quint32 size) {
    const qint64 padded = qint64(size) + (size & 1);
    // The chunk and the indexes that close the segment must stay within the limit.
    const qint64 count = static_cast<qint64>(chunks.size()) + 1;
    const qint64 indexes = 2 * 32 + 8 * count + (segment == 0 ? 8 + 16 * count : 0);
    if (!chunks.empty() && file.pos() + 8 + padded + indexes - segment_start > segment_limit) {
        if (!next_segment()) return false;
    }
    const qint64 offset = file.pos() - movi;
    if (offset > 0xFFFFFFF0) return fail(QStringLiteral("the movie segment is too large"));
    chunks.push_back({static_cast<quint32>(offset), size, stream});
    Stream& s = streams[stream];
    s.largest_chunk = std::max(s.largest_chunk, size);
    ByteWriter head;
    head.text(s.chunk_id);
    head.u32(size);
    return write(head.data);
}

bool AviWriter::State::end_chunk(quint32 size) {
    return (size & 1) == 0 || write(QByteArrayView("\0", 1));
}

bool AviWriter::State::write_sound_chunk() {
    const qint64 left = sound.data_size - sound_written;
    const auto size = static_cast<quint32>(std::min<qint64>(left, sound_chunk));
    sound_buffer.resize(size);
    if (wav.read(sound_buffer.data(), size) != size)
        return fail(QStringLiteral("the sound file cannot be read: ") + wav.errorString());
    if (!start_chunk(1, size) || !write(sound_buffer) || !end_chunk(size)) return false;
    sound_written += size;
    streams[1].length += size / static_cast<quint32>(sound.block_align);
    return true;
}

// Whether the sound written so far ends before the start of frame `frame`, so that the next
// second of sound goes in first and the sound leads the pictures by up to a second.
bool AviWriter::State::sound_due(qint64 frame) const {
    if (!with_sound || sound_written >= sound.data_size) return false;
    return double(sound_written) * double(rate) <= double(frame) * double(scale) * double(sound.byte_rate);
}

bool AviWriter::State::write_frame(const PixelView& frame) {
    while (sound_due(static_cast<qint64>(streams[0].length))) {
        if (!write_sound_chunk()) return false;
    }
    if (!start_chunk(0, frame_bytes)) return false;
    row.fill('\0', stride);
    auto* out = reinterpret_cast<unsigned char*>(row.data());
    for (int y = height - 1; y >= 0; --y) {  // bottom-up
        const std::uint32_t* in = frame.row(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = in[x];
            out[3 * x] = static_cast<unsigned char>(p);
            out[3 * x + 1] = static_cast<unsigned char>(p >> 8);
            out[3 * x + 2] = static_cast<unsigned char>(p >> 16);
        }
        if (!write(row)) return false;
    }
    ++streams[0].length;
    return end_chunk(frame_bytes);
}

// The standard indexes (ix00, ix01) of the segment's chunks, at the end of its movi list, and
// their entries in the super index.
bool AviWriter::State::write_index_chunks() {
    for (int s = 0; s < stream_count(); ++s) {
        Stream& stream = streams[s];
        ByteWriter body;
        quint32 entries = 0;
        quint64 duration = 0;
        ByteWriter list;
        for (const Chunk& chunk : chunks) {
            if (chunk.stream != s) continue;
            list.u32(chunk.offset + 8);    // of the chunk's data from the base
            list.u32(chunk.size);          // high bit clear: a key frame
            ++entries;
            duration += s == 0 ? 1 : chunk.size / static_cast<quint32>(sound.block_align);
        }
        if (entries == 0) continue;
        if (stream.super.size() >= kSuperIndexSlots) return fail(QStringLiteral("the movie is too large"));
        body.u16(2);  // longs per entry
        body.u8(0);   // sub type
        body.u8(1);   // AVI_INDEX_OF_CHUNKS
        body.u32(entries);
        body.text(stream.chunk_id);
        body.u64(static_cast<quint64>(movi));  // base offset
        body.u32(0);
        body.bytes(list.data);
        ByteWriter out;
        put_chunk(out, stream.index_id, body.data);
        stream.super.push_back({static_cast<quint64>(file.pos()), static_cast<quint32>(out.data.size()),
                                static_cast<quint32>(std::min<quint64>(duration, 0xFFFFFFFFu))});
        if (!write(out.data)) return false;
    }
    return true;
}

bool AviWriter::State::write_idx1() {
    ByteWriter out;
    out.text("idx1");
    out.u32(static_cast<quint32>(16 * chunks.size()));
    for (const Chunk& chunk : chunks) {
        out.text(streams[chunk.stream].chunk_id);
        out.u32(kKeyFrame);
        out.u32(chunk.offset);
        out.u32(chunk.size);
    }
    return write(out.data);
}

// Ends the movi list and the RIFF of the segment being written. The first segment's sizes go
// into the header, which finish writes again.
bool AviWriter::State::close_segment() {
    if (open_dml && !write_index_chunks()) return false;
    const qint64 movi_size = file.pos() - movi;
    if (segment == 0) {
        first_movi_size = static_cast<quint32>(movi_size);
        frames_in_first = streams[0].length;
        if (!write_idx1()) return false;
        first_riff_size = static_cast<quint32>(file.pos() - 8);
        return true;
    }
    return write_u32_at(movi - 4, static_cast<quint32>(movi_size)) &&
           write_u32_at(segment_start + 4, static_cast<quint32>(file.pos() - segment_start - 8));
}

bool AviWriter::State::next_segment() {
    open_dml = true;
    if (!close_segment()) return false;
    chunks.clear();
    ++segment;
    segment_start = file.pos();
    movi = segment_start + 20;
    ByteWriter out;
    out.text("RIFF");
    out.u32(0);
    out.text("AVIX");
    out.text("LIST");
    out.u32(0);
    out.text("movi");
    return write(out.data);
}

AviWriter::AviWriter() : state_(std::make_unique<State>()) {}
AviWriter::~AviWriter() = default;

bool AviWriter::begin(const QString& path, int width, int height, std::uint32_t rate, std::uint32_t scale,
                      const WavInfo* sound, qint64 segment_limit) {
    State& s = *state_;
    if (s.begun) return s.fail(QStringLiteral("the movie was already begun"));
    s.begun = true;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return s.fail(QStringLiteral("invalid frame size %1×%2").arg(width).arg(height));
    if (rate == 0 || scale == 0) return s.fail(QStringLiteral("invalid frame rate"));
    if (segment_limit < kMinSegmentLimit || segment_limit > kMaxSegmentLimit)
        return s.fail(QStringLiteral("invalid segment limit"));
    s.width = width;
    s.height = height;
    s.rate = rate;
    s.scale = scale;
    s.stride = (qsizetype(width) * 3 + 3) & ~qsizetype(3);
    s.frame_bytes = static_cast<quint32>(s.stride * height);
    s.segment_limit = segment_limit;

    if (sound) {
        if (sound->format_chunk.size() < 16 || sound->block_align <= 0 || sound->byte_rate <= 0)
            return s.fail(QStringLiteral("invalid sound format"));
        s.with_sound = true;
        s.sound = *sound;
        s.sound.data_size -= s.sound.data_size % s.sound.block_align;
        s.wav.setFileName(sound->path);
        if (!s.wav.open(QIODevice::ReadOnly) || !s.wav.seek(sound->data_offset))
            return s.fail(QStringLiteral("the sound file cannot be read: ") + s.wav.errorString());
        const quint32 block = static_cast<quint32>(s.sound.block_align);
        s.sound_chunk = std::max(block, static_cast<quint32>(s.sound.byte_rate) / block * block);
    }

    s.file.setFileName(path);
    if (!s.file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return s.fail(QStringLiteral("cannot create the file: ") + s.file.errorString());
    const QByteArray header = s.header();
    s.header_size = header.size();
    s.segment_start = 0;
    s.movi = header.size() - 4;
    return s.write(header);
}

bool AviWriter::add_frame(const PixelView& frame) {
    State& s = *state_;
    if (s.failed) return false;
    if (!s.begun || s.finished) return s.fail(QStringLiteral("the movie is not open"));
    if (frame.empty() || frame.width != s.width || frame.height != s.height)
        return s.fail(QStringLiteral("the frame's size differs from the movie's"));
    return s.write_frame(frame);
}

bool AviWriter::add_frame(const QImage& frame) {
    if (frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32)
        return add_frame(view_of(frame));
    return add_frame(view_of(frame.convertToFormat(QImage::Format_RGB32)));
}

bool AviWriter::finish() {
    State& s = *state_;
    if (s.failed) return false;
    if (!s.begun || s.finished) return s.fail(QStringLiteral("the movie is not open"));
    s.finished = true;
    while (s.with_sound && s.sound_written < s.sound.data_size) {
        if (!s.write_sound_chunk()) return false;
    }
    if (!s.close_segment()) return false;
    const QByteArray header = s.header();
    if (header.size() != s.header_size) return s.fail(QStringLiteral("internal error: header size changed"));
    if (!s.file.seek(0) || !s.write(header)) return s.write_failed();
    if (!s.file.flush()) return s.write_failed();
    s.file.close();
    if (s.file.error() != QFileDevice::NoError) return s.write_failed();
    return true;
}

const QString& AviWriter::error() const { return state_->error; }
qint64 AviWriter::frame_count() const { return static_cast<qint64>(state_->streams[0].length); }

}  // namespace platform
