/*
 * Blends a cursor picture onto a captured image with QPainter, shifting root coordinates by
 * image_origin to find its place.
 */
#include "platform/capture/cursor_image.h"

#include <QPainter>

namespace platform {

void draw_cursor(QImage& image, const CursorImage& cursor, QPoint image_origin) {
    if (image.isNull() || cursor.image.isNull()) return;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(cursor.top_left() - image_origin, cursor.image);
}

}  // namespace platform
