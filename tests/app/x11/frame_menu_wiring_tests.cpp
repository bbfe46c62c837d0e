// The frame menu's items and their twins in the frame panel's popup reach the frame commands,
// the picture import reaches the program's own file chooser, each once.
#include "app/main_window.h"
#include "frames/dialog_hooks.h"
#include "frames/editing/frame_panel.h"
#include "frames/recording/recording_panel.h"
#include "frames/store/frame_table.h"
#include "platform/codecs/bmp.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"
#include "support/waiting.h"
#include "ui_frame_panel.h"
#include "ui_main_window.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Triggers frame commands from the main menu and from the frame panel's popup and looks at the
// shared frame table and the collected messages. Exact counts are the point: an item connected
// twice would add two frames or show its message twice. Every message box is answered with No. For
// the picture import the test puts its own function in the chooser hook and returns a bitmap it
// has just written.
class FrameMenuWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        platform::set_program_folder_for_tests(folder.path());
        platform::set_message_box_answerer([this](const QString& text, int, const QString&) {
            messages.push_back(text);
            return int{platform::answer_no};
        });
        window = std::make_unique<app::MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), test_support::patience_ms));
    }
    void TearDown() override {
        window.reset();
        frames::destroy_frame_panel();
        frames::destroy_recording_panel();
        platform::set_message_box_answerer(nullptr);
        platform::set_program_folder_for_tests(QString());
    }

    QTemporaryDir folder;
    std::unique_ptr<app::MainWindow> window;
    QStringList messages;
};

TEST_F(FrameMenuWiringTest, MenuItemsAndPopupTwinsRunTheCommandsOnce) {
    window->ui()->菜单_添加空帧->trigger();
    EXPECT_EQ(frames::frame_table.count(), 1);
    frames::frame_panel()->ui()->帧操作_添加空帧->trigger();
    EXPECT_EQ(frames::frame_table.count(), 2);
    // Two frames exist by now, but fewer than two are selected, and the command goes by the
    // selection.
    frames::frame_panel()->ui()->帧操作_选中帧颠倒帧序->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("至少选中两帧才能颠倒！")});

    // The picture import asks, then opens the chooser the main window installed; the test
    // answers it in place of a user.
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::green);
    // The semicolon in the name would break the path if it passed through a list joined with
    // semicolons.
    const QString path = folder.filePath(QStringLiteral("g;1.bmp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(platform::encode_bmp24(picture));
    file.close();
    // The hook must already be filled by the main window. This is checked before the test
    // overwrites it.
    ASSERT_TRUE(frames::file_chooser_hook);
    int chooser_calls = 0;
    frames::file_chooser_hook = [&](int filter, int lock) {
        ++chooser_calls;
        EXPECT_EQ(filter, 2);
        EXPECT_EQ(lock, 0);
        return QStringList{path};
    };
    frames::frame_panel()->ui()->帧操作_添加图片->trigger();
    // The import reaches the chooser although its question was answered with No, and it does so a
    // single time.
    EXPECT_EQ(chooser_calls, 1);
    ASSERT_EQ(frames::frame_table.count(), 3);
    // The table counts from 1, so this is the frame just added. Its stored length equals the
    // file's size in bytes.
    EXPECT_EQ(frames::frame_table.at(3).picture_length, QFileInfo(path).size());

    messages.clear();
    // No shape is selected, so the command ends with its message.
    window->ui()->弹出_选中图形添加至选中帧->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("请选择要添加的图形！")});
}

}  // namespace
