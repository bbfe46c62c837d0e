#pragma once
// Mouse and key events pass the modifier keys as the run time did: 1 Ctrl, 2 Shift, 4 Alt.
#include <Qt>

namespace platform {

enum KeyState : int { key_ctrl = 1, key_shift = 2, key_alt = 4 };

inline int key_state_from(Qt::KeyboardModifiers modifiers) {
    int state = 0;
    if (modifiers & Qt::ControlModifier) state |= key_ctrl;
    if (modifiers & Qt::ShiftModifier) state |= key_shift;
    if (modifiers & Qt::AltModifier) state |= key_alt;
    return state;
}

}  // namespace platform
