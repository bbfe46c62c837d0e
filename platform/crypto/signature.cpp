/*
 * Checks detached Ed25519 signatures with libsodium and reads public keys from hexadecimal text.
 * Malformed input gives an empty result or false, not an error of its own.
 */
#include "platform/crypto/signature.h"

#include <sodium.h>

namespace platform {

namespace {

bool sodium_ready() {
    // Thread-safe in libsodium; a second call returns 1 at once.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

std::optional<QByteArray> ed25519_public_key_from_hex(const QString& text) {
    const QString hex = text.trimmed();
    if (hex.size() != 2 * ed25519_public_key_bytes) return std::nullopt;
    for (QChar c : hex) {
        if (!(c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'))) return std::nullopt;
    }
    return QByteArray::fromHex(hex.toLatin1());
}

bool ed25519_verify(QByteArrayView message, QByteArrayView signature, QByteArrayView public_key) {
    // libsodium takes the signature and key as bare pointers without lengths, so wrong sizes must
    // be turned away before the call.
    if (!sodium_ready() || signature.size() != ed25519_signature_bytes ||
        public_key.size() != ed25519_public_key_bytes)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.data()),
               reinterpret_cast<const unsigned char*>(message.data()),
               static_cast<unsigned long long>(message.size()),
               reinterpret_cast<const unsigned char*>(public_key.data())) == 0;
}

}  // namespace platform
