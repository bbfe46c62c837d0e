#pragma once
// Opening the four effect windows from the menus. It stands above the windows, which share the
// pieces of effect_window_support.h: the support never needs to know the windows.
// Thread: the user-interface thread only.
#include <QWidget>

namespace frames {

// Opens an effect window (non-modal, parent the main window), or brings the open one forward.
void open_snow_window(QWidget* parent);
void open_typing_window(QWidget* parent);
void open_colour_text_window(QWidget* parent);
void open_reveal_window(QWidget* parent);

// Connects the "特效" items and their popup twins, found by name among parent's actions.
void connect_effect_menu(QWidget* main_window);

}  // namespace frames
