#include "platform/board/picture_transform.h"

#include "platform/board/colour.h"

#include <QPainter>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace platform {

QImage flip_picture(const QImage& picture, bool horizontal, bool vertical) {
    if (picture.isNull()) return {};
    return picture.mirrored(horizontal, vertical);
}

namespace {

// Sine and cosine with the multiples of 90 degrees exact, so that a quarter turn swaps the
// sides without a stray pixel.
void exact_sin_cos(double degrees, double& s, double& c) {
    const double turns = degrees / 90.0;
    const double nearest = std::round(turns);
    if (std::abs(turns - nearest) < 1e-12) {
        const long quarter = ((static_cast<long>(nearest) % 4) + 4) % 4;
        static constexpr double sines[4] = {0, 1, 0, -1};
        static constexpr double cosines[4] = {1, 0, -1, 0};
        s = sines[quarter];
        c = cosines[quarter];
        return;
    }
    const double radians = degrees * std::numbers::pi / 180.0;
    s = std::sin(radians);
    c = std::cos(radians);
}

int fitted_side(double side) {
    // A hair's tolerance: 100.0000000001 is a side of 100.
    const double rounded = std::ceil(side - 1e-6);
    if (!(rounded < 2e9)) return 2000000000;  // NaN or beyond int: larger than any limit
    return rounded < 0 ? 0 : static_cast<int>(rounded);
}

}  // namespace

QSize rotated_size(int width, int height, double degrees) {
    double s = 0;
    double c = 0;
    exact_sin_cos(degrees, s, c);
    const double w = std::abs(width * c) + std::abs(height * s);
    const double h = std::abs(width * s) + std::abs(height * c);
    return QSize(fitted_side(w), fitted_side(h));
}

QImage rotate_picture(const QImage& picture, double degrees, std::uint32_t fill) {
    if (picture.isNull()) return {};
    const QSize size = rotated_size(picture.width(), picture.height(), degrees);
    QImage out(size, QImage::Format_RGB32);
    if (out.isNull()) return {};
    out.fill(colour_from_bgr(fill));
    double s = 0;
    double c = 0;
    exact_sin_cos(degrees, s, c);
    // Every target pixel centre is turned back into the picture; pixels that land outside keep
    // the fill. Counter-clockwise on the screen, whose y points down.
    const double cx_out = size.width() / 2.0;
    const double cy_out = size.height() / 2.0;
    const double cx_in = picture.width() / 2.0;
    const double cy_in = picture.height() / 2.0;
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb fill_rgb = colour_from_bgr(fill).rgb();
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const double dy = y + 0.5 - cy_out;
        for (int x = 0; x < size.width(); ++x) {
            const double dx = x + 0.5 - cx_out;
            const double sx = c * dx - s * dy + cx_in;
            const double sy = s * dx + c * dy + cy_in;
            const int ix = static_cast<int>(std::floor(sx));
            const int iy = static_cast<int>(std::floor(sy));
            if (ix < 0 || iy < 0 || ix >= source.width() || iy >= source.height()) continue;
            const QRgb p = reinterpret_cast<const QRgb*>(source.constScanLine(iy))[ix];
            // A see-through pixel of the picture shows the fill, which the shape leaves out.
            row[x] = qAlpha(p) == 0 ? fill_rgb : (p | 0xFF000000u);
        }
    }
    return out;
}

}  // namespace platform
