/*
 * Builds the playback buttons and sends each click through toolbar_click by index. build_toolbar
 * fills a table of weak pointers that the lookup and enabling functions read, so an index whose
 * button was not made, or is already destroyed, gives null or false. Playback is reached only
 * through playback_hooks, read at the moment of the click, so the hooks may be installed after the
 * bar is built.
 */
#include "board/toolbar.h"

#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/shape_model.h"
#include "board/tool_state.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

#include <array>

namespace board {

PlaybackHooks playback_hooks;

namespace {

std::array<QPointer<QAbstractButton>, toolbar_button_count> buttons;

struct ButtonDesign {
    int index;
    const char* caption;
    bool enabled;
};

constexpr ButtonDesign playback_buttons[] = {
    {toolbar_play, "播放", true},
    {toolbar_stop, "停止", false},
    {toolbar_pause, "暂停", false},
};

constexpr int button_height = 26;

// Checked while still signed: a negative index would turn into a huge one in the cast to size_t.
bool valid_index(int index) { return index >= 0 && index < toolbar_button_count; }

}  // namespace

void build_toolbar(QWidget* bar) {
    if (!bar) return;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    for (const ButtonDesign& design : playback_buttons) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QStringLiteral("工具条按钮%1").arg(design.index));
        button->setText(QString::fromUtf8(design.caption));
        button->setToolTip(QString::fromUtf8(design.caption));
        button->setAutoRaise(true);
        button->setFixedHeight(button_height);
        button->setEnabled(design.enabled);
        // The keyboard stays with the board and the frame list.
        button->setFocusPolicy(Qt::NoFocus);
        const int index = design.index;
        // The button is also the connection's context, so the connection ends with it.
        QObject::connect(button, &QToolButton::clicked, button, [index] { toolbar_click(index); });
        layout->addWidget(button);
        buttons[static_cast<std::size_t>(index)] = button;
    }
    layout->addStretch(1);
}

QAbstractButton* toolbar_button(int index) {
    return valid_index(index) ? buttons[static_cast<std::size_t>(index)].data() : nullptr;
}

void set_toolbar_button_enabled(int index, bool enabled) {
    if (QAbstractButton* button = toolbar_button(index)) button->setEnabled(enabled);
}

bool toolbar_button_enabled(int index) {
    const QAbstractButton* button = toolbar_button(index);
    return button && button->isEnabled();
}

void toolbar_click(int index) {
    // Done for any index and before the hook runs, so playback does not start with the text box
    // still on the board.
    if (QWidget* box = text_box(); box && box->isVisible()) box->hide();

    switch (index) {
    case toolbar_play:
        if (playback_hooks.play) playback_hooks.play();
        break;
    case toolbar_stop:
        if (playback_hooks.stop) playback_hooks.stop();
        break;
    case toolbar_pause:
        if (playback_hooks.pause) playback_hooks.pause();
        break;
    default:
        break;
    }

    if (handles_shown) {
        // A repaint from the image takes the handles off the board.
        if (platform::DrawingBoard* board = main_board()) board->invalidate();
        handles_shown = false;
    }
    // Select and crop keep the selection over a click; under another tool it is dropped, except
    // for index 13. This comes after the hook, which therefore still sees the old selection.
    if (current_tool != QStringLiteral("选择") && current_tool != QStringLiteral("剪裁") && index != 13) {
        selected_shape = 0;
    }
}

}  // namespace board
