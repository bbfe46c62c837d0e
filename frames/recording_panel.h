#pragma once
// The recording panel "录制面板": the record and pause buttons, the target buttons and the
// recording options. It stands centred under the main window.
#include <QWidget>
#include <memory>

class QCloseEvent;

namespace Ui { class RecordingPanel; }

namespace frames {

class RecordingPanel : public QWidget {
    Q_OBJECT
public:
    explicit RecordingPanel(QWidget* parent = nullptr);
    ~RecordingPanel() override;

    Ui::RecordingPanel* ui() const { return ui_.get(); }

protected:
    // Closing hides the panel (it is never destroyed) and unchecks its menu item.
    void closeEvent(QCloseEvent* event) override;

signals:
    void hidden_by_close();

private:
    std::unique_ptr<Ui::RecordingPanel> ui_;
};

// The panel, created on first use as a tool window of parent (the main window).
RecordingPanel* recording_panel(QWidget* parent = nullptr);
// Destroys the panel (program end).
void destroy_recording_panel();

}  // namespace frames
