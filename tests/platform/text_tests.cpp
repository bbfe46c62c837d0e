/*
 * Checks the conversion between QString and GBK bytes, and the reading of numbers from the start
 * of a text. The GBK tests compare exact bytes as well as round trips, since an encoder and
 * decoder with the same mistake would still agree with each other. The number tests are tables of
 * text and expected value: parsing stops at the first character that does not fit, gives 0 if
 * there was no number, and clamps values that are too large.
 */
#include "platform/text/gbk.h"
#include "platform/text/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Takes unsigned values because bytes such as 0xD5 do not fit a signed char, and a braced list of
// char would reject them.
QByteArray bytes(std::initializer_list<unsigned char> list) {
    QByteArray out;
    for (unsigned char b : list) out.append(static_cast<char>(b));
    return out;
}

TEST(Gbk, ChineseTextRoundTrips) {
    EXPECT_EQ(platform::to_gbk(QStringLiteral("真")), bytes({0xD5, 0xE6}));
    EXPECT_EQ(platform::to_gbk(QStringLiteral("录制设置")),
              bytes({0xC2, 0xBC, 0xD6, 0xC6, 0xC9, 0xE8, 0xD6, 0xC3}));
    // The last text is a null string; it compares equal to the empty one that comes back.
    for (const QString& text : {QStringLiteral("真"), QStringLiteral("录制设置"),
                                QStringLiteral("a=b [绘图] 最近目录/x\t€·"), QString()}) {
        EXPECT_EQ(platform::from_gbk(platform::to_gbk(text)), text) << text.toStdString();
    }
}

// The number of marks matters as much as their presence: an emoji is two UTF-16 units but gives
// one "?", and two emoji give two.
TEST(Gbk, EveryUnmappableCharacterBecomesOneQuestionMark) {
    const struct {
        QString text;
        const char* expected;
    } cases[] = {
        {QStringLiteral("a😀b"), "a?b"},          // outside the BMP: one "?" for the pair
        {QStringLiteral("한국"), "??"},            // Hangul syllables are not in GBK
        {QString(QChar(0xFEFF)) + "x", "?x"},    // ignorable characters must not vanish
        {QStringLiteral("x\u200By"), "x?y"},
        {QString(QChar(0xD800)) + "z", "?z"},    // a lone surrogate
        {QStringLiteral("😀😀"), "??"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::to_gbk(c.text), QByteArray(c.expected)) << c.text.toStdString();
    }
    // The euro sign is not one of the unmappable characters: it has a single-byte code here.
    EXPECT_EQ(platform::to_gbk(QStringLiteral("€")), bytes({0x80}));
}

TEST(Gbk, InvalidBytesDecodeToReplacementCharacters) {
    const QChar bad = QChar::ReplacementCharacter;
    // A lead byte followed by a byte that cannot follow it, and one cut off at the end.
    EXPECT_EQ(platform::from_gbk(bytes({0xD5, 0x20, 'a'})), QString(bad) + " a");
    EXPECT_EQ(platform::from_gbk(bytes({'a', 0xD5})), QString("a") + bad);
    EXPECT_EQ(platform::from_gbk(bytes({0xD5, 0xE6, 0xD5})), QStringLiteral("真") + bad);
    // The length is passed on both sides because a zero byte is ordinary content here and would
    // end a C string.
    EXPECT_EQ(platform::from_gbk(QByteArray("a\0b", 3)), QString::fromUtf16(u"a\0b", 3));
}

// Leading blanks are skipped, then one sign may follow directly before the digits, so "+-1" and "-
// 1" give 0. Full-width digits do not count as digits. Values outside the range stop at its ends:
// 2147483648 is one too many and gives 2147483647.
TEST(Number, IntegerValueOfText) {
    const struct {
        const char16_t* text;
        int expected;
    } cases[] = {
        {u"12abc", 12},       {u"abc", 0},          {u"", 0},
        {u" -7", -7},         {u"+3", 3},           {u"\t\r\n 42 ", 42},
        {u"-", 0},            {u"+-1", 0},          {u"- 1", 0},
        {u"007", 7},          {u"1.9", 1},          {u"1e3", 1},
        {u"０１", 0},          {u"2147483647", 2147483647},
        {u"2147483648", std::numeric_limits<int>::max()},
        {u"-2147483648", std::numeric_limits<int>::min()},
        {u"-99999999999999999999", std::numeric_limits<int>::min()},
        {u"99999999999999999999x", std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::text_to_int(QStringView(c.text)), c.expected)
            << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(Number, Int64SaturatesAtItsOwnRange) {
    // This is 2 to the power of 32, which would be lost if the value passed through a 32-bit
    // integer.
    EXPECT_EQ(platform::text_to_int64(u"4294967296"), std::int64_t{4294967296});
    // The lowest value has a magnitude one above the highest, so building the number as positive
    // and negating it at the end would overflow.
    EXPECT_EQ(platform::text_to_int64(u"-9223372036854775808"),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(platform::text_to_int64(u"9223372036854775808"),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(platform::text_to_int64(u" 5 apples"), 5);
}

// An exponent without digits is ignored, so "1e+" is 1, and without a digit in the mantissa the
// result is 0 whatever follows. A comma ends the number. Too small a value becomes 0, too large a
// one the largest finite double with its sign. A zero mantissa stays 0 even with exponent 999, and
// the exponent of twenty nines is too long for a 64-bit integer, so it must not wrap while being
// read.
TEST(Number, RealValueOfText) {
    const struct {
        const char16_t* text;
        double expected;
    } cases[] = {
        {u"1.5e3x", 1500.0}, {u"  -2.25", -2.25}, {u".5", 0.5},      {u"5.", 5.0},
        {u"1e", 1.0},        {u"1e+", 1.0},       {u"2E-2", 0.02},   {u"abc", 0.0},
        {u"", 0.0},          {u".", 0.0},         {u"+.e5", 0.0},    {u"3,5", 3.0},
        {u"12abc", 12.0},    {u"1e-400", 0.0},    {u"0.000e999", 0.0},
        {u"1e400", std::numeric_limits<double>::max()},
        {u"-1e99999999999999999999", -std::numeric_limits<double>::max()},
    };
    for (const auto& c : cases) {
        // Allows a difference of a few units in the last place, since values such as 0.02 have no
        // exact binary form.
        EXPECT_DOUBLE_EQ(platform::text_to_real(QStringView(c.text)), c.expected)
            << QString::fromUtf16(c.text).toStdString();
    }
}

}  // namespace
