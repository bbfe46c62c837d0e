/*
 * Paints the swatch and turns a left press followed by a release inside it into a choice of
 * colour. The press emits pressed() at once; the release asks the test chooser or the colour
 * dialog, and an answer goes through set_colour() before colour_changed() is emitted.
 */
#include "platform/ui/colour_control.h"

#include "platform/board/colour.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

namespace platform {

namespace {
ColourControl::Chooser test_chooser;

std::optional<std::uint32_t> ask_colour_dialog(std::uint32_t current, QWidget* parent) {
    // The dialog has no form for a value with a high byte, so 0xFF000000 starts it at black.
    const QColor initial = (current >> 24) ? QColor(Qt::black) : colour_from_bgr(current);
    const QColor chosen = QColorDialog::getColor(initial, parent);
    if (!chosen.isValid()) return std::nullopt;
    return bgr_from_colour(chosen);
}
}  // namespace

ColourControl::ColourControl(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void ColourControl::set_colour(std::uint32_t colour) {
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void ColourControl::set_chooser_for_tests(Chooser chooser) { test_chooser = std::move(chooser); }

void ColourControl::choose_colour() {
    const std::optional<std::uint32_t> chosen =
        test_chooser ? test_chooser(colour_, this) : ask_colour_dialog(colour_, window());
    if (!chosen) return;
    set_colour(*chosen);
    // Emitted here because set_colour() returns early for an equal colour and is silent for
    // callers in code.
    emit colour_changed(colour_);
}

void ColourControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A 1-pixel outline reaches one pixel past the rectangle's size. For a 20-pixel width the
    // frame falls on columns 0 and 19 and the swatch on 2 to 17.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    const QRect swatch = rect().adjusted(2, 2, -2, -2);
    if (colour_ >> 24) {
        painter.fillRect(swatch, palette().base());
        painter.setPen(QPen(Qt::darkGray, 1));
        painter.drawLine(swatch.bottomLeft(), swatch.topRight());
    } else {
        painter.fillRect(swatch, colour_from_bgr(colour_));
    }
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.drawRect(frame);
}

void ColourControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    press_inside_ = true;
    emit pressed();
}

void ColourControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const bool click = press_inside_ && rect().contains(event->position().toPoint());
    // Lowered before the dialog opens, since its event loop runs inside this call.
    press_inside_ = false;
    if (click) choose_colour();
}

}  // namespace platform
