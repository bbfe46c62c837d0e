#pragma once
// The toolbar "工具条1" along the top of the main window: seventeen buttons by index (0 to 11
// the tools, 12 "清空", 13 a separator, 14 "播放", 15 "停止", 16 "暂停") and the one handler
// that serves them all. The tool buttons form one exclusive group of check buttons, none
// pressed at start. Playback lives in frames/, which board/ does not link: the program
// installs the playback hooks at start-up. Thread: the user-interface thread only.
#include "board/shapes/shape_model.h"
#include "board/tools/tool_state.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QButtonGroup;

namespace board {

inline constexpr int toolbar_button_count = 17;
inline constexpr int toolbar_tool_count = 12;  // 0 to 11
inline constexpr int toolbar_clear = 12;
inline constexpr int toolbar_separator = 13;
inline constexpr int toolbar_play = 14;
inline constexpr int toolbar_stop = 15;
inline constexpr int toolbar_pause = 16;

// The tool of tool button index 0 to 11; none otherwise.
Tool toolbar_tool(int index);

// Makes the toolbar's buttons inside bar (its placeholder in the main window) and connects them
// to toolbar_click. "停止" and "暂停" start disabled.
void build_toolbar(QWidget* bar);
// Button index, or null when it does not exist (the separator has none).
QAbstractButton* toolbar_button(int index);
// The tool buttons' exclusive group, null before build_toolbar.
QButtonGroup* toolbar_tool_group();
void set_toolbar_button_enabled(int index, bool enabled);
bool toolbar_button_enabled(int index);
// The pressed look of a tool button (the colour picker's return sets it).
void set_toolbar_button_checked(int index, bool checked);
bool toolbar_button_checked(int index);

// Play (or continue), stop and pause of playback; empty hooks do nothing.
struct PlaybackHooks {
    std::function<void()> play;
    std::function<void()> stop;
    std::function<void()> pause;
};
// Installed once by install_recording when the main window is created; tests install their
// own. toolbar_click calls them.
void install_playback_hooks(PlaybackHooks hooks);

// The toolbar's button-clicked event with the 0-based button index.
void toolbar_click(int index);

// The screen position of a window's top-left corner (a top-level window's frame, a child's own
// top-left); (-1, -1) for no window.
Point window_top_left(const QWidget* window);

}  // namespace board
