#include "platform/codecs/digest.h"

#include <xxhash.h>

namespace platform {

QString digest_text(QByteArrayView bytes) {
    const XXH128_hash_t hash = XXH3_128bits(bytes.data(), static_cast<size_t>(bytes.size()));
    // The canonical form is big-endian, so the text reads as one 128-bit number.
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    static const char digits[] = "0123456789abcdef";
    QString text(2 * static_cast<qsizetype>(sizeof canonical.digest), Qt::Uninitialized);
    QChar* out = text.data();
    for (unsigned char byte : canonical.digest) {
        *out++ = QLatin1Char(digits[byte >> 4]);
        *out++ = QLatin1Char(digits[byte & 0x0F]);
    }
    return text;
}

}  // namespace platform
