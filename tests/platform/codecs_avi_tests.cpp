/*
 * Writes AVI movies with AviWriter into a temporary folder and checks them from two sides: ffprobe
 * and ffmpeg tell what a player sees, while a small RIFF walker reads the same bytes field by
 * field. Good movies go through the fixture's write_movie, which calls begin, add_frame and finish
 * in the order the writer needs. Sound starts as a WAV file made here, is parsed into a WavInfo
 * and handed to begin, and must come back sample for sample. The last two tests drive the writer
 * directly and expect refusals, so they run without ffmpeg.
 */
#include "platform/codecs/avi_writer.h"
#include "platform/codecs/wav.h"
#include "support/codecs_test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using platform::AviWriter;
using namespace codecs_test;

// A frame whose pixels differ from those of every other frame and within each row.
QImage test_frame(int width, int height, int index) {
    // The factors 37 and 11 are odd, so modulo 256 the red value repeats neither within 256 pixels
    // of a row nor at one pixel over 256 successive frames. Swapped columns or frames therefore
    // cannot compare equal.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 37 + index * 11) & 0xFF, (y * 53 + index) & 0xFF, (x * y + index * 7) & 0xFF));
    return image;
}

// A WAV file of 16-bit PCM (a LIST chunk first, as recorders write) or with the extensible
// format; the samples are a ramp so that their order shows.
QString write_wav(const QString& path, int channels, int rate, double seconds, bool extensible = false) {
    const QByteArray format = extensible ? extensible_format(channels, rate) : pcm_format(channels, rate, 16);
    QByteArray samples;
    // Counts sample frames, not samples: 22050 Hz for 2.0 seconds gives 44100, which with two
    // channels becomes 88200 samples or 176400 bytes.
    const int count = static_cast<int>(rate * seconds);
    // The ramp wraps at 16 bits, but as 7 is odd it passes through all 65536 values before it
    // repeats.
    for (int i = 0; i < count * channels; ++i) samples += le16(static_cast<quint16>(i * 7));
    const QByteArray list = chunk("LIST", "INFOISFT" + le32(0));
    QFile file(path);
    // A null path tells the caller that nothing was written. On success the file is closed as the
    // function returns, so the samples are on disk before anyone parses them.
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(riff_wave(list + chunk("fmt ", format) + chunk("data", samples)));
    return path;
}

// RIFF chunks of a file: id, list kind (for RIFF and LIST), where the body starts, its size.
struct Chunk {
    QByteArray id;
    QByteArray kind;
    // An offset from the start of the whole file. For RIFF and LIST it points at the four-byte
    // kind, so their children start at body + 4.
    qint64 body;
    // As stored in the file: neither the 8-byte chunk header nor a pad byte is counted.
    quint32 size;
};
// Lists the chunks of one level only, between two absolute offsets; to go down a level, call it
// again with the body of a chunk it returned.
std::vector<Chunk> chunks_in(const QByteArray& file, qint64 from, qint64 to) {
    std::vector<Chunk> out;
    // Fewer than 8 bytes cannot hold an id and a size, so a shorter rest ends the walk without an
    // entry.
    while (from + 8 <= to) {
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + from + 4);
        Chunk c{file.mid(from, 4), {}, from + 8, size};
        if (c.id == "RIFF" || c.id == "LIST") c.kind = file.mid(from + 8, 4);
        out.push_back(c);
        // RIFF chunks start at even offsets, so an odd body is followed by a pad byte that its
        // size leaves out: size 5 moves on by 8 + 5 + 1 = 14.
        from += 8 + size + (size & 1);
    }
    return out;
}
// Returns the first match, with a null kind matching whatever the chunk has. The result is a copy,
// so it stays valid when the list was a temporary, as in find(chunks_in(...)).
std::optional<Chunk> find(const std::vector<Chunk>& chunks, const char* id, const char* kind = nullptr) {
    for (const Chunk& c : chunks)
        if (c.id == id && (!kind || c.kind == kind)) return c;
    return {};
}
// Does not check the range: all four bytes from `at` must lie inside the file.
quint32 u32_at(const QByteArray& file, qint64 at) { return qFromLittleEndian<quint32>(file.constData() + at); }

// Where the body of the sound stream's strh chunk starts.
qint64 audio_stream_header(const QByteArray& file) {
    // The search spans id, size 56 and stream type together, so the video stream's strh does not
    // match. The 8 added skip id and size, which makes field offsets count from "auds"; a file
    // without sound gives -1.
    const qint64 at = file.indexOf(QByteArray("strh") + le32(56) + "auds");
    return at < 0 ? at : at + 8;
}

// The movie's sound as ffmpeg decodes it, as 16-bit samples.
QByteArray decoded_sound(const QString& path) {
    const ToolRun r = run("ffmpeg", {"-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-"});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    return r.out;
}

// Keeps the whole call sequence in one helper, so that a test with good input states only the
// timing, size and sound it is about.
class Avi : public TempFolderTest {
protected:

    // Writes `count` test frames; width 7 makes rows that need padding.
    bool write_movie(const QString& file, int count, quint32 rate, quint32 scale, const platform::WavInfo* sound = nullptr,
                     qint64 limit = AviWriter::kDefaultSegmentLimit, int width = 7, int height = 5) {
        AviWriter writer;
        // Frames per second are rate / scale: 5 and 1 give five a second, 1000 and 2000 one every
        // two seconds.
        bool ok = writer.begin(file, width, height, rate, scale, sound, limit);
        // The first refusal ends the loop and also skips finish, so the error text printed below
        // belongs to the call that failed.
        for (int i = 0; ok && i < count; ++i) ok = writer.add_frame(test_frame(width, height, i));
        ok = ok && writer.finish();
        EXPECT_TRUE(ok) << writer.error().toStdString();
        if (ok) {
            EXPECT_EQ(writer.frame_count(), count);
        }
        return ok;
    }
};

TEST_F(Avi, TenFramesAtFivePerSecondLastTwoSeconds) {
    NEED_FFMPEG();
    const QString file = path("ten.avi");
    ASSERT_TRUE(write_movie(file, 10, 5, 1));
    const QJsonArray streams = probe(file);
    ASSERT_EQ(streams.size(), 1);
    const QJsonObject video = stream_of(streams, "video");
    EXPECT_EQ(video.value("codec_name").toString(), "rawvideo");
    EXPECT_EQ(video.value("width").toInt(), 7);
    EXPECT_EQ(video.value("height").toInt(), 5);
    // nb_frames is what the headers claim and nb_read_frames what ffprobe counted while reading,
    // so together they catch a header that disagrees with the data.
    EXPECT_EQ(video.value("nb_frames").toString(), "10");
    EXPECT_EQ(video.value("nb_read_frames").toString(), "10");
    EXPECT_DOUBLE_EQ(number(video, "duration"), 2.0);

    // The first frame decodes to exactly the pixels given (rows bottom-up, padded, BI_RGB).
    const ToolRun first = run("ffmpeg", {"-v", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    EXPECT_EQ(first.code, 0) << first.err.constData();
    EXPECT_EQ(first.out, bgr24(test_frame(7, 5, 0)));

    // A plain AVI: one RIFF with hdrl, movi and idx1, and every chunk's size even.
    const QByteArray bytes = read_all(file);
    const auto top = chunks_in(bytes, 0, bytes.size());
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].kind, "AVI ");
    // The RIFF size leaves out its own 8-byte header; equality means that nothing follows the
    // segment.
    EXPECT_EQ(top[0].size + 8, bytes.size());
    const auto inner = chunks_in(bytes, top[0].body + 4, bytes.size());
    ASSERT_TRUE(find(inner, "LIST", "hdrl") && find(inner, "LIST", "movi") && find(inner, "idx1"));
    // An idx1 entry takes 16 bytes: chunk id, flags, offset and size.
    EXPECT_EQ(find(inner, "idx1")->size, 10u * 16);
    const auto movi = *find(inner, "LIST", "movi");
    const auto frames = chunks_in(bytes, movi.body + 4, movi.body + movi.size);
    ASSERT_EQ(frames.size(), 10u);
    for (const Chunk& c : frames) {
        EXPECT_EQ(c.id, "00db");
        EXPECT_EQ(c.size, 24u * 5);  // rows of 7 pixels × 3 bytes, padded to 24
    }
}

TEST_F(Avi, AFrameEveryTwoSecondsIsRateThousandScaleTwoThousand) {
    NEED_FFMPEG();
    const QString file = path("slow.avi");
    ASSERT_TRUE(write_movie(file, 3, 1000, 2000));
    const QJsonObject video = stream_of(probe(file), "video");
    EXPECT_EQ(video.value("nb_read_frames").toString(), "3");
    EXPECT_DOUBLE_EQ(number(video, "duration"), 6.0);
}

TEST_F(Avi, SoundIsInterleavedWithTheWavsOwnTiming) {
    NEED_FFMPEG();
    const auto wav = platform::parse_wav_file(write_wav(path("stereo.wav"), 2, 22050, 2.0));
    ASSERT_TRUE(wav);
    const QString file = path("sound.avi");
    // Twenty frames at ten a second last 2.0 seconds, as long as the sound, so neither stream
    // outlasts the other.
    ASSERT_TRUE(write_movie(file, 20, 10, 1, &*wav));

    const QJsonArray streams = probe(file);
    ASSERT_EQ(streams.size(), 2);
    const QJsonObject audio = stream_of(streams, "audio");
    EXPECT_EQ(audio.value("codec_name").toString(), "pcm_s16le");
    EXPECT_EQ(audio.value("sample_rate").toString(), "22050");
    EXPECT_EQ(audio.value("channels").toInt(), 2);
    // ffprobe gives no duration for PCM in AVI, even for its own files; it counts blocks.
    EXPECT_EQ(audio.value("nb_frames").toString(), "44100");
    EXPECT_DOUBLE_EQ(number(stream_of(streams, "video"), "duration"), 2.0);
    EXPECT_EQ(decoded_sound(file), read_all(wav->path).mid(wav->data_offset, wav->data_size));

    // The audio stream's header counts blocks: scale = block align, rate = bytes per second.
    const QByteArray bytes = read_all(file);
    const qint64 strh = audio_stream_header(bytes);
    ASSERT_GT(strh, 0);
    // These offsets count from the strh body. Rate over scale is 88200 / 4 = 22050 blocks a
    // second, and 44100 blocks at that rate make the 2 seconds.
    EXPECT_EQ(u32_at(bytes, strh + 20), 4u);      // dwScale
    EXPECT_EQ(u32_at(bytes, strh + 24), 88200u);  // dwRate
    EXPECT_EQ(u32_at(bytes, strh + 32), 44100u);  // dwLength: blocks
    EXPECT_EQ(u32_at(bytes, strh + 44), 4u);      // dwSampleSize

    // Chunks of about a second, sound first, and all of the samples in order.
    const auto movi = *find(chunks_in(bytes, 12, bytes.size()), "LIST", "movi");
    const auto chunks = chunks_in(bytes, movi.body + 4, movi.body + movi.size);
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks.front().id, "01wb");
    QByteArray sound;
    int sound_chunks = 0;
    for (const Chunk& c : chunks) {
        if (c.id != "01wb") continue;
        // 88200 bytes are one second of this sound (22050 blocks of 4 bytes), so its 176400 bytes
        // must arrive in exactly two chunks.
        EXPECT_LE(c.size, 88200u);
        sound += bytes.mid(c.body, c.size);
        ++sound_chunks;
    }
    EXPECT_EQ(sound_chunks, 2);
    EXPECT_EQ(sound, read_all(wav->path).mid(wav->data_offset, wav->data_size));

    // Decodes both streams and throws the output away; at log level "error" a sound file prints
    // nothing, so any text on stderr is a failure.
    const ToolRun decode = run("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
    EXPECT_EQ(decode.code, 0);
    EXPECT_TRUE(decode.err.isEmpty()) << decode.err.constData();
}

TEST_F(Avi, AnExtensibleFormatGoesToTheStreamWhole) {
    NEED_FFMPEG();
    const auto wav = platform::parse_wav_file(write_wav(path("ext.wav"), 1, 44100, 0.5, true));
    ASSERT_TRUE(wav);
    // The extensible format is 40 bytes where plain PCM has 16. Checking it here makes sure the
    // comparison below covers the extra fields.
    ASSERT_EQ(wav->format_chunk.size(), 40);
    const QString file = path("ext.avi");
    ASSERT_TRUE(write_movie(file, 5, 10, 1, &*wav));
    const QByteArray bytes = read_all(file);
    const qint64 strh = audio_stream_header(bytes);
    ASSERT_GT(strh, 0);
    // The strh body is 56 bytes, an even size without padding, so the next chunk's header follows
    // directly.
    const qint64 strf = strh + 56;
    EXPECT_EQ(bytes.mid(strf, 4), "strf");
    EXPECT_EQ(u32_at(bytes, strf + 4), 40u);
    EXPECT_EQ(bytes.mid(strf + 8, 40), wav->format_chunk);
    const QJsonObject audio = stream_of(probe(file), "audio");
    EXPECT_EQ(audio.value("sample_rate").toString(), "44100");
    EXPECT_EQ(audio.value("channels").toInt(), 1);
}

TEST_F(Avi, ALargeMovieContinuesInOpenDmlSegments) {
    NEED_FFMPEG();
    const int width = 160, height = 120, count = 80;  // 57,600 bytes a frame: 4.6 MB
    const auto wav = platform::parse_wav_file(write_wav(path("long.wav"), 2, 22050, 8.0));
    ASSERT_TRUE(wav);
    const QString file = path("large.avi");
    // A limit of 1,048,576 bytes forces several segments out of a few megabytes, with no need for
    // a huge file.
    const qint64 limit = 1 << 20;
    ASSERT_TRUE(write_movie(file, count, 10, 1, &*wav, limit, width, height));

    const QByteArray bytes = read_all(file);
    const auto segments = chunks_in(bytes, 0, bytes.size());
    // At most 18 frames of 57,600 bytes fit under the limit, so 80 frames need at least five
    // segments; the check is content with four.
    ASSERT_GE(segments.size(), 4u);
    EXPECT_EQ(segments[0].kind, "AVI ");
    qint64 end = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        const Chunk& riff = segments[i];
        EXPECT_EQ(riff.id, "RIFF");
        EXPECT_EQ(riff.kind, i == 0 ? QByteArray("AVI ") : QByteArray("AVIX"));
        // The limit covers the complete segment, with its 8-byte header and its indexes.
        EXPECT_LE(riff.size + 8, limit) << "segment " << i;
        const auto inner = chunks_in(bytes, riff.body + 4, riff.body + riff.size);
        EXPECT_EQ(find(inner, "idx1").has_value(), i == 0) << "segment " << i;
        const auto movi = find(inner, "LIST", "movi");
        ASSERT_TRUE(movi);
        const auto in_movi = chunks_in(bytes, movi->body + 4, movi->body + movi->size);
        EXPECT_TRUE(find(in_movi, "ix00")) << "segment " << i;
        end = riff.body + riff.size;
    }
    // The last segment must end exactly where the file does, which shows that every RIFF size was
    // filled in correctly.
    EXPECT_EQ(end, bytes.size());
    const auto hdrl = *find(chunks_in(bytes, 12, segments[0].body + segments[0].size), "LIST", "hdrl");
    const auto headers = chunks_in(bytes, hdrl.body + 4, hdrl.body + hdrl.size);
    const auto odml = find(headers, "LIST", "odml");
    ASSERT_TRUE(odml);
    EXPECT_EQ(bytes.mid(odml->body + 4, 4), "dmlh");
    // Body + 4 is the dmlh id, and 8 bytes further its first field, the total over all segments.
    EXPECT_EQ(u32_at(bytes, odml->body + 12), quint32(count));  // all frames

    // Each stream's super index lists its ix chunks, whose entries point at its chunks' data.
    const char* chunk_ids[] = {"00db", "01wb"};
    // Video is measured in frames (80), sound in blocks (22050 × 8 = 176400).
    const quint64 lengths[] = {quint64(count), quint64(wav->blocks())};
    int stream = 0;
    for (const Chunk& list : headers) {
        if (list.kind != "strl") continue;
        ASSERT_LT(stream, 2);
        const auto indx = find(chunks_in(bytes, list.body + 4, list.body + list.size), "indx");
        ASSERT_TRUE(indx) << "stream " << stream;
        const quint32 in_use = u32_at(bytes, indx->body + 4);
        EXPECT_GE(in_use, 1u);
        EXPECT_EQ(bytes.mid(indx->body + 8, 4), chunk_ids[stream]);
        quint64 duration = 0;
        for (quint32 e = 0; e < in_use; ++e) {
            // The super index has 24 bytes of fixed fields, then entries of 16: a 64-bit file
            // offset, the ix chunk's size and its duration.
            const qint64 entry = indx->body + 24 + 16 * e;
            const qint64 ix = qFromLittleEndian<qint64>(bytes.constData() + entry);
            EXPECT_EQ(bytes.mid(ix, 4), stream == 0 ? "ix00" : "ix01");
            // The entry's size includes the 8-byte header of the ix chunk, while the chunk's own
            // size field does not.
            EXPECT_EQ(u32_at(bytes, entry + 8), u32_at(bytes, ix + 4) + 8);
            duration += u32_at(bytes, entry + 12);
            const quint32 entries = u32_at(bytes, ix + 12);
            const qint64 base = qFromLittleEndian<qint64>(bytes.constData() + ix + 20);
            for (quint32 k = 0; k < entries; ++k) {
                // Entry offsets are relative to the base and point at the data, past the chunk
                // header. So the id lies 8 bytes before and the size 4 bytes before.
                const qint64 data = base + u32_at(bytes, ix + 32 + 8 * k);
                EXPECT_EQ(bytes.mid(data - 8, 4), chunk_ids[stream]);
                EXPECT_EQ(u32_at(bytes, data - 4), u32_at(bytes, ix + 36 + 8 * k));
            }
        }
        // The durations of all ix chunks add up to the stream's length, so no segment is missing
        // from the index or listed twice.
        EXPECT_EQ(duration, lengths[stream]) << "stream " << stream;
        ++stream;
    }
    // Without this count, a header list lacking a strl would skip the checks above and still pass.
    EXPECT_EQ(stream, 2);

    const QJsonArray streams = probe(file);
    const QJsonObject video = stream_of(streams, "video");
    EXPECT_EQ(video.value("nb_read_frames").toString(), QString::number(count));
    EXPECT_DOUBLE_EQ(number(video, "duration"), 8.0);
    EXPECT_EQ(decoded_sound(file), read_all(wav->path).mid(wav->data_offset, wav->data_size));

    const ToolRun decode = run("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
    EXPECT_EQ(decode.code, 0);
    EXPECT_TRUE(decode.err.isEmpty()) << decode.err.constData();

    // Every frame comes back in order, exactly.
    const ToolRun raw = run("ffmpeg", {"-v", "error", "-i", file, "-map", "0:v", "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    // Must hold before the loop slices the output: 80 × 160 × 120 × 3 = 4,608,000 bytes.
    ASSERT_EQ(raw.out.size(), qint64(count) * width * height * 3);
    for (int i = 0; i < count; ++i) {
        const qint64 size = qint64(width) * height * 3;
        // Compared inside EXPECT_TRUE so that a mismatch prints the frame number instead of two
        // arrays of 57,600 bytes.
        EXPECT_TRUE(raw.out.mid(i * size, size) == bgr24(test_frame(width, height, i))) << "frame " << i;
    }
}

TEST_F(Avi, RefusesBadCallsWithAnErrorText) {
    {
        AviWriter writer;
        // The folder does not exist, so the file cannot be created; the calls after a failed begin
        // must be refused too.
        EXPECT_FALSE(writer.begin(path("missing/folder.avi"), 4, 4, 5, 1));
        EXPECT_FALSE(writer.error().isEmpty());
        EXPECT_FALSE(writer.add_frame(test_frame(4, 4, 0)));
        EXPECT_FALSE(writer.finish());
    }
    const struct {
        const char* name;
        int width, height;
        quint32 rate, scale;
    } bad[] = {{"no width", 0, 4, 5, 1}, {"too high", 4, 20000, 5, 1}, {"rate 0", 4, 4, 0, 1}, {"scale 0", 4, 4, 5, 0}};
    for (const auto& b : bad) {
        // A new writer for each case, so that one refusal cannot cause the next.
        AviWriter writer;
        EXPECT_FALSE(writer.begin(path("bad.avi"), b.width, b.height, b.rate, b.scale)) << b.name;
        EXPECT_FALSE(writer.error().isEmpty()) << b.name;
    }
    {
        AviWriter writer;
        EXPECT_FALSE(writer.add_frame(test_frame(4, 4, 0)));  // not begun
        EXPECT_FALSE(writer.error().isEmpty());
    }
    {
        AviWriter writer;
        ASSERT_TRUE(writer.begin(path("size.avi"), 4, 4, 5, 1));
        EXPECT_TRUE(writer.add_frame(test_frame(4, 4, 0)));
        // The frame is one pixel wider than the 4 given to begin.
        EXPECT_FALSE(writer.add_frame(test_frame(5, 4, 1)));
        EXPECT_FALSE(writer.error().isEmpty());
        EXPECT_FALSE(writer.finish());  // a failed movie stays failed
    }
    {
        platform::WavInfo gone;
        gone.format_chunk = QByteArray(16, '\1');
        gone.block_align = 4;
        gone.byte_rate = 88200;
        gone.path = path("gone.wav");
        AviWriter writer;
        // The WAV was never created, and begin itself must notice this, before any frame is added.
        EXPECT_FALSE(writer.begin(path("gone.avi"), 4, 4, 5, 1, &gone));
        EXPECT_FALSE(writer.error().isEmpty());
    }
}

TEST_F(Avi, AFailedWriteIsAFailedResult) {
    // On Linux /dev/full opens normally and fails every write as if the disk were full.
    if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    AviWriter writer;
    bool ok = writer.begin("/dev/full", 64, 64, 5, 1);
    // Buffering decides whether the error surfaces in begin, in a frame or only in finish, so the
    // test judges the combined result alone.
    for (int i = 0; ok && i < 3; ++i) ok = writer.add_frame(test_frame(64, 64, i));
    ok = ok && writer.finish();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(writer.error().isEmpty());
}

}  // namespace
