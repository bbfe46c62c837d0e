/*
 * Turns the controller's actions and slider into changes of player_current and calls on the player
 * window. Playback itself runs on the player window's timer: the buttons start it with interval 1
 * or stop it with 0, and its tick then sets the frame's own delay and moves the slider through
 * set_slider_position. That path blocks the slider's signal, so playback does not come back in as
 * slider_moved.
 */
#include "player/controller_window.h"

#include "platform/ui/status_bar.h"
#include "player/player_state.h"
#include "player/player_window.h"

#include "ui_controller_window.h"

#include <QDateTime>
#include <QLabel>
#include <QSignalBlocker>

namespace player {

namespace {

// Widths of the three status panels: frame count, frame, time.
constexpr int panel_widths[] = {70, 70, 100};

void set_panel_widths(platform::StatusBar* status) {
    status->set_panels(3, panel_widths[0]);
    // The status bar gives every panel one width; the last panel is wider.
    const QList<QLabel*> panels = status->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    // Relies on the labels being listed in panel order; the size test covers a bar with fewer than
    // three.
    for (int i = 0; i < panels.size() && i < 3; ++i) panels[i]->setFixedWidth(panel_widths[i]);
}

}  // namespace

ControllerWindow::ControllerWindow(PlayerWindow* player_window)
    : QWidget(player_window, Qt::Tool),
      ui_(std::make_unique<Ui::ControllerWindow>()),
      player_window_(player_window) {
    ui_->setupUi(this);
    setFixedSize(size());
    set_panel_widths(ui_->状态条1);

    connect(ui_->按钮_播放, &QAction::triggered, this, &ControllerWindow::play_button);
    // The pause button checks itself when pressed; the handler decides from the state before.
    connect(ui_->按钮_暂停, &QAction::triggered, this, [this](bool checked) {
        // A press on the unchecked button arrives as checked = true. It is put back to false, and
        // pause_button then sees "not paused", checks it and stops the timer. setChecked does not
        // emit triggered, so this does not recurse.
        ui_->按钮_暂停->setChecked(!checked);
        pause_button();
    });
    connect(ui_->按钮_停止, &QAction::triggered, this, &ControllerWindow::stop_button);
    connect(ui_->按钮_上一帧, &QAction::triggered, this, &ControllerWindow::previous_frame_button);
    connect(ui_->按钮_下一帧, &QAction::triggered, this, &ControllerWindow::next_frame_button);
    connect(ui_->滑块条1, &QSlider::valueChanged, this, &ControllerWindow::slider_moved);
    controller_created();
}

ControllerWindow::~ControllerWindow() = default;

void ControllerWindow::controller_created() {
    {
        // A lower maximum can pull the slider's value down, and the signal would then change
        // player_current and the picture.
        const QSignalBlocker quiet(ui_->滑块条1);
        ui_->滑块条1->setMaximum(player_frame_count());
    }
    ui_->状态条1->set_panel_text(0, QStringLiteral("帧数：") + QString::number(player_frame_count()));
}

void ControllerWindow::play_button() {
    ui_->按钮_播放->setEnabled(false);
    ui_->按钮_暂停->setEnabled(true);
    ui_->按钮_停止->setEnabled(true);
    // Playing starts again from the first frame, with the sound from its beginning and not looped.
    player_current = 1;
    player_start_time = QDateTime::currentDateTime();
    player_window_->play_sound(false);
    player_window_->set_play_interval(1);
}

// Pausing stops the timer alone: player_current stays, so resuming carries on from there.
// player_start_time stays too, so the time shown includes the pause.
void ControllerWindow::pause_button() {
    if (!ui_->按钮_暂停->isChecked()) {
        ui_->按钮_暂停->setChecked(true);
        player_window_->set_play_interval(0);
    } else {
        ui_->按钮_暂停->setChecked(false);
        player_window_->set_play_interval(1);
    }
}

// Also called by the player window's tick after the last frame, which then stops the sound itself.
void ControllerWindow::stop_button() {
    ui_->按钮_播放->setEnabled(true);
    ui_->按钮_暂停->setChecked(false);
    ui_->按钮_暂停->setEnabled(false);
    ui_->按钮_停止->setEnabled(false);
    // The sound goes on.
    player_window_->set_play_interval(0);
}

void ControllerWindow::previous_frame_button() {
    if (player_current > 1) {
        --player_current;
        player_window_->show_frame(player_current);
        set_slider_position(player_current);
    }
}

void ControllerWindow::next_frame_button() {
    if (player_current < player_frame_count()) {
        ++player_current;
        player_window_->show_frame(player_current);
        set_slider_position(player_current);
    }
}

// Setting player_current as well lets a running timer continue from the chosen frame. show_frame
// ignores a number outside 1 to the frame count.
void ControllerWindow::slider_moved(int position) {
    player_current = position;
    player_window_->show_frame(player_current);
}

void ControllerWindow::set_slider_position(int position) {
    // Unblocked, a tick's move would enter slider_moved and decode the same frame a second time.
    const QSignalBlocker quiet(ui_->滑块条1);
    ui_->滑块条1->setValue(position);
}

}  // namespace player
