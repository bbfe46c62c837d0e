#pragma once
// The typing effect window "打字效果动画添加": a text typed character by character at the effect
// position, as new frames or painted onto the selected frame and those after it keeping their
// timing. Thread: the user-interface thread only.
#include "platform/board/drawing_board.h"
#include "platform/ui/number_range.h"

#include <QPointer>
#include <QWidget>

#include <span>

#include <memory>

namespace Ui { class EffectTypingWindow; }

namespace frames {

// The typing work board. One window of this kind is open at a time, so one board serves it:
// each add makes it anew, and it keeps the last run's picture until the next.
extern QPointer<platform::DrawingBoard> typing_board;

class EffectTypingWindow : public QWidget {
    Q_OBJECT
public:
    explicit EffectTypingWindow(QWidget* parent = nullptr);
    ~EffectTypingWindow() override;

    Ui::EffectTypingWindow* ui() const { return ui_.get(); }

    // The range of every number typed into the window, checked before a run starts.
    static std::span<const platform::NumberRange> number_ranges();

    // "添加".
    void add_typing_effect();

private:
    std::unique_ptr<Ui::EffectTypingWindow> ui_;
};

// The text typed so far written over a frame's picture on the typing board, as the new picture.
QByteArray render_typing_frame(const QByteArray& frame_picture, const QString& text);

}  // namespace frames
