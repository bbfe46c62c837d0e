#include "board/panel/settings_file.h"
#include "platform/ini/ini_file.h"
#include "platform/sys/paths.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/file_size_limit.h"

#include <QFile>

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    // A failed ASSERT here also skips the test body, so no test runs against the real program
    // folder.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        platform::set_program_folder_for_tests(folder.path());
    }
    // Runs while the temporary folder still exists; the folder member is deleted only later, with
    // the fixture.
    void TearDown() override { platform::set_program_folder_for_tests(QString()); }
    QTemporaryDir folder;
};

// Nothing is written first, so each read has to fall back to the key's own default. An empty
// default, as for preview_on_record, is distinct from a stored "假". The recent folder is the
// exception to fixed texts: it follows the program folder and ends in a slash.
TEST_F(SettingsFileTest, MissingFileGivesEveryDefault) {
    const struct {
        const settings::Key& key;
        const char* value;
    } cases[] = {
        {settings::hotkey_record, "F2"},     {settings::hotkey_pause, "F3"},
        {settings::hotkey_screenshot, "F4"}, {settings::hotkey_region, "Ctrl+Q"},
        {settings::minimise_on_record, "真"}, {settings::preview_on_record, ""},
        {settings::record_cursor, "假"},      {settings::loop_playback, "假"},
        {settings::frames_per_second, "3"},  {settings::frame_limit, "不限"},
        {settings::size_limit, "512"},       {settings::frame_format, "无"},
        {settings::dithering, "真"},          {settings::interlace, "假"},
        {settings::pen_width, "1"},          {settings::pen_colour, "0"},
        {settings::brush_colour, "16777215"}, {settings::text_colour, "0"},
        {settings::font_size, "9"},          {settings::board_background, "16777215"},
        {settings::spray_colour, ""},        {settings::spray_speed, "50"},
        {settings::spray_range, "10"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settings::read(c.key), QString::fromUtf8(c.value)) << c.key.key;
    }
    EXPECT_EQ(settings::read(settings::recent_folder), folder.path() + "/");
    EXPECT_EQ(settings::settings_file_path(), folder.path() + "/vizar.ini");
}

// "1" and "true" do not count as true, but "真" followed by a blank does.
TEST_F(SettingsFileTest, OnlyExactlyTrueTextIsTrue) {
    const struct {
        const char* stored;
        bool flag;
    } cases[] = {{"真", true}, {"假", false}, {"", false}, {"1", false}, {"真 ", true}, {"true", false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(settings::write(settings::minimise_on_record, QString::fromUtf8(c.stored)));
        EXPECT_EQ(settings::read_flag(settings::minimise_on_record), c.flag) << c.stored;
    }
}

TEST_F(SettingsFileTest, FlagsAreWrittenAsTheirTexts) {
    ASSERT_TRUE(settings::write_flag(settings::preview_on_record, true));
    EXPECT_EQ(settings::read(settings::preview_on_record), QStringLiteral("真"));
    ASSERT_TRUE(settings::write_flag(settings::preview_on_record, false));
    EXPECT_EQ(settings::read(settings::preview_on_record), QStringLiteral("假"));
}

// The literal name is the one behind settings::pen_width, so a value written by name is read back
// through the key. An unknown name returns the caller's fallback.
TEST_F(SettingsFileTest, DrawingAccessorsShareTheFile) {
    settings::write_drawing_setting(QStringLiteral("画笔粗细"), QStringLiteral("4"));
    EXPECT_EQ(settings::read(settings::pen_width), QStringLiteral("4"));
    EXPECT_EQ(settings::read_drawing_setting(QStringLiteral("没有的键"), QStringLiteral("x")),
              QStringLiteral("x"));
}

TEST_F(SettingsFileTest, AFailedWriteIsReportedOnceUntilAWriteSucceeds) {
    int reports = 0;
    settings::write_failure_hook = [&reports] { ++reports; };
    ASSERT_TRUE(settings::write(settings::frames_per_second, QStringLiteral("5")));
    const QString path = settings::settings_file_path();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    {
        test_support::FileSizeLimit full(static_cast<rlim_t>(before.size()));  // no room for more
        ASSERT_TRUE(full.ok());
        // Typed into a box, key by key.
        EXPECT_FALSE(settings::write(settings::frames_per_second, QStringLiteral("51")));
        EXPECT_FALSE(settings::write(settings::frames_per_second, QStringLiteral("512")));
        settings::write_drawing_setting(QStringLiteral("喷射速度"), QStringLiteral("123"));
        EXPECT_EQ(reports, 1);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();
    EXPECT_TRUE(settings::write_flag(settings::dithering, false));
    EXPECT_EQ(reports, 1);
    {
        test_support::FileSizeLimit full(10);
        EXPECT_FALSE(settings::write(settings::frames_per_second, QStringLiteral("7")));
    }
    EXPECT_EQ(reports, 2);  // failing again after a success is reported again
    EXPECT_EQ(settings::read(settings::frames_per_second), QStringLiteral("5"));
    settings::write_failure_hook = nullptr;
}

}  // namespace
