#pragma once
// The player window: the board that shows the frames, the playback timer, the pop-up menu
// "命令", full screen and the sound. Thread: the user-interface thread only.
#include <QByteArrayView>
#include <QImage>
#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace Ui { class PlayerWindow; }
namespace platform {
class RuntimeTimer;
class SoundPlayer;
}

namespace player {

class ControllerWindow;

class PlayerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PlayerWindow(QWidget* parent = nullptr);
    ~PlayerWindow() override;

    Ui::PlayerWindow* ui() const { return ui_.get(); }
    platform::RuntimeTimer* play_timer() const { return 时钟_播放; }
    platform::SoundPlayer* sound() const { return sound_.get(); }
    // The controller window while it exists, else null.
    ControllerWindow* controller() const;

    // Start-up from the whole own file: reads the animation, sizes and shows the window, opens
    // the controller and starts playback. False, after the message, when the file holds no
    // animation or a damaged one; nothing has been shown then.
    bool player_created(QByteArrayView own_file);

    // Handlers.
    void play_timer_tick();
    void board_right_button_released();
    void board_key_pressed(int key_code);
    void full_screen_menu();
    void open_controller_menu();
    void about_menu();
    void exit_menu();

    // Shows frame n (1-based) as the board's background picture.
    void show_frame(int n);
    // Starts the playback timer at ms (the timer's floor applies); 0 stops it.
    void set_play_interval(int ms);
    // Plays the sound, if any, in a loop or once.
    void play_sound(bool loop);
    void stop_sound();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void set_border(bool normal);
    // Shows the window with its frame at the screen's top-left corner.
    void show_at_screen_corner();
    void place_controller();
    void repaint_picture();

    std::unique_ptr<Ui::PlayerWindow> ui_;
    platform::RuntimeTimer* 时钟_播放 = nullptr;
    std::unique_ptr<platform::SoundPlayer> sound_;
    QPointer<ControllerWindow> controller_;
    QImage shown_picture_;
};

}  // namespace player
