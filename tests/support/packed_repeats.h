#pragma once
// A zlib stream of head, then chunk count times, then tail, made without deflating every
// repeat: after a full flush each repeat of the chunk packs to the same bytes, so they are
// packed once and copied, and the trailer's checksum is computed for the whole. A gigabyte of
// zeros packs this way in milliseconds to the megabyte zlib itself would make of it.
#include <QByteArray>

#include <zlib.h>

#include <cstdint>

namespace test_support {

namespace packed_repeats_detail {

// Deflates input into out with the given flush; false on a zlib failure.
inline bool deflate_into(z_stream& z, const QByteArray& input, int flush, QByteArray& out) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    z.avail_in = static_cast<uInt>(input.size());
    char buffer[1 << 16];
    while (true) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        const int status = deflate(&z, flush);
        if (status == Z_STREAM_ERROR) return false;
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
        if (flush == Z_FINISH ? status == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0))
            return true;
    }
}

}  // namespace packed_repeats_detail

// The stream, or empty when zlib failed.
inline QByteArray packed_repeats(const QByteArray& head, const QByteArray& chunk, int count,
                                 const QByteArray& tail, int level = Z_BEST_COMPRESSION) {
    using packed_repeats_detail::deflate_into;
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK) return {};
    QByteArray out;
    QByteArray first;
    QByteArray second;
    bool ok = deflate_into(z, head, Z_FULL_FLUSH, out);
    if (count > 0) ok = ok && deflate_into(z, chunk, Z_FULL_FLUSH, first);
    if (count > 1) ok = ok && deflate_into(z, chunk, Z_FULL_FLUSH, second);
    QByteArray end;
    ok = ok && deflate_into(z, tail, Z_FINISH, end);
    deflateEnd(&z);
    // The first repeat may differ from the rest (what came before it was not the chunk).
    if (!ok || (count > 2 && first.isEmpty()) || end.size() < 4) return {};
    out += first;
    for (int i = 1; i < count; ++i) out += second;
    out += end.left(end.size() - 4);

    const auto adler_of = [](const QByteArray& bytes) {
        return adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                       static_cast<uInt>(bytes.size()));
    };
    uLong adler = adler_of(head);
    const uLong chunk_adler = adler_of(chunk);
    for (int i = 0; i < count; ++i) adler = adler32_combine(adler, chunk_adler, chunk.size());
    adler = adler32_combine(adler, adler_of(tail), tail.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((adler >> shift) & 0xFF));
    return out;
}

}  // namespace test_support
