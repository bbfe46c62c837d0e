#pragma once
// Little-endian building of a file's bytes in memory, field by field, as the binary formats we
// write (AVI, SWF, GIF) lay their headers and blocks out. A value is cut to its field's width
// (u8 keeps the low 8 bits, u16 the low 16), so callers pass ints as they compute them. The bytes
// are the public `data`, to reserve ahead or move out when the block is done.
#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace platform {

struct ByteWriter {
    QByteArray data;

    void u8(std::uint32_t v) { data.append(static_cast<char>(v & 0xFF)); }
    void u16(std::uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v);
        u16(v >> 16);
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    // The bytes as they are (a signature, a four-character code, a body).
    void bytes(QByteArrayView bytes) { data.append(bytes); }
    // A text without its terminating zero.
    void text(const char* s) { data.append(s); }
    void zeros(qsizetype n) { data.append(n, '\0'); }
};

}  // namespace platform
