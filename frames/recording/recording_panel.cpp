#include "frames/recording/recording_panel.h"

#include "board/panel/settings_file.h"
#include "frames/recording/recording.h"
#include "frames/recording/recording_targets.h"
#include "frames/store/busy_guard.h"
#include "platform/ui/window_placement.h"
#include "ui_recording_panel.h"

#include <QCloseEvent>
#include <QPointer>

namespace frames {

namespace {
QPointer<RecordingPanel> the_panel;

// A panel button is a frame command: nothing while a long operation runs.
template <typename Action>
auto command(Action action) {
    return [action] {
        if (frame_command_allowed()) action();
    };
}
}  // namespace

RecordingPanel::RecordingPanel(QWidget* parent)
    : QWidget(parent, platform::panel_window_flags), ui_(std::make_unique<Ui::RecordingPanel>()) {
    ui_->setupUi(this);
    setFixedSize(size());
    platform::refuse_window_states(*this, Qt::WindowMaximized);
    // A new panel's board and client-area boxes are unchecked, and so is what they stand for.
    set_record_board(false);
    set_record_client_area(ui_->选择框_客户区->isChecked());
    load_options();
    connect_controls();
    set_recording_options_source([this] { return options(); });
    set_recording_state_listener([this] { show_recording_state(); });
}

RecordingPanel::~RecordingPanel() {
    set_recording_options_source(nullptr);
    set_recording_state_listener(nullptr);
    set_record_client_area(false);
    release_cursor_canvas();
    // The buttons that showed the recording are gone; a new panel starts afresh.
    recording_panel_destroyed();
}

void RecordingPanel::load_options() {
    filling_ = true;
    ui_->选择框_记光标->setChecked(settings::read_flag(settings::record_cursor));
    ui_->选择框_循环->setChecked(settings::read_flag(settings::loop_playback));
    ui_->组合框_秒帧->setCurrentText(settings::read(settings::frames_per_second));
    ui_->组合框_帧数->setCurrentText(settings::read(settings::frame_limit));
    ui_->限大小->setCurrentText(settings::read(settings::size_limit));
    filling_ = false;
}

RecordingOptions RecordingPanel::options() const {
    RecordingOptions options;
    options.frames_per_second = ui_->组合框_秒帧->currentText();
    options.frame_limit = ui_->组合框_帧数->currentText();
    options.size_limit = ui_->限大小->currentText();
    options.record_cursor = ui_->选择框_记光标->isChecked();
    options.record_board = ui_->选择框_录画板->isChecked();
    options.record_sound = ui_->选择框_录音->isChecked();
    options.loop_playback = ui_->选择框_循环->isChecked();
    return options;
}

void RecordingPanel::show_recording_state() {
    const RecordingState state = recording_status().state;
    const bool recording = recording_running();
    ui_->录制钮->setText(QString::fromUtf8(recording ? stop_caption : record_caption));
    ui_->暂停钮->setText(
        QString::fromUtf8(state == RecordingState::recording_paused ? continue_caption : pause_caption));
    ui_->暂停钮->setEnabled(recording);
}

void RecordingPanel::connect_controls() {
    connect(ui_->录制钮, &QPushButton::clicked, this, command([] { record_button(); }));
    connect(ui_->暂停钮, &QPushButton::clicked, this, command([] { pause_button_click(); }));
    connect(ui_->按钮1, &QPushButton::clicked, this, command([] { select_record_region(); }));
    connect(ui_->选窗钮, &QPushButton::clicked, this, command([] { pick_record_window(); }));

    connect(ui_->选择框_记光标, &QCheckBox::clicked, this, [this](bool on) {
        if (!filling_) settings::write_flag(settings::record_cursor, on);
    });
    connect(ui_->选择框_循环, &QCheckBox::clicked, this, [this](bool on) {
        if (!filling_) settings::write_flag(settings::loop_playback, on);
    });
    connect(ui_->组合框_秒帧, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!filling_) settings::write(settings::frames_per_second, text);
    });
    connect(ui_->组合框_帧数, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!filling_) settings::write(settings::frame_limit, text);
    });
    connect(ui_->选择框_录画板, &QCheckBox::clicked, this, [](bool on) { set_record_board(on); });
    // Every change, also one made by the program, so that the target always says what it shows.
    connect(ui_->选择框_客户区, &QCheckBox::toggled, this, [](bool on) { set_record_client_area(on); });
}

void RecordingPanel::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    emit hidden_by_close();
}

RecordingPanel* recording_panel(QWidget* parent) {
    if (!the_panel) the_panel = new RecordingPanel(parent);
    return the_panel;
}

RecordingPanel* existing_recording_panel() { return the_panel; }

void destroy_recording_panel() {
    delete the_panel.data();
}

}  // namespace frames
