/*
 * Paints the toolbar's button images with QPainter on a grid of 16 by 16 units, one small function
 * per image. toolbar_icon picks the function from a table by button index and runs it on a
 * transparent pixmap with a fresh painter, so each function sets the pen and brush it needs and
 * has nothing to restore. A new icon is painted at each call; none is kept.
 */
#include "board/panel/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <cmath>

namespace board {

namespace {

const QColor ink(32, 32, 32);
const QColor accent(36, 96, 200);
const QColor warm(208, 72, 40);

void arrow_pointer(QPainter& p) {
    const QPolygonF shape({{3, 1}, {3, 13}, {6, 10}, {8.5, 15}, {10.5, 14}, {8, 9.5}, {12, 9.5}});
    p.setPen(QPen(ink, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(shape);
}

void letter(QPainter& p) {
    p.setPen(QPen(ink, 1.6));
    p.drawLine(QPointF(3, 14), QPointF(8, 2));
    p.drawLine(QPointF(8, 2), QPointF(13, 14));
    p.drawLine(QPointF(5, 10), QPointF(11, 10));
}

void freehand(QPainter& p) {
    QPainterPath path(QPointF(1.5, 12));
    path.cubicTo(QPointF(4, 2), QPointF(7, 16), QPointF(10, 7));
    path.cubicTo(QPointF(11.5, 3), QPointF(13.5, 4), QPointF(14.5, 6));
    p.setPen(QPen(accent, 1.6));
    // drawPath fills as well as strokes, and a brush would close the open curve into a blob.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void straight(QPainter& p) {
    p.setPen(QPen(accent, 1.6));
    p.drawLine(QPointF(2, 14), QPointF(14, 2));
}

void rectangle(QPainter& p) {
    p.setPen(QPen(ink, 1));
    p.setBrush(QColor(170, 200, 240));
    // A pen one unit wide, centred on a half coordinate, covers whole pixels: the left edge at 1.5
    // fills column 1 and stays sharp under antialiasing.
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
}

void ellipse(QPainter& p) {
    p.setPen(QPen(ink, 1));
    p.setBrush(QColor(170, 200, 240));
    p.drawEllipse(QRectF(1.5, 3.5, 13, 9));
}

void polygon(QPainter& p) {
    p.setPen(QPen(ink, 1));
    p.setBrush(QColor(170, 200, 240));
    p.drawPolygon(QPolygonF({{2, 13}, {4, 3}, {10, 6}, {14, 2}, {13, 13}}));
}

void arrow(QPainter& p) {
    p.setPen(QPen(accent, 1.6));
    // The shaft stops at (12, 4), inside the head, so that its thick end does not stick out at the
    // tip.
    p.drawLine(QPointF(2, 14), QPointF(12, 4));
    p.setBrush(accent);
    p.drawPolygon(QPolygonF({{14.5, 1.5}, {7.5, 4}, {12, 8.5}}));
}

void spray(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(2, 8, 5, 7), 1, 1);
    p.drawRect(QRectF(3.5, 6, 2, 2));
    p.setBrush(warm);
    const QPointF dots[] = {{9, 3}, {12, 2}, {14, 5}, {10, 6}, {13, 8}, {9.5, 9}, {14, 11}, {11.5, 12}};
    for (const QPointF& dot : dots) p.drawEllipse(dot, 0.9, 0.9);
}

void crop(QPainter& p) {
    p.setPen(QPen(ink, 1.6));
    // Two open angles that cross at (4, 4) and (12, 12) and enclose a square of 8 units.
    p.drawPolyline(QPolygonF({{4, 1}, {4, 12}, {15, 12}}));
    p.drawPolyline(QPolygonF({{1, 4}, {12, 4}, {12, 15}}));
}

void eraser(QPainter& p) {
    p.setPen(QPen(ink, 1));
    p.setBrush(QColor(240, 160, 170));
    p.drawPolygon(QPolygonF({{1.5, 10}, {8, 3.5}, {14.5, 10}, {11, 13.5}, {5, 13.5}}));
    p.setBrush(Qt::white);
    // Painted over the body, so it must come second. Its corner (4.5, 7) lies on the body's upper
    // left edge.
    p.drawPolygon(QPolygonF({{1.5, 10}, {4.5, 7}, {11, 13.5}, {5, 13.5}}));
}

void picker(QPainter& p) {
    p.setPen(QPen(ink, 1));
    p.setBrush(QColor(200, 200, 200));
    p.drawPolygon(QPolygonF({{2, 14}, {3, 11}, {10, 4}, {12, 6}, {5, 13}}));
    p.setBrush(ink);
    p.drawEllipse(QPointF(12, 4), 2.5, 2.5);
}

void clear_board(QPainter& p) {
    p.setPen(QPen(ink, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 11, 13));
    p.setPen(QPen(warm, 1.8));
    p.drawLine(QPointF(5, 4.5), QPointF(11, 11.5));
    p.drawLine(QPointF(11, 4.5), QPointF(5, 11.5));
}

void play(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 150, 60));
    p.drawPolygon(QPolygonF({{4, 2}, {14, 8}, {4, 14}}));
}

void stop(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(warm);
    p.drawRect(QRectF(3, 3, 10, 10));
}

void pause(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRect(QRectF(3, 2, 3.5, 12));
    // The bars span 3 to 6.5 and 9.5 to 13, which leaves 3 units at either side and between them.
    p.drawRect(QRectF(9.5, 2, 3.5, 12));
}

using Drawing = void (*)(QPainter&);
// The position is the button index. The null entry holds the separator's place 13; without it
// play, stop and pause would each move down one.
constexpr Drawing drawings[] = {arrow_pointer, letter,  freehand, straight, rectangle, ellipse,
                                polygon,       arrow,   spray,    crop,     eraser,    picker,
                                clear_board,   nullptr, play,     stop,     pause};

}  // namespace

QIcon toolbar_icon(int index) {
    if (index < 0 || index >= int(std::size(drawings)) || !drawings[index]) return {};
    QPixmap pixmap(toolbar_icon_size, toolbar_icon_size);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon; Qt wants no
        // active painter on it by then.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        drawings[index](painter);
    }
    return QIcon(pixmap);
}

}  // namespace board
