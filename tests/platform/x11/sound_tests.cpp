// Recording and playback against a PulseAudio server of the test's own, with a null sink and a
// sine-wave source.
#include "platform/media/sound_player.h"
#include "platform/media/sound_recorder.h"
#include "platform/media/wav_writer.h"
#include "support/sound_server.h"
#include "support/waiting.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using platform::SoundPlayer;
using platform::SoundRecorder;
using test_support::patience_ms;
using test_support::wait_until;

// Waits inside an event loop, so that timers and the players' signals are still handled; a plain
// sleep would hold them up.
void run_events_for(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A short 16-bit mono sine tone as WAV bytes.
QByteArray tone_wav(int sample_rate, double seconds) {
    // At 22050 Hz, 0.3 seconds give 6615 samples, which is 13230 bytes at two bytes each.
    const int samples = static_cast<int>(sample_rate * seconds);
    QByteArray data(samples * 2, '\0');
    for (int i = 0; i < samples; ++i)
        qToLittleEndian(static_cast<qint16>(8000 * std::sin(2 * M_PI * 440.0 * i / sample_rate)), data.data() + 2 * i);
    // The header states the size of the data, so it is made once the samples are there.
    return platform::pcm_wav_header(sample_rate, 1, 16, static_cast<quint32>(data.size())) + data;
}

// One server serves the whole suite, as starting it for each test would be slow. Both pointers are
// static because the suite's set-up and tear-down run without a fixture object.
class SoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The server works in this folder, so the folder is made first and deleted last.
        folder = new QTemporaryDir();
        server = new test_support::SoundServer(folder->path());
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        // A machine without PulseAudio skips these tests instead of failing them.
        if (!server->ready()) GTEST_SKIP() << "no PulseAudio server could be started";
    }

    static inline QTemporaryDir* folder = nullptr;
    static inline test_support::SoundServer* server = nullptr;
};

TEST_F(SoundTest, RecordsTheMicrophoneToAWavFile) {
    ASSERT_TRUE(SoundRecorder::available());
    const QString path = folder->filePath("录制文件.wav");
    // A leftover file would spoil the check below that nothing is there while recording.
    QFile::remove(path);
    SoundRecorder recorder;
    ASSERT_TRUE(recorder.start(path)) << recorder.error_text().toStdString();
    EXPECT_TRUE(recorder.is_recording());
    EXPECT_FALSE(recorder.start(path));  // one recording at a time
    EXPECT_FALSE(QFileInfo::exists(path));  // only put in place at the end
    // The test source delivers in bursts of about two seconds.
    const qint64 enough = 3 * 2 * recorder.format().sampleRate() * recorder.format().channelCount() + 8820;
    // Three seconds of 16-bit samples plus 8820 bytes: at 44100 Hz mono, 264600 + 8820 = 273420.
    // The thirty loud tenths asked for at the end need at least those three seconds.
    EXPECT_TRUE(wait_until([&] { return recorder.recorded_bytes() >= enough; }));
    ASSERT_TRUE(recorder.stop()) << recorder.error_text().toStdString();
    EXPECT_FALSE(recorder.is_recording());
    // With nothing being recorded, stop reports failure.
    EXPECT_FALSE(recorder.stop());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Ends the test here if the header is incomplete, since the fixed offsets below reach up to
    // byte 43.
    ASSERT_GE(bytes.size(), 44);
    const int channels = qFromLittleEndian<quint16>(bytes.constData() + 22);
    const int rate = qFromLittleEndian<qint32>(bytes.constData() + 24);
    const int bits = qFromLittleEndian<quint16>(bytes.constData() + 34);
    const qint64 data_size = qFromLittleEndian<quint32>(bytes.constData() + 40);
    EXPECT_EQ(bytes.mid(0, 4), "RIFF");
    // The RIFF size leaves out the first eight bytes, the tag and the size field itself.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), static_cast<quint32>(bytes.size() - 8));
    EXPECT_EQ(bits, 16);
    EXPECT_TRUE(rate == 22050 || rate == 44100) << rate;
    EXPECT_TRUE(channels == 1 || channels == 2) << channels;
    EXPECT_EQ(rate, recorder.format().sampleRate());
    // Fatal, because the loop below trusts data_size for how far it may read. It also shows that
    // nothing follows the samples.
    ASSERT_EQ(data_size, bytes.size() - 44);

    // Count the tenths of a second that carry sound.
    const auto* samples = reinterpret_cast<const qint16*>(bytes.constData() + 44);
    const qint64 count = data_size / 2;
    // Channels are interleaved, so a tenth of a second at 44100 Hz is 4410 values in mono and 8820
    // in stereo. An incomplete last tenth is not counted.
    const qint64 per_tenth = rate * channels / 10;
    int loud_tenths = 0;
    for (qint64 start = 0; start + per_tenth <= count; start += per_tenth) {
        int peak = 0;
        for (qint64 i = start; i < start + per_tenth; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(qFromLittleEndian(samples[i]))));
        if (peak > 1000) ++loud_tenths;
    }
    EXPECT_GE(loud_tenths, 30) << "of " << count / per_tenth;
}

TEST_F(SoundTest, PlaysWavFromMemoryAndFromAFile) {
    // Two players at once: the test sink takes its samples in bursts, so each sound needs about
    // two seconds to end.
    SoundPlayer from_memory, from_file;
    int finished = 0;
    QString failure;
    for (SoundPlayer* player : {&from_memory, &from_file}) {
        QObject::connect(player, &SoundPlayer::finished, [&] { ++finished; });
        QObject::connect(player, &SoundPlayer::failed, [&](const QString& text) { failure = text; });
    }
    const QString path = folder->filePath("tone.wav");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tone_wav(44100, 0.3));
    file.close();
    // A relative name works too: the back end is given an absolute address.
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder->path()));
    const bool started = from_file.play_file("tone.wav");
    // Restored before the result is asserted, so that a failure does not leave later tests in the
    // temporary folder.
    QDir::setCurrent(working);
    ASSERT_TRUE(started);
    ASSERT_TRUE(from_memory.play_bytes(tone_wav(22050, 0.3)));
    // A failure ends the wait too, so its text is reported without sitting out the whole timeout.
    EXPECT_TRUE(wait_until([&] { return finished == 2 || !failure.isEmpty(); }));
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(finished, 2);

    // Looping: still playing after several lengths of the sound, until stopped.
    ASSERT_TRUE(from_memory.play_bytes(tone_wav(22050, 0.1), true));
    // Six times the length of the 0.1-second sound. The count of finished sounds must stay at 2,
    // since a repeat is not an end.
    run_events_for(600);
    EXPECT_TRUE(from_memory.is_playing());
    EXPECT_EQ(finished, 2);
    from_memory.stop();
    EXPECT_FALSE(from_memory.is_playing());
}

TEST_F(SoundTest, BadSoundsFailWithoutHarm) {
    SoundPlayer player;
    QString failure;
    QObject::connect(&player, &SoundPlayer::failed, [&](const QString& text) { failure = text; });
    EXPECT_FALSE(player.play_file(folder->filePath("missing.wav")));
    EXPECT_FALSE(player.play_bytes(QByteArray()));
    // The length is given because the text holds zero bytes. The RIFF size of 16 is right (WAVE
    // and twelve bytes of junk), so the start is accepted and the failure arrives later as a
    // signal, unlike the two calls above, which refuse at once.
    ASSERT_TRUE(player.play_bytes(QByteArray("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24)));
    EXPECT_TRUE(wait_until([&] { return !failure.isEmpty(); }));
    EXPECT_FALSE(player.is_playing());

    SoundRecorder recorder;
    // The folders do not exist, so the start itself must fail, with a text, and leave the recorder
    // idle.
    EXPECT_FALSE(recorder.start(folder->filePath("no/such/folder/x.wav")));
    EXPECT_FALSE(recorder.error_text().isEmpty());
    EXPECT_FALSE(recorder.is_recording());
}

}  // namespace
