#include "platform/text/number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace platform {

namespace {

bool is_blank(QChar c) {
    const char16_t code = c.unicode();
    return code == u' ' || code == u'\t' || code == u'\n' || code == u'\r' || code == u'\v' ||
           code == u'\f';
}

bool is_digit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// Position after the leading blanks and the sign; negative tells whether the sign was "-".
qsizetype skip_blanks_and_sign(QStringView text, bool& negative) {
    qsizetype i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    return i;
}

template <typename Int>
Int leading_integer(QStringView text) {
    bool negative = false;
    qsizetype i = skip_blanks_and_sign(text, negative);
    // Accumulate towards the sign's side so that the most negative value is reachable.
    constexpr Int low = std::numeric_limits<Int>::min();
    constexpr Int high = std::numeric_limits<Int>::max();
    Int value = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        const int digit = text[i].unicode() - u'0';
        if (negative) {
            if (value < (low + digit) / 10) return low;
            value = value * 10 - digit;
        } else {
            if (value > (high - digit) / 10) return high;
            value = value * 10 + digit;
        }
    }
    return value;
}

}  // namespace

int text_to_int(QStringView text) { return leading_integer<int>(text); }

std::int64_t text_to_int64(QStringView text) { return leading_integer<std::int64_t>(text); }

double text_to_real(QStringView text) {
    bool negative = false;
    qsizetype i = skip_blanks_and_sign(text, negative);

    // Copy the leading decimal number (without its sign) for std::from_chars, which ignores
    // the C locale that Qt sets from the environment.
    std::string number;
    // Where the first significant digit stands relative to the decimal point, to tell an
    // overflow from an underflow when from_chars cannot hold the value.
    std::int64_t magnitude = 0;
    bool significant = false;
    bool any_digit = false;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        any_digit = true;
        number.push_back(static_cast<char>(text[i].unicode()));
        if (text[i] != u'0') significant = true;
        if (significant) ++magnitude;
    }
    if (i < text.size() && text[i] == u'.') {
        qsizetype j = i + 1;
        std::string fraction = ".";
        for (; j < text.size() && is_digit(text[j]); ++j) {
            fraction.push_back(static_cast<char>(text[j].unicode()));
            if (!significant) {
                if (text[j] != u'0') significant = true;
                else --magnitude;
            }
        }
        if (any_digit || fraction.size() > 1) {
            any_digit = true;
            number += fraction;
            i = j;
        }
    }
    if (!any_digit) return negative ? -0.0 : 0.0;

    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == u'-' || text[j] == u'+')) {
            exponent.push_back(static_cast<char>(text[j].unicode()));
            ++j;
        }
        const bool exponent_negative = exponent.size() == 2 && exponent[1] == '-';
        std::int64_t exponent_value = 0;
        const qsizetype exponent_digits = j;
        for (; j < text.size() && is_digit(text[j]); ++j) {
            exponent.push_back(static_cast<char>(text[j].unicode()));
            if (exponent_value < 1'000'000'000) exponent_value = exponent_value * 10 + (text[j].unicode() - u'0');
        }
        // "1e" and "1e+" are just 1: the exponent needs a digit.
        if (j > exponent_digits) {
            number += exponent;
            magnitude += exponent_negative ? -exponent_value : exponent_value;
        }
    }

    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        value = significant && magnitude > 0 ? std::numeric_limits<double>::max() : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

}  // namespace platform
