#pragma once
// Recording the default microphone to a 16-bit PCM WAV file (22050 Hz mono when the device
// takes it, else 44100 Hz and/or stereo), written while it records and put in place at stop.
//
// Thread: the user-interface thread (the samples arrive through its event loop, which must run
// while recording).
#include <QAudioFormat>
#include <QObject>
#include <QString>

#include <memory>

class QAudioSource;

namespace platform {

class WavWriter;

class SoundRecorder : public QObject {
    Q_OBJECT
public:
    explicit SoundRecorder(QObject* parent = nullptr);
    ~SoundRecorder() override;  // a recording still running is abandoned

    // True when the system has an audio input device.
    static bool available();

    // Starts recording into a file that replaces wav_path at stop(). False, with error_text(),
    // when there is no input device, no usable format, or the file cannot be made.
    bool start(const QString& wav_path);
    void pause();
    void resume();
    // Ends the recording and puts the file in place; false (the earlier file kept) when nothing
    // was recording or the file could not be written.
    bool stop();
    bool is_recording() const;

    // The format being recorded (valid after a successful start).
    QAudioFormat format() const { return format_; }
    qint64 recorded_bytes() const;
    QString error_text() const { return error_; }

private:
    class Sink;
    std::unique_ptr<WavWriter> writer_;
    std::unique_ptr<Sink> sink_;
    std::unique_ptr<QAudioSource> source_;
    QAudioFormat format_;
    QString error_;
};

}  // namespace platform
