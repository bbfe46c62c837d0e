#pragma once
// Playing a WAV or MP3 sound from a file or from memory, once or in a loop, on the default audio
// output (Qt Multimedia through GStreamer).
//
// Thread: the user-interface thread (playback is driven by its event loop).
#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QAudioOutput;
class QBuffer;
class QMediaPlayer;

namespace platform {

class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override;

    // Starts playing, replacing what played before. False when the file is missing or the bytes
    // are empty; decoding errors come later through failed().
    bool play_file(const QString& path, bool loop = false);
    bool play_bytes(const QByteArray& bytes, bool loop = false);
    void stop();
    bool is_playing() const;
    QString error_text() const { return error_; }

signals:
    // The sound played to its end (never while looping).
    void finished();
    // The sound could not be played (no output device, a damaged or unknown file).
    void failed(const QString& error_text);

private:
    void start(bool loop);
    void fail(const QString& text);

    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QBuffer> buffer_;
    QString error_;
    bool failed_ = false;
};

}  // namespace platform
