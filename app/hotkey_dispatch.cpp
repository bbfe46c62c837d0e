/*
 * Connects the user's ways of giving a command, global keys and menu items, to the recording
 * functions in frames. A pressed key arrives as an id, which the hotkey registry turns into a
 * name; the name selects a HotkeyAction, and the action selects the frames call. The names are the
 * keys of the hotkey settings, so the same text links the registry, the stored key combination and
 * the action. Registration runs the other way: the registry calls the platform's key object
 * through callbacks installed here, and entries left without an id are collected into the failure
 * message.
 */
#include "app/hotkey_dispatch.h"

#include "app/bitmap_operations.h"
#include "app/hotkeys.h"
#include "app/main_window.h"
#include "app/program_texts.h"
#include "app/settings_window.h"
#include "board/panel/settings_file.h"
#include "board/panel/toolbar.h"
#include "frames/recording/recording.h"
#include "frames/recording/recording_targets.h"
#include "frames/recording/region_selector.h"
#include "frames/store/busy_guard.h"
#include "platform/hotkeys/global_hotkeys.h"
#include "platform/ui/message_box.h"
#include "ui_main_window.h"

#include <QPointer>

namespace app {

namespace {

// Becomes null by itself when the owner widget deletes the key object, so
// hotkey_facility_available then answers false instead of following a dangling pointer.
QPointer<platform::GlobalHotkeys> facility;

// Picking a window has no entry here because its name is fixed in hotkey_action_name and no
// setting stores a key for it.
constexpr const settings::Key* hotkey_settings[] = {
    &settings::hotkey_record,
    &settings::hotkey_pause,
    &settings::hotkey_screenshot,
    &settings::hotkey_region,
};

// Null for a name that belongs to no setting; callers must check before reading the key.
const settings::Key* hotkey_setting(const QString& name) {
    for (const settings::Key* key : hotkey_settings) {
        if (QString::fromUtf8(key->key) == name) return key;
    }
    return nullptr;
}

// A frame command of the menu: nothing while a long operation runs.
template <typename Action>
auto command(Action action) {
    // The check runs at each trigger, not when the item is connected, so the same connection works
    // again once the long operation has ended.
    return [action] {
        if (frames::frame_command_allowed()) action();
    };
}

// A check item whose handler decides from the mark the user saw (Qt has flipped it already).
void connect_check_item(MainWindow& window, QAction* action, void (*handler)()) {
    QObject::connect(action, &QAction::triggered, &window, [action, handler](bool checked) {
        // Puts back the mark from before the click: an unchecked item arrives with checked true
        // and is set to false again, so the handler sees it unchecked. setChecked does not emit
        // triggered, so this does not call itself.
        action->setChecked(!checked);
        handler();
    });
}

void show_missing_service(frames::MissingService service, QWidget* parent) {
    const char* text = service == frames::MissingService::x_display      ? texts::no_x_display
                       : service == frames::MissingService::sound_server ? texts::no_sound_server
                                                                          : texts::no_frame_file;
    platform::message_box(QString::fromUtf8(text), platform::mb_icon_warning, QString::fromUtf8(texts::hint_title),
                          parent);
}

HotkeyProblem problem_of(platform::HotkeyFailure failure) {
    switch (failure) {
    case platform::HotkeyFailure::none: return HotkeyProblem::none;
    case platform::HotkeyFailure::taken: return HotkeyProblem::other_program;
    case platform::HotkeyFailure::ours: return HotkeyProblem::own_hotkey;
    case platform::HotkeyFailure::unknown_key: return HotkeyProblem::no_such_key;
    // Neither case has a problem kind of its own; both are reported as refused.
    case platform::HotkeyFailure::no_display:
    case platform::HotkeyFailure::failed: break;
    }
    return HotkeyProblem::refused;
}

}  // namespace

void install_hotkey_facility(QWidget* owner) {
    // The old key object goes first, so that the keys it holds are released before a new one tries
    // to grab them. On the first call the pointer is null and delete does nothing.
    delete facility.data();
    auto* keys = new platform::GlobalHotkeys(owner);
    facility = keys;
    // The registry outlives the window that owns the keys: once they are gone, nothing is grabbed
    // or released any more (their destructor has released them).
    const QPointer<platform::GlobalHotkeys> guard(keys);
    // After the key object is gone, registering yields 0, the id that failed_hotkey_entries reads
    // as not registered.
    hotkeys().set_facility({[guard](int modifiers, int key_code) { return guard ? guard->register_key(modifiers, key_code) : 0; },
                          [guard](int id) {
                              if (guard) guard->release(id);
                          },
                          [guard] { return guard && guard->available(); },
                          [guard] { return guard ? problem_of(guard->last_failure()) : HotkeyProblem::refused; }});
    QObject::connect(keys, &platform::GlobalHotkeys::pressed, keys, [](int id) { hotkey_pressed(id); });
}

bool hotkey_facility_available() { return facility && facility->available(); }

std::vector<FailedHotkey> failed_hotkey_entries() {
    std::vector<FailedHotkey> failed;
    for (const HotkeyEntry& entry : hotkeys().entries()) {
        // A nonzero id means the key is registered, so the entry has not failed.
        if (entry.id != 0) continue;
        const settings::Key* key = hotkey_setting(entry.name);
        if (!key) continue;
        const QString text = settings::read(*key);
        int modifiers = 0;
        int key_code = 0;
        hotkey_text_parts(text, modifiers, key_code);
        // A name with no key registers nothing by design; only refused grabs are failures.
        if (key_code != 0) failed.push_back({entry.problem, entry.name + QStringLiteral("：") + text});
    }
    return failed;
}

QStringList failed_hotkeys() {
    QStringList lines;
    for (const FailedHotkey& key : failed_hotkey_entries()) lines << key.line;
    return lines;
}

void report_hotkey_failures(QWidget* parent) {
    // Without a usable facility one message about the display replaces the list of single keys.
    if (!hotkey_facility_available()) {
        show_missing_service(frames::MissingService::x_display, parent);
        return;
    }
    const QString message = hotkey_failure_message(failed_hotkey_entries());
    if (message.isEmpty()) return;
    platform::message_box(message, platform::mb_icon_warning, QString::fromUtf8(texts::hint_title), parent);
}

QString hotkey_action_name(HotkeyAction action) {
    switch (action) {
    case HotkeyAction::record: return QString::fromUtf8(settings::hotkey_record.key);
    case HotkeyAction::pause: return QString::fromUtf8(settings::hotkey_pause.key);
    case HotkeyAction::screenshot: return QString::fromUtf8(settings::hotkey_screenshot.key);
    case HotkeyAction::region: return QString::fromUtf8(settings::hotkey_region.key);
    // Leaves the switch for the fixed name below, as this action has no settings key.
    case HotkeyAction::pick_window: break;
    }
    return QStringLiteral("选择窗口");
}

std::optional<HotkeyAction> hotkey_action_of_name(const QString& name) {
    // Inverts hotkey_action_name by trying each action, so the names stand in one place only. An
    // action missing from this list could never be started by a key.
    for (HotkeyAction action : {HotkeyAction::record, HotkeyAction::pause, HotkeyAction::screenshot,
                                HotkeyAction::region, HotkeyAction::pick_window}) {
        if (name == hotkey_action_name(action)) return action;
    }
    return std::nullopt;
}

void hotkey_pressed(int id, int /*unused*/) {
    const std::optional<HotkeyAction> action = hotkey_action_of_name(hotkeys().hotkey_name_of_id(id));
    // A name that matches no action ends here without any effect.
    if (!action) return;
    // The selector holds the screen; a key must not start a capture underneath it. Nor under a
    // message box, whose caller goes on once it closes.
    if (frames::region_selector_open() || platform::message_box_open()) return;
    // The same condition that command() applies to the menu, so a key cannot start what the menu
    // would refuse; it holds for pausing too.
    if (!frames::frame_command_allowed()) return;
    switch (*action) {
    case HotkeyAction::record: frames::record_button(); break;
    case HotkeyAction::pause: frames::pause_button_click(); break;
    case HotkeyAction::screenshot: frames::capture_one_frame(); break;
    case HotkeyAction::region: frames::select_record_region(); break;
    case HotkeyAction::pick_window: frames::pick_record_window(); break;
    }
}

void connect_recording(MainWindow& window) {
    Ui::MainWindow& ui = *window.ui();
    frames::RecordingParts parts;
    parts.main_window = &window;
    parts.status_bar = ui.状态条1;
    parts.full_screen_item = ui.菜单_全屏;
    parts.region_item = ui.菜单_圈选区域;
    parts.window_item = ui.菜单_指定窗口;
    parts.minimise_item = ui.菜单_录制时最小化;
    parts.preview_item = ui.菜单_录制时预览;
    parts.tray_icon = &window.tray_icon();
    parts.recording_timer = &window.时钟_录制;
    parts.pick_timer = &window.时钟_找句柄;
    frames::install_recording(parts);

    QWidget* parent = &window;
    frames::missing_service_hook = [parent](frames::MissingService service) { show_missing_service(service, parent); };

    board::build_toolbar(ui.工具条1);

    QObject::connect(ui.菜单_截图为帧, &QAction::triggered, &window, command([] { frames::capture_one_frame(); }));
    QObject::connect(ui.菜单_圈选录制区域, &QAction::triggered, &window,
                     command([] { frames::select_record_region(); }));
    QObject::connect(ui.菜单_选择录制窗口, &QAction::triggered, &window,
                     command([] { frames::pick_record_window(); }));
    QObject::connect(ui.菜单_播放停止, &QAction::triggered, &window, command([] { frames::play_stop_menu(); }));
    // These two items and the settings item are connected without command(), so their handlers
    // also run while frame commands are not allowed.
    connect_check_item(window, ui.菜单_圈选区域, &frames::choose_region_target);
    connect_check_item(window, ui.菜单_指定窗口, &frames::choose_window_target);
    QObject::connect(ui.菜单_设置, &QAction::triggered, &window, [parent] { open_settings_window(parent); });
}

}  // namespace app
