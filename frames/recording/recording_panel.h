#pragma once
// The recording panel "录制面板": the record and pause buttons, the target buttons and the
// recording options. It stands centred under the main window. Its options are read from the
// settings section "录制设置" when it is made and written back as they change (the size limit
// and the sound, client-area and board boxes are not kept).
#include "frames/recording/recording.h"

#include <QWidget>
#include <memory>

class QCloseEvent;

namespace Ui { class RecordingPanel; }

namespace frames {

class RecordingPanel : public QWidget {
    Q_OBJECT
public:
    explicit RecordingPanel(QWidget* parent = nullptr);
    ~RecordingPanel() override;  // releases the cursor canvas

    Ui::RecordingPanel* ui() const { return ui_.get(); }

protected:
    // Closing hides the panel (it is never destroyed) and unchecks its menu item.
    void closeEvent(QCloseEvent* event) override;

signals:
    void hidden_by_close();

private:
    void load_options();
    // The options as the boxes show them now: what the recording reads.
    RecordingOptions options() const;
    // The record and pause buttons' captions as the recording's state says.
    void show_recording_state();
    void connect_controls();

    std::unique_ptr<Ui::RecordingPanel> ui_;
    // True while the panel fills its controls from the settings: those changes write nothing.
    bool filling_ = false;
};

// The panel, created on first use as a tool window of parent (the main window).
RecordingPanel* recording_panel(QWidget* parent = nullptr);
// The panel if it has been made, else null.
RecordingPanel* existing_recording_panel();
// Destroys the panel (program end).
void destroy_recording_panel();

}  // namespace frames
