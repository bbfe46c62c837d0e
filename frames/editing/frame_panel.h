#pragma once
// The frame list panel "帧控制面板": a window beside the main window that lists the frames.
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

// The delay box's text ("300" while the panel has not been made).
QString delay_box_text();
// Its value in milliseconds: the delay a frame added without one of its own takes.
int delay_box_delay();

// Draws the list from frame_table: one row per frame with its number, delay and duplicate
// group as the table last numbered them. The panel calls it whenever frames_changed tells.
void refresh_frame_list();

// The list's rows as shown, 0 without a panel. The text of a row's "延迟" cell is what the list
// shows, a typed delay included, until the next refresh; empty for a row that is not there.
int frame_list_row_count();
QString frame_list_delay_text(int row);
void set_frame_list_delay_text(int row, const QString& text);

// The frame panel's state. Owned by frame_panel.cpp: read through frame_panel_state(), changed
// only through set_current_frame (the frame commands keep it naming the frame they moved).
struct FramePanelState {
    // 1-based number of the frame shown on the board; 0 while none has been shown.
    int current_frame = 0;
};
const FramePanelState& frame_panel_state();
void set_current_frame(int n);

// Shows the frame of the list's current row on the board as the frame backdrop, puts its delay
// into the delay box and redraws the board. Nothing when there is no current row or the row
// lies beyond the last frame.
void show_current_frame();

// Makes frame n (1 to frame count) the frame backdrop: a picture shape at position 1 of the
// shape list, replacing the backdrop that was there, so that there is never more than one. The
// caller redraws the board. A frame number out of range changes nothing.
void show_frame_as_backdrop(int n);

// Copies frame n's picture onto the main board (through the canvas's background picture);
// nothing when n is not a frame number.
void frame_load_into_board(int n);

// The frame list's selections, as every frame command reads them. The current row: its 0-based
// index, -1 when there is none (or no panel). The selected rows: their 0-based indexes in
// ascending order.
int frame_list_current_row();
std::vector<int> frame_list_selected_rows();
// Makes row the current row (and the only selected one); -1 clears both.
void set_frame_list_current_row(int row);
// Makes row the current row and shows its frame (show_current_frame), also when it was the
// current row already: the board then shows the frame the list points at.
void show_frame_at_row(int row);

// Installs the board's hooks to the routines above (program start).
void install_board_hooks();

}  // namespace frames
