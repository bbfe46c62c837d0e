/*
 * Records the default microphone by letting Qt push samples from a QAudioSource into a Sink, which
 * hands them to a WavWriter. A successful start() creates all three, and stop() or the destructor
 * takes them down in the opposite order, because the source writes to the sink and the sink refers
 * to the writer. A non-null source_ is what marks a recording as running.
 */
#include "platform/media/sound_recorder.h"

#include "platform/media/media_backend.h"
#include "platform/media/wav_writer.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

namespace platform {

// Where the audio source pushes its samples: straight into the WAV file.
class SoundRecorder::Sink : public QIODevice {
public:
    explicit Sink(WavWriter& writer) : writer_(writer) {}

protected:
    // The device only takes samples in, so a read reports an error.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        // A failed write is remembered by the writer and reported at stop; the source must not
        // stall meanwhile.
        writer_.append(QByteArrayView(data, length));
        return length;
    }

private:
    // Must outlive the sink.
    WavWriter& writer_;
};

SoundRecorder::SoundRecorder(QObject* parent) : QObject(parent) { prefer_gstreamer_media_backend(); }

SoundRecorder::~SoundRecorder() {
    // Stopping the source first ensures no samples reach a sink or writer that is already gone.
    if (source_) source_->stop();
    source_.reset();
    sink_.reset();
    writer_.reset();  // abandons the unfinished file
}

bool SoundRecorder::available() {
    // Static, so it can run before any SoundRecorder was constructed; hence it selects the backend
    // itself before asking Qt for devices.
    prefer_gstreamer_media_backend();
    return !QMediaDevices::defaultAudioInput().isNull();
}

bool SoundRecorder::start(const QString& wav_path) {
    error_.clear();
    // A second start() is refused and leaves the running recording untouched.
    if (source_) {
        error_ = QStringLiteral("already recording");
        return false;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        error_ = QStringLiteral("no audio input device");
        return false;
    }
    // 16-bit PCM at a rate an SWF file can carry.
    QAudioFormat chosen;
    // The first supported format wins, in the order 22050 mono, 44100 mono, 22050 stereo, 44100
    // stereo. A device that takes only stereo at both rates therefore records 22050 stereo.
    for (int channels : {1, 2}) {
        for (int rate : {22050, 44100}) {
            QAudioFormat candidate;
            candidate.setSampleRate(rate);
            candidate.setChannelCount(channels);
            candidate.setSampleFormat(QAudioFormat::Int16);
            if (!chosen.isValid() && device.isFormatSupported(candidate)) chosen = candidate;
        }
    }
    if (!chosen.isValid()) {
        error_ = QStringLiteral("the audio input takes no 16-bit format at 22050 or 44100 Hz");
        return false;
    }

    // Writer, sink and source stay local until the source runs, so a failed start leaves the
    // members null. On an early return they are destroyed in reverse order, the writer last.
    auto writer = std::make_unique<WavWriter>();
    if (!writer->open(wav_path, chosen.sampleRate(), chosen.channelCount(), 16)) {
        error_ = writer->error();
        return false;
    }
    auto sink = std::make_unique<Sink>(*writer);
    sink->open(QIODevice::WriteOnly);
    auto source = std::make_unique<QAudioSource>(device, chosen);
    source->start(sink.get());
    if (source->error() != QAudio::NoError || source->state() == QAudio::StoppedState) {
        error_ = QStringLiteral("the audio input could not be started");
        source->stop();
        return false;  // the writer abandons its file
    }
    // Moving the pointers leaves the objects where they are, so the sink's reference to the writer
    // stays valid.
    writer_ = std::move(writer);
    sink_ = std::move(sink);
    source_ = std::move(source);
    format_ = chosen;
    return true;
}

void SoundRecorder::pause() {
    // Suspending keeps source_, so is_recording() stays true during a pause.
    if (source_) source_->suspend();
}

void SoundRecorder::resume() {
    if (source_) source_->resume();
}

bool SoundRecorder::is_recording() const { return source_ != nullptr; }

qint64 SoundRecorder::recorded_bytes() const { return writer_ ? writer_->data_bytes() : 0; }

bool SoundRecorder::stop() {
    if (!source_) {
        error_ = QStringLiteral("not recording");
        return false;
    }
    // Read now, since the source is destroyed before the result is decided.
    const bool device_failed = source_->error() != QAudio::NoError;
    source_->stop();
    source_.reset();
    sink_->close();
    sink_.reset();
    // What arrived before a device failure is still a good recording.
    const bool ok = writer_->finish();
    // After a device failure the result can be true with error_ set, so a caller that wants to
    // know of it must look at error_text() even on success.
    if (!ok) error_ = writer_->error();
    else if (device_failed) error_ = QStringLiteral("the audio input failed while recording");
    writer_.reset();
    return ok;
}

}  // namespace platform
