#pragma once
// The toolbar's button images, drawn in code: one small picture per button index (0 to 16;
// none for the separator). Thread: the UI thread only.
#include <QIcon>

namespace board {

inline constexpr int toolbar_icon_size = 16;

// The image of button index; a null icon for the separator or an index out of range.
QIcon toolbar_icon(int index);

}  // namespace board
