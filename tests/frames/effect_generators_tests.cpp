// The effects' drawing without windows: reveal geometry, snow steps, built-in flakes, typing
// layout.
#include "frames/effects/effect_generators.h"
#include "platform/board/colour.h"
#include "platform/codecs/bmp.h"
#include "platform/text/gbk.h"

#include <QImage>
#include <gtest/gtest.h>

#include <vector>

namespace {

using frames::RevealRect;
using frames::RevealVariant;

// The position is the point the picture is revealed from, not always its top left corner. For
// zoom_bottom_right it is the bottom right corner, so (300, 200) with 100 x 50 ends at (200, 150).
// For zoom_four_sides it is the centre: 200 - 50.5 = 149.5, cut to 149. A move shifts the
// full-size picture by w / n or h / n per frame: move_right_left goes 275, 250, 225, 200.
TEST(RevealRect, FramesFollowTheVariantTable) {
    struct Case {
        const char* name;
        RevealVariant variant;
        // Here n is the number of frames and i the current one, counted from 1, so i == n is the
        // finished picture.
        int x, y, w, h, n, i;
        RevealRect expected;
    };
    std::vector<Case> cases = {
        {"上至下 final", RevealVariant::zoom_top_down, 20, 30, 100, 50, 10, 10, {20, 30, 100, 50}},
        {"右至左移动 1", RevealVariant::move_right_left, 300, 0, 100, 50, 4, 1, {275, 0, 100, 50}},
        {"右至左移动 2", RevealVariant::move_right_left, 300, 0, 100, 50, 4, 2, {250, 0, 100, 50}},
        {"右至左移动 3", RevealVariant::move_right_left, 300, 0, 100, 50, 4, 3, {225, 0, 100, 50}},
        {"右至左移动 final", RevealVariant::move_right_left, 300, 0, 100, 50, 4, 4, {200, 0, 100, 50}},
        {"四面 1", RevealVariant::zoom_four_sides, 200, 100, 101, 60, 2, 1, {175, 85, 50, 30}},
        {"四面 final", RevealVariant::zoom_four_sides, 200, 100, 101, 60, 2, 2, {149, 70, 101, 60}},
        {"左下角 final", RevealVariant::zoom_bottom_left, 0, 200, 100, 50, 10, 10, {0, 150, 100, 50}},
        {"左至右移动 1", RevealVariant::move_left_right, 300, 10, 100, 50, 4, 1, {225, 10, 100, 50}},
        {"下至上移动 1", RevealVariant::move_bottom_up, 0, 100, 100, 40, 4, 1, {0, 90, 100, 40}},
        {"右下角 final", RevealVariant::zoom_bottom_right, 300, 200, 100, 50, 4, 4, {200, 150, 100, 50}},
        {"one frame is the final one", RevealVariant::zoom_bottom_up, 10, 90, 40, 30, 1, 1, {10, 60, 40, 30}},
        {"no frame count: the final one", RevealVariant::move_top_down, 10, 90, 40, 30, 0, 1, {10, 90, 40, 30}},
    };
    // Frames 1 to 9 of a ten-frame zoom of 100 x 50. From the top only the height grows, 5 per
    // frame at full width. From the bottom left corner both sides grow while the lower edge stays
    // at 200, so frame 3 is 30 x 15 with its top at 185.
    for (int i = 1; i < 10; ++i) {
        cases.push_back({"上至下", RevealVariant::zoom_top_down, 20, 30, 100, 50, 10, i, {20, 30, 100, 5 * i}});
        cases.push_back({"左下角", RevealVariant::zoom_bottom_left, 0, 200, 100, 50, 10, i,
                         {0, 200 - 5 * i, 10 * i, 5 * i}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The names from the loop repeat, so the frame number is needed to tell a failing case.
        SCOPED_TRACE(c.i);
        const RevealRect got = frames::reveal_rect(c.variant, c.x, c.y, c.w, c.h, c.n, c.i);
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.top, c.expected.top);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
    }
}

// Each test has its own board, but the flakes, settings and seed belong to the effects' shared
// state. Tests therefore set the settings and the flakes themselves before a step.
class SnowStep : public ::testing::Test {
protected:
    void SetUp() override {
        board.set_board_size(100, 80);
        board.set_background_colour(0xFFFFFF);
        flake = QImage(10, 10, QImage::Format_RGB32);
        flake.fill(Qt::black);
        // The seed has to be fixed before seeding, because seeding is what picks it up.
        frames::fix_effect_seed_for_tests(7);
        frames::seed_effect_random();
    }
    // The snow settings with a fall speed of 5 unless told.
    static void settings(int wind_min, int wind_max, int fall_speed = 5, std::uint32_t transparent = 0) {
        frames::set_snow_settings(transparent, wind_min, wind_max, fall_speed);
    }
    static const std::vector<frames::FlakeRecord>& flakes() { return frames::snow_run().flakes; }
    // Without this the fixed seed would stay in force for later tests in the same process.
    void TearDown() override { frames::fix_effect_seed_for_tests(std::nullopt); }

    platform::DrawingBoard board;
    QImage flake;
};

TEST_F(SnowStep, AFlakeBelowTheBoardComesBackAboveTheTop) {
    settings(0, 0);
    // A record is width, height, x, y. This flake starts at 78 and falls 5, which takes it past
    // the board's height of 80.
    frames::set_flakes_for_tests({{10, 10, 50, 80 - 2}});
    frames::move_and_draw_flakes(board, flake);
    // Drawn at y = 83, wholly below the board; it re-enters above the top at a random x.
    EXPECT_EQ(board.image().pixelColor(55, 79), QColor(Qt::white));
    // At -9 a flake ten high has just its lowest row on the board, so it enters gradually on the
    // following steps.
    EXPECT_EQ(flakes()[0].y, 1 - 10);
    EXPECT_GE(flakes()[0].x, 0);
    EXPECT_LE(flakes()[0].x, 100);
}

// At -8 the ten-wide flake still shows two columns, and the wind takes it wholly off. It comes
// back one past the board's width, and its fall of 5 counts as usual.
TEST_F(SnowStep, AFlakeLeftOfTheBoardComesBackOnTheRight) {
    settings(3, 3);
    frames::set_flakes_for_tests({{10, 10, -8, 20}});
    frames::move_and_draw_flakes(board, flake);
    EXPECT_EQ(flakes()[0].x, 100 + 1);
    EXPECT_EQ(flakes()[0].y, 25);
}

// The bounds may come in either order, so {5, 0} must behave like {0, 5}. A flake may drift up to
// 2 further than the upper bound of 5.
TEST_F(SnowStep, WindMovesFlakesLeftOrNotAtAll) {
    struct Case {
        int low, high;
    };
    for (const Case c : {Case{0, 0}, Case{0, 5}, Case{5, 0}}) {
        settings(c.low, c.high);
        for (int step = 0; step < 30; ++step) {
            // Put back before each step, so the drift is measured from known places and no flake
            // reaches an edge. Thirty steps give the random wind room to vary.
            frames::set_flakes_for_tests({{4, 4, 50, 10}, {4, 4, 60, 20}, {4, 4, 70, 30}});
            frames::move_and_draw_flakes(board, flake);
            // The first flake tells whether this step has wind, and the other two must agree: in a
            // calm step none of them moves sideways.
            const bool still = flakes()[0].x == 50;
            const int starts[] = {50, 60, 70};
            for (int f = 0; f < 3; ++f) {
                const int drift = starts[f] - flakes()[static_cast<std::size_t>(f)].x;
                if (still) {
                    EXPECT_EQ(drift, 0);
                } else {
                    EXPECT_GE(drift, 1);
                    EXPECT_LE(drift, 7);
                }
                EXPECT_EQ(flakes()[static_cast<std::size_t>(f)].y, 10 * (f + 1) + 5);
            }
        }
    }
}

TEST_F(SnowStep, FlakesAreDrawnScaledAndTransparentOnlyWhenAsked) {
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(QColor(0xEC, 0xEC, 0xEC));
    picture.setPixelColor(5, 5, Qt::red);
    // No wind and no fall, so the flake stays at (10, 10) for both drawings and the same pixels
    // can be compared.
    settings(0, 0, 0, 0xECECEC);
    frames::set_flakes_for_tests({{20, 20, 10, 10}});
    frames::move_and_draw_flakes(board, picture);
    EXPECT_EQ(board.image().pixelColor(11, 11), QColor(Qt::white));
    // The 10 x 10 picture is drawn at 20 x 20, so source pixel (5, 5) covers 20 to 21 both ways:
    // 10 + 5 * 2 = 20.
    EXPECT_EQ(board.image().pixelColor(21, 21), QColor(Qt::red));
    // A transparent colour of 0 means none at all, so the grey that was left out before is now
    // drawn.
    settings(0, 0, 0, 0);
    frames::move_and_draw_flakes(board, picture);
    EXPECT_EQ(board.image().pixelColor(11, 11), QColor(0xEC, 0xEC, 0xEC));
}

// Both bounds are included and may be given in either order. Equal bounds return that value.
TEST(EffectRandom, BoundsInEitherOrder) {
    frames::fix_effect_seed_for_tests(3);
    frames::seed_effect_random();
    for (int i = 0; i < 50; ++i) {
        const int value = frames::effect_random(15, 8);
        EXPECT_GE(value, 8);
        EXPECT_LE(value, 15);
    }
    EXPECT_EQ(frames::effect_random(4, 4), 4);
    frames::fix_effect_seed_for_tests(std::nullopt);
}

// The size bounds apply to the width. The height follows from the aspect and is cut to a whole
// number: at 45 / 40 = 1.125 a width of 8 gives 9, and 15 gives 16.875, so 16.
TEST(MakeFlakes, SizesFollowTheAspectAndBounds) {
    frames::fix_effect_seed_for_tests(11);
    frames::seed_effect_random();
    frames::make_flakes(40, 8, 15, 200, 100, 45.0f / 40.0f);
    const std::vector<frames::FlakeRecord>& flakes = frames::snow_run().flakes;
    ASSERT_EQ(flakes.size(), 40u);
    for (const frames::FlakeRecord& flake : flakes) {
        EXPECT_GE(flake.width, 8);
        EXPECT_LE(flake.width, 15);
        EXPECT_EQ(flake.height, static_cast<int>(45.0f / 40.0f * static_cast<float>(flake.width)));
        EXPECT_GE(flake.x, 0);
        EXPECT_LE(flake.x, 200);
        EXPECT_GE(flake.y, 0);
        EXPECT_LE(flake.y, 100);
    }
    frames::fix_effect_seed_for_tests(std::nullopt);
}

// The top left pixel is the picture's background, which the snow window takes as the transparent
// colour. It is written blue-green-red, so 0xEEEEF9 has F9 as its red part.
TEST(BuiltinFlakes, SizeAndTopLeftColour) {
    struct Case {
        int type, width, height;
        std::uint32_t corner;
    };
    for (const Case c : {Case{1, 40, 45, 0xECECEC}, Case{2, 40, 37, 0xEEEEF9}, Case{3, 30, 35, 0xEEEEF9}}) {
        SCOPED_TRACE(c.type);
        const QImage flake = platform::decode_bmp(frames::builtin_flake_picture(c.type));
        ASSERT_FALSE(flake.isNull());
        EXPECT_EQ(flake.size(), QSize(c.width, c.height));
        EXPECT_EQ(platform::bgr_from_colour(flake.pixelColor(0, 0)), c.corner);
        EXPECT_EQ(flake.pixelColor(c.width / 2, c.height / 2), QColor(Qt::white));
    }
    // An unknown type gives empty data, not a default flake.
    EXPECT_TRUE(frames::builtin_flake_picture(4).isEmpty());
}

// The last two arguments are the width of a single-byte character and the line height. A
// double-byte character takes two widths, 10 + 2 * 7 = 24. A line break yields no entry: it takes
// x back to 10 and moves y from 20 to 35, whether it is CR LF or LF alone.
TEST(TypedCharacters, StepsByGbkCharactersAndLines) {
    struct Expected {
        QString text;
        int x, y;
    };
    struct Case {
        const char* name;
        QString text;
        std::vector<Expected> expected;
    };
    const QPoint origin(10, 20);
    const std::vector<Case> cases = {
        {"two letters", QStringLiteral("ab"), {{"a", 10, 20}, {"b", 17, 20}}},
        {"a double-byte character then a letter", QStringLiteral("中a"), {{"中", 10, 20}, {"a", 24, 20}}},
        {"two lines", QStringLiteral("ab\r\nc"), {{"a", 10, 20}, {"b", 17, 20}, {"c", 10, 35}}},
        {"lines from a multi-line box", QStringLiteral("ab\nc"), {{"a", 10, 20}, {"b", 17, 20}, {"c", 10, 35}}},
        {"a line break alone", QStringLiteral("\r\n"), {}},
        {"spaces are characters", QStringLiteral(" a"), {{" ", 10, 20}, {"a", 17, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<frames::TypedCharacter> got = frames::typed_characters(c.text, origin, 7, 15);
        // The loop below indexes the expected list by the result's length, so unequal lengths must
        // stop here.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.expected[i].text);
            EXPECT_EQ(got[i].at, QPoint(c.expected[i].x, c.expected[i].y));
        }
    }
}

// The index counts typed characters from 0 and skips line breaks, so in "ab\nc" the c is number 2.
// Breaks before that character are included, empty lines too, and come out as CR LF. A double-byte
// character counts as one.
TEST(TypedText, FinishedLinesEndWithCrLf) {
    EXPECT_EQ(frames::typed_text_through(QStringLiteral("ab\nc"), 0), QStringLiteral("a"));
    EXPECT_EQ(frames::typed_text_through(QStringLiteral("ab\nc"), 2), QStringLiteral("ab\r\nc"));
    EXPECT_EQ(frames::typed_text_through(QStringLiteral("中a"), 1), QStringLiteral("中a"));
    EXPECT_EQ(frames::typed_text_through(QStringLiteral("a\n\nb"), 1), QStringLiteral("a\r\n\r\nb"));
}

// Exact sizes depend on the installed fonts, so only their order is checked. Sizes 5 and 9 may
// measure the same height, hence the - 1.
TEST(MeasureChar, TheLetterAHasASize) {
    EXPECT_GT(frames::measure_char_width(9), 0);
    EXPECT_GT(frames::measure_char_height(9), frames::measure_char_height(5) - 1);
    EXPECT_GT(frames::measure_char_height(24), frames::measure_char_height(9));
}

}  // namespace
