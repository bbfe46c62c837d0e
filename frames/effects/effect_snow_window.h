#pragma once
// The snow effect window "雪花效果添加": falling flakes of a built-in or chosen picture, as new
// frames from the board's picture or painted onto the selected frame and those after it, one
// snow step per frame. Thread: the user-interface thread only.
#include "platform/board/drawing_board.h"
#include "platform/ui/number_range.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <span>

#include <cstdint>
#include <memory>

namespace Ui { class EffectSnowWindow; }

namespace frames {

// The user's own flake picture ("自定义"); empty when none was chosen. Owned by
// effect_snow_window.cpp: only the type box's choice sets it, and it stays chosen when the
// window is closed and opened again.
const QString& custom_flake_file();
// The snow work board, remade from the main board when the window is created. One window of
// this kind is open at a time, so one board serves it, kept until the next window remakes it.
extern QPointer<platform::DrawingBoard> snow_board;

class EffectSnowWindow : public QWidget {
    Q_OBJECT
public:
    explicit EffectSnowWindow(QWidget* parent = nullptr);
    ~EffectSnowWindow() override;

    Ui::EffectSnowWindow* ui() const { return ui_.get(); }

    // The range of every number typed into the window, checked before a run starts.
    static std::span<const platform::NumberRange> number_ranges();

    // "添加".
    void add_snow_effect();
    // The type box's selection changed.
    void flake_type_changed();
    // Shows a flake picture on the preview board, with colour transparent when it is not 0, and
    // (set_largest) writes its width into "雪花最大框".
    void preview_flake(const QByteArray& picture, std::uint32_t colour, bool set_largest = true);
    // The colour of a flake picture's top-left pixel, read through the preview board.
    std::uint32_t flake_corner_colour(const QByteArray& picture);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One snow step over frame n's picture, as the new picture.
    QByteArray render_snow_frame(const QImage& board_image, const QByteArray& frame_picture);

    std::unique_ptr<Ui::EffectSnowWindow> ui_;
    // The flake picture of the current run; released with the window.
    QImage flake_picture_;
};

}  // namespace frames
