// The little-endian writer the binary formats share: each field in its width, low byte first.
#include "platform/codecs/byte_writer.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteWriter, FieldsAreLittleEndianAndCutToTheirWidth) {
    platform::ByteWriter out;
    out.text("GIF89a");
    out.u8(0x1FF);  // the low byte only
    out.u16(-2);    // an int as callers compute it: 0xFFFE
    out.u16(0x12345);
    out.u32(0x89ABCDEF);
    out.u64(0x0102030405060708ull);
    out.bytes(QByteArrayView("ab\0c", 4));  // as they are, a zero included
    out.zeros(3);
    const QByteArray expected = QByteArray("GIF89a") + QByteArray::fromHex("ff" "feff" "4523" "efcdab89"
                                                                           "0807060504030201") +
                                QByteArray("ab\0c", 4) + QByteArray(3, '\0');
    EXPECT_EQ(out.data.toHex(), expected.toHex());
}

}  // namespace
