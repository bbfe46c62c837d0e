#pragma once
// Keyless scramblers for the few texts the program does not store plainly. They work on bytes
// (GBK here): a two-byte character is moved as two separate bytes.
#include <QByteArray>
#include <QByteArrayView>

namespace app {

// A transposition: the result has the same bytes as the text, reordered.
QByteArray unscramble_text(QByteArrayView text);
// The inverse of unscramble_text: unscramble_text(scramble_text(p)) == p.
QByteArray scramble_text(QByteArrayView plain);

// Interleaves text (even-position bytes, then odd-position bytes), stores that form back in
// text, then reads it as hexadecimal byte pairs; a final single character is read alone.
QByteArray hex_text_unscramble(QByteArray& text);
// The stored form of plain for hex_text_unscramble: hex_text_unscramble(copy) == plain.
QByteArray hex_text_scramble(QByteArrayView plain);

// "0x" followed by the characters read as hexadecimal: only the leading hex digits count, 0 when
// there are none; the low 32 bits of the value.
int hex_pair_to_int(QByteArrayView two_chars);

}  // namespace app
