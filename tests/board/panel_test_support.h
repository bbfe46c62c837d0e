#pragma once
// The board's pieces with the properties panel and the toolbar's registrations for tests: a
// program folder of its own (so vizar.ini starts absent), the text box, the eraser square, the
// two tool timers and the panel's menu item. Undone on destruction.
#include "board/panel/properties_panel.h"
#include "board/panel/settings_file.h"
#include "board/panel/toolbar.h"
#include "platform/sys/paths.h"
#include "platform/text/gbk.h"
#include "platform/ui/colour_control.h"
#include "platform/ui/timer.h"
#include "support/board_test_support.h"
#include "ui_properties_panel.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdint>
#include <map>
#include <optional>

namespace panel_test {

struct PanelBoards {
    QTemporaryDir folder;
    board_test::Boards boards;
    QLineEdit* text_box = nullptr;
    QLabel* eraser = nullptr;
    QAction item;
    platform::RuntimeTimer spray_timer;
    platform::RuntimeTimer eraser_timer;

    PanelBoards() {
        platform::set_program_folder_for_tests(folder.path());
        text_box = new QLineEdit(boards.window.get());
        text_box->hide();
        eraser = new QLabel(boards.window.get());
        eraser->resize(16, 16);
        eraser->hide();
        board::set_text_box(text_box);
        board::set_eraser_square(eraser);
        board::set_tool_timers(&spray_timer, &eraser_timer);
        item.setCheckable(true);
        board::set_properties_panel_item(&item);
        reset_tool_state();
    }
    ~PanelBoards() {
        board::destroy_properties_panel();
        platform::ColourControl::set_chooser_for_tests({});
        board::set_properties_panel_item(nullptr);
        board::set_eraser_square(nullptr);
        board::set_tool_timers(nullptr, nullptr);
        reset_tool_state();
        platform::set_program_folder_for_tests(QString());
    }
    static void reset_tool_state() {
        board::owned_tool_state().current_tool = board::Tool::none;
        board::owned_tool_state().previous_tool = 0;
        board::owned_panel_state().panel_ready = false;
        board::owned_panel_state().colour_target_ctl.reset();
        board::owned_panel_state().colour_picked = false;
        board::owned_panel_state().spray_range = 0;
        board::owned_panel_state().spray_speed = 0;
        board::owned_panel_state().round_rect = false;
        board::owned_panel_state().corner_w = 10;
        board::owned_panel_state().corner_h = 10;
    }

    platform::DrawingBoard& main() { return *boards.main; }
    platform::DrawingBoard& canvas() { return *board::work_boards().board_canvas; }
    // The panel, loaded and shown by its menu toggle.
    Ui::PropertiesPanel& open_panel() {
        if (!board::properties_panel()) board::toggle_properties_panel();
        return *board::properties_panel()->ui();
    }

    QString ini_path() const { return settings::settings_file_path(); }
    QByteArray ini_bytes() const {
        QFile file(ini_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void remove_ini() { QFile::remove(ini_path()); }
    // Every "key=value" line of the file.
    std::map<QString, QString> ini_values() const {
        std::map<QString, QString> values;
        for (const QString& line : platform::from_gbk(ini_bytes()).split(QStringLiteral("\r\n"))) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals > 0) values[line.left(equals)] = line.mid(equals + 1);
        }
        return values;
    }
};

// A colour control as the user uses it: the dialog's answer is colour.
inline void choose(platform::ColourControl* control, std::uint32_t colour) {
    platform::ColourControl::set_chooser_for_tests(
        [colour](std::uint32_t, QWidget*) { return std::optional<std::uint32_t>(colour); });
    control->choose_colour();
}

}  // namespace panel_test
