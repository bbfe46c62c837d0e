#pragma once
// Digests of byte sets, used as keys that tell pictures apart. Thread: any.
#include <QByteArrayView>
#include <QString>

namespace platform {

// The XXH3-128 digest of bytes as 32 lower-case hexadecimal digits (high half first). Equal
// bytes give equal texts; different bytes give different texts in practice.
QString digest_text(QByteArrayView bytes);

}  // namespace platform
