#pragma once
// The settings window "设置": the four global hot keys, each a combo box whose text can be
// edited and a button "修改" that puts the new key to work at once and writes it to the
// settings section "快捷键".
#include <QDialog>
#include <memory>

class QComboBox;

namespace Ui { class SettingsWindow; }

namespace settings { struct Key; }

namespace app {

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget* parent = nullptr);
    ~SettingsWindow() override;

    Ui::SettingsWindow* ui() const { return ui_.get(); }

private:
    // "修改" of one row: the combo text is registered under the row's name in place of the old
    // key and written to the settings; a key another program holds is reported and the old one
    // kept.
    void change_hotkey(QComboBox* box, const settings::Key& key);

    std::unique_ptr<Ui::SettingsWindow> ui_;
};

// The menu item "设置(&F)": the window, modal over parent.
void open_settings_window(QWidget* parent);

}  // namespace app
