#pragma once
// Ed25519 signatures (libsodium). Thread: any.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace platform {

inline constexpr int ed25519_public_key_bytes = 32;
inline constexpr int ed25519_signature_bytes = 64;

// A public key written as 64 hexadecimal digits (blanks around them allowed); nothing when the
// text is anything else.
std::optional<QByteArray> ed25519_public_key_from_hex(const QString& text);

// True when signature (64 bytes) is the key's valid detached signature of message.
bool ed25519_verify(QByteArrayView message, QByteArrayView signature, QByteArrayView public_key);

}  // namespace platform
