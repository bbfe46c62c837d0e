#pragma once
// The colour-text effect window "变色动画添加": a text drawn once per colour of a list, as new
// frames or painted onto the selected frame and those after it keeping their timing.
// Thread: the user-interface thread only.
#include "platform/board/drawing_board.h"
#include "platform/ui/number_range.h"

#include <QPointer>
#include <QWidget>

#include <span>

#include <memory>

namespace Ui { class EffectColourTextWindow; }

namespace frames {

// The colour-text work board. One window of this kind is open at a time, so one board serves
// it: each add makes it anew, and it keeps the last run's picture until the next.
extern QPointer<platform::DrawingBoard> colour_text_board;

class EffectColourTextWindow : public QWidget {
    Q_OBJECT
public:
    explicit EffectColourTextWindow(QWidget* parent = nullptr);
    ~EffectColourTextWindow() override;

    Ui::EffectColourTextWindow* ui() const { return ui_.get(); }

    // The range of every number typed into the window, checked before a run starts.
    static std::span<const platform::NumberRange> number_ranges();
    // The range of the colour value "按钮3" adds to the list.
    static std::span<const platform::NumberRange> colour_value_range();

    // "添加".
    void add_colour_text_effect();
    // "按钮3": adds the colour number box's text to the list.
    void add_colour_value();

private:
    std::unique_ptr<Ui::EffectColourTextWindow> ui_;
};

// The text in the board's current text colour over a frame's picture, as the new picture.
QByteArray render_colour_text_frame(const QByteArray& frame_picture, const QString& text);

}  // namespace frames
