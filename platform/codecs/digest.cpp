#include "platform/codecs/digest.h"

#include <xxhash.h>
#if defined(__x86_64__) || defined(__i386__)
// The library's vector code for the processor at hand (SSE2 up to AVX-512), chosen at run time:
// the same digests several times faster than its portable default.
#include <xxh_x86dispatch.h>
#endif

#include <new>

namespace platform {

namespace {

QString text_of(XXH128_hash_t hash) {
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

}  // namespace

QString digest_text(QByteArrayView bytes) {
    return text_of(XXH3_128bits(bytes.data(), static_cast<size_t>(bytes.size())));
}

DigestStream::DigestStream() : state_(XXH3_createState()) {
    if (!state_) throw std::bad_alloc();
    XXH3_128bits_reset(state_);
}

DigestStream::~DigestStream() { XXH3_freeState(state_); }

void DigestStream::add(QByteArrayView bytes) {
    XXH3_128bits_update(state_, bytes.data(), static_cast<size_t>(bytes.size()));
}

QString DigestStream::take_text() {
    const QString text = text_of(XXH3_128bits_digest(state_));
    XXH3_128bits_reset(state_);
    return text;
}

}  // namespace platform
