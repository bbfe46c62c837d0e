#include "app/settings_window.h"

#include "app/hotkeys.h"
#include "app/program_texts.h"
#include "board/panel/settings_file.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_placement.h"
#include "ui_settings_window.h"

namespace app {

SettingsWindow::SettingsWindow(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::SettingsWindow>()) {
    ui_->setupUi(this);
    // Modal and of its design size: neither maximised nor minimised on its own.
    setFixedSize(size());
    platform::refuse_window_states(*this, Qt::WindowMaximized | Qt::WindowMinimized);
    struct Row {
        QComboBox* box;
        QPushButton* button;
        const settings::Key& key;
    };
    const Row rows[] = {
        {ui_->组合框_截图, ui_->按钮12, settings::hotkey_screenshot},
        {ui_->组合框_录制, ui_->按钮13, settings::hotkey_record},
        {ui_->组合框_暂停, ui_->按钮2, settings::hotkey_pause},
        {ui_->组合框_圈选, ui_->按钮1, settings::hotkey_region},
    };
    for (const Row& row : rows) {
        // No item is selected: the box shows the key as the settings hold it.
        row.box->setCurrentIndex(-1);
        row.box->setEditText(settings::read(row.key));
        QComboBox* box = row.box;
        const settings::Key* key = &row.key;
        connect(row.button, &QPushButton::clicked, this, [this, box, key] { change_hotkey(box, *key); });
    }
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::change_hotkey(QComboBox* box, const settings::Key& key) {
    const QString name = QString::fromUtf8(key.key);
    const QString text = box->currentText();
    int modifiers = 0;
    int key_code = 0;
    hotkey_text_parts(text, modifiers, key_code);
    // A key that cannot be had (another program or another of our hot keys holds it, or the
    // keyboard lacks it) is not taken: the old key keeps working and stays in the settings. (A
    // key name that the table does not know registers nothing, as it always did, and is written.)
    if (!hotkeys().hotkey_replace(modifiers, key_code, name)) {
        platform::message_box(hotkey_failure_message({{hotkeys().last_problem(), name + QStringLiteral("：") + text}}),
                              platform::mb_icon_warning, QString::fromUtf8(texts::hint_title), this);
        return;
    }
    settings::write(key, text);
}

void open_settings_window(QWidget* parent) {
    SettingsWindow window(parent);
    window.exec();
}

}  // namespace app
