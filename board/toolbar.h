#pragma once
// The toolbar "工具条1" along the top of the main window: seventeen buttons by index (0 to 11
// the tools, 12 "清空", 13 a separator, 14 "播放", 15 "停止", 16 "暂停") and the one handler
// that serves them all. Playback lives in frames/, which board/ does not link: the program
// installs the playback hooks at start-up. Thread: the user-interface thread only.
#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace board {

inline constexpr int toolbar_button_count = 17;
inline constexpr int toolbar_play = 14;
inline constexpr int toolbar_stop = 15;
inline constexpr int toolbar_pause = 16;

// Makes the toolbar's buttons inside bar (its placeholder in the main window) and connects them
// to toolbar_click. Only the playback buttons exist so far; "停止" and "暂停" start disabled.
void build_toolbar(QWidget* bar);
// Button index, or null when it does not exist (yet).
QAbstractButton* toolbar_button(int index);
void set_toolbar_button_enabled(int index, bool enabled);
bool toolbar_button_enabled(int index);

// Play (or continue), stop and pause of playback; empty hooks do nothing.
struct PlaybackHooks {
    std::function<void()> play;
    std::function<void()> stop;
    std::function<void()> pause;
};
extern PlaybackHooks playback_hooks;

// The toolbar's button-clicked event with the 0-based button index.
void toolbar_click(int index);

}  // namespace board
