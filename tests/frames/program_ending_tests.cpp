// Long operations that let events run stop at their next frame once the program is asked to
// end, replacing nothing and telling nothing.
#include "frames/export/save_window.h"
#include "frames/import/gif_import.h"
#include "frames_test_support.h"
#include "platform/codecs/gif_encoder.h"
#include "platform/sys/termination_signals.h"

#include "ui_save_window.h"

#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

using frames::frame_table;
using frames_test::solid;

class ProgramEndingTest : public frames_test::FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        if (HasFatalFailure()) return;
        make_boards(QSize(8, 6));
        for (QRgb colour : {0xFF112233u, 0xFF445566u, 0xFF778899u}) add_frame(solid(8, 6, colour), 50);
        old_file = frames_test::file_bytes(frames::frame_file_path());
        // The request arrives with the first progress, before the next frame's events run.
        QObject::connect(&progress, &QProgressBar::valueChanged, [](int value) {
            if (value > 0) platform::set_program_ending();
        });
    }
    void TearDown() override {
        platform::clear_program_ending_for_tests();
        FramesTest::TearDown();
    }
    QByteArray old_file;
};

TEST_F(ProgramEndingTest, ExportsStopAndLeaveTheTargetAsItWas) {
    for (const char* format : {"GIF", "AVI", "SWF", "EXE"}) {
        SCOPED_TRACE(format);
        platform::clear_program_ending_for_tests();
        answer_path = write_in_folder(QStringLiteral("out.") + QString::fromLatin1(format), "earlier file");
        messages.clear();
        frames::SaveWindow window;
        if (format == std::string("AVI")) window.ui()->单选框_avi->setChecked(true);
        if (format == std::string("SWF")) window.ui()->单选框_SWF->setChecked(true);
        if (format == std::string("EXE")) window.ui()->单选框_exe->setChecked(true);
        window.save();
        EXPECT_TRUE(platform::program_ending());
        EXPECT_EQ(frames_test::file_bytes(answer_path), QByteArray("earlier file"));
        EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    }
}

TEST_F(ProgramEndingTest, ASplitStopsAndKeepsTheFrames) {
    QByteArray gif;
    platform::GifEncoder encoder;
    platform::GifSettings settings;
    settings.width = 5;
    settings.height = 4;
    ASSERT_TRUE(encoder.begin(settings, [&gif](const char* data, qsizetype size) {
        gif.append(data, size);
        return true;
    }));
    for (QRgb colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) {
        platform::GifFrame frame;
        frame.image = solid(5, 4, colour);
        ASSERT_TRUE(encoder.add_frame(frame));
    }
    ASSERT_TRUE(encoder.finish());
    answer_path = write_in_folder(QStringLiteral("in.gif"), gif);
    frames::GifSplitWindow window;
    window.open_for_split();
    window.split();
    EXPECT_TRUE(platform::program_ending());
    EXPECT_EQ(frames_test::file_bytes(frames::frame_file_path()), old_file);
    EXPECT_EQ(frame_table.count(), 3);
    EXPECT_EQ(main_board->width(), 8);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
