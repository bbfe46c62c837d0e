/*
 * Checks how WAV recordings are written and where the private temporary folder is placed. The
 * writer tests follow its life cycle: open() names a target, append() adds samples, and finish()
 * puts the complete file there, while abandon() or destruction leaves the target untouched. The
 * folder tests redirect TMPDIR to a folder of their own, plant obstacles at the expected name and
 * check which folder is chosen instead. Both fixtures work in temporary folders, and the folder
 * tests also change process-wide state, which they put back.
 */
#include "platform/media/private_folder.h"
#include "platform/media/wav_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::WavWriter;

// Reads at a byte offset that need not be aligned, without a bounds check, so callers make sure of
// the size first.
quint32 u32_at(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}
quint16 u16_at(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The expected numbers are written out by hand. For 22050 Hz, one channel and 16 bits, a block is
// 1 * 16 / 8 = 2 bytes and the byte rate 22050 * 2 = 44100. The RIFF size is 36 plus the data and
// any pad byte: 36 + 1000 = 1036, and 36 + 7 + 1 = 44 for the odd case.
TEST(WavHeader, DescribesPcmSamples) {
    struct Case {
        int rate, channels, bits;
        quint32 data;
        quint32 byte_rate;
        quint16 block;
        quint32 riff;
    };
    const Case cases[] = {
        {22050, 1, 16, 1000, 44100, 2, 1036},
        {44100, 2, 16, 0, 176400, 4, 36},
        {8000, 1, 8, 7, 8000, 1, 44},  // odd data: the pad byte counts in the RIFF size
    };
    for (const Case& c : cases) {
        const QByteArray h = platform::pcm_wav_header(c.rate, c.channels, c.bits, c.data);
        // Fatal, because the reads below go up to offset 43.
        ASSERT_EQ(h.size(), 44);
        EXPECT_EQ(h.left(4), "RIFF");
        EXPECT_EQ(u32_at(h, 4), c.riff);
        EXPECT_EQ(h.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(u32_at(h, 16), 16u);
        EXPECT_EQ(u16_at(h, 20), 1u);
        EXPECT_EQ(u16_at(h, 22), c.channels);
        EXPECT_EQ(u32_at(h, 24), static_cast<quint32>(c.rate));
        EXPECT_EQ(u32_at(h, 28), c.byte_rate);
        EXPECT_EQ(u16_at(h, 32), c.block);
        EXPECT_EQ(u16_at(h, 34), c.bits);
        EXPECT_EQ(h.mid(36, 4), "data");
        EXPECT_EQ(u32_at(h, 40), c.data);
    }
}

class WavWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        target = folder.filePath("录制文件.wav");
    }
    // Includes hidden files, so a temporary file is seen even if its name starts with a dot.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }
    QTemporaryDir folder;
    QString target;
};

TEST_F(WavWriterTest, AppendsThenPatchesSizesAndReplacesTheTarget) {
    // An earlier recording sits at the target, so the test can tell when the new file takes its
    // place.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier recording");
    old.close();

    WavWriter writer;
    ASSERT_TRUE(writer.open(target, 22050, 1, 16));
    ASSERT_TRUE(writer.append(QByteArray("\x01\x02\x03\x04", 4)));
    // Appending nothing succeeds and leaves the count alone: 4 + 0 + 2 gives the 6 checked below.
    ASSERT_TRUE(writer.append(QByteArray()));
    ASSERT_TRUE(writer.append(QByteArray("\x05\x06", 2)));
    EXPECT_EQ(writer.data_bytes(), 6);
    EXPECT_EQ(read_all(target), "earlier recording");  // untouched until finished
    ASSERT_TRUE(writer.finish());
    EXPECT_FALSE(writer.is_open());

    const QByteArray bytes = read_all(target);
    // The header must carry the final size of 6, which was not known when the file was opened.
    EXPECT_EQ(bytes, platform::pcm_wav_header(22050, 1, 16, 6) + QByteArray("\x01\x02\x03\x04\x05\x06", 6));
    EXPECT_EQ(files(), QStringList{"录制文件.wav"});  // no temporary file left
}

TEST_F(WavWriterTest, OddDataGetsAPadByte) {
    WavWriter writer;
    ASSERT_TRUE(writer.open(target, 8000, 1, 8));
    ASSERT_TRUE(writer.append(QByteArray("abc")));
    ASSERT_TRUE(writer.finish());
    const QByteArray bytes = read_all(target);
    // The data chunk still states 3 bytes, while the RIFF size counts the pad byte: 36 + 3 + 1 =
    // 40. The file is 8 bytes longer than its RIFF size, 48 in all.
    ASSERT_EQ(bytes.size(), 44 + 4);
    EXPECT_EQ(u32_at(bytes, 40), 3u);
    EXPECT_EQ(u32_at(bytes, 4), 40u);
    EXPECT_EQ(bytes.back(), '\0');
}

TEST_F(WavWriterTest, AbandonedOrFailedFilesLeaveTheTargetAlone) {
    {
        WavWriter writer;
        ASSERT_TRUE(writer.open(target, 22050, 1, 16));
        writer.append(QByteArray(100, 'x'));
    }  // destroyed unfinished
    EXPECT_TRUE(files().isEmpty());

    // This one writer is used for the rest of the test, which shows that it can be opened again
    // after abandon() and after failed opens.
    WavWriter writer;
    ASSERT_TRUE(writer.open(target, 22050, 1, 16));
    writer.abandon();
    EXPECT_FALSE(writer.is_open());
    // After abandon() the writer is closed, so further calls report failure and must not create
    // the target.
    EXPECT_FALSE(writer.append(QByteArray("zz")));
    EXPECT_FALSE(writer.finish());
    EXPECT_TRUE(files().isEmpty());

    // Formats a WAV cannot describe, and a folder that does not exist.
    EXPECT_FALSE(writer.open(target, 0, 1, 16));
    EXPECT_FALSE(writer.open(target, 22050, 0, 16));
    // 12 bits per sample are refused, as are a zero rate and zero channels above.
    EXPECT_FALSE(writer.open(target, 22050, 1, 12));
    EXPECT_FALSE(writer.open(folder.filePath("none/x.wav"), 22050, 1, 16));
    EXPECT_FALSE(writer.error().isEmpty());

    // The target's folder gone before the end: finish fails and reports it.
    const QString sub = folder.filePath("sub");
    ASSERT_TRUE(QDir().mkdir(sub));
    ASSERT_TRUE(writer.open(sub + "/a.wav", 22050, 1, 16));
    ASSERT_TRUE(writer.append(QByteArray("zz")));
    ASSERT_TRUE(QDir(sub).removeRecursively());
    EXPECT_FALSE(writer.finish());
    EXPECT_FALSE(writer.error().isEmpty());
}

// Points QDir::tempPath() at a folder of the test's own.
class PrivateFolderTest : public ::testing::Test {
protected:
    // The old value has to be read before TMPDIR is replaced. The expected name is built from
    // QDir::tempPath() after the change, so it uses the same spelling of the folder as Qt does,
    // with the effective user id at its end.
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        saved = qgetenv("TMPDIR");
        had = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        fixed = QDir::tempPath() + "/welkmoor-" + QString::number(::geteuid());
    }
    // TMPDIR belongs to the whole process, so later tests would otherwise use a folder that has
    // been deleted.
    void TearDown() override {
        if (had) qputenv("TMPDIR", saved);
        else qunsetenv("TMPDIR");
    }
    // lstat does not follow links, so a symlink fails here even when it points to a proper folder.
    // The owner must be the effective user and the permission bits exactly 0700.
    static bool is_private(const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
               info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
    }
    QTemporaryDir temp;
    QByteArray saved;
    // Tells a TMPDIR that was not set from one set to an empty string; saved is empty in both
    // cases.
    bool had = false;
    QString fixed;
};

TEST_F(PrivateFolderTest, CreatedClosedToOthersAndReused) {
    // The umask is process-wide and is put back right after the call. With 0 nothing is masked
    // off, so the mode seen is the one the code itself sets.
    const mode_t old_mask = ::umask(0);  // even a lax umask gives 0700
    const QString folder = platform::private_temp_folder();
    ::umask(old_mask);
    EXPECT_EQ(folder, fixed);
    EXPECT_TRUE(is_private(folder));
    EXPECT_EQ(platform::private_temp_folder(), folder);
    EXPECT_EQ(platform::recorded_sound_path(), folder + "/录制文件.wav");
}

TEST_F(PrivateFolderTest, NeverUsesWhatSomeoneElseLeftAtItsName) {
    const QString elsewhere = temp.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    // The link's target passes the owner and mode checks, so being a link is the one thing that
    // rules it out.
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);

    struct Case {
        const char* what;
        // Puts the obstacle at the fixed name. An ASSERT that fails in here ends the lambda and
        // marks the test failed, but does not stop the loop.
        std::function<void()> plant;
    };
    std::vector<Case> cases = {
        {"a symlink to a folder",
         [&] { ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(fixed).constData()), 0); }},
        {"a plain file", [&] { QFile f(fixed); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }},
        {"a folder others can enter",
         [&] {
             ASSERT_TRUE(QDir().mkdir(fixed));
             // mkdir is subject to the umask and chmod is not, so the mode is set in a second
             // step.
             ASSERT_EQ(::chmod(QFile::encodeName(fixed).constData(), 0777), 0);
         }},
    };
    // Giving a folder to another user takes root. Its mode is 0700, so the owner is all that is
    // wrong with it.
    if (::geteuid() == 0) {
        cases.push_back({"another user's folder", [&] {
                             ASSERT_TRUE(QDir().mkdir(fixed));
                             ASSERT_EQ(::chmod(QFile::encodeName(fixed).constData(), 0700), 0);
                             ASSERT_EQ(::chown(QFile::encodeName(fixed).constData(), 65534, 65534), 0);
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        const QString folder = platform::private_temp_folder();
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_NE(folder, fixed);
        // The replacement is a sibling of the refused name with a suffix, and has to meet the same
        // owner and mode rules.
        EXPECT_TRUE(folder.startsWith(fixed + "-"));
        EXPECT_TRUE(is_private(folder));
        EXPECT_EQ(platform::private_temp_folder(), folder);  // the same one for the process's life
        EXPECT_TRUE(platform::recorded_sound_path().startsWith(folder + "/"));
        // Nothing may have been created through the planted symlink.
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
        // Clear the name for the next case.
        if (QFileInfo(fixed).isDir() && !QFileInfo(fixed).isSymLink()) QDir(fixed).removeRecursively();
        else QFile::remove(fixed);
    }
}

}  // namespace
