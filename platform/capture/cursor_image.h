#pragma once
// The mouse cursor as a picture, and drawing it into a capture. Thread: any (pure pixel work).
#include <QImage>
#include <QPoint>

namespace platform {

struct CursorImage {
    QImage image;      // Format_ARGB32_Premultiplied, the cursor's own size
    QPoint position;   // where the pointer is, in root (screen) coordinates
    QPoint hot_spot;   // the pixel of image that sits on the pointer

    // Where the image's top-left corner falls in root coordinates.
    QPoint top_left() const { return position - hot_spot; }
};

// Composes the cursor over image, whose pixel (0, 0) shows the root point image_origin, so that
// the cursor's hot spot lands on the pointer. Parts of the cursor outside the image are cut off;
// a null cursor image or a null target does nothing.
void draw_cursor(QImage& image, const CursorImage& cursor, QPoint image_origin);

}  // namespace platform
