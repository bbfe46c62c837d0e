/*
 * Writes a movie to disk tag by tag: begin puts down the header, the optional sound call adds a
 * stream head, pictures add definitions, placements and frames, and finish appends the end tag and
 * goes back to fill in length and frame count. Everything hangs on State, which holds the open
 * file, the count of movie frames against the pictures' time, the table of shapes already defined
 * and the position in the sound. Calls must come in that order, and flags in State enforce it. A
 * failure through fail() ends the movie for good, while refuse() rejects one argument and leaves
 * the movie usable.
 */
#include "platform/codecs/swf_writer.h"

#include "platform/codecs/byte_writer.h"
#include "platform/codecs/digest.h"
#include "platform/codecs/mp3.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

constexpr int kVersion = 8;
// 16384 pixels are 327680 twips, which need 20 signed bits, well inside the 5-bit width that
// put_rect writes in front of its fields.
constexpr int kMaxSide = 16384;
constexpr int kTwips = 20;  // per pixel
constexpr quint16 kDepth = 1;
constexpr int kMaxCharacterId = 65535;
// The header holds the length in 32 bits and finish casts to that without a check of its own, so
// tag must stop the movie before this size.
constexpr qint64 kMaxFileSize = 0xFFFFFFFFll;

enum Tag : quint16 {
    kEnd = 0,
    kShowFrame = 1,
    kDefineShape = 2,
    kSetBackgroundColor = 9,
    kSoundStreamBlock = 19,
    kPlaceObject2 = 26,
    kDefineBitsLossless2 = 36,
    kSoundStreamHead2 = 45,
    kFileAttributes = 69,
};

constexpr int kFormatArgb = 5;            // DefineBitsLossless2: 32-bit ARGB
constexpr int kFillClippedBitmap = 0x43;  // clipped, not smoothed: pixels stay sharp
constexpr int kSoundMp3 = 2;
constexpr int kSoundPcmLittleEndian = 3;

// Bit fields, most significant bit first, as the format packs its records.
class Bits {
public:
    explicit Bits(QByteArray& out) : out_(out) {}
    // A last partial byte reaches the array only here or in align, so a Bits object must end
    // before anyone else appends to the array or reads it.
    ~Bits() { align(); }
    void put(quint32 value, int count) {
        // Bits above count are dropped, which is what lets put_signed pass a two's complement
        // value straight through: -1 in 2 bits goes out as 11.
        for (int i = count - 1; i >= 0; --i) {
            byte_ = static_cast<quint8>((byte_ << 1) | ((value >> i) & 1));
            if (++used_ == 8) flush();
        }
    }
    void put_signed(qint32 value, int count) { put(static_cast<quint32>(value), count); }
    void align() {
        if (used_ == 0) return;
        // Moves the bits to the top of the byte and fills up with zeros: 101 becomes 10100000.
        byte_ = static_cast<quint8>(byte_ << (8 - used_));
        flush();
    }

private:
    void flush() {
        out_.append(static_cast<char>(byte_));
        byte_ = 0;
        used_ = 0;
    }
    QByteArray& out_;
    quint8 byte_ = 0;
    int used_ = 0;
};

// Bits of a signed field that holds value.
int signed_bits(qint32 value) {
    // The complement gives the magnitude bits of a negative number without the overflow that
    // negating the lowest value would cause. The count starts at 1 for the sign: 20 has 5
    // magnitude bits and needs 6, while 0 and -1 need 1.
    quint32 magnitude = static_cast<quint32>(value < 0 ? ~value : value);
    int bits = 1;
    while (magnitude) {
        ++bits;
        magnitude >>= 1;
    }
    return bits;
}

void put_rect(QByteArray& out, qint32 x_max, qint32 y_max) {
    // One width serves all four fields, so the larger side decides. For 100×50 pixels the sides
    // are 2000 and 1000 twips: 2000 needs 12 bits, and 5 + 4 × 12 = 53 bits pad to 7 bytes.
    const int bits = std::max(signed_bits(x_max), signed_bits(y_max));
    Bits b(out);
    b.put(static_cast<quint32>(bits), 5);
    b.put_signed(0, bits);
    b.put_signed(x_max, bits);
    b.put_signed(0, bits);
    b.put_signed(y_max, bits);
}

// A matrix scaling by `scale` (1.0 leaves no fields set at all).
void put_matrix(QByteArray& out, int scale) {
    Bits b(out);
    if (scale != 1) {
        // A scale of 20 becomes 1310720, which takes 22 bits with its sign. The same number goes
        // out twice, for x and for y.
        const qint32 fixed = scale << 16;  // 16.16
        const int bits = signed_bits(fixed);
        b.put(1, 1);
        b.put(static_cast<quint32>(bits), 5);
        b.put_signed(fixed, bits);
        b.put_signed(fixed, bits);
    } else {
        // Without a scale the record is 1 + 1 + 5 = 7 zero bits, padded to a single zero byte.
        b.put(0, 1);
    }
    b.put(0, 1);  // no rotation
    b.put(0, 5);  // no translation
}

// Straight edges along one axis; an edge holds at most 17 signed bits, so long sides split.
void put_edges(Bits& b, qint32 length, bool vertical) {
    // A length of 0 writes nothing. The longest side, 327680 twips, becomes five edges of 65535
    // and one of 5.
    while (length != 0) {
        const qint32 step = std::clamp<qint32>(length, -65535, 65535);
        // The format stores the width less 2, hence the minimum of 2. A step of 65535 takes 17
        // bits and is stored as 15, the most that 4 bits hold.
        const int bits = std::max(2, signed_bits(step));
        b.put(1, 1);  // edge
        b.put(1, 1);  // straight
        b.put(static_cast<quint32>(bits - 2), 4);
        b.put(0, 1);  // not a general line
        b.put(vertical ? 1 : 0, 1);
        b.put_signed(step, bits);
        length -= step;
    }
}

// Gives the format's 2-bit rate code, or -1 for a rate it cannot express. 5512 and 5513 are both
// roundings of 5512.5 Hz. Callers must rule out -1 before write_sound_head shifts the code into
// its bytes.
int sound_rate_code(int sample_rate) {
    switch (sample_rate) {
    case 5512:
    case 5513: return 0;
    case 11025: return 1;
    case 22050: return 2;
    case 44100: return 3;
    default: return -1;
    }
}

enum class Sound { none, mp3, pcm };

}  // namespace

struct SwfWriter::State {
    QFile file;
    QString error;
    bool begun = false;
    bool failed = false;
    bool finished = false;

    // 25 frames per second are stored as 6400. The sound and timing sums divide by this or scale
    // with it, so begin refuses a rate that rounds to 0.
    quint16 rate = 0;  // 8.8 fixed point
    qint64 frame_count_at = 0;
    int frames = 0;
    // Sum of the delays asked for, kept unrounded; frames is what was really written. Comparing
    // the two totals keeps rounding errors from piling up.
    qint64 elapsed_ms = 0;
    int pictures = 0;

    int next_id = 1;
    quint16 shown = 0;  // the shape at the depth, 0 for none
    QHash<QString, quint16> shapes;  // by size and pixel digest

    Sound sound = Sound::none;
    int sample_rate = 0;
    // The entries of mp3_frames are offsets into exactly these bytes, so the two must be replaced
    // together.
    QByteArray mp3;
    std::vector<Mp3Frame> mp3_frames;
    size_t next_mp3 = 0;
    qint64 samples_out = 0;  // samples (per channel) written into blocks
    QFile wav;
    qint64 wav_samples = 0;
    int block_align = 0;

    // The first text stays, so a later symptom cannot hide the cause. Returning false lets callers
    // leave with one statement.
    bool fail(const QString& text) {
        if (!failed) error = text;
        failed = true;
        return false;
    }
    // Leaves failed unset, so it suits only checks made before anything is written or counted for
    // the call.
    bool refuse(const QString& text) {
        error = text;
        return false;
    }
    bool write_failed() { return fail(QStringLiteral("write failed: ") + file.errorString()); }
    bool write(QByteArrayView bytes) {
        return file.write(bytes.data(), bytes.size()) == bytes.size() || write_failed();
    }
    bool tag(quint16 code, QByteArrayView body, bool long_form = false) {
        // 6 is the longest tag header: 2 bytes of code and length, then 4 more for a long length.
        if (file.pos() + 6 + body.size() > kMaxFileSize) return fail(QStringLiteral("the movie is too large"));
        ByteWriter out;
        // A short header packs the code above a 6-bit length: a first placement, code 26 with 6
        // bytes, gives 0x0686. The length 0x3F marks the long form, so a body of 63 bytes already
        // needs it.
        if (body.size() < 0x3F && !long_form) {
            out.u16(static_cast<quint16>((code << 6) | body.size()));
        } else {
            out.u16(static_cast<quint16>((code << 6) | 0x3F));
            out.u32(static_cast<quint32>(body.size()));
        }
        return write(out.data) && write(body);
    }

    // First sample of movie frame `frame` at the stored frame rate.
    qint64 frame_start_sample(qint64 frame) const { return frame * sample_rate * 256 / rate; }

    bool check_sound_settable() {
        if (failed) return false;
        if (!begun || finished) return fail(QStringLiteral("the movie is not open"));
        // A refused sound leaves this at none, so another one can still be tried.
        if (sound != Sound::none || pictures > 0)
            return refuse(QStringLiteral("the sound must be set once, before the first picture"));
        return true;
    }
    bool write_sound_head(int compression, int channels) {
        // Reads sample_rate from the state, so both sound setters store it before they call this.
        const int code = sound_rate_code(sample_rate);
        const int stereo = channels == 2 ? 1 : 0;
        ByteWriter body;
        body.u8(static_cast<quint8>((code << 2) | (1 << 1) | stereo));  // playback: 16-bit
        // For 44.1 kHz stereo the code is 3: the playback byte is 0x0F, and this one is 0x2F for
        // MP3.
        body.u8(static_cast<quint8>((compression << 4) | (code << 2) | (1 << 1) | stereo));
        // Rounded to the nearest sample, 1838 for 44100 Hz at 24 frames per second. The cap below
        // matters for PCM at very low frame rates: at 0.5 it would be 88200.
        const qint64 per_frame = (qint64(sample_rate) * 256 + rate / 2) / rate;
        body.u16(static_cast<quint16>(std::min<qint64>(per_frame, 0xFFFF)));
        if (compression == kSoundMp3) body.u16(0);  // latency seek
        return tag(kSoundStreamHead2, body.data);
    }
    bool write_sound_block(qint64 frame);
    bool add(const PixelView& picture, int delay_ms);
    quint16 define_picture(const PixelView& picture, bool& ok);
};

// The sound of one movie frame. MP3 goes in whole frames: those that end by the next movie
// frame's start, with the seek count saying how far into them this movie frame starts.
bool SwfWriter::State::write_sound_block(qint64 frame) {
    const qint64 start = frame_start_sample(frame);
    const qint64 end = frame_start_sample(frame + 1);
    ByteWriter body;
    if (sound == Sound::mp3) {
        // At 44100 Hz and 12 frames per second a movie frame is 3675 samples. Frame 0 takes three
        // MP3 frames of 1152, 3456 samples, with seek 0. Frame 1 starts at 3675, so its seek is
        // 219, and three more bring samples_out to 6912.
        const qint64 seek = start - samples_out;
        size_t last = next_mp3;
        qint64 samples = 0;
        while (last < mp3_frames.size() && samples_out + samples + mp3_frames[last].samples <= end) {
            samples += mp3_frames[last].samples;
            ++last;
        }
        // No whole MP3 frame ends in time, so the movie frame gets no block and the sound waits.
        // At 60 frames per second, frame 0 ends at sample 735 and stays without one; frame 1 ends
        // at 1470 and takes the first 1152.
        if (last == next_mp3) return true;
        body.u16(static_cast<quint16>(samples));
        body.u16(static_cast<quint16>(static_cast<qint16>(seek)));
        for (size_t i = next_mp3; i < last; ++i) body.bytes(QByteArrayView(mp3).sliced(mp3_frames[i].offset, mp3_frames[i].size));
        next_mp3 = last;
        samples_out += samples;
    } else if (sound == Sound::pcm) {
        // The sound may end inside a movie frame, which then gets a shorter block; later frames
        // get none. Reading runs straight on from where the last block stopped, so nothing else
        // may move the file's position.
        const qint64 count = std::min(end, wav_samples) - samples_out;
        if (count <= 0) return true;
        QByteArray& data = body.data;
        data.resize(count * block_align);
        if (wav.read(data.data(), data.size()) != data.size())
            return fail(QStringLiteral("the sound file cannot be read: ") + wav.errorString());
        samples_out += count;
    } else {
        return true;
    }
    return tag(kSoundStreamBlock, body.data, true);
}

// The bitmap and the shape that draws it, or the shape of an equal picture defined before.
quint16 SwfWriter::State::define_picture(const PixelView& picture, bool& ok) {
    ok = true;
    const int w = picture.width;
    const int h = picture.height;
    QByteArray argb(qsizetype(w) * h * 4, Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(argb.data());
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* in = picture.row(y);
        for (int x = 0; x < w; ++x) {
            // Forcing the alpha before the digest makes pictures that differ in alpha alone count
            // as equal. Big-endian order puts alpha first: 0x00112233 is stored as FF 11 22 33.
            qToBigEndian<quint32>(in[x] | 0xFF000000u, out);
            out += 4;
        }
    }
    // The size belongs in the key because a 2×8 and a 4×4 picture can have the same bytes.
    const QString key = QStringLiteral("%1x%2:").arg(w).arg(h) + digest_text(argb);
    if (const auto found = shapes.constFind(key); found != shapes.constEnd()) return found.value();
    // Each new picture takes two ids, one for the bitmap and one for the shape. Starting from 1,
    // that leaves room for 32767 different pictures.
    if (next_id + 1 > kMaxCharacterId) {
        ok = fail(QStringLiteral("the movie has too many different pictures"));
        return 0;
    }

    // compressBound is the worst case, so the buffer cannot be too small; compress2 then
    // overwrites packed_size with the real length.
    uLongf packed_size = compressBound(static_cast<uLong>(argb.size()));
    QByteArray packed(static_cast<qsizetype>(packed_size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(argb.constData()),
                  static_cast<uLong>(argb.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
        ok = fail(QStringLiteral("the picture cannot be compressed"));
        return 0;
    }
    // The pixels are no longer needed once packed and digested; freeing them here keeps them from
    // sitting beside the copies made below.
    argb.clear();
    packed.truncate(static_cast<qsizetype>(packed_size));

    const auto bitmap_id = static_cast<quint16>(next_id++);
    const auto shape_id = static_cast<quint16>(next_id++);
    ByteWriter bitmap;
    bitmap.u16(bitmap_id);
    bitmap.u8(kFormatArgb);
    bitmap.u16(static_cast<quint16>(w));
    bitmap.u16(static_cast<quint16>(h));
    bitmap.bytes(packed);
    packed.clear();
    if (!tag(kDefineBitsLossless2, bitmap.data, true)) {
        ok = false;
        return 0;
    }

    ByteWriter shape;
    shape.u16(shape_id);
    put_rect(shape.data, w * kTwips, h * kTwips);
    shape.u8(1);  // one fill style: the bitmap, one pixel per 20 twips
    shape.u8(kFillClippedBitmap);
    shape.u16(bitmap_id);
    put_matrix(shape.data, kTwips);
    shape.u8(0);  // no line styles
    {
        // The inner scope ends this object, and so pads its last byte, before tag reads
        // shape.data.
        Bits b(shape.data);
        // These two widths govern the style change below: a fill index takes 1 bit there and a
        // line index none.
        b.put(1, 4);  // fill style index bits
        b.put(0, 4);  // line style index bits
        // Select fill 1 at the origin, then go round clockwise: the inside is on the right.
        b.put(0, 1);  // style change
        b.put(0, 1);  // no new styles
        b.put(0, 1);  // no line style
        b.put(1, 1);  // fill style 1
        b.put(0, 1);  // no fill style 0
        b.put(1, 1);  // move to
        b.put(1, 5);
        b.put_signed(0, 1);
        b.put_signed(0, 1);
        b.put(1, 1);  // fill style 1 = the bitmap
        // The four sides must add up to zero to close the outline. A 2×1 picture goes 40 twips
        // right, 20 down, 40 left and 20 up.
        put_edges(b, w * kTwips, false);
        put_edges(b, h * kTwips, true);
        put_edges(b, -w * kTwips, false);
        put_edges(b, -h * kTwips, true);
        b.put(0, 6);  // end of shape
    }
    if (!tag(kDefineShape, shape.data)) {
        ok = false;
        return 0;
    }
    // Entered only after both tags are written, so the table cannot name a shape that the file
    // lacks.
    shapes.insert(key, shape_id);
    return shape_id;
}

bool SwfWriter::State::add(const PixelView& picture, int delay_ms) {
    if (failed) return false;
    if (!begun || finished) return fail(QStringLiteral("the movie is not open"));
    if (picture.empty() || picture.width > kMaxSide || picture.height > kMaxSide)
        return refuse(QStringLiteral("invalid picture size"));

    // Movie frames that bring the movie's time to the pictures' time, at least one.
    const qint64 elapsed = elapsed_ms + std::max(0, delay_ms);
    // Rounds to the nearest frame; 128000 is half the divisor. At 12 frames per second (3072),
    // pictures of 100 ms are due at frames 1, 2, 4, 5 and 6, so the third is held for two frames
    // and the others for one.
    const qint64 due = (elapsed * rate + 128000) / 256000;
    // Very short delays push the movie ahead, as every picture gets a frame; later pictures then
    // get a single frame until their time has caught up.
    const qint64 count = std::max<qint64>(1, due - frames);
    if (frames + count > kSwfMaxFrames)
        return fail(QStringLiteral("the movie would have more than %1 frames").arg(kSwfMaxFrames));
    elapsed_ms = elapsed;
    ++pictures;

    bool ok = true;
    const quint16 shape = define_picture(picture, ok);
    if (!ok) return false;
    // A picture equal to the one on display needs no placement, just more frames. Ids start at 1,
    // so the first picture always differs from the initial 0.
    if (shape != shown) {
        ByteWriter place;
        // Has matrix and character; after the first picture also "move", which replaces the
        // character at the depth.
        place.u8(static_cast<quint8>(0x06 | (shown != 0 ? 0x01 : 0x00)));
        place.u16(kDepth);
        place.u16(shape);
        put_matrix(place.data, 1);
        if (!tag(kPlaceObject2, place.data)) return false;
        shown = shape;
    }
    for (qint64 i = 0; i < count; ++i) {
        // The sound must come before the ShowFrame that closes its frame. frames is still the
        // index of the frame being written here, so it goes up last.
        if (!write_sound_block(frames) || !tag(kShowFrame, {})) return false;
        ++frames;
    }
    return true;
}

SwfWriter::SwfWriter() : state_(std::make_unique<State>()) {}
SwfWriter::~SwfWriter() = default;

bool SwfWriter::begin(const QString& path, int width, int height, double frame_rate, std::uint32_t background) {
    State& s = *state_;
    if (s.begun) return s.fail(QStringLiteral("the movie was already begun"));
    // Set before the checks, so a begin that failed cannot be tried again on the same writer.
    s.begun = true;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return s.fail(QStringLiteral("invalid movie size %1×%2").arg(width).arg(height));
    const double fixed = std::round(frame_rate * 256.0);
    // The negated form also catches NaN. Rounding can leave the range from inside it: 0.001 gives
    // 0 and 255.999 gives 65536, and both are refused.
    if (!(frame_rate > 0.0 && frame_rate < 256.0) || fixed < 1.0 || fixed > 65535.0)
        return s.fail(QStringLiteral("invalid frame rate %1").arg(frame_rate));
    s.rate = static_cast<quint16>(fixed);

    s.file.setFileName(path);
    if (!s.file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return s.fail(QStringLiteral("cannot create the file: ") + s.file.errorString());
    ByteWriter header;
    header.bytes("FWS");
    header.u8(kVersion);
    header.u32(0);  // file length, written at the end
    put_rect(header.data, width * kTwips, height * kTwips);
    header.u16(s.rate);
    // The rectangle before it varies in length, so the place is noted for finish. A 100×50 stage
    // puts it at 8 + 7 + 2 = 17.
    s.frame_count_at = header.data.size();
    header.u16(0);  // frame count, written at the end
    if (!s.write(header.data)) return false;

    ByteWriter attributes;
    attributes.u32(0);  // no network, no script, no metadata
    ByteWriter colour;
    colour.u8(static_cast<quint8>(background));
    colour.u8(static_cast<quint8>(background >> 8));
    colour.u8(static_cast<quint8>(background >> 16));
    return s.tag(kFileAttributes, attributes.data) && s.tag(kSetBackgroundColor, colour.data);
}

bool SwfWriter::set_mp3_sound(QByteArrayView bytes) {
    State& s = *state_;
    if (!s.check_sound_settable()) return false;
    QByteArray mp3 = is_flv(bytes) ? mp3_from_flv(bytes) : bytes.toByteArray();
    // Parsed from the array that the state will keep, since the frames' offsets are used long
    // after this call.
    std::vector<Mp3Frame> frames = parse_mp3_frames(mp3);
    // Below 1 also rules out code 0, the 5.5 kHz that PCM may use.
    if (frames.empty() || sound_rate_code(frames.front().sample_rate) < 1)
        return s.refuse(QStringLiteral("unsupported sound"));
    // Stream blocks count their samples in 16 bits.
    const int rate = frames.front().sample_rate;
    // A block holds at most one movie frame's samples plus what is left over from less than one
    // MP3 frame. 44100 Hz at 1 frame per second gives 45252 and passes; at 0.5 it gives 89352 and
    // is refused.
    if (qint64(rate) * 256 / s.rate + frames.front().samples > 0xFFFF)
        return s.refuse(QStringLiteral("unsupported sound"));
    // One stream has one format: frames of another rate or channel count are left out.
    const int channels = frames.front().channels;
    std::erase_if(frames, [&](const Mp3Frame& f) { return f.sample_rate != rate || f.channels != channels; });
    s.sample_rate = rate;
    if (!s.write_sound_head(kSoundMp3, channels)) return false;
    s.sound = Sound::mp3;
    s.mp3 = std::move(mp3);
    s.mp3_frames = std::move(frames);
    return true;
}

bool SwfWriter::set_pcm_sound(const WavInfo& wav) {
    State& s = *state_;
    if (!s.check_sound_settable()) return false;
    if (!wav.is_pcm16() || (wav.channels != 1 && wav.channels != 2) || sound_rate_code(wav.sample_rate) < 0 ||
        wav.block_align != 2 * wav.channels)
        return s.refuse(QStringLiteral("unsupported sound"));
    s.wav.setFileName(wav.path);
    // Opened and positioned now, so that an unreadable file is refused before the stream head is
    // written. Closing it on failure lets a later call open another.
    if (wav.path.isEmpty() || !s.wav.open(QIODevice::ReadOnly) || !s.wav.seek(wav.data_offset)) {
        s.wav.close();
        return s.refuse(QStringLiteral("the sound file cannot be read"));
    }
    s.sample_rate = wav.sample_rate;
    s.block_align = wav.block_align;
    s.wav_samples = wav.data_size / wav.block_align;
    if (!s.write_sound_head(kSoundPcmLittleEndian, wav.channels)) return false;
    s.sound = Sound::pcm;
    return true;
}

bool SwfWriter::add_picture(const PixelView& picture, int delay_ms) { return state_->add(picture, delay_ms); }

bool SwfWriter::add_picture(const QImage& picture, int delay_ms) {
    // A 32-bit image is used in place. The converted one below is a temporary that lives until the
    // call returns, long enough for a view of it.
    if (picture.depth() == 32) return add_picture(view_of(picture), delay_ms);
    return add_picture(view_of(picture.convertToFormat(QImage::Format_RGB32)), delay_ms);
}

bool SwfWriter::finish() {
    State& s = *state_;
    if (s.failed) return false;
    if (!s.begun || s.finished) return s.fail(QStringLiteral("the movie is not open"));
    s.finished = true;
    if (s.frames == 0) {  // a movie has at least one frame
        if (!s.tag(kShowFrame, {})) return false;
        s.frames = 1;
    }
    if (!s.tag(kEnd, {})) return false;
    // Taken after the end tag and before the seeks below, while the position is still the end of
    // the file.
    const qint64 length = s.file.pos();
    char le32[4];
    char le16[2];
    qToLittleEndian(static_cast<quint32>(length), le32);
    qToLittleEndian(static_cast<quint16>(s.frames), le16);
    // The length sits at offset 4, after the three signature bytes and the version.
    if (!s.file.seek(4) || s.file.write(le32, 4) != 4 || !s.file.seek(s.frame_count_at) ||
        s.file.write(le16, 2) != 2 || !s.file.flush())
        return s.write_failed();
    s.file.close();
    // Closing can still report an error, so success is decided after it.
    if (s.file.error() != QFileDevice::NoError) return s.write_failed();
    return true;
}

// A call that succeeds does not clear the text, so it means something only after a failure.
const QString& SwfWriter::error() const { return state_->error; }
int SwfWriter::frame_count() const { return state_->frames; }

}  // namespace platform
