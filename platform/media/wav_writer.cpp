/*
 * Builds a WAV file in a temporary file that takes the target's name only when complete. open()
 * writes a header with zero sizes, append() adds samples and counts them, and finish() goes back
 * to fill in the sizes before renaming. A failed append is remembered in failed_, so the caller
 * may ignore its result and learn of it from finish(). A non-null file_ means a file is in
 * progress.
 */
#include "platform/media/wav_writer.h"

#include <QFile>
#include <QTemporaryFile>
#include <QtEndian>

#include <cstdio>

namespace platform {
namespace {

// 12 bytes of RIFF and WAVE, 24 of the "fmt " chunk and 8 of the "data" chunk's header. The
// offsets 4 and 40 in finish() depend on this layout.
constexpr qint64 kHeaderBytes = 44;
// The RIFF size field counts everything after its own 8 bytes and must fit 32 bits.
constexpr qint64 kMaxDataBytes = 0xFFFFFFFFll - (kHeaderBytes - 8) - 1;

void put16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}
void put32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

}  // namespace

QByteArray pcm_wav_header(int sample_rate, int channels, int bits, quint32 data_bytes) {
    // Bytes per sample frame, with bits rounded up to whole bytes: 24-bit stereo gives 2 * 3 = 6.
    // At 22050 Hz, 16-bit mono gives 2, and so a byte rate of 44100.
    const quint32 block_align = static_cast<quint32>(channels * ((bits + 7) / 8));
    // The pad byte after odd data counts in the RIFF size but not in the data chunk's own size.
    const quint32 padded = data_bytes + (data_bytes & 1u);
    QByteArray header;
    header.reserve(kHeaderBytes);
    header.append("RIFF", 4);
    put32(header, static_cast<quint32>(kHeaderBytes - 8) + padded);
    header.append("WAVE", 4);
    header.append("fmt ", 4);
    put32(header, 16);
    put16(header, 1);  // PCM
    put16(header, static_cast<quint16>(channels));
    put32(header, static_cast<quint32>(sample_rate));
    put32(header, static_cast<quint32>(sample_rate) * block_align);
    put16(header, static_cast<quint16>(block_align));
    put16(header, static_cast<quint16>(bits));
    header.append("data", 4);
    put32(header, data_bytes);
    return header;
}

WavWriter::WavWriter() = default;

WavWriter::~WavWriter() { abandon(); }

bool WavWriter::is_open() const { return file_ != nullptr; }

bool WavWriter::open(const QString& target, int sample_rate, int channels, int bits) {
    // Reopening drops a file still in progress, leaving its target as it was.
    abandon();
    error_.clear();
    failed_ = false;
    data_bytes_ = 0;
    if (target.isEmpty() || sample_rate <= 0 || channels < 1 || channels > 8 ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        error_ = QStringLiteral("invalid WAV format or file name");
        return false;
    }
    // Created with O_EXCL beside the target, so the rename stays on one file system.
    auto temp = std::make_unique<QTemporaryFile>(target + QStringLiteral(".XXXXXX"));
    // The file must outlive this object once renamed, so automatic removal is off and each failure
    // path has to delete it explicitly.
    temp->setAutoRemove(false);
    if (!temp->open()) {
        error_ = temp->errorString();
        return false;
    }
    const QByteArray header = pcm_wav_header(sample_rate, channels, bits, 0);
    if (temp->write(header) != header.size()) {
        error_ = temp->errorString();
        temp->remove();
        return false;
    }
    // Set only once the header is written, so the other methods can rely on samples starting at
    // byte 44.
    file_ = std::move(temp);
    target_ = target;
    return true;
}

bool WavWriter::append(QByteArrayView samples) {
    if (!file_ || failed_) return false;
    if (samples.isEmpty()) return true;
    // Checked before writing: a block that would cross the limit is refused whole, and data_bytes_
    // keeps counting only blocks written in full.
    if (data_bytes_ + samples.size() > kMaxDataBytes) {
        failed_ = true;
        error_ = QStringLiteral("recording too long for a WAV file");
        return false;
    }
    if (file_->write(samples.data(), samples.size()) != samples.size()) {
        failed_ = true;
        error_ = file_->errorString();
        return false;
    }
    data_bytes_ += samples.size();
    return true;
}

bool WavWriter::finish() {
    if (!file_) return false;
    bool ok = !failed_;
    if (ok && (data_bytes_ & 1)) ok = file_->write("\0", 1) == 1;  // RIFF chunks are even
    if (ok) {
        char size[4];
        const quint32 data = static_cast<quint32>(data_bytes_);
        // With 5 data bytes and one pad byte the RIFF size is 36 + 5 + 1 = 42, while the data size
        // written at offset 40 stays 5.
        qToLittleEndian(static_cast<quint32>(kHeaderBytes - 8) + data + (data & 1u), size);
        ok = file_->seek(4) && file_->write(size, 4) == 4;
        qToLittleEndian(data, size);
        ok = ok && file_->seek(40) && file_->write(size, 4) == 4;
        // Pushes buffered bytes out now, so that a write error such as a full disk shows before
        // the target is replaced.
        ok = ok && file_->flush();
    }
    // Keeps the reason append() recorded, if there is one.
    if (!ok && error_.isEmpty()) error_ = file_->errorString();
    // The temporary file may not have a name until asked for one (O_TMPFILE); an empty name means
    // it could not be given one and goes when closed.
    const QString temp_name = file_->fileName();
    file_->close();
    ok = ok && !temp_name.isEmpty() && file_->error() == QFileDevice::NoError;
    // std::rename replaces an existing target in one step, whereas QFile::rename refuses when the
    // new name exists.
    if (ok && std::rename(QFile::encodeName(temp_name).constData(),
                          QFile::encodeName(target_).constData()) != 0) {
        ok = false;
        error_ = QStringLiteral("cannot replace ") + target_;
    }
    if (!ok && !temp_name.isEmpty()) QFile::remove(temp_name);
    if (!ok && error_.isEmpty()) error_ = QStringLiteral("cannot write ") + target_;
    // Cleared on failure too: a second finish() returns false, and open() can start afresh.
    file_.reset();
    return ok;
}

void WavWriter::abandon() {
    if (!file_) return;
    // Turned back on so that destroying the object deletes the file.
    file_->setAutoRemove(true);  // removes a named file, and never names an unnamed one
    file_.reset();
}

}  // namespace platform
