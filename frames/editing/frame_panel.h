#pragma once
// The frame list panel "帧控制面板": a window beside the main window that lists the frames.
// The window wires its list and its delay controls; what the rest of frames/ reads and changes
// of the list is frame_list.h, which the window fills.
#include "frames/editing/frame_list.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QEvent;
class QMenu;
class QResizeEvent;

namespace Ui { class FramePanel; }

namespace frames {

class FramePanel : public QWidget {
    Q_OBJECT
public:
    explicit FramePanel(QWidget* parent = nullptr);
    ~FramePanel() override;

    Ui::FramePanel* ui() const { return ui_.get(); }
    // The list's right-button menu "帧操作"; its items are ui()->帧操作_<item text>.
    QMenu* frame_menu() const { return menu_; }

protected:
    // Closing hides the panel (it is never destroyed) and unchecks its menu item.
    void closeEvent(QCloseEvent* event) override;
    // Keeps the list and the delay controls against the bottom edge, and the width fixed.
    void resizeEvent(QResizeEvent* event) override;
    // Up and Down released in the list show the frame that is current then; a left press on
    // the current row shows its frame again (the board may show another one since).
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void hidden_by_close();

private:
    std::unique_ptr<Ui::FramePanel> ui_;
    QMenu* menu_ = nullptr;
    int frames_listener_ = 0;
};

// The panel, created on first use as a tool window of parent (the main window).
FramePanel* frame_panel(QWidget* parent = nullptr);
// Destroys the panel (program end).
void destroy_frame_panel();

}  // namespace frames
