#include "frames/recording_panel.h"

#include "ui_recording_panel.h"

#include <QCloseEvent>
#include <QPointer>

namespace frames {

namespace {
QPointer<RecordingPanel> the_panel;
}  // namespace

RecordingPanel::RecordingPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool), ui_(std::make_unique<Ui::RecordingPanel>()) {
    ui_->setupUi(this);
}

RecordingPanel::~RecordingPanel() = default;

void RecordingPanel::closeEvent(QCloseEvent* event) {
    // An accepted event would let Qt carry on with closing the window.
    event->ignore();
    hide();
    emit hidden_by_close();
}

RecordingPanel* recording_panel(QWidget* parent) {
    // The parent counts only when a panel is made; later calls ignore it.
    if (!the_panel) the_panel = new RecordingPanel(parent);
    return the_panel;
}

void destroy_recording_panel() {
    delete the_panel.data();
}

}  // namespace frames
