/*
 * Builds the main window and joins the form to the code that does the work. The constructor sets
 * up the form, connects the menu, then hands the widgets and hooks to the board, frame and
 * recording code before it loads the settings. The first showing opens the two side panels, and
 * closing the window ends the program. The check marks of the menu items are the state: the
 * handlers read a mark to decide what to do and then set it, so a mark must match what is on
 * screen.
 */
#include "app/main_window.h"

#include "app/about_window.h"
#include "app/file_chooser_window.h"
#include "app/help_window.h"
#include "app/hotkey_dispatch.h"
#include "app/online_update.h"
#include "app/program_icon.h"
#include "app/program_start.h"
#include "app/program_texts.h"
#include "app/settings.h"
#include "app/shared_helpers.h"
#include "app/unscramble.h"
#include "board/main_board.h"
#include "board/panel/properties_panel.h"
#include "board/panel/settings_file.h"
#include "board/shapes/shape_menu.h"
#include "board/tools/board_grips.h"
#include "board/tools/board_mouse.h"
#include "board/work_boards.h"
#include "frames/dialog_hooks.h"
#include "frames/drafts/draft_file_commands.h"
#include "frames/editing/frame_commands.h"
#include "frames/editing/frame_panel.h"
#include "frames/editing/frame_pictures.h"
#include "frames/effects/effect_menu.h"
#include "frames/export/editor_transfer.h"
#include "frames/export/picture_export.h"
#include "frames/export/save_window.h"
#include "frames/import/gif_import.h"
#include "frames/main_window_parts.h"
#include "frames/recording/recording_panel.h"
#include "frames/store/frame_store.h"
#include "platform/board/colour.h"
#include "platform/text/gbk.h"
#include "platform/ui/message_box.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/window_placement.h"
#include "ui_main_window.h"

#include <QCloseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

namespace app {

namespace {

// The caption as stored: scrambled by the hex interleave.
constexpr const char* stored_caption = "15C746B5B6BC66ABF6BDB6AFD6CF27B2C2D06CC66C";

constexpr int status_bar_height = 20;
// Measured from the bottom of the client area to the top of the progress bar, so that the bar
// starts 6 pixels above the status bar, which is 20 high.
constexpr int progress_bar_distance = 26;

// Turns null by itself when the window is deleted, for instance along with its parent, so
// open_help_window never meets a dangling pointer.
QPointer<HelpWindow> help_window;

}  // namespace

// The order matters: unscrambling yields GBK bytes, and only those can be decoded into a QString.
QString main_window_caption() {
    QByteArray scrambled(stored_caption);
    return platform::from_gbk(hex_text_unscramble(scrambled));
}

// setupUi comes first because everything after it reaches widgets through ui_; main_window_created
// comes last because it hands those widgets out.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<Ui::MainWindow>()) {
    ui_->setupUi(this);
    resize(650, 540);
    // Also the icon the recording puts in the notification area.
    setWindowIcon(program_icon());

    // The palette alone would not show: a plain child widget paints its Window colour only with
    // autoFillBackground on. The three colour bytes are equal, so their order makes no difference
    // to this grey.
    QPalette palette = ui_->centralwidget->palette();
    palette.setColor(QPalette::Window, platform::colour_from_bgr(0x00606060));
    ui_->centralwidget->setPalette(palette);
    ui_->centralwidget->setAutoFillBackground(true);

    ui_->状态条1->set_panels(4, 178);
    // The progress bar, the grips and the status bar stay above the board and opaque, however
    // large the board grows under them.
    for (QWidget* piece : std::initializer_list<QWidget*>{ui_->进度条1, ui_->控柄右, ui_->控柄右下1, ui_->控柄下, ui_->状态条1}) {
        piece->setAutoFillBackground(true);
        piece->raise();
    }
    // "弹出" is the board's right-button popup, not a menu of the bar.
    ui_->菜单_弹出->menuAction()->setVisible(false);

    connect_menu();
    connect(&tray_icon_, &platform::TrayIcon::event, this, &MainWindow::tray_icon_event);

    main_window_created();
}

// Runs while ui_ and the child widgets still exist; they are destroyed after this body.
MainWindow::~MainWindow() { main_window_destroyed(); }

// For items whose handler reads the mark. Clicking an unchecked panel item makes Qt check it; the
// mark is set back to unchecked, and the handler then sees "not shown", shows the panel and checks
// the item itself. setChecked does not emit triggered, so the handler is not run again.
void MainWindow::connect_check_item(QAction* action, void (MainWindow::*handler)()) {
    connect(action, &QAction::triggered, this, [this, action, handler](bool checked) {
        // Qt has already flipped the mark; the handlers decide from the state the user saw.
        action->setChecked(!checked);
        (this->*handler)();
    });
}

// Items whose handler decides from the mark go through connect_check_item; the others are plain
// commands connected directly. A checkable item connected directly would reach its handler with
// the mark already flipped.
void MainWindow::connect_menu() {
    connect_check_item(ui_->菜单_帧控制面板, &MainWindow::toggle_frame_panel);
    connect_check_item(ui_->菜单_录制面板, &MainWindow::toggle_recording_panel);
    connect_check_item(ui_->菜单_全屏, &MainWindow::select_full_screen_area);
    connect_check_item(ui_->菜单_录制时最小化, &MainWindow::toggle_minimise_on_record);
    connect_check_item(ui_->菜单_录制时预览, &MainWindow::toggle_preview_on_record);
    connect(ui_->菜单_属性面板, &QAction::triggered, this, [item = ui_->菜单_属性面板](bool checked) {
        item->setChecked(!checked);  // the toggle decides from the mark the user saw
        board::toggle_properties_panel();
    });
    // Runs the same toggle as the item above, but its own mark plays no part, so nothing is set
    // back.
    connect(ui_->菜单_属性, &QAction::triggered, this, [] { board::toggle_properties_panel(); });
    connect(ui_->菜单_使用帮助, &QAction::triggered, this, &MainWindow::open_help_window);
    connect(ui_->菜单_关于, &QAction::triggered, this, &MainWindow::open_about_window);

    connect(ui_->菜单_保存动画, &QAction::triggered, this, [this] { frames::open_save_window(this); });
    connect(ui_->菜单_保存图片, &QAction::triggered, this, &frames::save_board_picture);
    connect(ui_->菜单_保存当前帧, &QAction::triggered, this, &frames::save_current_frame);
    connect(ui_->菜单_保存所有帧, &QAction::triggered, this, &frames::save_all_frames);
    connect(ui_->菜单_打开GIF动画, &QAction::triggered, this, &frames::open_gif);
    connect(ui_->菜单_打开草稿, &QAction::triggered, this, &frames::open_draft);
    connect(ui_->菜单_保存草稿, &QAction::triggered, this, &frames::save_draft);
    connect(ui_->菜单_分解GIF动画, &QAction::triggered, this,
            [this] { frames::open_gif_split_window(this); });
    frames::connect_effect_menu(this);
    connect(ui_->菜单_一键转移至PS, &QAction::triggered, this,
            [this] { frames::transfer_to_editor(this); });
    frames::connect_frame_commands(this);
    frames::connect_picture_commands(this);
    board::connect_shape_menu(this);
}

// Call once for each panel: a second call would connect the items again and one click would run
// the command twice.
void MainWindow::connect_popup_twins(QWidget* panel, const QString& prefix) {
    // A popup item runs its main-menu twin: "帧操作_删除帧" runs "菜单_删除帧".
    for (QAction* item : panel->findChildren<QAction*>()) {
        if (!item->objectName().startsWith(prefix)) continue;
        const QString twin_name = QStringLiteral("菜单_") + item->objectName().mid(prefix.size());
        // The twin is searched for by object name among this window's children, so renaming either
        // action in a form breaks the link silently: an item without a twin is left unconnected.
        // Triggering the twin runs whatever is connected to it, so the command is wired in one
        // place only.
        if (QAction* twin = findChild<QAction*>(twin_name)) {
            connect(item, &QAction::triggered, twin, &QAction::trigger);
        }
    }
}

// Gives the frame code its progress bar and, through hooks, the dialogs and the error box that
// belong to the application.
void MainWindow::install_frame_hooks() {
    frames::set_progress_bar(ui_->进度条1);
    frames::file_dialog_hook = [](int kind, QString& path, const QString& filter,
                                  const QString& extension, const QString& title) {
        return file_dialog(kind, path, filter, extension, title);
    };
    frames::file_chooser_hook = [](int filter_index, int lock_filter) {
        // Starts empty, so a chooser that adds no path gives the caller an empty list.
        QStringList paths;
        open_file_chooser(filter_index, lock_filter, &paths);
        return paths;
    };
    // Holds a pointer to this window as the box's parent, so it may be called only while the
    // window exists.
    frames::frame_write_failure_hook = [this] {
        platform::message_box(QString::fromUtf8(texts::frame_file_write_failed),
                              platform::mb_icon_error, QString::fromUtf8(texts::hint_title), this);
    };
}

// Passes pointers to the form's own widgets and to two timers of this window. The window keeps
// them, so the board code must not use them once the window is gone.
void MainWindow::register_board_parts() {
    board::set_main_board(ui_->主画板);
    board::set_board_grips(ui_->控柄右, ui_->控柄右下1, ui_->控柄下);
    board::set_text_box(ui_->文字框);
    board::set_eraser_square(ui_->橡皮);
    board::set_status_bar(ui_->状态条1);
    board::set_popup_menu(ui_->菜单_弹出);
    // Passed by address: the tools and this window work with the same two timer objects.
    board::set_tool_timers(&时钟_喷射, &橡皮时钟);
    board::attach_board_input();
    frames::install_board_hooks();
    board::set_properties_panel_item(ui_->菜单_属性面板);
}

// Second half of the constructor, run once; the order of the calls is part of the code. The parts
// and hooks are in place before the settings are loaded, and the hot-key report, though requested
// here, runs only when the event loop does, after every step below.
void MainWindow::main_window_created() {
    remember_settings_path();
    register_board_parts();
    install_frame_hooks();
    connect_recording(*this);
    // Before load_settings, which registers the hot keys.
    install_hotkey_facility(this);
    board::make_work_boards(*ui_->主画板);
    // The panels are placed beside the window from its frame, which exists once it is shown:
    // showEvent toggles them on.
    load_settings(*this);
    // Once the window shows, so that the box stands over it.
    QTimer::singleShot(0, this, [this] { report_hotkey_failures(this); });
    start_update_check(this);
    setWindowTitle(main_window_caption());
    install_error_report();
}

// The flag is set before the work, so a repeated or nested call does nothing and the pictures and
// the working file are given up once.
void MainWindow::main_window_destroyed() {
    if (destroyed_ran_) return;
    destroyed_ran_ = true;
    board::unload_shape_pictures();
    frames::close_and_delete_working_frame_file();
}

// Comes again whenever the window is shown anew, as when it returns from the tray. The flag keeps
// that from toggling the panels a second time, which would hide them.
void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (panels_shown_once_) return;
    panels_shown_once_ = true;
    // The panels go beside the frame the window manager gives the window; without a manager
    // it is the window's own place.
    platform::when_first_exposed(*this, [this] { show_panels_at_start(); });
}

// Relies on both items being unchecked at this point; a checked one would have its panel hidden
// instead.
void MainWindow::show_panels_at_start() {
    toggle_frame_panel();
    toggle_recording_panel();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    main_window_resized();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // Whatever windows are open beside it, closing it ends the program.
    end_program();
}

// Places both bars by hand along the bottom edge. With a client area of 600 by 500 the progress
// bar goes to y 474 and the status bar to y 480, filling the last 20 pixels. The progress bar
// keeps its x and height.
void MainWindow::main_window_resized() {
    QWidget* client = ui_->centralwidget;
    QProgressBar* progress = ui_->进度条1;
    progress->setGeometry(progress->x(), client->height() - progress_bar_distance, client->width(),
                          progress->height());
    ui_->状态条1->setGeometry(0, client->height() - status_bar_height, client->width(),
                              status_bar_height);
}

// Only kind 1 brings the window back; other events are ignored. The icon is hidden last, when the
// window is there again.
void MainWindow::tray_icon_event(int kind) {
    if (kind != 1) return;
    // Clears both flags but keeps the others, so the window returns at its normal size even if it
    // was maximised before.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    if (isHidden()) show();
    showNormal();
    activateWindow();
    tray_icon_.hide();
}

// The item's mark, not the panel's visibility, decides between showing and hiding.
void MainWindow::toggle_frame_panel() {
    QAction* item = ui_->菜单_帧控制面板;
    if (!item->isChecked()) {
        frames::FramePanel* panel = frames::frame_panel(this);
        // Connects once for each panel object. Without the check, every showing would add
        // connections and a popup click would run its command several times; a newly made panel
        // has a different address and is connected afresh.
        if (connected_frame_panel_ != panel) {
            connected_frame_panel_ = panel;
            connect_popup_twins(panel, QStringLiteral("帧操作_"));
            // Closing the panel itself bypasses this method; unless the mark were cleared here,
            // the next click on the item would hide a panel that is already gone.
            connect(panel, &frames::FramePanel::hidden_by_close, item,
                    [item] { item->setChecked(false); });
        }
        // Worked out at each showing, so the panel opens beside where the window is now, and it is
        // moved before it is shown.
        const platform::PanelSite site = platform::panel_site(*this, ui_->工具条1);
        platform::move_frame_to(
            *panel, platform::frame_panel_place(site, platform::frame_size(*panel, this)), this);
        panel->show();
        item->setChecked(true);
    } else {
        item->setChecked(false);
        frames::frame_panel(this)->hide();
    }
}

// Works like toggle_frame_panel, with its own connected pointer, but connects no popup twins.
void MainWindow::toggle_recording_panel() {
    QAction* item = ui_->菜单_录制面板;
    if (!item->isChecked()) {
        frames::RecordingPanel* panel = frames::recording_panel(this);
        if (connected_recording_panel_ != panel) {
            connected_recording_panel_ = panel;
            connect(panel, &frames::RecordingPanel::hidden_by_close, item,
                    [item] { item->setChecked(false); });
        }
        const platform::PanelSite site = platform::panel_site(*this, ui_->工具条1);
        platform::move_frame_to(
            *panel, platform::recording_panel_place(site, platform::frame_size(*panel, this)), this);
        panel->show();
        item->setChecked(true);
    } else {
        item->setChecked(false);
        frames::recording_panel(this)->hide();
    }
}

// One of three areas that exclude each other. Clicking the item while it is checked changes
// nothing: connect_check_item has put the mark back, and the early return leaves it on, so a click
// cannot leave all three off.
void MainWindow::select_full_screen_area() {
    if (ui_->菜单_全屏->isChecked()) return;
    ui_->菜单_全屏->setChecked(true);
    ui_->菜单_指定窗口->setChecked(false);
    ui_->菜单_圈选区域->setChecked(false);
}

// Makes the one real flip, since connect_check_item has undone Qt's, and stores the new state at
// once rather than at exit.
void MainWindow::toggle_minimise_on_record() {
    QAction* item = ui_->菜单_录制时最小化;
    item->setChecked(!item->isChecked());
    settings::write_flag(settings::minimise_on_record, item->isChecked());
}

void MainWindow::toggle_preview_on_record() {
    QAction* item = ui_->菜单_录制时预览;
    item->setChecked(!item->isChecked());
    settings::write_flag(settings::preview_on_record, item->isChecked());
}

// One help window at most: it is made on first use and reused afterwards. raise matters when it is
// already open behind others.
void MainWindow::open_help_window() {
    if (!help_window) help_window = new HelpWindow(this);
    help_window->show();
    help_window->raise();
}

// Made anew each time and modal: exec returns when the window is closed, and the object goes with
// it.
void MainWindow::open_about_window() {
    AboutWindow about(this);
    about.exec();
}

void MainWindow::redirect_grip_events() {
    // The three grips share one set of handlers, and the window's own area takes the clicks
    // that toggle them.
    board::redirect_grip_events(ui_->centralwidget);
}

// A one-way copy of the six drawing properties; later changes to the board do not reach the canvas
// until this is called again. board_canvas must already exist.
void MainWindow::copy_board_properties_to_canvas() {
    const platform::DrawingBoard& board = *ui_->主画板;
    platform::DrawingBoard& canvas = *board::work_boards().board_canvas;
    canvas.set_pen_width(board.pen_width());
    canvas.set_pen_colour(board.pen_colour());
    canvas.set_brush_colour(board.brush_colour());
    canvas.set_text_colour(board.text_colour());
    canvas.set_font_size(board.font_size());
    canvas.set_background_colour(board.background_colour());
}

void MainWindow::set_corner_size(int width, int height) {
    board::set_corner_size(width, height);
}

}  // namespace app
