// The main window on a real X server: start-up state, menus, panels and the working frame file.
#include "app/main_window.h"
#include "app/settings.h"
#include "board/panel/settings_file.h"
#include "board/shapes/shape_clipboard_commands.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_state_owner.h"
#include "frames/editing/frame_panel.h"
#include "frames/recording/recording_panel.h"
#include "platform/board/drawing_board.h"
#include "platform/ini/ini_file.h"
#include "platform/sys/paths.h"
#include "platform/ui/status_bar.h"
#include "support/waiting.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds the real main window on an X server and checks what a user would see: geometry, menu
// marks, captions, panels beside the window, stacking and shape commands. Each test gets its own
// temporary program folder, so stored settings and the working frame file start from nothing.
// SetUp does not open the window; a test calls start() itself, after writing any settings the
// window has to find. The panels and the shape list are reached through free functions rather than
// through the window, so they need clearing apart from it.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Must come before the window is built, because the settings file and the working frame
        // file are both looked for in this folder.
        platform::set_program_folder_for_tests(folder.path());
    }
    void TearDown() override {
        // The window goes while the temporary folder still exists, since it deletes its working
        // frame file there. The folder itself is removed later, when the fixture's members are
        // destroyed.
        window.reset();
        frames::destroy_frame_panel();
        frames::destroy_recording_panel();
        platform::set_program_folder_for_tests(QString());
    }
    void start() {
        window = std::make_unique<app::MainWindow>();
        window->show();
        // An X server maps windows asynchronously, so show() returning does not yet mean that
        // there is anything on the screen to measure.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), test_support::patience_ms));
        // The panels appear once the window has been placed.
        ASSERT_TRUE(test_support::wait_until([] { return frames::frame_panel()->isVisible(); }));
    }
    Ui::MainWindow& ui() { return *window->ui(); }
    QString path(const char* name) const { return folder.path() + "/" + name; }

    QTemporaryDir folder;
    // Empty until start() runs. A test may reset it early to look at what the window's destruction
    // leaves behind.
    std::unique_ptr<app::MainWindow> window;
};

TEST_F(MainWindowTest, StartsWithItsDesignGeometryAndControls) {
    start();
    EXPECT_EQ(window->size(), QSize(650, 540));
    EXPECT_EQ(ui().主画板->geometry(), QRect(0, 29, 568, 387));
    EXPECT_EQ(ui().状态条1->panel_count(), 4);
    EXPECT_EQ(ui().状态条1->panel_width(3), 178);
    // The three widgets have different classes; the casts give the braced list one element type,
    // which the loop needs.
    for (QWidget* hidden : {static_cast<QWidget*>(ui().标签_热键), static_cast<QWidget*>(ui().文字框),
                            static_cast<QWidget*>(ui().橡皮)}) {
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    }
    const QWidget* client = ui().centralwidget;
    // Positions count from the central widget, which leaves out the menu bar. The bar is 6 high
    // and starts 26 above the bottom, so 20 pixels stay free under it: in a client 500 high it
    // covers rows 474 to 479.
    EXPECT_EQ(ui().进度条1->y(), client->height() - 26);
    EXPECT_EQ(ui().进度条1->width(), client->width());
    EXPECT_EQ(ui().进度条1->height(), 6);
}

TEST_F(MainWindowTest, DefaultSettingsCheckItemsAndShowHotKeysInCaptions) {
    start();
    EXPECT_TRUE(ui().菜单_全屏->isChecked());
    EXPECT_FALSE(ui().菜单_圈选区域->isChecked());
    EXPECT_FALSE(ui().菜单_指定窗口->isChecked());
    EXPECT_TRUE(ui().菜单_帧控制面板->isChecked());
    EXPECT_TRUE(ui().菜单_录制面板->isChecked());
    EXPECT_TRUE(ui().菜单_录制时最小化->isChecked());
    EXPECT_FALSE(ui().菜单_录制时预览->isChecked());
    // A caption is the item's title, two spaces and the hot key's name. With no settings file in
    // the folder these are the default keys.
    EXPECT_EQ(ui().菜单_录制停止->text(), QStringLiteral("录制停止(&C)  F2"));
    EXPECT_EQ(ui().菜单_截图为帧->text(), QStringLiteral("截图为帧(&D)  F4"));
    EXPECT_EQ(ui().菜单_圈选录制区域->text(), QStringLiteral("圈选录制区域(&B)  Ctrl+Q"));
    EXPECT_EQ(ui().主画板->pen_width(), 1);
    EXPECT_EQ(ui().主画板->pen_colour(), 0u);
    EXPECT_EQ(ui().主画板->brush_colour(), 0xFFFFFFu);
    EXPECT_EQ(ui().主画板->background_colour(), 0xFFFFFFu);
    EXPECT_EQ(ui().主画板->font_size(), 9);
}

TEST_F(MainWindowTest, StoredSettingsAreRead) {
    const QString ini = path("vizar.ini");
    // Written before start(), because the window reads its settings while starting. Both option
    // values are the opposite of the defaults, so a window that ignored the file would fail here:
    // "假" leaves an item unchecked and "真" checks it.
    platform::ini_write(ini, "录制设置", "最小化", "假");
    platform::ini_write(ini, "录制设置", "预览", "真");
    platform::ini_write(ini, "快捷键", "录制", "Ctrl+F9");
    platform::ini_write(ini, "绘图", "画笔粗细", "5");
    // Colours are stored as decimal text; "255" comes back as the number 255.
    platform::ini_write(ini, "绘图", "画板背景色", "255");
    start();
    EXPECT_FALSE(ui().菜单_录制时最小化->isChecked());
    EXPECT_TRUE(ui().菜单_录制时预览->isChecked());
    EXPECT_EQ(ui().菜单_录制停止->text(), QStringLiteral("录制停止(&C)  Ctrl+F9"));
    EXPECT_EQ(ui().主画板->pen_width(), 5);
    EXPECT_EQ(ui().主画板->background_colour(), 255u);
    EXPECT_EQ(app::settings_path(), ini) << "the one settings file, named once at start";
}

TEST_F(MainWindowTest, MenuTreeInStoredOrder) {
    start();
    QStringList titles;
    // actions() lists hidden menus too, so the popup menu "弹出" appears in this list although the
    // menu bar does not show it.
    for (QAction* action : window->menuBar()->actions()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{"文件(&F)", "编辑(&B)", "图像(&T)", "录制(&L)", "帧操作(&Z)",
                                   "特效(&X)", "格式(&O)", "工具(&G)", "帮助(&H)", "弹出"}));
    EXPECT_FALSE(ui().菜单_弹出->menuAction()->isVisible());

    QStringList file_items;
    for (QAction* action : ui().菜单_文件->actions())
        file_items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(file_items, (QStringList{"保存动画(&A)", "导入图片(&B)", "保存图片(&C)", "-",
                                       "打开草稿(&D)", "保存草稿(&E)", "-", "打开GIF动画(&F)",
                                       "分解GIF动画(&G)"}));
}

TEST_F(MainWindowTest, SharedShortcutsGoToOneItem) {
    start();
    EXPECT_EQ(ui().菜单_打开草稿->shortcut(), QKeySequence("Ctrl+O"));
    // Qt runs neither action when two enabled ones claim the same key in one window. So one item
    // owns Ctrl+O, and the other only names it in its caption.
    EXPECT_TRUE(ui().菜单_插入画板内容->shortcut().isEmpty());
    EXPECT_TRUE(ui().菜单_插入画板内容->text().contains("Ctrl+O"));
    EXPECT_EQ(ui().菜单_添加画板内容->shortcut(), QKeySequence("Ctrl+P"));
    EXPECT_TRUE(ui().菜单_一键转移至PS->shortcut().isEmpty());
    EXPECT_TRUE(ui().菜单_选择录制窗口->shortcut().isEmpty());
    EXPECT_EQ(ui().菜单_选择录制窗口->text(), QStringLiteral("选择录制窗口  Ctrl+K"));
}

TEST_F(MainWindowTest, PanelsStandBesideTheWindow) {
    start();
    frames::FramePanel* frame_panel = frames::frame_panel();
    frames::RecordingPanel* recording_panel = frames::recording_panel();
    ASSERT_TRUE(frame_panel->isVisible());
    ASSERT_TRUE(recording_panel->isVisible());
    EXPECT_EQ(frame_panel->windowTitle(), QStringLiteral("帧控制面板"));
    EXPECT_EQ(recording_panel->windowTitle(), QStringLiteral("录制面板"));
    // Its design width is 178; resizing sets the width back to 179, as it always did.
    EXPECT_EQ(frame_panel->size(), QSize(179, 577));
    EXPECT_EQ(recording_panel->size(), QSize(564, 102));
    const QRect main = window->frameGeometry();
    // QRect::right() is left + width - 1, so left + width is the first column past the frame, and
    // the panel touches the window without overlapping it.
    EXPECT_EQ(frame_panel->pos(), QPoint(main.left() + main.width(), main.top()));
    // Centred under the window by frame widths: with a main frame 650 wide at x = 100 and a panel
    // frame 564 wide, the panel stands at 100 + 86 / 2 = 143.
    EXPECT_EQ(recording_panel->pos(),
              QPoint(main.left() + (main.width() - recording_panel->frameGeometry().width()) / 2,
                     main.top() + main.height()));
}

TEST_F(MainWindowTest, PanelItemsHideAndShowAgain) {
    start();
    ui().菜单_帧控制面板->trigger();
    EXPECT_FALSE(ui().菜单_帧控制面板->isChecked());
    EXPECT_FALSE(frames::frame_panel()->isVisible());
    ui().菜单_帧控制面板->trigger();
    EXPECT_TRUE(ui().菜单_帧控制面板->isChecked());
    EXPECT_TRUE(frames::frame_panel()->isVisible());

    // The other direction: closing the panel itself, not through its item, must also clear the
    // item's check mark, or the next trigger would start from the wrong state.
    frames::recording_panel()->close();
    EXPECT_FALSE(frames::recording_panel()->isVisible());
    EXPECT_FALSE(ui().菜单_录制面板->isChecked());
}

TEST_F(MainWindowTest, AreaChoiceKeepsOneItemChecked) {
    start();
    // Triggering a checkable action normally flips its mark, so a plain checkable item would end
    // up unchecked here.
    ui().菜单_全屏->trigger();
    EXPECT_TRUE(ui().菜单_全屏->isChecked()) << "choosing the checked item changes nothing";
    // setChecked() does not emit triggered(), so the marks are moved without running the items'
    // triggered handlers. The trigger below then has to restore both marks.
    ui().菜单_圈选区域->setChecked(true);
    ui().菜单_全屏->setChecked(false);
    ui().菜单_全屏->trigger();
    EXPECT_TRUE(ui().菜单_全屏->isChecked());
    EXPECT_FALSE(ui().菜单_圈选区域->isChecked());
}

TEST_F(MainWindowTest, RecordingOptionItemsWriteTheirKeys) {
    start();
    ui().菜单_录制时最小化->trigger();
    EXPECT_FALSE(ui().菜单_录制时最小化->isChecked());
    // Read back through the settings while the window is still open: the choice is stored when the
    // item is triggered, not when the window closes.
    EXPECT_EQ(settings::read(settings::minimise_on_record), QStringLiteral("假"));
    ui().菜单_录制时预览->trigger();
    EXPECT_TRUE(ui().菜单_录制时预览->isChecked());
    EXPECT_EQ(settings::read(settings::preview_on_record), QStringLiteral("真"));
}

TEST_F(MainWindowTest, ProgressBarFollowsResize) {
    start();
    const QWidget* client = ui().centralwidget;
    const QSize before = client->size();
    window->resize(800, 600);
    // The layout follows the resize only once events have been handled, so the measurements wait
    // until the client area has really changed.
    ASSERT_TRUE(test_support::wait_until([&] { return client->size() != before; }));
    EXPECT_EQ(ui().进度条1->y(), client->height() - 26);
    EXPECT_EQ(ui().进度条1->width(), client->width());
}

TEST_F(MainWindowTest, BarsAndGripsStayAboveAFullHdFrameOnTheBoard) {
    start();
    platform::DrawingBoard* board = ui().主画板;
    QImage frame(1920, 1080, QImage::Format_RGB32);
    frame.fill(QColor(255, 0, 0));
    // Far larger than the window, so the board would reach under the bars and grips and paint over
    // them if it were stacked higher.
    ASSERT_TRUE(board->set_board_size(1920, 1080));
    board->draw_picture(frame, 0, 0, 1920, 1080);
    // The bars are drawn in the same flush as the board under them.
    QScreen* screen = window->screen();
    const QPoint inside = board->mapToGlobal(QPoint(20, 20));
    const auto board_shown = [&] {
        // Window 0 is the whole screen: the pixel is what the X server shows there, not what the
        // widget would paint if asked.
        return screen->grabWindow(0, inside.x(), inside.y(), 1, 1).toImage().pixel(0, 0) == qRgb(255, 0, 0);
    };
    ASSERT_TRUE(test_support::wait_until(board_shown));

    // Above the board in the stacking order.
    const QObjectList order = ui().centralwidget->children();
    for (QWidget* piece : std::initializer_list<QWidget*>{ui().进度条1, ui().控柄右, ui().控柄右下1, ui().控柄下,
                                                          ui().状态条1}) {
        EXPECT_GT(order.indexOf(piece), order.indexOf(board)) << piece->objectName().toStdString();
    }
    // On the screen: no pixel of the frame shows through the bars.
    for (QWidget* bar : std::initializer_list<QWidget*>{ui().进度条1, ui().状态条1}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        const QPoint at = bar->mapToGlobal(QPoint(0, 0));
        const QImage shown = screen->grabWindow(0, at.x(), at.y(), bar->width(), bar->height()).toImage();
        ASSERT_FALSE(shown.isNull());
        int red = 0;
        for (int y = 0; y < shown.height(); ++y) {
            // The comparison adds 1 for each pixel in the frame's pure red, a colour that the bars
            // must not show anywhere.
            for (int x = 0; x < shown.width(); ++x) red += shown.pixel(x, y) == qRgb(255, 0, 0);
        }
        EXPECT_EQ(red, 0);
    }
    // ...and the board shows beside them.
    EXPECT_TRUE(board_shown());
}

TEST_F(MainWindowTest, WorkingFrameFileLivesAsLongAsTheWindow) {
    start();
    EXPECT_TRUE(QFile::exists(path("DOvad.lz")));
    // Destroying the window is enough to delete the file; the process itself keeps running.
    window.reset();
    EXPECT_FALSE(QFile::exists(path("DOvad.lz")));
}

}  // namespace

TEST_F(MainWindowTest, ShapeMenuItemsAndTheirPopupTwinsRunTheirCommandOnce) {
    start();
    // The fixture does not reset the shape list, so this test empties it before use and again at
    // its end.
    board::owned_shape_state().shape_list.clear();
    for (const char* name : {"A", "B", "C"}) {
        board::ShapeRecord record;
        record.kind = board::ShapeKind::rectangle;
        record.bounds = board::Rect{0, 0, 10, 10};
        record.text = QString::fromUtf8(name);
        board::owned_shape_state().shape_list.append(record);
    }
    const auto order = [] {
        QString out;
        for (const board::ShapeRecord& record : board::owned_shape_state().shape_list)
            out += record.text;
        return out;
    };
    // Shapes are numbered from 1, so 2 is B, and 0 means that nothing is selected.
    board::owned_shape_state().selected_shape = 2;
    // Run twice, a swap would undo itself.
    ui().弹出_上移一层->trigger();
    // B changes places with the shape after it: ABC becomes ACB. The selection stays at 2, which
    // is now C.
    EXPECT_EQ(order(), QStringLiteral("ACB"));
    ui().菜单_下移一层->trigger();  // the selection's number stays: now C goes down
    EXPECT_EQ(order(), QStringLiteral("CAB"));
    // The selection is still 2, and after the last swap that is A, so A is what gets copied.
    ui().弹出_复制->trigger();
    board::owned_shape_state().effect_position = board::Point(50, 60);
    ui().弹出_粘贴->trigger();
    EXPECT_EQ(order(), QStringLiteral("CABA"));
    // The pasted shape is the fourth and last. It keeps its 10 by 10 size and moves to the effect
    // position: 50 + 10 = 60 and 60 + 10 = 70.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(4).bounds, (board::Rect{50, 60, 60, 70}));
    ui().菜单_撤消->trigger();
    EXPECT_EQ(order(), QStringLiteral("CAB"));
    ui().弹出_删除->trigger();
    // Undo removed only the pasted copy; the delete then takes number 2 of CAB, which is A.
    EXPECT_EQ(order(), QStringLiteral("CB"));
    EXPECT_EQ(board::owned_shape_state().selected_shape, 0);
    EXPECT_EQ(ui().菜单_导入图片->shortcut(), QKeySequence("Ctrl+R"));
    board::owned_shape_state().shape_list.clear();
}
