// A recording with sound, against a PulseAudio server of the test's own with a null sink and a
// sine-wave source: "录制文件.wav" holds 16-bit sound as long as the recording.
#include "frames/x11/recording_harness.h"
#include "platform/media/private_folder.h"
#include "platform/media/sound_recorder.h"
#include "support/sound_server.h"
#include "support/waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using recording_test::Harness;
using test_support::patience_ms;

class RecordingSoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new QTemporaryDir();
        old_tmpdir = qgetenv("TMPDIR");
        // The recording lands in the private folder under the temporary folder: this one.
        qputenv("TMPDIR", QFile::encodeName(folder->path()));
        server = new test_support::SoundServer(folder->path());
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
        delete folder;
        folder = nullptr;
        if (old_tmpdir.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", old_tmpdir);
    }
    void SetUp() override {
        if (!server->ready()) GTEST_SKIP() << "no PulseAudio server could be started";
    }

    static inline QTemporaryDir* folder = nullptr;
    static inline test_support::SoundServer* server = nullptr;
    static inline QByteArray old_tmpdir;
};

TEST_F(RecordingSoundTest, RecordingWithSoundWritesAWavAsLongAsTheRecording) {
    const QString wav = platform::recorded_sound_path();
    ASSERT_FALSE(wav.isEmpty());
    ASSERT_TRUE(wav.startsWith(folder->path())) << wav.toStdString();
    ASSERT_TRUE(wav.endsWith(QStringLiteral("/录制文件.wav")));
    QFile::remove(wav);

    frames::destroy_recording_panel();
    Harness h;
    h.check("选择框_录画板")->click();
    h.check("选择框_录音")->click();
    h.frames_per_second()->setCurrentText(QStringLiteral("2"));
    // From before the start to after the stop: the sound can be no longer than that.
    QElapsedTimer clock;
    clock.start();
    frames::record_button();
    ASSERT_TRUE(h.recording());
    ASSERT_TRUE(h.missing.empty());
    platform::SoundRecorder& recorder = frames::sound_recorder();
    ASSERT_TRUE(recorder.is_recording());
    const QAudioFormat format = recorder.format();
    const qint64 bytes_per_second = qint64(format.sampleRate()) * format.channelCount() * 2;

    // The recording timer runs for real here: the board records itself while the sound comes
    // in (the test source delivers in bursts of about two seconds).
    const bool enough = test_support::wait_until([&] { return recorder.recorded_bytes() >= 3 * bytes_per_second; });
    frames::record_button();
    const qint64 elapsed_ms = clock.elapsed();
    ASSERT_TRUE(enough);
    EXPECT_FALSE(recorder.is_recording());
    EXPECT_GE(frames::frame_table.count(), 1);

    QFile file(wav);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GE(bytes.size(), 44);
    EXPECT_EQ(bytes.mid(0, 4), "RIFF");
    EXPECT_EQ(bytes.mid(8, 4), "WAVE");
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 20), 1) << "PCM";
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 34), 16);
    const qint64 data_size = qFromLittleEndian<quint32>(bytes.constData() + 40);
    EXPECT_EQ(data_size, bytes.size() - 44);
    const double seconds = double(data_size) / double(bytes_per_second);
    EXPECT_GE(seconds, 3.0);
    // No more sound than time went by, give or take the source's burst of about two seconds.
    EXPECT_LE(seconds, elapsed_ms / 1000.0 + 3.0);

    // The sine source: sound, not silence.
    int loud = 0;
    for (qint64 at = 44; at + 1 < bytes.size(); at += 2) {
        if (std::abs(qFromLittleEndian<qint16>(bytes.constData() + at)) > 1000) ++loud;
    }
    EXPECT_GT(loud, int(data_size / 2 / 10));
}

}  // namespace
