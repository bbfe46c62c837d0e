#include "player/player_window.h"

#include "platform/board/colour.h"
#include "platform/codecs/bmp.h"
#include "platform/codecs/self_playing_container.h"
#include "platform/media/sound_player.h"
#include "platform/ui/message_box.h"
#include "platform/ui/timer.h"
#include "platform/ui/window_placement.h"
#include "player/controller_window.h"
#include "player/player_about_window.h"
#include "player/player_state.h"

#include "ui_controller_window.h"
#include "ui_player_window.h"

#include <QCursor>
#include <QResizeEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace player {

namespace {

// The size "全屏" gives back when it is turned off.
constexpr int windowed_width = 800;
constexpr int windowed_height = 600;
// Comparisons of window sides allow this much.
constexpr double side_tolerance = 1e-7;

// A window without a screen uses the primary one; with no screen at all, 800 by 600 at the origin
// stands in.
QRect screen_rect(const QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, windowed_width, windowed_height);
}

}  // namespace

PlayerWindow::PlayerWindow(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::PlayerWindow>()) {
    ui_->setupUi(this);
    // The commands are reached by a right click on the board instead.
    ui_->menubar->hide();
    // The window starts without a border.
    setWindowFlag(Qt::FramelessWindowHint, true);
    时钟_播放 = new platform::RuntimeTimer(this);
    sound_ = std::make_unique<platform::SoundPlayer>();
    ui_->画板1->installEventFilter(this);

    connect(时钟_播放, &platform::RuntimeTimer::tick, this, &PlayerWindow::play_timer_tick);
    // The item checks itself when chosen; the handler decides from the state before.
    connect(ui_->菜单_全屏, &QAction::triggered, this, [this](bool checked) {
        ui_->菜单_全屏->setChecked(!checked);
        full_screen_menu();
    });
    connect(ui_->菜单_打开控制器, &QAction::triggered, this, &PlayerWindow::open_controller_menu);
    connect(ui_->菜单_关于, &QAction::triggered, this, &PlayerWindow::about_menu);
    connect(ui_->菜单_退出, &QAction::triggered, this, &PlayerWindow::exit_menu);
}

PlayerWindow::~PlayerWindow() = default;

ControllerWindow* PlayerWindow::controller() const { return controller_.data(); }

bool PlayerWindow::player_created(QByteArrayView own_file) {
    reset_player_state();
    platform::ContainerFault fault = platform::ContainerFault::none;
    std::optional<platform::ParsedContainer> parsed = platform::parse_container(own_file, nullptr, &fault);
    if (!parsed) {
        if (fault == platform::ContainerFault::no_container) {
            platform::message_box(QStringLiteral("文件错误！"), platform::mb_icon_warning);
        } else {
            platform::message_box(QStringLiteral("打开录像文件失败！"));
        }
        return false;
    }

    // Every picture stays where it was inflated; the frames only point into it.
    player_frame_data = std::move(parsed->contents.frame_data);
    player_frames.reserve(parsed->frames.size());
    for (const platform::ContainerFrame& frame : parsed->frames) {
        player_frames.push_back(
            {QByteArray::fromRawData(player_frame_data.constData() + frame.offset, frame.length),
             frame.delay_ms});
    }
    if (parsed->title) setWindowTitle(*parsed->title);

    platform::DrawingBoard* board = ui_->画板1;
    board->set_background_colour(parsed->colour);
    board->set_board_size(parsed->width, parsed->height);
    show_frame(1);

    // The window takes the board's size, up to the screen's; as wide as the screen it stays
    // without a border, with "全屏" checked.
    const QRect screen = screen_rect(this);
    int width = parsed->width;
    bool full_screen = false;
    if (width <= screen.width()) {
        if (width < screen.width()) {
            set_border(true);
        } else {
            full_screen = true;
        }
    } else {
        width = screen.width();
        full_screen = true;
    }
    ui_->菜单_全屏->setChecked(full_screen);
    const int height = std::min(parsed->height, screen.height());
    resize(width, height);
    show_at_screen_corner();

    player_current = 1;
    open_controller_menu();
    set_play_interval(1);

    if (!parsed->contents.sound_kind.isEmpty()) {
        player_sound_kind = parsed->contents.sound_kind;
        player_sound = std::move(parsed->contents.sound);
        play_sound(true);
    }
    player_start_time = QDateTime::currentDateTime();
    board->setFocus();
    return true;
}

// n is 1-based, so frame 1 is element 0. The counter is left alone; callers set player_current
// themselves.
void PlayerWindow::show_frame(int n) {
    if (n < 1 || n > player_frame_count()) return;
    shown_picture_ = platform::decode_picture(player_frames[static_cast<std::size_t>(n - 1)].picture);
    repaint_picture();
}

void PlayerWindow::repaint_picture() {
    platform::DrawingBoard* board = ui_->画板1;
    QImage& image = board->image();
    if (image.isNull()) return;
    // The background goes first because a picture smaller than the board, or a null one, does not
    // cover what was drawn before.
    image.fill(platform::colour_from_bgr(board->background_colour()));
    if (!shown_picture_.isNull()) {
        QPainter painter(&image);
        painter.drawImage(0, 0, shown_picture_);
    }
    board->invalidate();
}

void PlayerWindow::set_play_interval(int ms) { 时钟_播放->set_interval(ms); }

void PlayerWindow::play_sound(bool loop) {
    if (!player_sound.isEmpty()) sound_->play_bytes(player_sound, loop);
}

void PlayerWindow::stop_sound() { sound_->stop(); }

// After a tick the counter names the next frame to show. With 3 frames, the third tick shows frame
// 3, moves the counter to 4 and ends playback.
void PlayerWindow::play_timer_tick() {
    const int count = player_frame_count();
    // A recording without frames ends here: the counter starts at 1, the count is 0, and the timer
    // stops.
    if (player_current < 1 || player_current > count) {
        set_play_interval(0);
        return;
    }
    show_frame(player_current);
    const int delay = player_frames[static_cast<std::size_t>(player_current - 1)].delay;
    // An interval of 0 would stop the timer, so a frame without a delay gets 1, which runs at the
    // timer's 10 ms floor.
    set_play_interval(delay > 0 ? delay : 1);
    if (controller_) {
        platform::StatusBar* status = controller_->ui()->状态条1;
        status->set_panel_text(1, QStringLiteral("帧：") + QString::number(player_current));
        const qint64 seconds = player_start_time.secsTo(QDateTime::currentDateTime());
        // 125 seconds show as 2 minutes and 5 seconds.
        status->set_panel_text(2, QStringLiteral("时间：%1分%2秒").arg(seconds / 60).arg(seconds % 60));
        controller_->set_slider_position(player_current);
    }
    ++player_current;
    if (player_current > count) {
        set_play_interval(0);
        // stop_button resets the controller's buttons but leaves the sound playing, so the sound
        // is stopped separately.
        if (controller_) controller_->stop_button();
        stop_sound();
    }
}

void PlayerWindow::board_right_button_released() { ui_->命令->popup(QCursor::pos()); }

void PlayerWindow::board_key_pressed(int key_code) {
    // Escape only leaves full screen; in the windowed state it does nothing.
    if (key_code == 27 && ui_->菜单_全屏->isChecked()) full_screen_menu();
}

void PlayerWindow::set_border(bool normal) {
    // Visibility is read before the flag changes. During start-up the window is still hidden and
    // stays so until player_created shows it.
    const bool visible = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, !normal);
    // Changing the window's flags hides it.
    if (visible) show();
}

void PlayerWindow::full_screen_menu() {
    // Sized before the border changes: the window manager takes the window anew then, at the
    // size it has on the server.
    if (ui_->菜单_全屏->isChecked()) {
        resize(windowed_width, windowed_height);
        set_border(true);
        ui_->菜单_全屏->setChecked(false);
    } else {
        resize(screen_rect(this).size());
        set_border(false);
        ui_->菜单_全屏->setChecked(true);
    }
    show_at_screen_corner();
}

void PlayerWindow::show_at_screen_corner() {
    // The frame's corner, title bar included, is the screen's; it is known only once the window
    // manager has decorated the window, and so is the controller's place beside it.
    const QPoint corner = screen_rect(this).topLeft();
    platform::move_frame_to(*this, corner);
    show();
    platform::when_first_exposed(*this, [this, corner] {
        // A border on a window as tall or wide as the screen would push the frame off it.
        const QSize room = screen_rect(this).size().shrunkBy(platform::frame_margins(*this));
        if (size().height() > room.height() || size().width() > room.width()) resize(size().boundedTo(room));
        platform::move_frame_to(*this, corner);
        if (controller_) place_controller();
    });
}

void PlayerWindow::open_controller_menu() {
    if (controller_) return;
    auto* controller = new ControllerWindow(this);
    controller_ = controller;
    place_controller();
    controller->show();
}

void PlayerWindow::place_controller() {
    // Beside the player window, or inside it at its far edge when the screen has no room; from
    // both frames.
    ControllerWindow* controller = controller_.data();
    const QRect screen = screen_rect(this);
    const QRect player = frameGeometry();
    const QSize size = platform::frame_size(*controller, this);
    const int left = player.width() <= screen.width() - size.width() + side_tolerance
                         ? player.x() + player.width()
                         : player.width() - size.width();
    const int top = player.height() <= screen.height() - size.height() + side_tolerance
                        ? player.y() + player.height()
                        : player.height() - size.height();
    platform::move_frame_to(*controller, platform::keep_on_screen({left, top}, size, screen), this);
}

void PlayerWindow::about_menu() {
    PlayerAboutWindow about(this);
    // exec runs its own event loop, so playback goes on behind the box.
    about.exec();
}

void PlayerWindow::exit_menu() { close(); }

void PlayerWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The board follows the window only while the counter stands at 1; at other times it keeps its
    // size. The kept picture is then drawn again on the resized board.
    if (player_current == 1) {
        // The menu bar is never shown: the client area is the whole window.
        ui_->画板1->set_board_size(event->size().width(), event->size().height());
        repaint_picture();
    }
}

void PlayerWindow::mouseReleaseEvent(QMouseEvent* event) {
    // Also beside the board, where a full-screen window is wider or taller than the animation.
    if (event->button() == Qt::RightButton) {
        board_right_button_released();
        return;
    }
    QMainWindow::mouseReleaseEvent(event);
}

bool PlayerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->画板1) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            board_right_button_released();
            // Handled events end here; everything else goes on to the base class.
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            board_key_pressed(27);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace player
