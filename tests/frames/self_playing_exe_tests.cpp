#include "frames/export/player_image.h"
#include "frames/export/self_playing_exe.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_table_owner.h"
#include "frames_test_support.h"
#include "platform/codecs/self_playing_container.h"
#include "support/codecs_test_support.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

namespace {

using frames::frame_table;
using frames::owned_frame_table;
using frames_test::file_bytes;
using frames_test::write_file;

// Counts over the whole file, player image included. The tests expect three markers without sound
// and one more when a sound is attached.
int marker_count(const QByteArray& bytes) { return static_cast<int>(bytes.count(platform::exe_marker())); }

class SelfPlayingExeTest : public frames_test::WorkingFrameFileTest {
protected:
    void SetUp() override {
        WorkingFrameFileTest::SetUp();
        if (HasFatalFailure()) return;
        // List order differs from file order: the third picture stored is listed first.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(frames::add_frame_picture(pictures[i], 0, false, 100));
        owned_frame_table().at(1).delay_ms = 120;
        owned_frame_table().at(2).delay_ms = 0;
        owned_frame_table().at(3).delay_ms = 1234;
        const frames::FrameRecord moved = frame_table.at(3);
        owned_frame_table().remove(3);
        owned_frame_table().insert(1, moved);
    }
    QString path_of(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }
    // Files in the folder other than the working frame file.
    QStringList other_files() const {
        QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QFileInfo(frames::frame_file_path()).fileName());
        return names;
    }

    const std::vector<QByteArray> pictures = {"BM first picture", "BM second", "BM third, longer"};
    const frames::ExeBoard board{480, 360, 0xFFFFFF};
};

TEST_F(SelfPlayingExeTest, FrameDataIsPicturesInListOrderThenDelays) {
    QByteArray data;
    std::vector<std::pair<int, int>> progress;
    // The first callback receives the data piece by piece and returns true to go on; the second is
    // told of progress.
    ASSERT_TRUE(frames::pack_frames_for_exe(
        [&data](QByteArrayView bytes) {
            data += bytes;
            return true;
        },
        [&progress](int done, int total) { progress.emplace_back(done, total); }));
    const QByteArray separator("#!%^&$!*");
    // A separator stands between pictures and also after the last one, where the delays begin.
    // Each delay ends with a bar, the last one too.
    EXPECT_EQ(data, pictures[2] + separator + pictures[0] + separator + pictures[1] + separator +
                        "1234|120|0|");
    // The length is worked out from the table alone, without packing, and must agree with what the
    // packer really sends.
    EXPECT_EQ(static_cast<qsizetype>(frames::exe_frame_data_length()), data.size());
    // The closing step of 0 out of 3 resets the progress display.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}, {0, 3}}));
}

TEST_F(SelfPlayingExeTest, WrittenFileReadsBackWithTheExecuteBit) {
    const QString wav = path_of("recorded.wav");
    ASSERT_TRUE(write_file(wav, "RIFF....WAVE recorded sound"));
    struct Case {
        frames::ExeSound sound;
        QByteArray kind;
        QByteArray bytes;
        int markers;
    };
    const Case cases[] = {
        {{frames::ExeSoundKind::none, {}}, {}, {}, 3},
        {{frames::ExeSoundKind::wav, wav}, "WAV", "RIFF....WAVE recorded sound", 4},
        {{frames::ExeSoundKind::mp3, wav}, "MP3", "RIFF....WAVE recorded sound", 4},
        // A recorded sound that is not there means a file without sound.
        {{frames::ExeSoundKind::wav, path_of("missing.wav")}, {}, {}, 3},
    };
    const QString target = path_of("movie.exe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        // Every case writes to the same target, so from the second pass on this also replaces an
        // existing file.
        ASSERT_TRUE(frames::write_self_playing_exe(target, QStringLiteral("播放器"), board, c.sound));
        const QByteArray file = file_bytes(target);
        EXPECT_TRUE(file.startsWith(frames::player_image()));
        EXPECT_EQ(marker_count(file), c.markers);
        EXPECT_TRUE(QFileInfo(target).isExecutable());
        struct stat info {};
        ASSERT_EQ(stat(QFile::encodeName(target).constData(), &info), 0);
        EXPECT_TRUE(info.st_mode & S_IXUSR);

        const auto parsed = platform::parse_container(file);
        ASSERT_TRUE(parsed);
        ASSERT_EQ(parsed->frames.size(), 3u);
        // Each moved frame keeps its own delay.
        const int delays[] = {1234, 120, 0};
        const int order[] = {2, 0, 1};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(parsed->picture(i), pictures[static_cast<std::size_t>(order[i])]);
            EXPECT_EQ(parsed->frames[i].delay_ms, delays[i]);
        }
        // The board's 0xFFFFFF appears as the decimal 16777215. The three-character title takes
        // two bytes per character here, six in all, where UTF-8 would need nine.
        EXPECT_EQ(parsed->contents.settings_text, QByteArray("480,360;16777215;\xb2\xa5\xb7\xc5\xc6\xf7"));
        EXPECT_EQ(parsed->contents.sound_kind, c.kind);
        EXPECT_EQ(parsed->contents.sound, c.bytes);
    }
    EXPECT_EQ(other_files(), (QStringList{"movie.exe", "recorded.wav"}));
}

TEST_F(SelfPlayingExeTest, PicturesHoldingTheSeparatorPlayBackFrameByFrame) {
    const QByteArray separator("#!%^&$!*");
    const QImage grey = frames_test::solid(10, 4, 0xFF808080u);
    // A recorded frame whose pixel bytes happen to spell the separator, twice.
    QByteArray recorded = platform::encode_bmp24(grey);
    recorded.replace(54 + 3, 8, separator);
    recorded.replace(54 + 3 * 32 + 6, 8, separator);
    // An imported PNG that holds it in a comment.
    const QByteArray png = codecs_test::png_with_comment(grey, separator);
    ASSERT_TRUE(frames::reset_frame_store());
    const std::vector<QByteArray> stored = {recorded, png, platform::encode_bmp24(grey)};
    for (const QByteArray& picture : stored) ASSERT_TRUE(frames::add_frame_picture(picture, 0, false, 70));

    const QString target = path_of("movie.exe");
    ASSERT_TRUE(frames::write_self_playing_exe(target, QStringLiteral("t"), {10, 4, 0}, {}));
    const auto parsed = platform::parse_container(file_bytes(target));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->frames.size(), 3u);  // no frame lost
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parsed->frames[i].delay_ms, 70);
        const QByteArrayView picture = parsed->picture(i);
        EXPECT_EQ(picture.indexOf(separator), -1);
        EXPECT_TRUE(picture.startsWith("BM"));
        const QImage shown = platform::decode_picture(picture);
        ASSERT_EQ(shown.size(), grey.size());
    }
    // The recorded frame is its own bytes but for one bit in each occurrence.
    EXPECT_EQ(parsed->picture(0).size(), recorded.size());
    EXPECT_EQ(platform::decode_picture(parsed->picture(1)).pixel(5, 2), 0xFF808080u);
    EXPECT_EQ(parsed->picture(2), stored[2]);
}

TEST_F(SelfPlayingExeTest, FailuresLeaveNoFileAndKeepTheOldOne) {
    const QString target = path_of("movie.exe");
    ASSERT_TRUE(write_file(target, "an earlier file"));
    const auto expect_untouched = [&] {
        EXPECT_EQ(file_bytes(target), QByteArray("an earlier file"));
        EXPECT_EQ(other_files(), QStringList{"movie.exe"});
    };
    const frames::ExeSound none;

    // A picture that cannot be read in full.
    owned_frame_table().at(2).picture_length += 1000;
    EXPECT_FALSE(frames::write_self_playing_exe(target, QStringLiteral("t"), board, none));
    expect_untouched();
    owned_frame_table().at(2).picture_length -= 1000;

    // Frame data that the 32-bit length cannot describe is refused before anything is read.
    owned_frame_table().at(1).picture_length = std::int64_t{5} << 30;
    EXPECT_GT(frames::exe_frame_data_length(), platform::EXE_MAX_FRAME_DATA);
    EXPECT_FALSE(frames::write_self_playing_exe(target, QStringLiteral("t"), board, none));
    expect_untouched();
    owned_frame_table().at(1).picture_length = static_cast<std::int64_t>(pictures[2].size());

    // A disk that fills up halfway.
    bool written = true;
    {
        const frames_test::FileSizeLimit limit(static_cast<rlim_t>(frames::player_image().size() / 2));
        written = frames::write_self_playing_exe(target, QStringLiteral("t"), board, none);
    }
    EXPECT_FALSE(written);
    expect_untouched();

    // A folder that does not exist.
    EXPECT_FALSE(frames::write_self_playing_exe(path_of("no/such/folder.exe"), QStringLiteral("t"),
                                                board, none));
    // No working frame file.
    frames::close_and_delete_working_frame_file();
    EXPECT_FALSE(frames::pack_frames_for_exe([](QByteArrayView) { return true; }));
    EXPECT_FALSE(frames::write_self_playing_exe(target, QStringLiteral("t"), board, none));
    EXPECT_EQ(file_bytes(target), QByteArray("an earlier file"));
}

TEST(PlayerImageTest, IsAnElfProgramWithoutTheMarker) {
    const QByteArrayView image = frames::player_image();
    ASSERT_GT(image.size(), 4);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // escape. The length of 4 leaves out the terminating zero.
    EXPECT_TRUE(image.startsWith(QByteArrayView("\x7f" "ELF", 4)));
    EXPECT_LT(image.indexOf(platform::exe_marker()), 0);
    // Nor does it end in a way that would make an earlier marker with the one behind it.
    EXPECT_EQ((image.toByteArray() + platform::exe_marker()).indexOf(platform::exe_marker()),
              image.size());
}

}  // namespace
