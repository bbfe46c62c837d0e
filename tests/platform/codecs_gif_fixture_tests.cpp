// The GIF reader on the small committed GIFs of tests/platform/data/gif (see the README there):
// the whole screen of every frame, by disposal method, transparency, interlacing and colour
// table; and damaged copies of them.
#include "platform/codecs/gif_decoder.h"
#include "support/gif_fixtures.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::decode_gif;
using platform::DecodedGif;
using gif_fixtures::colour_of;
using gif_fixtures::fixture;
using gif_fixtures::frame_ends;
using gif_fixtures::letters;

struct FixtureCase {
    const char* file;
    int width;
    int height;
    std::vector<int> delays;
    std::vector<QRect> rects;
    std::vector<std::vector<std::string>> screens;  // every frame's whole screen
};

// Screen 6×4 (background yellow); frame 1 red over (0,0) 4×3 and kept, frame 2 green over
// (3,2) 3×2 disposed by the file's method, frame 3 a blue checker over (2,1) 3×2 whose other
// pixels are transparent. (4,0), (5,0), (5,1) and the bottom row's left half no frame covers.
const std::vector<std::string> disposal_first = {"RRRRYY", "RRRRYY", "RRRRYY", "YYYYYY"};
const std::vector<std::string> disposal_second = {"RRRRYY", "RRRRYY", "RRRGGG", "YYYGGG"};
const std::vector<QRect> disposal_rects = {{0, 0, 4, 3}, {3, 2, 3, 2}, {2, 1, 3, 2}};

const FixtureCase fixture_cases[] = {
    // Unspecified and "do not dispose": the green frame stays under the checker.
    {"disposal_0.gif", 6, 4, {7, 0, 12}, disposal_rects,
     {disposal_first, disposal_second, {"RRRRYY", "RRRBYY", "RRBGBG", "YYYGGG"}}},
    {"disposal_1.gif", 6, 4, {7, 0, 12}, disposal_rects,
     {disposal_first, disposal_second, {"RRRRYY", "RRRBYY", "RRBGBG", "YYYGGG"}}},
    // Restore to background: the green rectangle turns yellow, red included.
    {"disposal_2.gif", 6, 4, {7, 0, 12}, disposal_rects,
     {disposal_first, disposal_second, {"RRRRYY", "RRRBYY", "RRBYBY", "YYYYYY"}}},
    // Restore to previous: the red corner under the green one comes back.
    {"disposal_3.gif", 6, 4, {7, 0, 12}, disposal_rects,
     {disposal_first, disposal_second, {"RRRRYY", "RRRBYY", "RRBRBY", "YYYYYY"}}},
    // Transparent pixels of the first frame show the background, later ones what was there.
    {"transparent.gif", 4, 3, {5, 5}, {{0, 0, 4, 3}, {0, 0, 4, 3}},
     {{"YYRY", "BBBB", "GGGG"}, {"MYRY", "BMBB", "GGMG"}}},
    // One small frame without a graphic control block on a larger screen (background cyan).
    {"background.gif", 8, 6, {0}, {{3, 2, 2, 2}},
     {{"CCCCCCCC", "CCCCCCCC", "CCCKKCCC", "CCCKKCCC", "CCCCCCCC", "CCCCCCCC"}}},
    // Both frames interlaced, the second at an offset: every row lands where it belongs.
    {"interlaced.gif", 5, 9, {10, 20}, {{0, 0, 5, 9}, {1, 2, 3, 5}},
     {{"RRRRR", "GGGGG", "BBBBB", "WWWWW", "KKKKK", "YYYYY", "MMMMM", "CCCCC", "RRRRR"},
      {"RRRRR", "GGGGG", "BCCCB", "WMMMW", "KYYYK", "YKKKY", "MWWWM", "CCCCC", "RRRRR"}}},
    // Frame 2 has a local table (and a transparent index in it); frame 3 is global again.
    {"local_table.gif", 4, 2, {3, 4, 5}, {{0, 0, 4, 2}, {1, 0, 3, 2}, {0, 1, 2, 1}},
     {{"RGBW", "BBBB"}, {"RABP", "BNBP"}, {"RABP", "YMBP"}}},
};

TEST(CodecsGifFixtures, EveryFrameIsTheWholeScreenAsItShows) {
    for (const FixtureCase& c : fixture_cases) {
        SCOPED_TRACE(c.file);
        const DecodedGif gif = decode_gif(fixture(c.file));
        ASSERT_TRUE(gif.ok()) << gif.error.toStdString();
        EXPECT_FALSE(gif.trailer_missing);
        EXPECT_EQ(gif.width, c.width);
        EXPECT_EQ(gif.height, c.height);
        EXPECT_EQ(gif.delays_hundredths, c.delays);
        EXPECT_EQ(gif.rects, c.rects);
        ASSERT_EQ(gif.frames.size(), c.screens.size());
        EXPECT_EQ(gif.frame_count, static_cast<int>(c.screens.size()));
        for (std::size_t i = 0; i < gif.frames.size(); ++i) {
            EXPECT_EQ(gif.frames[i].size(), QSize(c.width, c.height)) << "frame " << i + 1;
            EXPECT_EQ(letters(gif.frames[i]), c.screens[i]) << "frame " << i + 1;
        }
    }
}

TEST(CodecsGifFixtures, TruncatedCopiesKeepOnlyCompleteFrames) {
    for (const char* name : {"disposal_2.gif", "interlaced.gif", "local_table.gif"}) {
        SCOPED_TRACE(name);
        const QByteArray good = fixture(name);
        const DecodedGif whole = decode_gif(good);
        const std::vector<qsizetype> ends = frame_ends(good);
        ASSERT_EQ(ends.size(), whole.frames.size());
        ASSERT_EQ(ends.back() + 1, good.size());  // then the trailer

        // Cut right after a frame: the frames up to there, as the whole file has them.
        for (std::size_t k = 0; k < ends.size(); ++k) {
            const DecodedGif cut = decode_gif(good.left(ends[k]));
            ASSERT_TRUE(cut.ok()) << "after frame " << k + 1 << ": " << cut.error.toStdString();
            EXPECT_TRUE(cut.trailer_missing);
            ASSERT_EQ(cut.frames.size(), k + 1);
            for (std::size_t i = 0; i <= k; ++i) EXPECT_EQ(cut.frames[i], whole.frames[i]);
        }
        // Cut anywhere inside the header, a block or a frame: an error and no frames at all.
        std::vector<qsizetype> cuts = {0, 3, 6, 10, 13, 20};
        for (qsizetype end : ends) {
            cuts.push_back(end - 1);  // the frame's data without its terminator
            cuts.push_back(end - 3);
        }
        for (std::size_t k = 0; k + 1 < ends.size(); ++k) cuts.push_back(ends[k] + 3);  // inside what follows
        for (qsizetype at : cuts) {
            const DecodedGif cut = decode_gif(good.left(at));
            EXPECT_FALSE(cut.ok()) << "cut at " << at;
            EXPECT_TRUE(cut.frames.empty()) << "cut at " << at;
            EXPECT_EQ(cut.frame_count, 0) << "cut at " << at;
        }
    }
}

QByteArray with_screen(QByteArray gif, int width, int height) {
    gif[6] = char(width & 0xFF);
    gif[7] = char(width >> 8);
    gif[8] = char(height & 0xFF);
    gif[9] = char(height >> 8);
    return gif;
}

TEST(CodecsGifFixtures, ScreenSidesUpTo16384Only) {
    const QByteArray good = fixture("background.gif");
    struct Case {
        int width, height;
        bool ok;
    } cases[] = {{16384, 6, true}, {8, 16384, true}, {16385, 6, false}, {8, 16385, false},
                 {20000, 10, false}, {65535, 65535, false}};
    for (const Case& c : cases) {
        const DecodedGif gif = decode_gif(with_screen(good, c.width, c.height));
        EXPECT_EQ(gif.ok(), c.ok) << c.width << "x" << c.height;
        if (c.ok) {
            ASSERT_EQ(gif.frames.size(), 1u);
            EXPECT_EQ(gif.frames[0].size(), QSize(c.width, c.height));
            // Far from the frame: the background colour.
            EXPECT_EQ(gif.frames[0].pixel(c.width - 1, c.height - 1), colour_of('C'));
        } else {
            EXPECT_TRUE(gif.frames.empty());
        }
    }
}

TEST(CodecsGifFixtures, StructuralFlipsAreErrors) {
    const QByteArray good = fixture("disposal_1.gif");
    const std::vector<qsizetype> ends = frame_ends(good);
    ASSERT_EQ(ends.size(), 3u);
    // Frame 2 starts with its graphic control block right after frame 1.
    const qsizetype second = ends[0];
    ASSERT_EQ(good[second], '\x21');
    const qsizetype second_image = second + 8;
    ASSERT_EQ(good[second_image], '\x2C');
    const gif_fixtures::Flip flips[] = {
        {0, 0x01, "signature"},
        {2, 0x02, "signature's last letter"},
        {second, 0x40, "extension introducer"},
        {second_image, 0x01, "image separator"},
        {second_image + 5, 0x03, "frame width to 0"},
        {second_image + 7, 0x02, "frame height to 0"},
        {second_image + 11, 0x70, "image data length past the end"},
        {ends[2], 0x01, "trailer"},
    };
    for (const gif_fixtures::Flip& f : flips) {
        const DecodedGif gif = decode_gif(gif_fixtures::flipped(good, f));
        EXPECT_FALSE(gif.ok()) << f.what;
        EXPECT_TRUE(gif.frames.empty()) << f.what;
    }
}

TEST(CodecsGifFixtures, AnyFlippedByteGivesFramesOrAnErrorNeverHalfAFile) {
    for (const char* name : {"disposal_3.gif", "interlaced.gif", "local_table.gif", "transparent.gif"}) {
        const QByteArray good = fixture(name);
        for (qsizetype at = 0; at < good.size(); ++at) {
            for (char mask : {char(0x01), char(0x10), char(0xFF)}) {
                QByteArray bad = good;
                bad[at] = char(bad[at] ^ mask);
                const DecodedGif gif = decode_gif(bad);
                if (gif.ok()) {
                    EXPECT_EQ(static_cast<int>(gif.frames.size()), gif.frame_count) << name << " @" << at;
                    for (const QImage& frame : gif.frames)
                        EXPECT_EQ(frame.size(), QSize(gif.width, gif.height)) << name << " @" << at;
                } else {
                    EXPECT_TRUE(gif.frames.empty()) << name << " @" << at;
                    EXPECT_EQ(gif.frame_count, 0) << name << " @" << at;
                }
            }
        }
    }
}

}  // namespace
