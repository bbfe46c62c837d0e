// The save window: its controls and settings, and the GIF export behind its save button.
#include "board/panel/settings_file.h"
#include "frames/export/save_window.h"
#include "frames/recording/recording.h"
#include "frames/store/busy_guard.h"
#include "frames/store/frame_table_owner.h"
#include "frames_test_support.h"
#include "platform/codecs/gif_decoder.h"
#include "platform/sys/diagnostics.h"
#include "support/gif_fixtures.h"
#include "support/stderr_capture.h"

#include "ui_recording_panel.h"
#include "ui_save_window.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProgressBar>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <unistd.h>
#include <vector>

namespace {

using frames::frame_table;
using frames::owned_frame_table;
using frames_test::file_bytes;
using frames_test::noise;
using frames_test::solid;
using gif_fixtures::GifStructure;
using gif_fixtures::read_gif_structure;

// Base of these tests: the same 8x6 boards as a starting point, and answer_path as the one answer
// to the save dialog, where an empty path means cancelled.
class SaveWindowTest : public frames_test::FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        if (HasFatalFailure()) return;
        make_boards(QSize(8, 6));
    }

    // Saves as GIF with the given loop text and gives the written file's bytes.
    QByteArray save_gif(const QString& loop_text = QStringLiteral("无限次")) {
        // Repeated calls write to the same path, so a later save replaces the file of an earlier
        // one and the bytes returned are those of the last.
        answer_path = folder.filePath(QStringLiteral("out.gif"));
        frames::SaveWindow window;
        // The loop text is set after the window exists, so it overrides the starting choice. GIF
        // is the format a new window has selected.
        window.ui()->次数框->setCurrentText(loop_text);
        window.save();
        return file_bytes(answer_path);
    }
};

TEST_F(SaveWindowTest, WindowHasItsTitleSizeAndStartingState) {
    frames::SaveWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("保存动画"));
    EXPECT_EQ(window.size(), QSize(330, 246));
    EXPECT_TRUE(window.ui()->单选框_GIF->isChecked());
    EXPECT_EQ(window.ui()->次数框->currentText(), QStringLiteral("无限次"));
    EXPECT_EQ(window.ui()->保存钮->text(), QStringLiteral("保存($S)"));
    EXPECT_EQ(window.ui()->编辑框1->text(), QStringLiteral("播放器"));
}

// Clicks through the four formats and checks seven controls after each click against a table.
TEST_F(SaveWindowTest, RadiosEnableAndDisableTheirControls) {
    frames::SaveWindow window;
    Ui::SaveWindow* ui = window.ui();
    // Controls in the order: 次数框, 选择框_算法, 选择框_交错, 保存格式框, 帧频框, 新配音_选框, 编辑框1.
    const std::vector<QWidget*> controls = {ui->次数框,  ui->选择框_算法,  ui->选择框_交错, ui->保存格式框,
                                            ui->帧频框, ui->新配音_选框, ui->编辑框1};
    struct Case {
        QRadioButton* radio;
        std::vector<bool> enabled;
    };
    // GIF comes last on purpose of the checks: cases.back() doubles as the expected starting
    // state, and the final click shows that controls disabled by the other formats are enabled
    // again.
    const std::vector<Case> cases = {
        {ui->单选框_SWF, {false, false, false, false, true, true, false}},
        {ui->单选框_avi, {false, false, false, false, false, true, false}},
        {ui->单选框_exe, {false, false, false, false, false, true, true}},
        {ui->单选框_GIF, {true, true, true, true, false, false, false}},
    };
    // The starting state is the GIF row.
    for (std::size_t c = 0; c < controls.size(); ++c) {
        EXPECT_EQ(controls[c]->isEnabled(), cases.back().enabled[c]) << "at start, control " << c;
    }
    for (const Case& item : cases) {
        item.radio->click();
        for (std::size_t c = 0; c < controls.size(); ++c) {
            EXPECT_EQ(controls[c]->isEnabled(), item.enabled[c])
                << item.radio->objectName().toStdString() << ", control " << c;
        }
    }
}

// Walks through the settings in order: nothing stored, an unknown text stored, then valid values.
// The order matters, since the first block expects that no settings file exists yet.
TEST_F(SaveWindowTest, SettingsAreReadAtCreationAndWrittenOnChange) {
    {
        // Nothing stored: the defaults, and creating the window writes nothing.
        frames::SaveWindow window;
        // "无" is none of the items: "默认", which converts nothing either.
        EXPECT_EQ(window.ui()->保存格式框->currentIndex(), 0);
        EXPECT_EQ(window.ui()->保存格式框->currentText(), QStringLiteral("默认"));
        EXPECT_TRUE(window.ui()->选择框_算法->isChecked());
        EXPECT_FALSE(window.ui()->选择框_交错->isChecked());
        EXPECT_FALSE(QFile::exists(settings::settings_file_path()));
    }
    {
        // A stored text that is no item shows "默认" too, and stays as it was.
        ASSERT_TRUE(settings::write(settings::frame_format, QStringLiteral("九位色")));
        frames::SaveWindow window;
        EXPECT_EQ(window.ui()->保存格式框->currentText(), QStringLiteral("默认"));
        // Showing the default for an unknown text must not write that default back over the stored
        // one.
        EXPECT_EQ(settings::read(settings::frame_format), QStringLiteral("九位色"));
    }
    // The values are the opposite of the defaults checked above, dithering on and interlace off,
    // so a window that ignored the settings would fail.
    ASSERT_TRUE(settings::write(settings::frame_format, QStringLiteral("单色")));
    ASSERT_TRUE(settings::write_flag(settings::dithering, false));
    ASSERT_TRUE(settings::write_flag(settings::interlace, true));
    // The window takes its own rate from the recording panel when it is created, so this has to be
    // set before.
    frames::recording_panel()->ui()->组合框_秒帧->setCurrentText(QStringLiteral("25"));

    frames::SaveWindow window;
    EXPECT_EQ(window.ui()->保存格式框->currentText(), QStringLiteral("单色"));
    EXPECT_FALSE(window.ui()->选择框_算法->isChecked());
    EXPECT_TRUE(window.ui()->选择框_交错->isChecked());
    EXPECT_EQ(window.ui()->帧频框->text(), QStringLiteral("25"));

    // Each change is written at once, without a save: the format as the text of the item, the two
    // flags as 真 or 假.
    window.ui()->保存格式框->setCurrentIndex(3);
    window.ui()->选择框_算法->setChecked(true);
    window.ui()->选择框_交错->setChecked(false);
    EXPECT_EQ(settings::read(settings::frame_format), QStringLiteral("8位色(256色)"));
    EXPECT_EQ(settings::read(settings::dithering), QStringLiteral("真"));
    EXPECT_EQ(settings::read(settings::interlace), QStringLiteral("假"));
}

TEST_F(SaveWindowTest, LoopBoxSetsTheLoopExtension) {
    add_frame(solid(8, 6, 0xFFFF0000), 100);
    add_frame(solid(8, 6, 0xFF0000FF), 100);
    struct Case {
        QString text;
        std::optional<int> loop_count;
    };
    // In the file a count of 0 means looping for ever and no value means that the loop extension
    // is absent. Zero, negative and unreadable texts therefore leave the extension out instead of
    // writing 0, which would loop endlessly.
    const std::vector<Case> cases = {
        {QStringLiteral("3"), 3},
        {QStringLiteral("无限次"), 0},
        {QStringLiteral("禁止循环"), std::nullopt},
        {QStringLiteral("0"), std::nullopt},
        {QStringLiteral("-2"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
    };
    for (const Case& item : cases) {
        const GifStructure gif = read_gif_structure(save_gif(item.text));
        ASSERT_TRUE(gif.ok) << item.text.toStdString();
        EXPECT_EQ(gif.frames.size(), 2u) << item.text.toStdString();
        EXPECT_EQ(gif.loop_count, item.loop_count) << item.text.toStdString();
    }
}

// GIF stores delays in 1/100 s, so milliseconds are divided by 10 without rounding: 1234 gives
// 123, 19 gives 1 and 5 gives 0. No minimum is forced on short delays.
TEST_F(SaveWindowTest, DelaysAreWrittenInHundredthsCutTowardZero) {
    const std::vector<int> delays_ms = {5, 1234, 70, 0, 19};
    unsigned seed = 1;
    for (int delay : delays_ms) {
        add_frame(noise(8, 6, seed++), 100);
        owned_frame_table().at(owned_frame_table().count()).delay_ms = delay;  // 0 given to the store means its default
    }
    const GifStructure gif = read_gif_structure(save_gif());
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.delays(), (std::vector<int>{0, 123, 7, 0, 1}));
    EXPECT_EQ(messages.back().text, QStringLiteral("保存成功"));
    EXPECT_EQ(messages.back().title, QStringLiteral("提示："));
}

// Saves once with the diagnostics variable unset and once with it set, and compares what reaches
// stderr. The Qt warning shows that the filter covers messages from elsewhere than the encoder
// too.
TEST_F(SaveWindowTest, AGifSaveWritesNothingOnStderrUnlessDiagnosticsAreAsked) {
    platform::install_diagnostics_filter();
    for (unsigned seed = 1; seed <= 6; ++seed) add_frame(noise(8, 6, seed), 100);
    // A null result means the variable was not set, which is not the same as set to nothing; the
    // end of the test needs the difference to restore it.
    const QByteArray asked = qgetenv(platform::diagnostics_variable);
    for (const bool diagnostics : {false, true}) {
        SCOPED_TRACE(diagnostics);
        if (diagnostics) {
            qputenv(platform::diagnostics_variable, "1");
        } else {
            qunsetenv(platform::diagnostics_variable);
        }
        // The variable is read again after each change, so that the filter follows the value of
        // this pass.
        platform::reread_diagnostics_variable_for_tests();
        // Created after the setup of the pass and gone at its end, so the text holds the output of
        // this save and the one warning.
        test_support::StderrCapture capture;
        ASSERT_TRUE(read_gif_structure(save_gif()).ok);
        qWarning("a warning of Qt's");
        const QByteArray written = capture.text();
        EXPECT_EQ(messages.back().text, QStringLiteral("保存成功"));
        if (diagnostics) {
            EXPECT_TRUE(written.contains("GIF encoder:")) << written.constData();
            EXPECT_TRUE(written.contains("a warning of Qt's")) << written.constData();
        } else {
            EXPECT_EQ(written, QByteArray());
        }
    }
    // Puts the environment back as it was found and has it read again, so that later tests in the
    // same process see the former value.
    if (asked.isNull()) {
        qunsetenv(platform::diagnostics_variable);
    } else {
        qputenv(platform::diagnostics_variable, asked);
    }
    platform::reread_diagnostics_variable_for_tests();
}

// Saves a smaller, a larger and an equally sized frame and compares the decoded GIF pixel by
// pixel.
TEST_F(SaveWindowTest, FramesArePaddedOrCutToTheBoard) {
    main_board->set_background_colour(0x00FF00);  // green, 0x00BBGGRR
    canvas->set_background_colour(0x00FF00);
    add_frame(solid(3, 2, 0xFFFF0000), 100);  // smaller: padded with the cleared canvas
    QImage large = solid(12, 9, 0xFF0000FF);  // larger: cut at the right and bottom
    // The two marks are the first and the last pixel that survive cutting 12x9 to 8x6. If the
    // picture were scaled or centred they would land somewhere else.
    large.setPixel(0, 0, 0xFFFFFF00);
    large.setPixel(7, 5, 0xFFFFFF00);
    add_frame(large, 100);
    add_frame(solid(8, 6, 0xFFFFFFFF), 100);  // the board's size: as it is

    const platform::DecodedGif gif = platform::decode_gif(save_gif());
    ASSERT_TRUE(gif.ok()) << gif.error.toStdString();
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(gif.width, 8);
    EXPECT_EQ(gif.height, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The 3x2 picture covers x 0 to 2 and y 0 to 1: pixel 2,1 is red, and 3,1 is already
            // the green background.
            const QRgb padded = (x < 3 && y < 2) ? 0xFFFF0000 : 0xFF00FF00;
            EXPECT_EQ(gif.frames[0].pixel(x, y), padded) << x << "," << y;
            const bool marked = (x == 0 && y == 0) || (x == 7 && y == 5);
            EXPECT_EQ(gif.frames[1].pixel(x, y), marked ? 0xFFFFFF00 : 0xFF0000FF) << x << "," << y;
            EXPECT_EQ(gif.frames[2].pixel(x, y), 0xFFFFFFFF) << x << "," << y;
        }
    }
}

TEST_F(SaveWindowTest, ColourDepthConvertsFramesOnlyWhenAsked) {
    QImage picture = noise(8, 6, 7);
    add_frame(picture, 100);
    struct Case {
        int row;
        bool only_black_and_white;
    };
    // Row 1 is black and white. Rows 0 and 5 and the empty selection -1 stand for no conversion,
    // the rows for which colour_depth_for_row() gives 0.
    for (const Case item : {Case{1, true}, Case{0, false}, Case{5, false}, Case{-1, false}}) {
        answer_path = folder.filePath(QStringLiteral("depth.gif"));
        frames::SaveWindow window;
        window.ui()->保存格式框->setCurrentIndex(item.row);
        window.save();
        const platform::DecodedGif gif = platform::decode_gif(file_bytes(answer_path));
        ASSERT_TRUE(gif.ok()) << "row " << item.row;
        ASSERT_EQ(gif.frames.size(), 1u);
        std::set<QRgb> colours;
        for (int y = 0; y < 6; ++y) {
            // The alpha bits are forced on, so that the comparison below looks at colour alone.
            for (int x = 0; x < 8; ++x) colours.insert(gif.frames[0].pixel(x, y) | 0xFF000000u);
        }
        if (item.only_black_and_white) {
            for (QRgb colour : colours) {
                EXPECT_TRUE(colour == 0xFF000000u || colour == 0xFFFFFFFFu) << std::hex << colour;
            }
        } else {
            // 48 pixels of noise stay exactly as they were (under 256 colours).
            for (int y = 0; y < 6; ++y) {
                for (int x = 0; x < 8; ++x) {
                    EXPECT_EQ(gif.frames[0].pixel(x, y), picture.pixel(x, y)) << "row " << item.row;
                }
            }
        }
    }
}

// Records the bar's values together with the button caption and the busy state, to check their
// order during one GIF export.
TEST_F(SaveWindowTest, GifDialogAndCaptionAndProgress) {
    add_frame(noise(8, 6, 1), 100);
    add_frame(noise(8, 6, 2), 100);
    add_frame(noise(8, 6, 3), 100);
    answer_path = folder.filePath(QStringLiteral("out.gif"));
    frames::SaveWindow window;
    std::vector<int> values;
    std::vector<QString> captions;
    std::vector<bool> busy;
    // Connected after the window is built, because the handler reads its button and its enabled
    // state.
    QObject::connect(&progress, &QProgressBar::valueChanged, [&](int value) {
        values.push_back(value);
        captions.push_back(window.ui()->保存钮->text());
        busy.push_back(frames::frame_store_busy() && !window.isEnabled());
    });
    window.save();

    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, 1);
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("gif动画格式(*.gif)|*.gif"));
    EXPECT_EQ(dialogs[0].extension, QStringLiteral("gif"));
    EXPECT_EQ(dialogs[0].title, QStringLiteral("保存动画"));
    // The maximum is the number of frames and stays after the bar has been set back to 0.
    EXPECT_EQ(progress.maximum(), 3);
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(captions[0], QStringLiteral("保存中……"));
    // At the closing 0 the store is no longer both busy and locked behind a disabled window, which
    // the last false shows.
    EXPECT_EQ(busy, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(window.ui()->保存钮->text(), QStringLiteral("保存($S)"));
    EXPECT_TRUE(window.isEnabled());
    EXPECT_FALSE(frames::frame_store_busy());
    EXPECT_EQ(platform::decode_gif(file_bytes(answer_path)).frame_count, 3);
}

// The empty table is noticed before the dialog opens; a cancelled dialog ends the save without a
// message. In both cases the button gets its caption back.
TEST_F(SaveWindowTest, NoFramesOrCancelWritesNothing) {
    answer_path = folder.filePath(QStringLiteral("out.gif"));
    frames::SaveWindow window;
    window.save();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("没有可保存的动画"));
    EXPECT_EQ(messages[0].title, QStringLiteral("错误："));
    EXPECT_EQ(messages[0].flags, int{platform::mb_icon_error});
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(window.ui()->保存钮->text(), QStringLiteral("保存($S)"));

    add_frame(noise(8, 6, 1), 100);
    messages.clear();
    answer_path.clear();  // the dialog is cancelled
    window.save();
    // The dialog did open this time, so the missing file is due to the cancelling and not to the
    // check for frames.
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(window.ui()->保存钮->text(), QStringLiteral("保存($S)"));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("out.gif"))));
}

TEST_F(SaveWindowTest, FailedWriteReportsFailureAndLeavesNoFile) {
    for (int i = 1; i <= 4; ++i) add_frame(noise(8, 6, static_cast<unsigned>(i)), 100);
    answer_path = folder.filePath(QStringLiteral("missing/out.gif"));
    {
        frames::SaveWindow window;
        window.save();
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("保存失败"));
    EXPECT_EQ(messages[0].title, QStringLiteral("提示信息"));
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("missing"))).exists());

    // A write that fails part-way (the file size limit stands in for a full disk): the old
    // file stays as it was and no temporary file is left beside it.
    const QString out_folder = folder.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out_folder));
    answer_path = out_folder + QStringLiteral("/out.gif");
    {
        // The file object lives in its own block, so it is closed and its bytes are on disk before
        // the export runs.
        QFile old(answer_path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    {
        // The limit ends with this block, before the checks below. The window is inside as well,
        // so its whole life falls under the limit.
        const frames_test::FileSizeLimit limit(100);
        ASSERT_TRUE(limit.ok());
        messages.clear();
        frames::SaveWindow window;
        window.save();
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("保存失败"));
    EXPECT_EQ(file_bytes(answer_path), QByteArray("old"));
    // Hidden files are included, so the list is exactly the old target and nothing beside it.
    EXPECT_EQ(QDir(out_folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.gif")});
}

// Calls back into the window from within its own export. The nested attempts must return early,
// without a dialog and without disturbing the export under way.
TEST_F(SaveWindowTest, BusyGuardBlocksASecondSaveAndFrameCommands) {
    add_frame(noise(8, 6, 1), 100);
    add_frame(noise(8, 6, 2), 100);
    answer_path = folder.filePath(QStringLiteral("out.gif"));
    frames::SaveWindow window;
    std::vector<bool> allowed;
    QObject::connect(&progress, &QProgressBar::valueChanged, [&](int value) {
        // Value 1 is the first frame of two, so the export still has work to do when the nested
        // calls are made.
        if (value == 1) {
            // Mid-export: a second save and a frame command get nowhere.
            window.save();
            window.ui()->保存钮->click();
            window.reject();
            allowed.push_back(frames::frame_command_allowed());
        }
    });
    // The window has to be shown first: the visibility check after the save means something only
    // if reject() had a visible window to close.
    window.show();
    window.save();
    // One dialog for the outer save; neither the nested save() nor the click opened another.
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(allowed, std::vector<bool>{false});
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(frames::frame_command_allowed());
    EXPECT_EQ(platform::decode_gif(file_bytes(answer_path)).frame_count, 2);

    // Any operation holding the store busy blocks the save button too.
    dialogs.clear();
    {
        // Holds the store busy for the length of the block without an export, which shows that the
        // check is on the store and not on the window's own state.
        frames::BusyScope busy;
        window.save();
    }
    EXPECT_TRUE(dialogs.empty());
}

// Logs the order of events: a running recording has to be stopped before the dialog asks for a
// path.
TEST_F(SaveWindowTest, SavingStopsARunningRecordingFirst) {
    add_frame(noise(8, 6, 1), 100);
    answer_path = folder.filePath(QStringLiteral("out.gif"));
    std::vector<QString> events;
    // Sets the state to idle as well, so that the save finds the recording stopped when it goes
    // on.
    frames::stop_recording_hook = [&] {
        events.push_back(QStringLiteral("stop"));
        frames::set_recording_state_for_tests(frames::RecordingState::idle);
    };
    // Replaces the dialog with one that logs its call. The path is handed back through the
    // reference and true means accepted.
    frames::file_dialog_hook = [&](int, QString& path, const QString&, const QString&, const QString&) {
        events.push_back(QStringLiteral("dialog"));
        path = answer_path;
        return true;
    };
    frames::SaveWindow window;
    window.save();  // not recording: nothing to stop
    frames::set_recording_state_for_tests(frames::RecordingState::recording);
    window.save();
    // The first entry belongs to the save made while idle; the other two belong to the second
    // save, with the stop ahead of the dialog.
    EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("dialog"), QStringLiteral("stop"),
                                            QStringLiteral("dialog")}));
}

TEST_F(SaveWindowTest, LoopAndDepthHelpers) {
    struct LoopCase {
        QString text;
        bool loop;
        int count;
    };
    // Leading digits are enough, so "12x" counts as 12. A count of 0 goes with two meanings, told
    // apart by loop: for ever when it is true, no looping when it is false.
    for (const LoopCase& item : {LoopCase{"3", true, 3}, LoopCase{"12x", true, 12},
                                 LoopCase{"无限次", true, 0}, LoopCase{"禁止循环", false, 0},
                                 LoopCase{"0", false, 0}, LoopCase{"-2", false, 0},
                                 LoopCase{"", false, 0}}) {
        const frames::LoopSetting setting = frames::loop_setting_from_text(item.text);
        EXPECT_EQ(setting.loop, item.loop) << item.text.toStdString();
        EXPECT_EQ(setting.count, item.count) << item.text.toStdString();
    }
    // The table is shifted by one, because row -1, no selection, has to be covered: the entry for
    // row r is at r + 1, so row 3 reads bits[4], which is 8.
    const std::vector<int> bits = {0, 0, 1, 4, 8, 16, 0, 32};
    for (int row = -1; row <= 6; ++row) {
        EXPECT_EQ(frames::colour_depth_for_row(row), bits[static_cast<std::size_t>(row + 1)]) << row;
    }
}

}  // namespace
