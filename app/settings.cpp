/*
 * Fills the main window from the stored settings: load_settings registers the four hot keys and
 * shows three of them in menu captions, ticks the recording options, opens the working frame file
 * and sets up the drawing board. The two small readers above it turn a settings key into a
 * registered hot key or a number. The settings path lives apart from this, in one string that
 * stays empty until remember_settings_path fills it.
 */
#include "app/settings.h"

#include "app/hotkeys.h"
#include "app/main_window.h"
#include "board/main_board.h"
#include "board/panel/settings_file.h"
#include "frames/store/frame_store.h"
#include "platform/text/number.h"
#include "ui_main_window.h"

namespace app {

namespace {

// A function-local static is built on first use, so the path can be asked for at any time, even
// during static initialisation.
QString& settings_path_storage() {
    static QString path;
    return path;
}

// Reads a hot key, registers it under its name and returns its text.
QString load_hotkey(const settings::Key& key) {
    // The text comes back as stored, whatever the registration made of it, so a caption shows the
    // configured key even if it could not be registered.
    const QString text = settings::read(key);
    parse_hotkey_text(text, QString::fromUtf8(key.key));
    return text;
}

// Colours pass through here as int and are cast to 32 bits unsigned by the caller, which keeps the
// bit pattern: -1 becomes 0xFFFFFFFF.
int drawing_value(const settings::Key& key) {
    return platform::text_to_int(settings::read_drawing_setting(
        QString::fromUtf8(key.key), QString::fromUtf8(key.default_value)));
}

}  // namespace

const QString& settings_path() { return settings_path_storage(); }

void remember_settings_path() { settings_path_storage() = settings::settings_file_path(); }

void load_settings(MainWindow& window) {
    Ui::MainWindow& ui = *window.ui();

    hotkeys().hotkey_clear(quintptr(window.winId()), quintptr(ui.标签_热键));
    // Two spaces before the key, as the captions have always shown it.
    ui.菜单_录制停止->setText(QStringLiteral("录制停止(&C)  ") + load_hotkey(settings::hotkey_record));
    // No caption shows the pause key, so the call is made for its registration and the returned
    // text is dropped.
    load_hotkey(settings::hotkey_pause);
    ui.菜单_截图为帧->setText(QStringLiteral("截图为帧(&D)  ") + load_hotkey(settings::hotkey_screenshot));
    ui.菜单_圈选录制区域->setText(QStringLiteral("圈选录制区域(&B)  ") +
                                  load_hotkey(settings::hotkey_region));

    window.redirect_grip_events();

    // Only a set flag acts; a cleared one leaves the menu item as the form made it.
    if (settings::read_flag(settings::minimise_on_record)) ui.菜单_录制时最小化->setChecked(true);
    if (settings::read_flag(settings::preview_on_record)) ui.菜单_录制时预览->setChecked(true);

    frames::open_working_frame_file();

    platform::DrawingBoard& board = *ui.主画板;
    board.set_pen_width(drawing_value(settings::pen_width));
    board.set_pen_colour(std::uint32_t(drawing_value(settings::pen_colour)));
    board.set_brush_colour(std::uint32_t(drawing_value(settings::brush_colour)));
    board.set_text_colour(std::uint32_t(drawing_value(settings::text_colour)));
    board.set_font_size(drawing_value(settings::font_size));
    board.set_background_colour(std::uint32_t(drawing_value(settings::board_background)));

    // These calls follow the setters because they pass on what the board holds by then.
    board::sync_text_box_with_board();
    window.copy_board_properties_to_canvas();
    window.set_corner_size(10, 10);
    // The working frame file's position: our store addresses every access by offset.
}

}  // namespace app
