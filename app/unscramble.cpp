#include "app/unscramble.h"

#include <cstdint>

namespace app {

namespace {

// The bytes at even 1-based positions in order, then those at odd positions.
QByteArray interleave(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 1; i < text.size(); i += 2) out.append(text[i]);
    for (qsizetype i = 0; i < text.size(); i += 2) out.append(text[i]);
    return out;
}

// The inverse of interleave.
QByteArray deinterleave(QByteArrayView mixed) {
    const qsizetype evens = mixed.size() / 2;
    QByteArray out(mixed.size(), '\0');
    for (qsizetype j = 0; j < evens; ++j) out[2 * j + 1] = mixed[j];
    for (qsizetype j = 0; evens + j < mixed.size(); ++j) out[2 * j] = mixed[evens + j];
    return out;
}

// Where each output byte of unscramble_text comes from in the interleaved text: the
// interleaved text holds three runs (y bytes, x bytes, z bytes, sized by the counts of
// positions 3k+2, 3k+1 and 3k+3), and the output takes one from the second, the first and
// the third run in turn.
template <typename Visit>
void for_each_source(qsizetype length, Visit visit) {
    const qsizetype x = (length + 2) / 3;
    const qsizetype y = (length + 1) / 3;
    const qsizetype z = length / 3;
    qsizetype out = 0;
    for (qsizetype i = 1; i <= z + 1; ++i) {
        if (i <= x) visit(out++, y + i - 1);
        if (i <= y) visit(out++, i - 1);
        if (i <= z) visit(out++, x + y + i - 1);
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

QByteArray unscramble_text(QByteArrayView text) {
    const QByteArray mixed = interleave(text);
    QByteArray out(text.size(), '\0');
    for_each_source(text.size(), [&](qsizetype to, qsizetype from) { out[to] = mixed[from]; });
    return out;
}

QByteArray scramble_text(QByteArrayView plain) {
    QByteArray mixed(plain.size(), '\0');
    for_each_source(plain.size(), [&](qsizetype to, qsizetype from) { mixed[from] = plain[to]; });
    return deinterleave(mixed);
}

QByteArray hex_text_unscramble(QByteArray& text) {
    text = interleave(text);
    QByteArray out;
    out.reserve((text.size() + 1) / 2);
    const QByteArrayView mixed(text);
    for (qsizetype p = 0; p < mixed.size(); p += 2) {
        out.append(char(hex_pair_to_int(mixed.sliced(p, qMin<qsizetype>(2, mixed.size() - p)))));
    }
    return out;
}

QByteArray hex_text_scramble(QByteArrayView plain) {
    return deinterleave(plain.toByteArray().toHex().toUpper());
}

int hex_pair_to_int(QByteArrayView two_chars) {
    std::uint64_t value = 0;
    for (char c : two_chars) {
        const int digit = hex_digit(c);
        if (digit < 0) break;
        value = (value << 4) | std::uint64_t(digit);
    }
    return int(std::uint32_t(value));
}

}  // namespace app
