#pragma once
// The frame list panel "帧控制面板": a window beside the main window that lists the frames.
#include <QString>
#include <QWidget>
#include <memory>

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

signals:
    void hidden_by_close();

private:
    std::unique_ptr<Ui::FramePanel> ui_;
    QMenu* menu_ = nullptr;
};

// The panel, created on first use as a tool window of parent (the main window).
FramePanel* frame_panel(QWidget* parent = nullptr);
// Destroys the panel (program end).
void destroy_frame_panel();

// The delay box's text ("300" while the panel has not been made).
QString delay_box_text();

// Numbers the duplicate groups, rebuilds the rows when update_list is true, and returns every
// frame's group number in list order as one text.
QString refresh_frame_list(bool update_list);

}  // namespace frames
