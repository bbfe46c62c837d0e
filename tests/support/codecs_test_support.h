#pragma once
// What the movie and sound tests of the codecs and of the save window share: little-endian
// fields, WAV files built by hand, ffmpeg and ffprobe as independent readers, our own reading of
// an SWF's header and tags, and a temporary folder.
#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace codecs_test {

// A PNG of the image carrying text in a comment chunk.
inline QByteArray png_with_comment(const QImage& image, const QByteArray& text) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setText(QStringLiteral("Comment"), QString::fromLatin1(text));
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

inline QByteArray le16(quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}
inline QByteArray le32(quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// A RIFF chunk; an odd body gets its padding byte unless pad is false.
inline QByteArray chunk(const char* id, const QByteArray& body, bool pad = true) {
    QByteArray out = QByteArray(id, 4) + le32(static_cast<quint32>(body.size())) + body;
    if (pad && (body.size() & 1)) out.append('\0');
    return out;
}
inline QByteArray riff_wave(const QByteArray& chunks) {
    return "RIFF" + le32(static_cast<quint32>(4 + chunks.size())) + "WAVE" + chunks;
}
inline QByteArray pcm_format(int channels, int rate, int bits) {
    const int align = channels * bits / 8;
    return le16(1) + le16(static_cast<quint16>(channels)) + le32(rate) + le32(rate * align) +
           le16(static_cast<quint16>(align)) + le16(static_cast<quint16>(bits));
}
// WAVE_FORMAT_EXTENSIBLE around 16-bit PCM: 40 bytes.
inline QByteArray extensible_format(int channels, int rate) {
    QByteArray f = pcm_format(channels, rate, 16);
    f.replace(0, 2, le16(0xFFFE));
    f += le16(22) + le16(16) + le32(3);
    // KSDATAFORMAT_SUBTYPE_PCM: 00000001-0000-0010-8000-00aa00389b71
    f += QByteArray::fromHex("0100000000001000800000aa00389b71");
    return f;
}

// A PCM WAV file of the given shape: just a format and a data chunk, the data bytes i * 13.
inline QByteArray pcm_wav(int channels, int rate, int bits, int samples) {
    const int align = channels * bits / 8;
    QByteArray data;
    for (int i = 0; i < samples * align; ++i) data += char(i * 13);
    return riff_wave(chunk("fmt ", pcm_format(channels, rate, bits)) + chunk("data", data, false));
}

inline QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// --- ffmpeg and ffprobe ---

struct ToolRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
};
inline ToolRun run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    ToolRun result;
    if (!process.waitForFinished(60000)) return result;
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
inline bool have_ffmpeg() {
    return !QStandardPaths::findExecutable("ffprobe").isEmpty() &&
           !QStandardPaths::findExecutable("ffmpeg").isEmpty();
}
#define NEED_FFMPEG() \
    if (!::codecs_test::have_ffmpeg()) GTEST_SKIP() << "no ffmpeg"

// The streams as ffprobe sees them, frames counted by decoding the file.
inline QJsonArray probe(const QString& path) {
    const ToolRun r = run("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                                      "stream=codec_type,codec_name,nb_frames,nb_read_frames,duration,width,height,"
                                      "sample_rate,channels",
                                      "-of", "json", path});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    return QJsonDocument::fromJson(r.out).object().value("streams").toArray();
}
inline QJsonObject stream_of(const QJsonArray& streams, const char* type) {
    for (const auto& s : streams) {
        if (s.toObject().value("codec_type").toString() == type) return s.toObject();
    }
    return {};
}
// ffprobe gives most numbers as strings.
inline double number(const QJsonObject& o, const char* key) { return o.value(key).toString().toDouble(); }

// A picture as ffmpeg's rawvideo bgr24 gives it: top-down rows, no padding.
inline QByteArray bgr24(const QImage& image) {
    QByteArray out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            out.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
        }
    }
    return out;
}

// --- SWF fields ---

// Reads bit fields most significant bit first, as SWF stores them.
class BitReader {
public:
    BitReader(const QByteArray& bytes, qint64 at) : bytes_(bytes), pos_(at * 8) {}
    quint32 bits(int n) {
        quint32 v = 0;
        for (int i = 0; i < n; ++i, ++pos_) {
            const auto byte = static_cast<quint8>(bytes_[pos_ / 8]);
            v = (v << 1) | ((byte >> (7 - pos_ % 8)) & 1);
        }
        return v;
    }
    qint32 sbits(int n) {
        const quint32 v = bits(n);
        return n > 0 && (v >> (n - 1)) ? static_cast<qint32>(v | ~((1u << n) - 1)) : static_cast<qint32>(v);
    }
    qint64 byte_after() const { return (pos_ + 7) / 8; }

private:
    const QByteArray& bytes_;
    qint64 pos_;
};

// Our own reading of what the SWF writer writes: the header and the tags.
struct Tag {
    int code;
    QByteArray body;
};
struct Swf {
    QByteArray signature;
    int version = 0;
    quint32 length = 0;
    qint32 width_twips = 0;
    qint32 height_twips = 0;
    quint16 rate = 0;  // 8.8
    quint16 frame_count = 0;
    std::vector<Tag> tags;

    int count(int code) const {
        int n = 0;
        for (const Tag& t : tags) n += t.code == code;
        return n;
    }
    std::vector<Tag> all(int code) const {
        std::vector<Tag> out;
        for (const Tag& t : tags)
            if (t.code == code) out.push_back(t);
        return out;
    }
    // The first tag's body of that code; empty when there is none.
    QByteArray first(int code) const {
        for (const Tag& t : tags) {
            if (t.code == code) return t.body;
        }
        return {};
    }
};

// Nothing when the frame rectangle does not start at 0, 0, a tag runs past the end or bytes
// follow the end tag.
inline std::optional<Swf> parse_swf(const QByteArray& bytes) {
    const auto u16 = [&bytes](qint64 at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    if (bytes.size() < 21) return {};
    Swf swf;
    swf.signature = bytes.left(3);
    swf.version = static_cast<quint8>(bytes[3]);
    swf.length = qFromLittleEndian<quint32>(bytes.constData() + 4);
    BitReader rect(bytes, 8);
    const int n = static_cast<int>(rect.bits(5));
    const qint32 x_min = rect.sbits(n), x_max = rect.sbits(n), y_min = rect.sbits(n), y_max = rect.sbits(n);
    if (x_min != 0 || y_min != 0) return {};
    swf.width_twips = x_max;
    swf.height_twips = y_max;
    qint64 pos = rect.byte_after();
    swf.rate = u16(pos);
    swf.frame_count = u16(pos + 2);
    pos += 4;
    while (pos + 2 <= bytes.size()) {
        const quint16 head = u16(pos);
        qint64 size = head & 0x3F;
        pos += 2;
        if (size == 0x3F) {
            size = qFromLittleEndian<quint32>(bytes.constData() + pos);
            pos += 4;
        }
        if (pos + size > bytes.size()) return {};
        swf.tags.push_back({head >> 6, bytes.mid(pos, size)});
        pos += size;
        if ((head >> 6) == 0) break;
    }
    if (pos != bytes.size()) return {};
    return swf;
}

// A temporary folder for the files a test writes.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString path(const char* name) const { return folder.filePath(name); }

    QTemporaryDir folder;
};

}  // namespace codecs_test
