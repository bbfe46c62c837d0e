#pragma once
// The controller: play, pause, stop, previous and next frame, a position slider and three
// status panels. Thread: the user-interface thread only.
#include <QWidget>

#include <memory>

namespace Ui { class ControllerWindow; }

namespace player {

class PlayerWindow;

class ControllerWindow : public QWidget {
    Q_OBJECT
public:
    explicit ControllerWindow(PlayerWindow* player_window);
    ~ControllerWindow() override;

    Ui::ControllerWindow* ui() const { return ui_.get(); }

    // Handlers.
    void controller_created();
    void play_button();
    void pause_button();
    void stop_button();
    void previous_frame_button();
    void next_frame_button();
    void slider_moved(int position);

    // Moves the slider without raising slider_moved.
    void set_slider_position(int position);

private:
    std::unique_ptr<Ui::ControllerWindow> ui_;
    PlayerWindow* player_window_;
};

}  // namespace player
