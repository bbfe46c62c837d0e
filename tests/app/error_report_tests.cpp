/*
 * Checks the fault report and two small text helpers. The death test follows a whole fault in a
 * child process: a bad frame number raises it, the message box is answered by a callback, and the
 * exit routine deletes the working frame file before the process ends with code 1.
 */
#include "app/shared_helpers.h"
#include "frames/store/frame_store.h"
#include "platform/sys/fault.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(ErrorReport, TextNamesCodeAndMessage) {
    EXPECT_EQ(app::error_report_text(1, QStringLiteral("数组成员引用下标超出定义范围")),
              QStringLiteral("错误代码：1\r\n错误信息：数组成员引用下标超出定义范围"));
}

TEST(ErrorReportDeathTest, FaultShowsTheBoxRunsTheExitRoutineAndEndsWithCodeOne) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    platform::set_program_folder_for_tests(folder.path());
    const QString frame_file = folder.path() + "/DOvad.lz";
    // The block runs in the child, so the parent learns of it through the exit code, the text on
    // stderr and the files on disk.
    EXPECT_EXIT(
        {
            platform::set_message_box_answerer([](const QString& text, int flags, const QString& title) {
                std::fprintf(stderr, "box flags=%d title=%d text=%d\n", flags,
                             title == QStringLiteral("应用程序错误：") ? 1 : 0,
                             text.startsWith(QStringLiteral("错误代码：1\r\n错误信息：")) ? 1 : 0);
                return int(platform::answer_ok);
            });
            frames::open_working_frame_file();
            app::install_error_report();
            frames::frame_table.at(3);  // no frame 3: a run-time fault
        },
        ::testing::ExitedWithCode(1), "box flags=16 title=1 text=1");
    EXPECT_FALSE(QFile::exists(frame_file)) << "the exit routine deletes the working frame file";
    platform::set_program_folder_for_tests(QString());
}

TEST(ErrorReport, DirectoryOfPath) {
    EXPECT_EQ(app::directory_of_path("/home/u/a.gif"), QStringLiteral("/home/u/"));
    EXPECT_EQ(app::directory_of_path("a.gif"), QString());
    EXPECT_EQ(app::directory_of_path("/"), QStringLiteral("/"));
}

TEST(ErrorReport, TextToUtf16EndsInOneZeroCharacter) {
    EXPECT_EQ(app::text_to_utf16(QString()), QByteArray(2, '\0'));
    // "A" is 41 00, 真 (U+771F) is 1F 77 with the low byte first, and the end mark is 00 00: six
    // bytes.
    EXPECT_EQ(app::text_to_utf16(QStringLiteral("A真")), QByteArray("A\0\x1f\x77\0\0", 6));
}

}  // namespace
