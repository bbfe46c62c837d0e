#include "app/program_icon.h"

#include <QPainter>
#include <QPixmap>

namespace app {

namespace {

// One size of the icon, drawn on a grid of 16 units so that every size has the same shapes.
QPixmap icon_pixmap(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(side / 16.0, side / 16.0);

    // The film: a dark strip with sprocket holes along its top and bottom edges.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x30, 0x3A, 0x48));
    painter.drawRoundedRect(QRectF(0.5, 2.0, 15.0, 12.0), 1.5, 1.5);
    painter.setBrush(QColor(0xE8, 0xEC, 0xF2));
    for (int i = 0; i < 5; ++i) {
        painter.drawRect(QRectF(1.6 + i * 2.8, 2.8, 1.4, 1.2));
        painter.drawRect(QRectF(1.6 + i * 2.8, 12.0, 1.4, 1.2));
    }
    // The picture in the frame: a sky over a green hill.
    painter.setBrush(QColor(0x5C, 0xA8, 0xE8));
    painter.drawRect(QRectF(1.5, 4.8, 13.0, 6.4));
    painter.setBrush(QColor(0x4C, 0xA0, 0x50));
    painter.drawEllipse(QRectF(0.5, 8.6, 9.0, 6.0));
    // The recording dot with a light rim, so that it reads on any background.
    painter.setBrush(QColor(0xFF, 0xFF, 0xFF));
    painter.drawEllipse(QPointF(11.2, 8.0), 3.4, 3.4);
    painter.setBrush(QColor(0xE0, 0x20, 0x20));
    painter.drawEllipse(QPointF(11.2, 8.0), 2.6, 2.6);
    painter.end();
    return pixmap;
}

}  // namespace

QIcon program_icon() {
    static const QIcon icon = [] {
        QIcon made;
        for (int side : {16, 24, 32, 48, 64}) made.addPixmap(icon_pixmap(side));
        return made;
    }();
    return icon;
}

}  // namespace app
