#pragma once
// Writing a PCM WAV file as its samples arrive: the header first, samples appended, the sizes
// patched in at the end. The file is written under a temporary name beside the target and
// renamed over it only when finished, so an earlier file survives a failed recording.
// Thread: one object on one thread at a time.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class QTemporaryFile;

namespace platform {

// The 44-byte header of a PCM WAV file ("RIFF", "WAVE", a 16-byte "fmt " chunk, the "data"
// chunk's header) for data_bytes bytes of samples.
QByteArray pcm_wav_header(int sample_rate, int channels, int bits, quint32 data_bytes);

class WavWriter {
public:
    WavWriter();
    ~WavWriter();  // an unfinished file is abandoned
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Starts a file that will replace target. Bits 8, 16, 24 or 32; 1 to 8 channels.
    bool open(const QString& target, int sample_rate, int channels, int bits);
    // Appends samples. Once a write failed, or the file would pass what a WAV can hold (4 GiB),
    // nothing more is appended and finish() fails.
    bool append(QByteArrayView samples);
    // Patches the sizes, closes the file and renames it over the target. False when anything
    // failed, in which case the temporary file is gone and the target untouched.
    bool finish();
    // Drops the unfinished file.
    void abandon();

    bool is_open() const;
    qint64 data_bytes() const { return data_bytes_; }
    const QString& error() const { return error_; }

private:
    std::unique_ptr<QTemporaryFile> file_;
    QString target_;
    qint64 data_bytes_ = 0;
    bool failed_ = false;
    QString error_;
};

}  // namespace platform
