// The draft menu items of the main window: wired to saving and opening, on the window's own
// board, work boards and working frame file.
#include "app/main_window.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_state_owner.h"
#include "frames/dialog_hooks.h"
#include "frames/editing/frame_panel.h"
#include "frames/recording/recording_panel.h"
#include "frames/store/frame_store.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"
#include "support/waiting.h"
#include "ui_main_window.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Takes a draft through a full round trip from the menu items: refuse an empty save, save two
// shapes, clear the board and load them back. The file dialog is replaced by a hook that gives the
// same path for saving and opening, so the second command reads what the first one wrote. Messages
// are collected and compared whole, which also catches an extra one. The shape list is shared
// state outside the window and is cleared after each test.
class DraftMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        platform::set_program_folder_for_tests(folder.path());
        window = std::make_unique<app::MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), test_support::patience_ms));
        // The hook hands its choice back through path and returns true for a confirmed dialog.
        frames::file_dialog_hook = [this](int, QString& path, const QString&, const QString&,
                                          const QString&) {
            path = folder.filePath(QStringLiteral("menu.cg"));
            return true;
        };
        platform::set_message_box_answerer([this](const QString& text, int, const QString&) {
            messages.push_back(text);
            return int{platform::answer_ok};
        });
    }
    void TearDown() override {
        // The answerer and the dialog hook capture this fixture, so both are removed before it is
        // destroyed.
        platform::set_message_box_answerer(nullptr);
        board::owned_shape_state().shape_list.clear();
        window.reset();
        frames::file_dialog_hook = nullptr;
        frames::destroy_frame_panel();
        frames::destroy_recording_panel();
        platform::set_program_folder_for_tests(QString());
    }
    Ui::MainWindow& ui() { return *window->ui(); }

    QTemporaryDir folder;
    std::unique_ptr<app::MainWindow> window;
    std::vector<QString> messages;
};

TEST_F(DraftMenuTest, SaveAndOpenItemsRunTheDraftCommands) {
    EXPECT_EQ(ui().菜单_保存草稿->shortcut(), QKeySequence("Ctrl+B"));
    // With no shapes and no frames the command stops with a message.
    ui().菜单_保存草稿->trigger();
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("没有可保存的图形或帧")});

    board::ShapeRecord rectangle;
    rectangle.kind = board::ShapeKind::rectangle;
    // The bounds are two corners, so this rectangle is 100 wide and 50 high.
    rectangle.bounds = {10, 20, 110, 70};
    board::ShapeRecord picture;
    picture.kind = board::ShapeKind::picture;
    picture.bounds = {0, 0, 30, 20};
    // The picture is 40x10 but its bounds are 30x20. The two differ on purpose, so that the size
    // read back shows which one the draft keeps.
    picture.picture = std::make_shared<const QImage>(QImage(40, 10, QImage::Format_RGB32));
    board::owned_shape_state().shape_list.append(rectangle);
    board::owned_shape_state().shape_list.append(picture);
    messages.clear();
    ui().菜单_保存草稿->trigger();
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("保存完毕！")});
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("menu.cg"))));

    // Emptying the list makes sure that the two shapes counted below can only come from the file.
    board::owned_shape_state().shape_list.clear();
    messages.clear();
    ui().菜单_打开草稿->trigger();
    // Opening succeeds silently, while saving reports that it is done.
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 2);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (board::Rect{10, 20, 110, 70}));
    // The pointer is checked with ASSERT because the next line dereferences it.
    ASSERT_TRUE(board::owned_shape_state().shape_list.at(2).picture);
    // The picture comes back at the size of its bounds, 30x20, and no longer as the 40x10
    // original.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(2).picture->size(), QSize(30, 20));
}

}  // namespace
