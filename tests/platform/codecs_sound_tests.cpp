/*
 * Builds small WAV, MP3 and FLV inputs in memory and checks what the platform parsers report about
 * them. The WAV tests assemble RIFF chunks with the shared support helpers, while the MP3 and FLV
 * tests use the frame and tag builders defined further down. Expected offsets and sizes come from
 * the same pieces the input was joined from, so a builder and the expectations that rely on it
 * must change together. The FLV test chains two parsers, feeding the extracted MP3 stream to the
 * frame parser.
 */
#include "platform/codecs/mp3.h"
#include "platform/codecs/wav.h"
#include "support/codecs_test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::Mp3Frame;
using platform::WavInfo;
using namespace codecs_test;

TEST(Wav, ReadsTheFormatAndWhereTheSamplesAre) {
    const QByteArray samples(400, '\x11');
    const QByteArray bytes = riff_wave(chunk("fmt ", pcm_format(2, 22050, 16)) + chunk("data", samples));
    const auto info = platform::parse_wav(bytes);
    // ASSERT rather than EXPECT, because the lines below dereference the result and must not run
    // when parsing failed.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->format_tag, platform::kWavFormatPcm);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->sample_rate, 22050);
    EXPECT_EQ(info->bits, 16);
    EXPECT_EQ(info->block_align, 4);
    EXPECT_EQ(info->byte_rate, 88200);
    EXPECT_EQ(info->format_chunk, pcm_format(2, 22050, 16));
    // RIFF header of 12 bytes, then the format chunk (8 header, 16 body), then the 8-byte header
    // of the data chunk: samples start at 44.
    EXPECT_EQ(info->data_offset, 12 + 24 + 8);
    EXPECT_EQ(info->data_size, 400);
    EXPECT_EQ(info->blocks(), 100);
    EXPECT_TRUE(info->is_pcm16());
    EXPECT_TRUE(info->path.isEmpty());
}

TEST(Wav, WalksChunksBeforeTheFormatAndAfterTheSamples) {
    // An odd LIST chunk (with its padding byte) first, another chunk between, one after.
    const QByteArray list = chunk("LIST", "INFOISFT" + le32(5) + QByteArray("abcde", 5));
    // The LIST body is 8 + 4 + 5 = 17 bytes, so the format chunk is found only if the padding byte
    // is skipped too.
    const QByteArray bytes = riff_wave(list + chunk("fmt ", pcm_format(1, 44100, 16)) + chunk("fact", le32(3)) +
                                       chunk("data", QByteArray(6, 'x')) + chunk("LIST", QByteArray(10, 'y')));
    const auto info = platform::parse_wav(bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sample_rate, 44100);
    EXPECT_EQ(info->data_size, 6);
    EXPECT_EQ(bytes.mid(info->data_offset, info->data_size), QByteArray(6, 'x'));
}

TEST(Wav, TakesAnOddChunkWhosePaddingByteIsMissing) {
    const QByteArray bytes =
        riff_wave(chunk("junk", QByteArray(3, 'j'), false) + chunk("fmt ", pcm_format(1, 11025, 8)) + chunk("data", "abc"));
    // The format chunk starts at the odd offset 12 + 8 + 3 = 23. Skipping a padding byte
    // unconditionally would land on "mt " and lose the format.
    const auto info = platform::parse_wav(bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sample_rate, 11025);
    EXPECT_EQ(bytes.mid(info->data_offset, info->data_size), "abc");
}

TEST(Wav, KeepsAnExtensibleFormatWhole) {
    const QByteArray format = extensible_format(2, 44100);
    ASSERT_EQ(format.size(), 40);
    const auto info = platform::parse_wav(riff_wave(chunk("fmt ", format) + chunk("data", QByteArray(8, '\0'))));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->format_chunk, format);
    EXPECT_EQ(info->format_tag, platform::kWavFormatPcm);  // the sub-format's
    EXPECT_TRUE(info->is_pcm16());
}

TEST(Wav, CountsWholeBlocksOnly) {
    const auto info = platform::parse_wav(riff_wave(chunk("fmt ", pcm_format(2, 8000, 16)) + chunk("data", QByteArray(10, 'a'))));
    ASSERT_TRUE(info);
    // Stereo 16-bit blocks take 4 bytes, so 10 bytes hold two whole blocks and the last 2 bytes
    // are not counted.
    EXPECT_EQ(info->data_size, 8);
}

TEST(Wav, RefusesWhatIsNotAWholeWav) {
    const QByteArray fmt = chunk("fmt ", pcm_format(2, 22050, 16));
    const QByteArray data = chunk("data", QByteArray(16, 'd'));
    QByteArray zero_align = pcm_format(2, 22050, 16);
    // Offsets are within the format body: the block size is at 12 and the channel count, replaced
    // below, at 2.
    zero_align.replace(12, 2, le16(0));
    QByteArray no_channels = pcm_format(2, 22050, 16);
    no_channels.replace(2, 2, le16(0));
    QByteArray truncated = riff_wave(fmt + data);
    // Leaves 11 of the 16 sample bytes while the data chunk's header still announces 16.
    truncated.chop(5);
    QByteArray bad_header = riff_wave(fmt + data);
    // Offset 12 is the id of the first chunk, right after the RIFF header, so the format chunk can
    // no longer be recognised.
    bad_header.replace(12, 4, QByteArray("\x01\x02\x03\x04", 4));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"not RIFF", "RIFX" + riff_wave(fmt + data).mid(4)},
        {"not WAVE", riff_wave(fmt + data).replace(8, 4, "AVI ")},
        {"no format", riff_wave(data)},
        {"no data", riff_wave(fmt)},
        {"short format", riff_wave(chunk("fmt ", pcm_format(2, 22050, 16).left(14)) + data)},
        {"block size 0", riff_wave(chunk("fmt ", zero_align) + data)},
        {"no channels", riff_wave(chunk("fmt ", no_channels) + data)},
        {"truncated samples", truncated},
        {"chunk past the end", riff_wave(chunk("LIST", QByteArray(4, 'l')).replace(4, 4, le32(1000)) + fmt + data)},
        {"damaged chunk header", bad_header},
    };
    for (const auto& c : cases) EXPECT_FALSE(platform::parse_wav(c.bytes)) << c.name;
}

TEST(Wav, ParsesAFileLikeItsBytes) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("sound.wav");
    const QByteArray bytes = riff_wave(chunk("LIST", QByteArray(7, 'i')) + chunk("fmt ", extensible_format(1, 22050)) +
                                       chunk("data", QByteArray(1000, 's')));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    // Closing flushes buffered bytes to disk before the parser opens the same path.
    file.close();
    const auto from_file = platform::parse_wav_file(path);
    const auto from_bytes = platform::parse_wav(bytes);
    ASSERT_TRUE(from_file && from_bytes);
    EXPECT_EQ(from_file->path, path);
    EXPECT_EQ(from_file->format_chunk, from_bytes->format_chunk);
    EXPECT_EQ(from_file->data_offset, from_bytes->data_offset);
    EXPECT_EQ(from_file->data_size, 1000);
    EXPECT_FALSE(platform::parse_wav_file(folder.filePath("missing.wav")));
}

// A layer III frame header and a frame of that size with a silent (zero) body.
struct FrameKind {
    const char* name;
    quint32 header;  // padding bit clear
    // Whole frame in bytes, header included and padding excluded: samples / 8 * bit rate / sample
    // rate, rounded down. For 1152 samples at 128 kbit/s and 44.1 kHz that is 417.
    int size;
    int samples;
    int sample_rate;
    int channels;
};
const FrameKind kMpeg1 = {"MPEG-1 44.1 kHz 128 kbit/s stereo", 0xFFFB9000, 417, 1152, 44100, 2};
const FrameKind kMpeg2 = {"MPEG-2 22.05 kHz 64 kbit/s mono", 0xFFF380C0, 208, 576, 22050, 1};
const FrameKind kMpeg25 = {"MPEG-2.5 11.025 kHz 32 kbit/s stereo", 0xFFE34000, 208, 576, 11025, 2};
const FrameKind kMpeg1At48k = {"MPEG-1 48 kHz 128 kbit/s stereo", 0xFFFB9400, 384, 1152, 48000, 2};

QByteArray frame(const FrameKind& kind, bool padded = false, char fill = '\0') {
    char b[4];
    // 0x200 is the header's padding bit. A padded frame is one byte longer, so the body below
    // grows with it and the header stays truthful.
    qToBigEndian(kind.header | (padded ? 0x200u : 0u), b);
    return QByteArray(b, 4) + QByteArray(kind.size + (padded ? 1 : 0) - 4, fill);
}
QByteArray frames(const FrameKind& kind, int count) {
    QByteArray out;
    // Pads the frames at index 1, 4, 7 and so on, so a parser that assumes a constant size loses
    // its place. Four kMpeg1 frames take 417 + 418 + 417 + 417 bytes.
    for (int i = 0; i < count; ++i) out += frame(kind, i % 3 == 1);
    return out;
}

TEST(Mp3, ReadsFramesOfEachVersion) {
    for (const FrameKind& kind : {kMpeg1, kMpeg2, kMpeg25, kMpeg1At48k}) {
        const QByteArray bytes = frames(kind, 4);
        const std::vector<Mp3Frame> found = platform::parse_mp3_frames(bytes);
        ASSERT_EQ(found.size(), 4u) << kind.name;
        qint64 offset = 0;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].offset, offset) << kind.name;
            EXPECT_EQ(found[i].size, kind.size + (i % 3 == 1 ? 1 : 0)) << kind.name;
            EXPECT_EQ(found[i].samples, kind.samples) << kind.name;
            EXPECT_EQ(found[i].sample_rate, kind.sample_rate) << kind.name;
            EXPECT_EQ(found[i].channels, kind.channels) << kind.name;
            offset += found[i].size;
        }
        EXPECT_EQ(offset, bytes.size());
    }
}

TEST(Mp3, SkipsTagsGarbageAndATruncatedEnd) {
    // The tag size holds 7 bits per byte, so 00 00 01 00 means 128, not 256. The 10-byte tag
    // header is not included in it.
    QByteArray id3 = "ID3" + QByteArray("\x03\x00\x00", 3) + QByteArray("\x00\x00\x01\x00", 4);  // 128 bytes
    id3 += QByteArray(128, '\xFF');  // a tag body that looks like sync words
    // This header announces 417 bytes from offset 2 of the garbage. That lands 382 bytes into the
    // first frame of the second run, among zeros, so no following header confirms it.
    QByteArray garbage = QByteArray("\x12\x34\xFF\xFB\x90\x00\x55", 7);  // a lone header that leads nowhere
    garbage += QByteArray(30, '\xAB');
    const QByteArray first = frames(kMpeg1, 2);
    const QByteArray second = frames(kMpeg1, 3);
    // The cut frame needs 417 bytes, but only 100 + 128 remain, counting the trailing 128-byte
    // tag.
    QByteArray bytes = id3 + first + garbage + second + frame(kMpeg1).left(100) + "TAG" + QByteArray(125, ' ');
    const std::vector<Mp3Frame> found = platform::parse_mp3_frames(bytes);
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0].offset, id3.size());
    EXPECT_EQ(found[2].offset, id3.size() + first.size() + garbage.size());
    for (const Mp3Frame& f : found) EXPECT_EQ(bytes.mid(f.offset, 2), QByteArray("\xFF\xFB", 2));
}

TEST(Mp3, LeavesOutTheEncodersInformationFrame) {
    QByteArray info = frame(kMpeg1);
    // In an MPEG-1 stereo frame the marker follows the 4-byte header and 32 bytes of side
    // information. The header stays valid, so only the marker tells this frame from audio.
    info.replace(4 + 32, 4, "Xing");
    const std::vector<Mp3Frame> found = platform::parse_mp3_frames(info + frames(kMpeg1, 2));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].offset, info.size());
}

TEST(Mp3, NothingInBytesWithoutFrames) {
    EXPECT_TRUE(platform::parse_mp3_frames({}).empty());
    // All ones match the sync pattern, but the layer and bit rate fields are not those of a valid
    // layer III header.
    EXPECT_TRUE(platform::parse_mp3_frames(QByteArray(5000, '\xFF')).empty());
    EXPECT_TRUE(platform::parse_mp3_frames(QByteArray("RIFF....WAVEfmt ", 16)).empty());
}

QByteArray be24(quint32 v) { return QByteArray(1, char(v >> 16)) + char(v >> 8) + char(v); }
QByteArray flv_tag(quint8 type, const QByteArray& data) {
    // Type, 24-bit data size, four timestamp bytes and a 24-bit stream id make an 11-byte header.
    // The trailing size counts header and data but not itself: 301 data bytes give 312.
    QByteArray tag = QByteArray(1, char(type)) + be24(data.size()) + QByteArray(4, '\0') + be24(0) + data;
    char size[4];
    qToBigEndian<quint32>(static_cast<quint32>(tag.size()), size);
    return tag + QByteArray(size, 4);
}

TEST(Mp3, TakesTheMp3OfAnFlvsAudioTags) {
    const QByteArray mp3 = frames(kMpeg2, 5);
    // MP3 split across tags at arbitrary points; a video tag, an AAC tag and a truncated tag besides.
    const char mp3_flags = char(0x2E);  // codec 2, 22 kHz, 16-bit, mono
    QByteArray flv = QByteArray("FLV\x01\x05\x00\x00\x00\x09", 9) + QByteArray(4, '\0');
    // The first byte of audio data holds flags and must not reach the output. The cut at 300 falls
    // 92 bytes into the second frame, so that frame is whole only once the pieces are joined.
    flv += flv_tag(8, mp3_flags + mp3.left(300));
    flv += flv_tag(9, QByteArray(50, 'v'));
    flv += flv_tag(8, char(0xAF) + QByteArray(40, 'a'));
    flv += flv_tag(18, QByteArray(20, 's'));
    flv += flv_tag(8, mp3_flags + mp3.mid(300));
    // Keeps 60 bytes of a tag that announces 209 bytes of data. The exact comparison below shows
    // that nothing of it is passed on.
    flv += flv_tag(8, mp3_flags + frame(kMpeg2)).left(60);
    EXPECT_TRUE(platform::is_flv(flv));
    EXPECT_EQ(platform::mp3_from_flv(flv), mp3);
    EXPECT_EQ(platform::parse_mp3_frames(platform::mp3_from_flv(flv)).size(), 5u);

    EXPECT_FALSE(platform::is_flv(mp3));
    EXPECT_TRUE(platform::mp3_from_flv(mp3).isEmpty());
    // Eleven bytes hold the 9-byte file header and part of the size field after it, so there is no
    // tag to read.
    EXPECT_TRUE(platform::mp3_from_flv(flv.left(11)).isEmpty());
}

}  // namespace
