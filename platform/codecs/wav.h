#pragma once
// WAV file headers: where the samples are and what they are. Thread: any.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace platform {

inline constexpr int kWavFormatPcm = 1;
inline constexpr int kWavFormatFloat = 3;
inline constexpr int kWavFormatExtensible = 0xFFFE;

struct WavInfo {
    QByteArray format_chunk;  // the body of the "fmt " chunk, its full length (extensible included)
    int format_tag = 0;       // the sub-format's tag for an extensible format, else the chunk's own
    int channels = 0;
    int sample_rate = 0;
    int bits = 0;
    int block_align = 0;      // bytes of one sample of every channel
    int byte_rate = 0;        // bytes per second
    qint64 data_offset = 0;   // of the first sample, from the start of the file
    qint64 data_size = 0;     // bytes of samples, whole blocks only
    QString path;             // the file parsed; empty when parsed from bytes

    bool is_pcm16() const { return format_tag == kWavFormatPcm && bits == 16; }
    qint64 blocks() const { return block_align > 0 ? data_size / block_align : 0; }
};

// Walks the file's chunks (any may come before "fmt " and "data", a LIST chunk for example;
// an odd chunk whose padding byte is missing is taken as its writer meant it). Gives nothing
// for a file that is not RIFF WAVE, lacks either chunk, has a chunk running past the end
// (truncated) or a format that cannot describe samples (no channels, no block size).
std::optional<WavInfo> parse_wav(QByteArrayView bytes);

// The same for a file; only the headers are read, not the samples.
std::optional<WavInfo> parse_wav_file(const QString& path);

}  // namespace platform
