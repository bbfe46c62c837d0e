#pragma once
// The picture reveal window "动态显示图片效果添加": a picture file zooms or slides into place on
// a background in a number of new frames, in one of fifteen ways. The frames are composed on a
// work board of the effect's own, so the board canvas keeps what it held.
// Thread: the user-interface thread only.
#include "frames/effects/effect_generators.h"
#include "platform/board/drawing_board.h"
#include "platform/ui/number_range.h"

#include <QPointer>
#include <QWidget>

#include <span>

#include <memory>

namespace Ui { class EffectRevealWindow; }

namespace frames {

// The background of a run, made by each add, and the board its frames are composed on.
// One window of this kind is open at a time, so one pair serves it, kept until the next add.
extern QPointer<platform::DrawingBoard> background_board;
extern QPointer<platform::DrawingBoard> reveal_board;

class EffectRevealWindow : public QWidget {
    Q_OBJECT
public:
    explicit EffectRevealWindow(QWidget* parent = nullptr);
    ~EffectRevealWindow() override;

    Ui::EffectRevealWindow* ui() const { return ui_.get(); }

    // The range of every number typed into the window, checked before a run starts.
    static std::span<const platform::NumberRange> number_ranges();

    // "添加".
    void add_reveal_effect();
    // Writes both numbers into the position boxes.
    void set_position_boxes(int x, int y);
    // The chosen variant: the first checked radio button in table order.
    RevealVariant chosen_variant() const;

private:
    void preset_changed(int index);
    void choose_picture();

    std::unique_ptr<Ui::EffectRevealWindow> ui_;
};

// Frame i (1-based) of a run of frame_count: background with picture drawn where the variant puts
// it, as picture bytes, composed on board.
QByteArray render_reveal_frame(platform::DrawingBoard& board, const QImage& background,
                               const QImage& picture, RevealVariant variant, QPoint anchor,
                               int frame_count, int i);

}  // namespace frames
