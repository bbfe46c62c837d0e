// Digests of pictures: the keys that tell frames apart, whole or taken in pieces.
#include "platform/codecs/digest.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

QByteArray patterned(qsizetype length) {
    QByteArray bytes(length, Qt::Uninitialized);
    unsigned state = 1;
    for (qsizetype i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Keys are stored in drafts and compared with keys made later: they never change, whatever
// vector code the processor offers.
TEST(CodecsDigest, KeysAreXxh3Of128BitsAsLowerCaseHex) {
    EXPECT_EQ(platform::digest_text(QByteArray()), QStringLiteral("99aa06d3014798d86001c324468d497f"));
    EXPECT_EQ(platform::digest_text(patterned(1 << 20)), QStringLiteral("63b839d1456b05c96a1e48380a87d1af"));
}

TEST(CodecsDigest, PiecesGiveTheDigestOfTheWholeAndTheNextDigestStartsAnew) {
    const QByteArray bytes = patterned(300'001);
    platform::DigestStream stream;
    for (qsizetype piece : {1, 7, 64, 1000, 4096, 65'536}) {
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            stream.add(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        }
        EXPECT_EQ(stream.take_text(), platform::digest_text(bytes)) << piece;
    }
    EXPECT_EQ(stream.take_text(), platform::digest_text(QByteArray()));
}

}  // namespace
