/*
 * Checks two reversible byte shuffles against worked examples and random data. Unscrambling text
 * first gathers the bytes at even places and then those at odd places, counted from 1, cuts the
 * result S into runs of y, x and z bytes, and deals bytes out from the x, y and z runs in turn.
 * The hex variant does just the gathering step, in place in its argument, and then reads the
 * result as pairs of hex digits. Round trips through the matching scramble functions tie both
 * directions together.
 */
#include "app/unscramble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Draws from the full byte range, so zero bytes and bytes above 127 occur inside the text.
QByteArray random_bytes(std::mt19937& rng, int length) {
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray bytes(length, '\0');
    for (char& c : bytes) c = char(byte(rng));
    return bytes;
}

// Trace of "abcdefg": S is "bdfaceg", cut into "bd" (y), "fac" (x) and "eg" (z). Dealing x, y, z
// in turn gives f, b, e, then a, d, g, then the last c.
TEST(Unscramble, TextExamples) {
    struct Case {
        QByteArray in;
        QByteArray out;
    } const cases[] = {
        {"", ""},
        {"a", "a"},
        {"ab", "ab"},            // S = "ba"; x = y = 1: S[y+1], then S[1]
        {"abc", "abc"},          // S = "bac": runs "b", "a", "c" taken as a, b, c
        {"abcdef", "fbcade"},    // S = "bdface"
        {"abcdefg", "fbeadgc"},  // S = "bdfaceg"; x = 3, y = z = 2
        // GBK "中文": the two bytes of a character are moved apart.
        {QByteArray("\xd6\xd0\xce\xc4", 4), QByteArray("\xc4\xd0\xce\xd6", 4)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::unscramble_text(c.in), c.out) << c.in.toHex().constData();
    }
}

// Sorting both sides removes the order, so a lost or doubled byte shows up. The lengths cover each
// remainder modulo 3, where the runs differ in size.
TEST(Unscramble, OutputIsPermutationOfInput) {
    std::mt19937 rng(20240611);
    for (int length = 0; length < 200; ++length) {
        const QByteArray in = random_bytes(rng, length);
        QByteArray out = app::unscramble_text(in);
        ASSERT_EQ(out.size(), in.size());
        QByteArray sorted_in = in;
        std::sort(sorted_in.begin(), sorted_in.end());
        std::sort(out.begin(), out.end());
        EXPECT_EQ(out, sorted_in) << "length " << length;
    }
}

TEST(Unscramble, ScrambleIsInverse) {
    std::mt19937 rng(7);
    for (int length = 0; length < 100; ++length) {
        const QByteArray plain = random_bytes(rng, length);
        EXPECT_EQ(app::unscramble_text(app::scramble_text(plain)), plain) << "length " << length;
    }
    // A round trip would also pass if both functions shared the same mistake; this fixed pair ties
    // scrambling to the table above.
    EXPECT_EQ(app::scramble_text("fbcade"), QByteArray("abcdef"));
}

TEST(HexUnscramble, InterleavesArgumentAndReadsPairs) {
    struct Case {
        QByteArray in;
        QByteArray interleaved;
        QByteArray out;
    } const cases[] = {
        {"", "", ""},
        {"466F", "6F46", "oF"},
        {"F", "F", "\x0f"},         // a final single character is read alone
        {"4A6", "A46", "\xa4\x06"},   // S = "A" + "46": pairs "A4", then "6"
        {"zz41", "z1z4", QByteArray("\0\0", 2)},  // no leading hex digit: 0
        {"G", "G", QByteArray("\0", 1)},
    };
    for (const auto& c : cases) {
        // The function rewrites its argument, so it gets a copy and the table stays constant.
        QByteArray argument = c.in;
        EXPECT_EQ(app::hex_text_unscramble(argument), c.out) << c.in.constData();
        EXPECT_EQ(argument, c.interleaved) << c.in.constData();
    }
}

// Reading stops at the first character that is no hex digit: "1g" gives 1 and "g1" gives 0.
// Spaces, signs and an "x" are not skipped, unlike in strtol.
TEST(HexUnscramble, PairValues) {
    struct Case {
        const char* chars;
        int value;
    } const cases[] = {
        {"00", 0}, {"ff", 255}, {"Ff", 255}, {"7", 7}, {"", 0}, {"g1", 0},
        {"1g", 1}, {" 1", 0}, {"-1", 0}, {"x1", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::hex_pair_to_int(QByteArrayView(c.chars)), c.value) << c.chars;
    }
}

TEST(HexUnscramble, ScrambleRoundTrip) {
    std::mt19937 rng(11);
    // The length 6 is given because the text holds a zero byte, where a plain literal would end.
    const QByteArray fixed[] = {"", "Welkmoor 3.1", QByteArray("\xd6\xd0\xce\xc4\0x", 6)};
    for (const QByteArray& plain : fixed) {
        QByteArray stored = app::hex_text_scramble(plain);
        EXPECT_EQ(app::hex_text_unscramble(stored), plain) << plain.toHex().constData();
    }
    for (int length = 0; length < 60; ++length) {
        const QByteArray plain = random_bytes(rng, length);
        QByteArray stored = app::hex_text_scramble(plain);
        ASSERT_EQ(stored.size(), 2 * plain.size());
        EXPECT_EQ(app::hex_text_unscramble(stored), plain) << "length " << length;
    }
    EXPECT_EQ(app::hex_text_scramble("oF"), QByteArray("466F"));
}

}  // namespace
