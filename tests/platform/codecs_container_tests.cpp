/*
 * Checks the self-playing file format from both sides: the bytes the writer puts down, and what
 * the reader makes of good, odd and damaged files. A file is the player image, a packed block, the
 * settings text, an optional sound and the padding, with a marker between neighbouring sections.
 * The helpers build this from the inside out: frame data, its zlib stream, the packed block with
 * magic and length, then the whole file. Round trips go through the library's own writer, while
 * damaged files are joined by hand so that one layer can be wrong while the others stay right.
 */
#include "platform/codecs/self_playing_container.h"
#include "support/packed_repeats.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::ContainerContents;
using platform::ContainerFault;
using platform::exe_marker;

// The literal is split after \x7f because E is a hex digit too and would otherwise be read as part
// of the escape. 23 is that byte plus the 22 characters behind it.
const QByteArray fake_image("\x7f" "ELF player image bytes", 23);
const QByteArray separator(platform::EXE_FRAME_SEPARATOR, platform::EXE_FRAME_SEPARATOR_LENGTH);

// Pictures and delays are gathered apart because the delay list stands behind the last picture,
// not beside each one. {{"a", 1}, {"b", 2}} becomes a, separator, b, separator, "1|2|": each
// picture is closed by a separator and each delay by a bar.
QByteArray frame_data(const std::vector<std::pair<QByteArray, int>>& frames) {
    QByteArray data;
    QByteArray delays;
    for (const auto& [picture, delay] : frames) {
        data += picture + separator;
        delays += QByteArray::number(delay) + '|';
    }
    return data + delays;
}

// Every file made with this has a 480 by 360 screen, colour 16777215 and a title in six raw bytes,
// which the tests below expect back as three characters. An empty kind means a file without a
// sound section.
ContainerContents contents(const QByteArray& data, const QByteArray& kind = {},
                           const QByteArray& sound = {}) {
    return {data, QByteArray("480,360;16777215;") + QByteArray("\xb2\xa5\xb7\xc5\xc6\xf7"), kind,
            sound};
}

// Pieces of a file split on every marker.
std::vector<QByteArray> split_on_marker(const QByteArray& file) {
    // N markers give N + 1 pieces, empty ones included. A marker that stands by chance inside
    // compressed data or a sound would be counted as well, so this suits files whose parts hold
    // none.
    std::vector<QByteArray> pieces;
    qsizetype start = 0;
    while (true) {
        const qsizetype at = file.indexOf(exe_marker(), start);
        if (at < 0) break;
        pieces.push_back(file.mid(start, at - start));
        start = at + exe_marker().size();
    }
    pieces.push_back(file.mid(start));
    return pieces;
}

// Low byte first: 0x12345678 becomes 78 56 34 12. The cast keeps the lowest eight bits of each
// shifted value.
QByteArray u32(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// The length goes in as the room available, the worst case from compressBound, and comes out as
// the bytes really written; without the resize, zeros would trail the stream. Level 0 stores the
// data unpacked, which one test needs to get a marker through unchanged.
QByteArray zlib(const QByteArray& data, int level) {
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(length), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length,
              reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()), level);
    out.resize(static_cast<qsizetype>(length));
    return out;
}

// A file put together by hand, so that the packed block can be anything.
QByteArray hand_made(const QByteArray& packed, const QByteArray& settings, const QByteArray& tail) {
    const QByteArray& m = exe_marker();
    // The third marker closes the settings and is there even without a sound. A tail with a sound
    // has to bring its own closing marker, as nothing is put between it and the padding.
    return fake_image + m + packed + m + settings + m + tail + platform::exe_padding();
}

// The length is whatever the caller says and is not checked against the stream, so a test can
// announce a wrong one. Magic and length take 8 bytes together.
QByteArray packed_block(const QByteArray& stream, std::uint32_t length) {
    return u32(platform::PACKED_MAGIC) + u32(length) + stream;
}

TEST(ContainerTest, ConstantsAreTheFormatsBytes) {
    EXPECT_EQ(exe_marker(), QByteArray("$#@*&$"));
    const QByteArray& padding = platform::exe_padding();
    ASSERT_EQ(padding.size(), 1324);
    EXPECT_TRUE(padding.startsWith("PADDINGXXPADDINGPADDINGXXPADDING"));
    EXPECT_TRUE(padding.endsWith("PADDINGXXPADDINGPADDINGXXPAD"));
    // 82 whole groups of 16 characters make 1312, and the 12 of the cut group at the end,
    // "PADDINGXXPAD", bring the size to 1324.
    EXPECT_EQ(padding.count("PADDINGXXPADDING"), 82);
}

TEST(ContainerTest, OneFrameOf120msIsPictureSeparatorDelay) {
    const QByteArray picture("BM-one-picture");
    const QByteArray data = frame_data({{picture, 120}});
    EXPECT_EQ(data, picture + QByteArray("#!%^&$!*") + QByteArray("120|"));

    const QByteArray file = platform::build_container(fake_image, contents(data));
    // Image, marker, magic 0D 0F 3E 03, the length, a zlib stream of the data.
    ASSERT_TRUE(file.startsWith(fake_image + exe_marker() + QByteArray("\x0d\x0f\x3e\x03", 4) +
                                u32(static_cast<std::uint32_t>(data.size()))));
    const std::vector<QByteArray> pieces = split_on_marker(file);
    // Without a sound there are three markers, hence four pieces: image, packed block, settings
    // and padding.
    ASSERT_EQ(pieces.size(), 4u);
    // Steps over the 4 bytes of magic and 4 of length, leaving the bare zlib stream.
    const QByteArray stream = pieces[1].mid(8);
    QByteArray inflated(data.size(), '\0');
    // Goes in as the size of the buffer, which is exactly the expected data. A stream that
    // unpacked to more would not give Z_OK.
    uLongf length = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                         reinterpret_cast<const Bytef*>(stream.constData()),
                         static_cast<uLong>(stream.size())),
              Z_OK);
    EXPECT_EQ(inflated, data);
    EXPECT_EQ(pieces[2], QByteArray("480,360;16777215;\xb2\xa5\xb7\xc5\xc6\xf7"));
    EXPECT_EQ(pieces[3], platform::exe_padding());

    const auto parsed = platform::parse_container(file);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->frames.size(), 1u);
    EXPECT_EQ(parsed->picture(0), picture);
    EXPECT_EQ(parsed->frames[0].delay_ms, 120);
}

TEST(ContainerTest, RoundTripWithAndWithoutSound) {
    const QByteArray data = frame_data({{"BMfirst", 0}, {"BMsecond picture", 35}, {"BM3", 1234}});
    struct Case {
        QByteArray kind;
        QByteArray sound;
        std::size_t pieces;
    };
    // A sound adds one marker and so a fifth piece. The last case names a kind but has no sound
    // bytes and still gets five: the section depends on the kind, and the kind must survive the
    // round trip.
    for (const Case& c : {Case{{}, {}, 4}, Case{"MP3", "ID3 mp3 bytes", 5},
                          Case{"WAV", "RIFF wav bytes", 5}, Case{"WAV", {}, 5}}) {
        SCOPED_TRACE(c.kind.toStdString());
        const QByteArray file = platform::build_container(fake_image, contents(data, c.kind, c.sound));
        EXPECT_EQ(split_on_marker(file).size(), c.pieces);
        const auto parsed = platform::parse_container(file);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->contents.frame_data, data);
        ASSERT_EQ(parsed->frames.size(), 3u);
        EXPECT_EQ(parsed->picture(1), QByteArray("BMsecond picture"));
        // A delay of 0 comes back as 0 and is not raised to some minimum.
        EXPECT_EQ(parsed->frames[0].delay_ms, 0);
        EXPECT_EQ(parsed->frames[2].delay_ms, 1234);
        EXPECT_EQ(parsed->width, 480);
        EXPECT_EQ(parsed->height, 360);
        EXPECT_EQ(parsed->colour, 0xFFFFFFu);
        ASSERT_TRUE(parsed->title);
        EXPECT_EQ(*parsed->title, QStringLiteral("播放器"));
        EXPECT_EQ(parsed->contents.sound_kind, c.kind);
        EXPECT_EQ(parsed->contents.sound, c.sound);
    }
}

TEST(ContainerTest, StreamedWriterChecksTheAnnouncedLength) {
    const QByteArray data = frame_data({{"abc", 10}});
    // The data is 14 bytes ("abc", the separator's 8, "10|"), so 13 and 15 are announced: one byte
    // too few and one too many.
    for (const qsizetype announced : {data.size() - 1, data.size() + 1}) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        platform::ContainerWriter writer(buffer);
        ASSERT_TRUE(writer.begin(fake_image, static_cast<std::uint64_t>(announced)));
        const bool added = writer.add_frame_data(data);
        // Too much data can be noticed while it is added, too little not before the end, so the
        // test accepts a refusal at either step. After a failed add, finish is not called, and the
        // error text must be there all the same.
        EXPECT_FALSE(added && writer.finish("1,1;0;t", {}, {}));
        EXPECT_FALSE(writer.error().isEmpty());
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    platform::ContainerWriter too_long(buffer);
    // One byte over the limit is refused at the start, before any frame data is handed over.
    EXPECT_FALSE(too_long.begin(fake_image, platform::EXE_MAX_FRAME_DATA + 1));
    // A player image holding the marker would make every file unreadable.
    platform::ContainerWriter bad_image(buffer);
    EXPECT_FALSE(bad_image.begin(fake_image + exe_marker(), 0));
}

TEST(ContainerTest, MarkerNeverReachesTheSettingsText) {
    struct Case {
        QString title;
        QByteArray settings;
    };
    // The third title shows why one pass of removal is not enough: taking the marker out of the
    // middle of "$#@$#@*&$*&$" joins "$#@" and "*&$" into a new marker, which has to go too,
    // leaving an empty title.
    const Case cases[] = {
        {QStringLiteral("播放器"), QByteArray("480,360;16777215;\xb2\xa5\xb7\xc5\xc6\xf7")},
        {QStringLiteral("a$#@*&$b"), "480,360;16777215;ab"},
        {QStringLiteral("$#@$#@*&$*&$"), "480,360;16777215;"},
        // With the marker written behind it, "...$#@*&" would end in an early marker.
        {QStringLiteral("x$#@*&"), "480,360;16777215;x$#@*"},
        {QStringLiteral("one;two"), "480,360;16777215;one;two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const QByteArray settings = platform::exe_settings_text(480, 360, 0xFFFFFF, c.title);
        EXPECT_EQ(settings, c.settings);
        // The first marker found must be the one appended here. For "x$#@*&" left as it is, the
        // search would hit at 1, inside the title, and the reader would end the settings there.
        EXPECT_EQ((settings + exe_marker()).indexOf(exe_marker()), settings.size());
    }
    // Also when the caller hands the writer a raw text with the marker.
    ContainerContents raw = contents(frame_data({{"BMp", 1}}));
    // This text has not been through exe_settings_text, so the writer has to take the marker out
    // by itself; "t" and "itle" then close up to "title".
    raw.settings_text = "2,3;4;t$#@*&$itle";
    const auto parsed = platform::parse_container(platform::build_container(fake_image, raw));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed->title, QStringLiteral("title"));
    // A title typed as two parts joined by ";" shows its first part.
    raw.settings_text = "2,3;4;one;two";
    EXPECT_EQ(*platform::parse_container(platform::build_container(fake_image, raw))->title,
              QStringLiteral("one"));
}

TEST(ContainerTest, ChanceMarkersInsideDataDoNotBreakTheFile) {
    // In a picture, so that a stored (level 0) stream carries the marker as it is.
    const QByteArray data = frame_data({{"BMpic" + exe_marker() + "ture", 40}});
    const QByteArray stream = zlib(data, 0);
    // Makes sure the case is a real one: had the stream been compressed, the marker might not
    // appear in it and the test would prove nothing.
    ASSERT_GE(stream.indexOf(exe_marker()), 0);
    const QByteArray settings("8,6;255;t");
    // One marker inside the sound and one at its very end, where it touches the closing marker. A
    // reader that stopped at the first would return just "ID3".
    const QByteArray sound = "ID3" + exe_marker() + "frames" + exe_marker();
    // An empty tail is a file without sound; the other is laid out as kind, sound bytes and
    // closing marker, with the padding behind it.
    for (const QByteArray& tail : {QByteArray(), "MP3" + sound + exe_marker()}) {
        const QByteArray file =
            hand_made(packed_block(stream, static_cast<std::uint32_t>(data.size())), settings, tail);
        QString error;
        const auto parsed = platform::parse_container(file, &error);
        ASSERT_TRUE(parsed) << error.toStdString();
        EXPECT_EQ(parsed->picture(0), "BMpic" + exe_marker() + "ture");
        EXPECT_EQ(parsed->width, 8);
        EXPECT_EQ(parsed->colour, 255u);
        EXPECT_EQ(parsed->contents.sound, tail.isEmpty() ? QByteArray() : sound);
    }
    // Through the writer too: a sound full of markers comes back whole.
    const QByteArray marker_sound = exe_marker() + "RIFF" + exe_marker() + exe_marker();
    const auto parsed = platform::parse_container(
        platform::build_container(fake_image, contents(data, "WAV", marker_sound)));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->contents.sound, marker_sound);
}

TEST(ContainerTest, DamagedFilesGiveTheirFault) {
    const QByteArray data = frame_data({{"BMone", 10}, {"BMtwo", 20}});
    const QByteArray stream = zlib(data, 6);
    const auto length = static_cast<std::uint32_t>(data.size());
    const QByteArray good_settings("4,4;0;t");
    // Bytes 4 and 5 lie behind the two-byte zlib header, so the stream still starts like a proper
    // one and the damage shows up while it is inflated.
    QByteArray flipped = stream;
    flipped[4] = static_cast<char>(flipped[4] ^ 0x55);
    flipped[5] = static_cast<char>(flipped[5] ^ 0x55);
    struct Case {
        const char* name;
        QByteArray file;
        ContainerFault fault;
    };
    const QByteArray& m = exe_marker();
    // Each case spoils one thing and keeps the rest right, so the fault can be traced to it.
    // Hand-written frame data therefore carries its true length: "BMa", the separator and "1|2|"
    // are 3 + 8 + 4 = 15 bytes. 8001 by 8000 is 64,008,000 pixels, just over the limit, with
    // neither side as extreme as the 99999 above it.
    const Case cases[] = {
        {"no marker", fake_image + "just a program", ContainerFault::no_container},
        {"one marker", fake_image + m + "rest", ContainerFault::no_container},
        {"short packed block", fake_image + m + "abc" + m + good_settings + m,
         ContainerFault::damaged_frames},
        {"other magic", hand_made(u32(0x12345678) + u32(length) + stream, good_settings, {}),
         ContainerFault::damaged_frames},
        {"damaged stream", hand_made(packed_block(flipped, length), good_settings, {}),
         ContainerFault::damaged_frames},
        {"cut stream",
         hand_made(packed_block(stream.left(stream.size() - 5), length), good_settings, {}),
         ContainerFault::damaged_frames},
        {"length one short", hand_made(packed_block(stream, length - 1), good_settings, {}),
         ContainerFault::damaged_frames},
        {"length one long", hand_made(packed_block(stream, length + 1), good_settings, {}),
         ContainerFault::damaged_frames},
        {"huge length", hand_made(packed_block(stream, 0xFFFFFFFFu), good_settings, {}),
         ContainerFault::damaged_frames},
        {"junk behind the stream", hand_made(packed_block(stream + "x", length), good_settings, {}),
         ContainerFault::damaged_frames},
        {"no separator", hand_made(packed_block(zlib("10|", 6), 3), good_settings, {}),
         ContainerFault::damaged_frames},
        {"more delays than pictures",
         hand_made(packed_block(zlib("BMa#!%^&$!*1|2|", 6), 15), good_settings, {}),
         ContainerFault::damaged_frames},
        {"no delays", hand_made(packed_block(zlib("BMa#!%^&$!*", 6), 11), good_settings, {}),
         ContainerFault::damaged_frames},
        {"one settings item", hand_made(packed_block(stream, length), "4,4", {}),
         ContainerFault::damaged_settings},
        {"no comma", hand_made(packed_block(stream, length), "44;0;t", {}),
         ContainerFault::damaged_settings},
        {"empty settings", hand_made(packed_block(stream, length), "", {}),
         ContainerFault::damaged_settings},
        {"absurd side", hand_made(packed_block(stream, length), "99999,4;0", {}),
         ContainerFault::damaged_settings},
        {"more than 64 million pixels", hand_made(packed_block(stream, length), "8001,8000;0", {}),
         ContainerFault::damaged_settings},
        {"settings not closed", fake_image + m + packed_block(stream, length) + m + "4,4;0;t",
         ContainerFault::damaged_settings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // Starts as none, so a parser that fails without naming a fault is caught by the
        // comparison below.
        ContainerFault fault = ContainerFault::none;
        EXPECT_FALSE(platform::parse_container(c.file, &error, &fault));
        EXPECT_EQ(fault, c.fault);
        EXPECT_FALSE(error.isEmpty());
    }
    // The hand-made file itself is fine.
    EXPECT_TRUE(platform::parse_container(hand_made(packed_block(stream, length), good_settings, {})));
}

// Frame data is read as it is inflated: a part that can be neither a picture nor the delay
// list ends the reading there.
TEST(ContainerTest, FrameDataThatHoldsNoFramesIsRefused) {
    const QByteArray good_settings("4,4;0;t");
    // The announced length is the true one and the stream is whole, so a refusal can come from the
    // content alone.
    const auto file_of = [&](const QByteArray& data) {
        return hand_made(packed_block(zlib(data, 6), static_cast<std::uint32_t>(data.size())),
                         good_settings, {});
    };
    struct Case {
        const char* name;
        QByteArray data;
    };
    // Parts closed by a separator have to start like a picture, and what follows the last
    // separator has to be a delay list. In the last case the second delay lacks its bar, yet it is
    // already one more than the single picture allows.
    const Case cases[] = {
        {"zeros", QByteArray(4096, '\0')},
        {"zeros behind a picture", "BMa" + separator + QByteArray(4096, '\0')},
        {"a part without a picture's header", "BMa" + separator + "junk" + separator + "1|2|"},
        {"letters in the delay list", "BMa" + separator + "1x|"},
        {"a delay of 30 digits", "BMa" + separator + QByteArray(30, '1') + "|"},
        {"a picture where the delay list belongs", "BMa" + separator + "BMb"},
        {"a second delay for one picture", "BMa" + separator + "1|2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContainerFault fault = ContainerFault::none;
        // The caller may leave out the error text and still ask for the fault.
        EXPECT_FALSE(platform::parse_container(file_of(c.data), nullptr, &fault));
        EXPECT_EQ(fault, ContainerFault::damaged_frames);
    }

    // What the formats we read begin with, and an empty picture, are frames.
    const QByteArray pictures[] = {"BMbmp", "\x89PNG\r\n\x1a\npng", "\xFF\xD8\xFFjpeg", "GIF89agif",
                                   "GIF87agif", QByteArray("II*\0tiff", 8), QByteArray("MM\0*tiff", 8),
                                   QByteArray()};
    QByteArray data;
    for (const QByteArray& picture : pictures) data += picture + separator;
    // Eight delays for eight pictures. A leading space, a minus and a plus are accepted in a
    // delay, and a negative one is handed on as it is, not raised to 0.
    data += "1| -2|+3|4|5|6|7|8|";
    const auto parsed = platform::parse_container(file_of(data));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->frames.size(), std::size(pictures));
    for (std::size_t i = 0; i < std::size(pictures); ++i) EXPECT_EQ(parsed->picture(i), pictures[i]);
    EXPECT_EQ(parsed->frames[1].delay_ms, -2);
    EXPECT_EQ(parsed->frames[2].delay_ms, 3);
}

// A file of 1 MB whose frame data would inflate to 1 GiB of zeros: refused from its first
// bytes (the bench measures that the memory stays small too).
TEST(ContainerTest, PackedZerosAreRefused) {
    const QByteArray mib(1 << 20, '\0');
    // The helper packs what zlib itself would unpack.
    const QByteArray small = test_support::packed_repeats("head", mib, 5, "tail");
    // Five times 1 MiB plus the four letters each of "head" and "tail".
    QByteArray inflated(5 * mib.size() + 8, '\0');
    uLongf length = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                         reinterpret_cast<const Bytef*>(small.constData()), static_cast<uLong>(small.size())),
              Z_OK);
    EXPECT_EQ(inflated, "head" + mib.repeated(5) + "tail");

    // 1024 times 1 MiB is 1 << 30 bytes, the very length announced below, so the block does not
    // lie about its size.
    const QByteArray zeros = test_support::packed_repeats({}, mib, 1024, {});
    // Guards the premise that a small file stands for a huge one: under 2 MiB packed.
    ASSERT_LT(zeros.size(), 2 << 20);
    const QByteArray file = hand_made(packed_block(zeros, 1u << 30), "4,4;0;t", {});
    QString error;
    ContainerFault fault = ContainerFault::none;
    EXPECT_FALSE(platform::parse_container(file, &error, &fault));
    EXPECT_EQ(fault, ContainerFault::damaged_frames);
    EXPECT_FALSE(error.isEmpty());
}

// Reads each seed, takes it apart and builds it again, expecting the same bytes. This compares the
// compressed stream too, so a change in how the writer packs or lays out a file fails here until
// the seeds are made anew.
TEST(ContainerTest, FuzzSeedsAreWhatOurWriterMakes) {
    const QDir seeds(QStringLiteral(WELKMOOR_SOURCE_DIR "/fuzz/corpus/container"));
    const QStringList names = seeds.entryList(QDir::Files);
    // A missing or empty folder lists no names, and the loop would then pass without testing
    // anything.
    ASSERT_GE(names.size(), 4);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto parsed = platform::parse_container(bytes);
        ASSERT_TRUE(parsed);
        // The image is not part of the parsed contents, so it is cut from the file: everything
        // before the first marker. The successful parse above guarantees that there is one.
        const QByteArray image = bytes.left(bytes.indexOf(platform::exe_marker()));
        EXPECT_EQ(platform::build_container(image, parsed->contents), bytes);
    }
}

TEST(ContainerTest, SettingsEdgeCases) {
    const QByteArray data = frame_data({{"BMone", 10}, {"BMtwo", 20}, {"BMthree", 30}});
    const QByteArray packed = packed_block(zlib(data, 6), static_cast<std::uint32_t>(data.size()));
    // Two items: no title; the caption stays as it is.
    auto parsed = platform::parse_container(hand_made(packed, "5,7;65280", {}));
    // A missing title is reported as no value, which differs from an empty title. 65280 is 255 *
    // 256, so the middle byte alone is set: 0x00FF00.
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(parsed->title);
    EXPECT_EQ(parsed->width, 5);
    EXPECT_EQ(parsed->height, 7);
    EXPECT_EQ(parsed->colour, 0x00FF00u);
    // Fewer delays than pictures: the frames are the delays'.
    const QByteArray fewer = "BMa#!%^&$!*BMb#!%^&$!*7|";
    parsed = platform::parse_container(
        hand_made(packed_block(zlib(fewer, 6), static_cast<std::uint32_t>(fewer.size())), "1,1;0;t", {}));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->frames.size(), 1u);
    EXPECT_EQ(parsed->frames[0].delay_ms, 7);
}

}  // namespace
