/*
 * Connects the main window's menu actions to the four effect windows and keeps at most one window
 * of each kind open. Each kind has a QPointer here, which open_effect_window fills on first use
 * and Qt clears when the window is destroyed.
 */
#include "frames/effects/effect_menu.h"

#include "frames/effects/effect_colour_text_window.h"
#include "frames/effects/effect_reveal_window.h"
#include "frames/effects/effect_snow_window.h"
#include "frames/effects/effect_typing_window.h"

#include <QAction>
#include <QPointer>

#include <utility>

namespace frames {

namespace {

template <typename Window>
void open_effect_window(QPointer<Window>& open, QWidget* parent) {
    // Closing deletes the window and so empties the pointer; the next call then makes a fresh one.
    // A window still open is only brought to the front, and parent is not used.
    if (!open) {
        open = new Window(parent);
        open->setAttribute(Qt::WA_DeleteOnClose);
    }
    open->show();
    open->raise();
    open->activateWindow();
}

QPointer<EffectSnowWindow> snow_window;
QPointer<EffectTypingWindow> typing_window;
QPointer<EffectColourTextWindow> colour_text_window;
QPointer<EffectRevealWindow> reveal_window;

}  // namespace

void open_snow_window(QWidget* parent) { open_effect_window(snow_window, parent); }
void open_typing_window(QWidget* parent) { open_effect_window(typing_window, parent); }
void open_colour_text_window(QWidget* parent) { open_effect_window(colour_text_window, parent); }
void open_reveal_window(QWidget* parent) { open_effect_window(reveal_window, parent); }

void connect_effect_menu(QWidget* main_window) {
    const std::pair<const char*, void (*)(QWidget*)> items[] = {
        {"菜单_雪花效果", &open_snow_window},
        {"菜单_动态显示图片", &open_reveal_window},
        {"菜单_打字效果", &open_typing_window},
        {"菜单_变色文字", &open_colour_text_window},
        {"弹出_添加动态显示图片效果", &open_reveal_window},
        {"弹出_添加打字效果", &open_typing_window},
        {"弹出_添加变色文字", &open_colour_text_window},
    };
    for (const auto& [name, open] : items) {
        QAction* item = main_window->findChild<QAction*>(QString::fromUtf8(name));
        // An action the main window lacks is skipped, and the others still get connected.
        if (!item) continue;
        QObject::connect(item, &QAction::triggered, main_window,
                         [main_window, open] { open(main_window); });
    }
}

}  // namespace frames
