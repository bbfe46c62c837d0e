#include "platform/media/sound_player.h"

#include "platform/media/media_backend.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QMetaObject>
#include <QUrl>

namespace platform {
namespace {

// A name whose suffix tells the back end what the bytes are.
QUrl hint_for(const QByteArray& bytes) {
    if (bytes.startsWith("RIFF")) return QUrl(QStringLiteral("sound.wav"));
    return QUrl(QStringLiteral("sound.mp3"));
}

}  // namespace

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {
    prefer_gstreamer_media_backend();
    output_ = std::make_unique<QAudioOutput>();
    player_ = std::make_unique<QMediaPlayer>();
    player_->setAudioOutput(output_.get());
    connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia) emit finished();
                if (status == QMediaPlayer::InvalidMedia) fail(player_->errorString());
            });
    connect(player_.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                if (error != QMediaPlayer::NoError) fail(text);
            });
}

SoundPlayer::~SoundPlayer() { stop(); }

bool SoundPlayer::play_file(const QString& path, bool loop) {
    stop();
    const QFileInfo info(path);
    if (!info.isFile()) {
        error_ = QStringLiteral("no such file: ") + path;
        return false;
    }
    // The back end wants absolute file URLs.
    player_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    start(loop);
    return true;
}

bool SoundPlayer::play_bytes(const QByteArray& bytes, bool loop) {
    stop();
    if (bytes.isEmpty()) {
        error_ = QStringLiteral("no sound");
        return false;
    }
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    player_->setSourceDevice(buffer.get(), hint_for(bytes));
    buffer_ = std::move(buffer);
    start(loop);
    return true;
}

void SoundPlayer::fail(const QString& text) {
    if (failed_) return;  // one report per sound, though the back end may give two
    failed_ = true;
    error_ = text.isEmpty() ? QStringLiteral("the sound cannot be played") : text;
    // Stopped from the event loop, not from inside the back end's own signal.
    QMetaObject::invokeMethod(player_.get(), &QMediaPlayer::stop, Qt::QueuedConnection);
    emit failed(error_);
}

void SoundPlayer::start(bool loop) {
    error_.clear();
    failed_ = false;
    player_->setLoops(loop ? QMediaPlayer::Infinite : QMediaPlayer::Once);
    player_->play();
}

void SoundPlayer::stop() {
    player_->stop();
    // Forget the source before its buffer goes.
    player_->setSource(QUrl());
    buffer_.reset();
}

bool SoundPlayer::is_playing() const {
    return !failed_ && player_->playbackState() == QMediaPlayer::PlayingState;
}

}  // namespace platform
