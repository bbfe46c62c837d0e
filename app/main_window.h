#pragma once
// The main window: the program's own start-up and shutdown, the menu tree, the panels beside
// it and the notification-area icon. Drawing happens in board/, frames in frames/.
#include "platform/ui/timer.h"
#include "platform/ui/tray_icon.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;

namespace Ui { class MainWindow; }

namespace app {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    Ui::MainWindow* ui() const { return ui_.get(); }
    platform::TrayIcon& tray_icon() { return tray_icon_; }

    // Timers of the main window (their owners drive them).
    platform::RuntimeTimer 时钟_录制;
    platform::RuntimeTimer 时钟_找句柄;
    platform::RuntimeTimer 时钟_喷射;
    platform::RuntimeTimer 橡皮时钟;

    // Handlers.
    void main_window_created();
    void main_window_destroyed();
    void main_window_resized();
    void tray_icon_event(int kind);
    void toggle_frame_panel();
    void toggle_recording_panel();
    void select_full_screen_area();
    void toggle_minimise_on_record();
    void toggle_preview_on_record();
    void open_help_window();
    void open_about_window();

    // Steps of the settings load that touch the window's controls.
    void redirect_grip_events();
    void copy_board_properties_to_canvas();
    void set_corner_size(int width, int height);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Makes the board's pieces known to board/ and frames/, which cannot see this window.
    void register_board_parts();
    // The main window's services that frames/ reaches through hooks.
    void install_frame_hooks();
    // Both panels beside the window, once it has its place on the screen.
    void show_panels_at_start();
    void connect_popup_twins(QWidget* panel, const QString& prefix);
    void connect_menu();
    // Runs handler on the item's state as it was before Qt toggled it.
    void connect_check_item(QAction* action, void (MainWindow::*handler)());

    std::unique_ptr<Ui::MainWindow> ui_;
    platform::TrayIcon tray_icon_;
    // The panels whose closing unchecks their menu item (a panel may be made anew).
    QPointer<QWidget> connected_frame_panel_;
    QPointer<QWidget> connected_recording_panel_;
    bool panels_shown_once_ = false;
    bool destroyed_ran_ = false;
};

// The stored caption, scrambled; its plain text is the window's title.
QString main_window_caption();

}  // namespace app
