#pragma once
// The common dialog's font kind: face, size, bold, italic, underline, strike-out and the text
// colour in one dialog (Qt's font dialog has no colour). Its controls carry the Chinese names
// of their captions ("字体名", "字号", "粗体", "斜体", "下划线", "删除线", "颜色"). Thread: the UI thread only.
#include "platform/board/drawing_board.h"

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace platform {

// The font as the board describes it (the dialog leaves its angle alone) and the text colour.
struct FontChoice {
    BoardFont font;
    std::uint32_t colour = 0;  // 0x00BBGGRR
    bool operator==(const FontChoice&) const = default;
};

// Shows the dialog filled from choice; true and choice changed when confirmed, false and choice
// unchanged when cancelled.
bool font_dialog(FontChoice& choice, QWidget* parent = nullptr);

// For tests: the function answers every font dialog instead of showing one (choice in and out,
// accepted). An empty function restores the real dialog.
using FontDialogAnswerer = std::function<bool(FontChoice& choice)>;
void set_font_dialog_answerer(FontDialogAnswerer answerer);

}  // namespace platform
