#pragma once
// Digests of byte sets, used as keys that tell pictures apart. Thread: any.
#include <QByteArrayView>
#include <QString>

struct XXH3_state_s;

namespace platform {

// The XXH3-128 digest of bytes as 32 lower-case hexadecimal digits (high half first). Equal
// bytes give equal texts; different bytes give different texts in practice.
QString digest_text(QByteArrayView bytes);

// digest_text of bytes that come in pieces: add them in order, then take the text, which starts
// the next digest. Not copyable.
class DigestStream {
public:
    DigestStream();
    ~DigestStream();
    DigestStream(const DigestStream&) = delete;
    DigestStream& operator=(const DigestStream&) = delete;
    void add(QByteArrayView bytes);
    QString take_text();

private:
    ::XXH3_state_s* state_;
};

}  // namespace platform
