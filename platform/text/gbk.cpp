#include "platform/text/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <cstdint>

namespace platform {

namespace {

// GBK byte pairs for every BMP character (0 where GBK has none), built once from Qt's GBK
// encoder one character at a time. Encoding whole texts with it directly is not enough: it
// silently drops the characters Unicode calls "default ignorable" (U+200B, U+FEFF and others)
// instead of marking them, and every unmappable character must leave a "?" behind.
class GbkTable {
public:
    GbkTable() {
        QStringEncoder encoder("GBK");
        for (char32_t code = 0x80; code < 0x10000; ++code) {
            if (code >= 0xD800 && code < 0xE000) continue;
            const QChar character(static_cast<char16_t>(code));
            const QByteArray bytes = encoder.encode(QStringView(&character, 1));
            if (bytes.size() == 1 && bytes[0] != '?') {
                pairs_[code] = static_cast<std::uint8_t>(bytes[0]);
            } else if (bytes.size() == 2) {
                pairs_[code] = static_cast<std::uint16_t>(
                    (static_cast<std::uint8_t>(bytes[0]) << 8) | static_cast<std::uint8_t>(bytes[1]));
            }
        }
    }
    // 0: not in GBK; below 0x100: one byte; else lead byte in the high half.
    std::uint16_t lookup(char16_t code) const { return pairs_[code]; }

private:
    std::array<std::uint16_t, 0x10000> pairs_{};
};

const GbkTable& gbk_table() {
    static const GbkTable table;
    return table;
}

bool is_lead_byte(std::uint8_t byte) { return byte >= 0x81 && byte <= 0xFE; }
bool is_trail_byte(std::uint8_t byte) {
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

// Whether the bytes end in the first half of a double-byte character. Qt's decoder keeps such a
// byte back waiting for more input and so would drop it without a trace.
bool ends_in_half_character(QByteArrayView bytes) {
    qsizetype i = 0;
    const qsizetype size = bytes.size();
    while (i < size) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (is_lead_byte(byte)) {
            if (i + 1 == size) return true;
            if (is_trail_byte(static_cast<std::uint8_t>(bytes[i + 1]))) {
                i += 2;
                continue;
            }
        }
        ++i;
    }
    return false;
}

}  // namespace

QByteArray to_gbk(const QString& text) {
    QByteArray out;
    out.reserve(text.size() * 2);
    const GbkTable* table = nullptr;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t code = text[i].unicode();
        if (code < 0x80) {
            out.append(static_cast<char>(code));
            continue;
        }
        if (QChar::isHighSurrogate(code) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // GBK holds nothing outside the BMP: one "?" for the whole pair.
            ++i;
            out.append('?');
            continue;
        }
        if (!table) table = &gbk_table();
        const std::uint16_t pair = table->lookup(code);
        if (pair == 0) {
            out.append('?');
        } else if (pair < 0x100) {
            out.append(static_cast<char>(pair));
        } else {
            out.append(static_cast<char>(pair >> 8));
            out.append(static_cast<char>(pair & 0xFF));
        }
    }
    return out;
}

QString from_gbk(QByteArrayView bytes) {
    bool ascii = true;
    for (char byte : bytes) {
        if (static_cast<std::uint8_t>(byte) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return QString::fromLatin1(bytes.data(), bytes.size());
    QStringDecoder decoder("GBK");
    QString text = decoder.decode(bytes);
    if (ends_in_half_character(bytes)) text.append(QChar::ReplacementCharacter);
    return text;
}

}  // namespace platform
