/*
 * Writes movies with SwfWriter and reads the files back with parse_swf, comparing their tags with
 * values worked out by hand. A writer goes through begin, at most one sound, the pictures with
 * their delays in milliseconds, and finish. Most tests then call parsed(), which also checks the
 * header against the tags. Delays become whole movie frames, and streamed sound is cut at those
 * frames' boundaries, so the numbers expected for sound follow from the rate and the picture
 * delays. The last tests cover refusals: some end the movie, others leave the writer usable.
 */
#include "platform/codecs/mp3.h"
#include "platform/codecs/swf_writer.h"
#include "platform/codecs/wav.h"
#include "support/codecs_test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

using platform::SwfWriter;

using namespace codecs_test;

// Two bytes from the given offset, low byte first, as SWF stores its integers. There is no bounds
// check, so both bytes must lie inside the array.
quint16 u16(const QByteArray& b, qint64 at) { return qFromLittleEndian<quint16>(b.constData() + at); }

// Tag codes as the SWF format numbers them. The end tag, code 0, is not among them and is compared
// as a plain number in parsed().
constexpr int kShowFrame = 1, kDefineShape = 2, kBackground = 9, kStreamBlock = 19, kPlace = 26, kBitmap = 36,
              kStreamHead = 45, kFileAttributes = 69;

// A pattern that depends only on size and seed, so that a test can build the same picture again or
// a different one at will. With seed 0 the pixel at x 1, y 2 is 0x010203 + 0x060402 = 0x070605,
// stored as 0xFF070605. The alpha byte is forced because the sum may carry into it.
QImage picture(int width, int height, QRgb seed) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, (seed + quint32(x * 0x010203 + y * 0x030201)) | 0xFF000000u);
    return image;
}
// The pixels as the bitmap stores them: A, R, G, B.
QByteArray argb(const QImage& image) {
    QByteArray out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            char b[4];
            // Big-endian order puts the alpha byte first on any machine: 0xFF102030 becomes FF 10
            // 20 30.
            qToBigEndian<quint32>(image.pixel(x, y) | 0xFF000000u, b);
            out.append(b, 4);
        }
    return out;
}

class SwfTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        file = folder.filePath("movie.swf");
    }
    // Parses the finished movie and checks what holds for each one: the header's length is the
    // file's size, its frame count is the number of show-frame tags, and the last tag is the end
    // tag. The checks are EXPECTs because ASSERT cannot be used in a function that returns a
    // value; a movie that does not parse gives an empty Swf and a recorded failure.
    Swf parsed() const {
        const QByteArray bytes = read_all(file);
        auto swf = parse_swf(bytes);
        EXPECT_TRUE(swf);
        if (!swf) return {};
        EXPECT_EQ(swf->length, quint32(bytes.size()));
        EXPECT_EQ(swf->count(kShowFrame), swf->frame_count);
        EXPECT_EQ(swf->tags.back().code, 0);
        return *swf;
    }
    QString file;
};

TEST_F(SwfTest, HeaderSaysVersionStageRateAndFrames) {
    SwfWriter writer;
    ASSERT_TRUE(writer.begin(file, 40, 30, 12.5, 0x00336699));
    // At 12.5 frames a second a movie frame lasts 80 ms, so each picture takes exactly one.
    ASSERT_TRUE(writer.add_picture(picture(40, 30, 1), 80));
    ASSERT_TRUE(writer.add_picture(picture(40, 30, 2), 80));
    ASSERT_TRUE(writer.finish()) << writer.error().toStdString();
    const Swf swf = parsed();
    EXPECT_EQ(swf.signature, "FWS");
    EXPECT_EQ(swf.version, 8);
    // Sizes are in twips, 20 to the pixel: 40 * 20 = 800 and 30 * 20 = 600.
    EXPECT_EQ(swf.width_twips, 800);
    EXPECT_EQ(swf.height_twips, 600);
    // The rate is 8.8 fixed point: 12.5 * 256 = 3200, which is 12 whole units and 128/256.
    EXPECT_EQ(swf.rate, 12 * 256 + 128);
    EXPECT_EQ(swf.frame_count, 2);
    EXPECT_EQ(writer.frame_count(), 2);
    // Stops here if tags are missing, since the next lines index the first two.
    ASSERT_GE(swf.tags.size(), 2u);
    EXPECT_EQ(swf.tags[0].code, kFileAttributes);
    EXPECT_EQ(swf.tags[1].code, kBackground);
    // The colour went in as 0x00336699 and the tag holds red, green, blue, so the lowest byte of
    // the argument is red.
    EXPECT_EQ(swf.tags[1].body, QByteArray("\x99\x66\x33", 3));
}

TEST_F(SwfTest, PicturesAreLosslessBitmapsDrawnByShapesAtDepthOne) {
    const QImage a = picture(5, 3, 0x102030), b = picture(5, 3, 0x405060);
    SwfWriter writer;
    ASSERT_TRUE(writer.begin(file, 5, 3, 10, 0));
    // The order a, b, b, a tries both kinds of repeat: the picture already shown, and one shown
    // earlier. Each takes one 100 ms frame, giving four frames but only two bitmaps and three
    // placements.
    for (const QImage* p : {&a, &b, &b, &a}) ASSERT_TRUE(writer.add_picture(*p, 100));
    ASSERT_TRUE(writer.finish());
    const Swf swf = parsed();
    EXPECT_EQ(swf.frame_count, 4);

    // Two bitmaps, in order, whose pixels come back exactly.
    const auto bitmaps = swf.all(kBitmap);
    ASSERT_EQ(bitmaps.size(), 2u);
    std::vector<quint16> bitmap_ids;
    // The tag body holds the id at 0, the format at 2, the width at 3, the height at 5 and zlib
    // data from 7 on.
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const QByteArray& body = bitmaps[i].body;
        bitmap_ids.push_back(u16(body, 0));
        EXPECT_EQ(static_cast<quint8>(body[2]), 5);  // 32-bit ARGB
        EXPECT_EQ(u16(body, 3), 5);
        EXPECT_EQ(u16(body, 5), 3);
        char expected_size[4];
        // qUncompress wants the unpacked size as four big-endian bytes before the zlib data. The
        // tag has no such field, so it is put in front here: 5 * 3 pixels of 4 bytes make 60.
        qToBigEndian<quint32>(5 * 3 * 4, expected_size);
        EXPECT_EQ(qUncompress(QByteArray(expected_size, 4) + body.mid(7)), argb(i == 0 ? a : b));
    }

    // Each shape fills its bounds with its bitmap, clipped, 20 twips a pixel.
    std::vector<quint16> shape_ids;
    const auto shapes = swf.all(kDefineShape);
    ASSERT_EQ(shapes.size(), 2u);
    for (size_t i = 0; i < shapes.size(); ++i) {
        const QByteArray& body = shapes[i].body;
        shape_ids.push_back(u16(body, 0));
        // The bounds follow the two-byte id: five bits give the field width n, then come left,
        // right, top and bottom as signed n-bit numbers. The picture of 5 by 3 pixels gives 100 by
        // 60 twips.
        BitReader bounds(body, 2);
        const int n = static_cast<int>(bounds.bits(5));
        EXPECT_EQ(bounds.sbits(n), 0);
        EXPECT_EQ(bounds.sbits(n), 100);
        EXPECT_EQ(bounds.sbits(n), 0);
        EXPECT_EQ(bounds.sbits(n), 60);
        // The bounds end at any bit, but the fill styles start at the next whole byte.
        qint64 at = bounds.byte_after();
        EXPECT_EQ(static_cast<quint8>(body[at]), 1);  // one fill style
        // The mask drops bit 1, so 0x41 and 0x43 both pass.
        EXPECT_EQ(static_cast<quint8>(body[at + 1]) & 0xFD, 0x41);  // clipped bitmap (smoothed or not)
        EXPECT_EQ(u16(body, at + 2), bitmap_ids[i]);
        BitReader matrix(body, at + 4);
        // The matrix opens with a flag saying that scales follow. Without it the next bits would
        // mean something else, so the test stops. The two scales are 16.16 fixed point, and 20 <<
        // 16 is 20.0: one bitmap pixel covers 20 twips.
        ASSERT_EQ(matrix.bits(1), 1u);
        const int scale_bits = static_cast<int>(matrix.bits(5));
        EXPECT_EQ(matrix.sbits(scale_bits), 20 << 16);
        EXPECT_EQ(matrix.sbits(scale_bits), 20 << 16);
    }

    // Placed at depth 1; later ones replace the one shown; an unchanged picture is not placed again.
    const auto places = swf.all(kPlace);
    ASSERT_EQ(places.size(), 3u);
    // Pictures a, b, b, a: the second b needs no placement, and the last a uses its first shape
    // again.
    const quint16 expected[] = {shape_ids[0], shape_ids[1], shape_ids[0]};
    // The body holds a flag byte, then the depth and the character id, two bytes each.
    for (size_t i = 0; i < places.size(); ++i) {
        const QByteArray& body = places[i].body;
        EXPECT_EQ(static_cast<quint8>(body[0]) & 0x03, i == 0 ? 0x02 : 0x03);  // character, and move after the first
        EXPECT_EQ(u16(body, 1), 1);
        EXPECT_EQ(u16(body, 3), expected[i]);
    }
}

TEST_F(SwfTest, PicturesAreHeldUntilTheMoviesTimeCatchesUp) {
    // Frames are counted from the time since the movie began, not from each delay alone. At 12 a
    // second 100 ms is 1.2 frames; rounding each alone would give 3 frames for three pictures,
    // while the whole 300 ms gives 4. Likewise twelve delays of 83 ms end at 996 ms, or 11.95
    // frames, and give 12. In the last case each 400 ms picture still gets its one frame, so the
    // movie runs ahead of its time: 3 + 1 + 1 + 1 = 6.
    const struct {
        double rate;
        std::vector<int> delays;
        int frames;
    } cases[] = {
        {12, {100, 100, 100}, 4},  // 1000/12 ms frames: 300 ms is 3.6 frames, not 3
        {10, {100, 100, 100, 100, 100}, 5},
        {12, {0, 0, 0}, 3},  // at least one frame each
        {25, {1000}, 25},
        {7.5, {1000, 1000}, 15},
        {12, {83, 83, 83, 83, 83, 83, 83, 83, 83, 83, 83, 83}, 12},
        {1, {3000, 400, 400, 400}, 6},  // 3 frames, then one for each later picture
    };
    for (const auto& c : cases) {
        SwfWriter writer;
        ASSERT_TRUE(writer.begin(file, 4, 4, c.rate, 0));
        int seed = 0;
        // A new seed each time keeps the pictures different, so none counts as a repeat.
        for (int delay : c.delays) ASSERT_TRUE(writer.add_picture(picture(4, 4, ++seed), delay));
        ASSERT_TRUE(writer.finish());
        EXPECT_EQ(parsed().frame_count, c.frames) << "rate " << c.rate << ", " << c.delays.size() << " pictures";
        EXPECT_EQ(writer.frame_count(), c.frames);
    }
}

TEST_F(SwfTest, RefusesRatesOutsideEightDotEight) {
    // An 8.8 number ends just below 256, and 0.001 * 256 = 0.256 would round to a rate of zero.
    // NaN compares false with everything, so a range check must be written to refuse it too. After
    // a refused begin the writer takes no pictures.
    for (double rate : {0.0, -5.0, 256.0, 300.0, 0.001, std::numeric_limits<double>::quiet_NaN()}) {
        SwfWriter writer;
        EXPECT_FALSE(writer.begin(file, 4, 4, rate, 0)) << rate;
        EXPECT_FALSE(writer.error().isEmpty());
        EXPECT_FALSE(writer.add_picture(picture(4, 4, 0), 100));
    }
    // 0.5 is a valid rate, stored as 0.5 * 256 = 128. This also shows that a movie without
    // pictures can be finished.
    SwfWriter slow;
    EXPECT_TRUE(slow.begin(file, 4, 4, 0.5, 0));
    EXPECT_TRUE(slow.finish());
    EXPECT_EQ(parsed().rate, 128);
}

TEST_F(SwfTest, RefusesMoreThan65535MovieFrames) {
    {
        SwfWriter writer;
        ASSERT_TRUE(writer.begin(file, 4, 4, 100, 0));
        // At 100 frames a second a frame lasts 10 ms, and 65,535 is the most a 16-bit count can
        // hold. The next picture needs a frame of its own even with a delay of 0, so it is
        // refused, and from then on finish fails as well.
        ASSERT_TRUE(writer.add_picture(picture(4, 4, 0), 655350));  // exactly 65,535 frames
        EXPECT_FALSE(writer.add_picture(picture(4, 4, 1), 0));
        EXPECT_FALSE(writer.error().isEmpty());
        EXPECT_FALSE(writer.finish());
    }
    {
        SwfWriter writer;
        ASSERT_TRUE(writer.begin(file, 4, 4, 100, 0));
        // One frame less than above, 65,534, leaves room for exactly one picture more.
        ASSERT_TRUE(writer.add_picture(picture(4, 4, 0), 655340));
        ASSERT_TRUE(writer.add_picture(picture(4, 4, 1), 0));
        ASSERT_TRUE(writer.finish());
        EXPECT_EQ(parsed().frame_count, 65535);
    }
    SwfWriter writer;
    ASSERT_TRUE(writer.begin(file, 4, 4, 255, 0));
    // One picture alone can be too long: 300 s at 255 frames a second is 76,500 frames.
    EXPECT_FALSE(writer.add_picture(picture(4, 4, 0), 300000));
}

// MP3 frames of MPEG-1 at 44.1 kHz, stereo, 128 kbit/s, silent bodies; each one's last body
// byte numbers it, so that order shows.
QByteArray mp3_frames(int count, quint32 header = 0xFFFB9000, int size = 417) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        char h[4];
        qToBigEndian(header, h);
        // Four header bytes, size - 5 zeros and the number make up size bytes. The size has to
        // match the header: 144 * 128000 / 44100 gives 417 bytes, rounded down. A caller with
        // another header passes its own size. The numbers stay distinct for up to 256 frames.
        out += QByteArray(h, 4) + QByteArray(size - 5, '\0') + char(i);
    }
    return out;
}

// Checks every stream block against the frames' times: whole MP3 frames, in order, the ones
// that end by the next movie frame's start, the seek count saying where the movie frame starts.
void expect_mp3_blocks(const Swf& swf, const QByteArray& mp3, int rate_fixed, int sample_rate, qint64 expected_frames) {
    // Running totals over the whole movie: the movie frames already shown, the samples sent and
    // the MP3 bytes sent. Only blocks_in_frame starts again at each show-frame tag, as a movie
    // frame may have one block at most.
    qint64 frame = 0;
    qint64 emitted = 0;
    qint64 offset = 0;
    int blocks_in_frame = 0;
    for (const Tag& t : swf.tags) {
        if (t.code == kShowFrame) {
            ++frame;
            blocks_in_frame = 0;
            continue;
        }
        if (t.code != kStreamBlock) continue;
        EXPECT_EQ(++blocks_in_frame, 1) << "frame " << frame;
        // The rate is 8.8 fixed point, hence the 256. Each start is worked out from the frame
        // number, multiplying before dividing, so rounding does not add up over the movie. At 12 a
        // second frame 1 starts at 1 * 44100 * 256 / 3072 = 3675.
        const qint64 start = frame * sample_rate * 256 / rate_fixed;
        const qint64 next = (frame + 1) * sample_rate * 256 / rate_fixed;
        const int samples = u16(t.body, 0);
        const auto seek = static_cast<qint16>(u16(t.body, 2));
        const QByteArray data = t.body.mid(4);
        const auto frames = platform::parse_mp3_frames(data);
        EXPECT_EQ(qint64(frames.size()) * 1152, samples) << "frame " << frame;
        // The sound sent so far falls short of the movie frame's start by this many samples. With
        // 3675 samples a movie frame, the first block holds 3 MP3 frames, 3456 samples, so the
        // second has a seek of 3675 - 3456 = 219.
        EXPECT_EQ(seek, start - emitted) << "frame " << frame;
        EXPECT_GE(seek, 0);
        // A whole MP3 frame left over would have fitted into the block before, so the shortfall
        // stays below one.
        EXPECT_LT(seek, 1152);
        EXPECT_LE(emitted + samples, next) << "frame " << frame;
        EXPECT_EQ(data, mp3.mid(offset, data.size())) << "frame " << frame;
        emitted += samples;
        offset += data.size();
    }
    // The loop checks only the blocks that are there; this total shows whether sound is missing at
    // the end.
    EXPECT_EQ(emitted, expected_frames * 1152);
}

TEST_F(SwfTest, Mp3SoundStreamsInWholeFramesPerMovieFrame) {
    // An ID3 tag of 14 bytes, a ten-byte header and four bytes of content, comes before the sound.
    // It must not reach the stream. The length is given because the literal contains zero bytes.
    const QByteArray mp3 = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x04....", 14) + mp3_frames(40);
    SwfWriter writer;
    ASSERT_TRUE(writer.begin(file, 4, 4, 12, 0));
    ASSERT_TRUE(writer.set_mp3_sound(mp3)) << writer.error().toStdString();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(writer.add_picture(picture(4, 4, i), 100));
    ASSERT_TRUE(writer.finish());
    const Swf swf = parsed();
    ASSERT_EQ(swf.frame_count, 12);
    const auto heads = swf.all(kStreamHead);
    ASSERT_EQ(heads.size(), 1u);
    // The first two bytes give the format, MP3 at 44 kHz, 16-bit stereo. Then come the samples per
    // movie frame, 44100 / 12 = 3675, low byte first, and two zero bytes.
    EXPECT_EQ(heads[0].body, QByteArray("\x0F\x2F", 2) + char(3675 & 0xFF) + char(3675 >> 8) + QByteArray(2, '\0'));
    // 12 frames of 3675 samples hold 38 whole MP3 frames.
    expect_mp3_blocks(swf, mp3.mid(14), 12 * 256, 44100, 38);
}

TEST_F(SwfTest, Mp3SoundMayComeFromAnFlv) {
    const QByteArray mp3 = mp3_frames(10, 0xFFF380C0, 208);  // MPEG-2, 22.05 kHz, mono
    QByteArray flv = QByteArray("FLV\x01\x04\x00\x00\x00\x09", 9) + QByteArray(4, '\0');
    // The 2080 bytes are cut every 500, across the 208-byte MP3 frames, so the frames are whole
    // again only once the tags' data is joined.
    for (qsizetype at = 0; at < mp3.size(); at += 500) {
        const QByteArray data = char(0x2A) + mp3.mid(at, 500);
        // An FLV tag: type 8 for audio, the data size in three bytes, high byte first, seven bytes
        // of time and stream id, then the data, whose first byte gives the sound format. The tag's
        // full size follows it, 11 + 501 = 512 for the first one.
        QByteArray tag = QByteArray(1, '\x08') + char(data.size() >> 16) + char(data.size() >> 8) + char(data.size()) +
                         QByteArray(7, '\0') + data;
        char size[4];
        qToBigEndian<quint32>(static_cast<quint32>(tag.size()), size);
        flv += tag + QByteArray(size, 4);
    }
    SwfWriter writer;
    ASSERT_TRUE(writer.begin(file, 4, 4, 10, 0));
    ASSERT_TRUE(writer.set_mp3_sound(flv)) << writer.error().toStdString();
    ASSERT_TRUE(writer.add_picture(picture(4, 4, 0), 500));
    ASSERT_TRUE(writer.finish());
    const Swf swf = parsed();
    const auto heads = swf.all(kStreamHead);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(static_cast<quint8>(heads[0].body[1]), 0x2A);  // MP3, 22 kHz, 16-bit, mono
    QByteArray streamed;
    int samples = 0;
    for (const Tag& t : swf.all(kStreamBlock)) {
        samples += u16(t.body, 0);
        // The first four bytes of a block are the sample count and the seek, not MP3 data.
        streamed += t.body.mid(4);
    }
    // 5 movie frames of 2205 samples: 19 frames of 576 would be due, 10 are there.
    EXPECT_EQ(samples, 10 * 576);
    EXPECT_EQ(streamed, mp3);
}

// Writes a WAV file and returns what the parser makes of it, so the sound handed to the writer
// refers to a real file. On failure it records the error and returns an empty WavInfo.
platform::WavInfo wav_file(const QString& path, int channels, int rate, int bits, int samples) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pcm_wav(channels, rate, bits, samples));
    file.close();
    const auto info = platform::parse_wav_file(path);
    EXPECT_TRUE(info);
    return info.value_or(platform::WavInfo{});
}

TEST_F(SwfTest, PcmSoundStreamsInBlocksPerMovieFrame) {
    const platform::WavInfo wav = wav_file(folder.filePath("mono.wav"), 1, 22050, 16, 22050);
    SwfWriter writer;
    ASSERT_TRUE(writer.begin(file, 4, 4, 10, 0));
    ASSERT_TRUE(writer.set_pcm_sound(wav)) << writer.error().toStdString();
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(writer.add_picture(picture(4, 4, i), 200));  // 12 frames, 1.2 s
    ASSERT_TRUE(writer.finish());
    const Swf swf = parsed();
    const auto heads = swf.all(kStreamHead);
    ASSERT_EQ(heads.size(), 1u);
    // 22050 / 10 = 2205 samples a movie frame. The body ends there: the two extra bytes seen with
    // MP3 are absent for PCM.
    EXPECT_EQ(heads[0].body, QByteArray("\x0A\x3A", 2) + le16(2205));  // PCM little-endian, 22 kHz, 16-bit, mono
    const auto blocks = swf.all(kStreamBlock);
    // Ten blocks for twelve movie frames: once the sound has run out, frames carry no block.
    ASSERT_EQ(blocks.size(), 10u);  // the sound lasts 1 s
    QByteArray streamed;
    for (const Tag& t : blocks) {
        // PCM blocks are bare samples of two bytes each, with no count or seek in front, so joined
        // they equal the WAV file's data.
        EXPECT_EQ(t.body.size(), 2205 * 2);
        streamed += t.body;
    }
    EXPECT_EQ(streamed, read_all(wav.path).mid(wav.data_offset, wav.data_size));
}

// ffmpeg reads each bitmap definition as a video frame and the stream blocks as sound.
TEST_F(SwfTest, FfmpegReadsThePicturesAndTheSound) {
    NEED_FFMPEG();
    const platform::WavInfo wav = wav_file(folder.filePath("stereo.wav"), 2, 44100, 16, 22050);
    const QImage first = picture(24, 16, 0x204060);
    SwfWriter writer;
    ASSERT_TRUE(writer.begin(file, 24, 16, 10, 0xFFFFFF));
    ASSERT_TRUE(writer.set_pcm_sound(wav));
    ASSERT_TRUE(writer.add_picture(first, 300));
    // The seeds keep all eight pictures different. The movie has 3 + 7 = 10 frames but only eight
    // bitmaps, which is why eight video frames are expected below.
    for (int i = 1; i < 8; ++i) ASSERT_TRUE(writer.add_picture(picture(24, 16, i * 99), 100));
    ASSERT_TRUE(writer.finish());

    const ToolRun probe = run("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                                          "stream=codec_type,codec_name,nb_read_frames,width,height,sample_rate,channels",
                                          "-of", "json", file});
    ASSERT_EQ(probe.code, 0) << probe.err.constData();
    EXPECT_TRUE(probe.err.isEmpty()) << probe.err.constData();
    const QJsonArray streams = QJsonDocument::fromJson(probe.out).object().value("streams").toArray();
    const QJsonObject video = stream_of(streams, "video");
    EXPECT_EQ(video.value("width").toInt(), 24);
    EXPECT_EQ(video.value("height").toInt(), 16);
    EXPECT_EQ(video.value("nb_read_frames").toString(), "8");
    const QJsonObject audio = stream_of(streams, "audio");
    EXPECT_EQ(audio.value("codec_name").toString(), "pcm_s16le");
    EXPECT_EQ(audio.value("sample_rate").toString(), "44100");
    EXPECT_EQ(audio.value("channels").toInt(), 2);

    const ToolRun pixels = run("ffmpeg", {"-v", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    EXPECT_EQ(pixels.out, bgr24(first));
    // Raw output has no header, so it can be compared with the data part of the WAV file byte for
    // byte.
    const ToolRun sound = run("ffmpeg", {"-v", "error", "-i", file, "-map", "0:a", "-f", "s16le", "-"});
    EXPECT_EQ(sound.out, read_all(wav.path).mid(wav.data_offset, wav.data_size));
    const ToolRun decode = run("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
    EXPECT_EQ(decode.code, 0);
    // ffmpeg can report decoding errors and still exit with 0, so its error output has to be empty
    // too.
    EXPECT_TRUE(decode.err.isEmpty()) << decode.err.constData();
}

TEST_F(SwfTest, OtherSoundIsRefusedAndTheMovieGoesOnSilent) {
    const QByteArray at_48k = mp3_frames(5, 0xFFFB9400, 384);
    const platform::WavInfo eight_bit = wav_file(folder.filePath("8.wav"), 1, 22050, 8, 100);
    const platform::WavInfo at_48k_pcm = wav_file(folder.filePath("48.wav"), 2, 48000, 16, 100);
    platform::WavInfo from_bytes = wav_file(folder.filePath("22.wav"), 2, 22050, 16, 100);
    // The format is one the writer takes, but without a path there is no file to read the samples
    // from.
    from_bytes.path.clear();
    for (int which = 0; which < 5; ++which) {
        SwfWriter writer;
        ASSERT_TRUE(writer.begin(file, 4, 4, 10, 0));
        bool set = true;
        switch (which) {
        case 0: set = writer.set_mp3_sound(at_48k); break;
        case 1: set = writer.set_mp3_sound(QByteArray(3000, 'x')); break;
        case 2: set = writer.set_pcm_sound(eight_bit); break;
        case 3: set = writer.set_pcm_sound(at_48k_pcm); break;
        case 4: set = writer.set_pcm_sound(from_bytes); break;
        }
        EXPECT_FALSE(set) << which;
        // The last case fails for want of a file, not for its format, so its error text is left
        // open.
        if (which < 4) {
            EXPECT_EQ(writer.error(), "unsupported sound") << which;
        }
        // A refused sound does not spoil the writer: pictures and finish still succeed, and the
        // movie has no sound tags.
        EXPECT_TRUE(writer.add_picture(picture(4, 4, 0), 100));
        EXPECT_TRUE(writer.finish()) << writer.error().toStdString();
        const Swf swf = parsed();
        EXPECT_EQ(swf.count(kStreamHead), 0) << which;
        EXPECT_EQ(swf.frame_count, 1);
    }
}

TEST_F(SwfTest, SoundComesOnceBeforeThePictures) {
    SwfWriter writer;
    ASSERT_TRUE(writer.begin(file, 4, 4, 10, 0));
    ASSERT_TRUE(writer.set_mp3_sound(mp3_frames(20)));
    // A second sound is refused even when it is the same one; the movie keeps the first and
    // finishes below.
    EXPECT_FALSE(writer.set_mp3_sound(mp3_frames(20)));
    ASSERT_TRUE(writer.add_picture(picture(4, 4, 0), 100));
    SwfWriter late;
    ASSERT_TRUE(late.begin(folder.filePath("late.swf"), 4, 4, 10, 0));
    ASSERT_TRUE(late.add_picture(picture(4, 4, 0), 100));
    // Once a picture is in, it is too late for sound, but the silent movie can still be finished.
    EXPECT_FALSE(late.set_mp3_sound(mp3_frames(20)));
    EXPECT_FALSE(late.error().isEmpty());
    EXPECT_TRUE(late.finish());
    EXPECT_TRUE(writer.finish());
}

TEST_F(SwfTest, FailuresAreResults) {
    {
        SwfWriter writer;
        EXPECT_FALSE(writer.begin(folder.filePath("missing/movie.swf"), 4, 4, 10, 0));
        EXPECT_FALSE(writer.error().isEmpty());
        EXPECT_FALSE(writer.finish());
    }
    {
        SwfWriter writer;
        // A stage of zero width is refused, and the writer then behaves as if begin had not been
        // called.
        EXPECT_FALSE(writer.begin(file, 0, 4, 10, 0));
        EXPECT_FALSE(writer.add_picture(picture(4, 4, 0), 100));  // not begun
    }
    {
        SwfWriter writer;
        ASSERT_TRUE(writer.begin(file, 4, 4, 10, 0));
        EXPECT_FALSE(writer.add_picture(QImage(), 100));  // a null picture is refused ...
        EXPECT_TRUE(writer.add_picture(picture(4, 4, 0), 100));  // ... and the movie goes on
        EXPECT_TRUE(writer.finish());
    }
    // On Linux this device opens normally and fails each write for want of space. Buffering may
    // delay the failure, so the test does not say which call reports it, only that one does by the
    // time of finish.
    if (QFileInfo::exists("/dev/full")) {
        SwfWriter writer;
        bool ok = writer.begin("/dev/full", 64, 64, 10, 0);
        for (int i = 0; ok && i < 20; ++i) ok = writer.add_picture(picture(64, 64, i * 77), 100);
        ok = ok && writer.finish();
        EXPECT_FALSE(ok);
        EXPECT_FALSE(writer.error().isEmpty());
    }
}

}  // namespace
