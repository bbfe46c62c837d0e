/*
 * Paints shapes, text and pictures on a widget that keeps two 32-bit layers: image_, the lasting
 * picture, and screen_, which paintEvent shows. Ordinary drawing goes to both, the screen_ drawing
 * methods change the screen alone, and invalidate copies image_ over screen_ to drop such marks.
 * Shapes become a coverage mask in the raster module, and compose merges that mask into the layers
 * with the colours and mode of state_. Text and pictures skip the mask and are painted straight
 * in. Mouse events are reduced to whole pixels and leave as signals through the deliver methods.
 */
#include "platform/board/drawing_board.h"

#include "platform/board/brush_patterns.h"
#include "platform/board/colour.h"
#include "platform/board/pens.h"
#include "platform/board/raster.h"
#include "platform/board/rop2.h"
#include "platform/codecs/bmp.h"
#include "platform/ui/key_state.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// Bounds the sides of the layers and the pixel size of fonts; text_out also derives its limit for
// far-off positions from it.
constexpr int max_side = 16384;
constexpr int draw_unit_count = 6;

// The programs name Chinese faces that Linux desktops do not have; all of them show in the
// installed CJK font. Registered once, before the first board font is made.
void register_font_substitutions() {
    static const bool registered = [] {
        const QStringList cjk{QStringLiteral("WenQuanYi Micro Hei")};
        for (const char* face : {"宋体", "黑体", "隶书", "楷体_GB2312", "仿宋_GB2312", "新宋体",
                                 "微软雅黑"}) {
            QFont::insertSubstitutions(QString::fromUtf8(face), cjk);
        }
        return true;
    }();
    (void)registered;
}

// A layer of the new size that keeps the old content at the top left; new area in fill.
QImage resized_layer(const QImage& old, int width, int height, const QColor& fill) {
    // A side of zero gives a null image, which is why the drawing methods test their layers for
    // null.
    if (width == 0 || height == 0) return QImage();
    QImage layer(width, height, QImage::Format_RGB32);
    if (layer.isNull()) return layer;  // out of memory: an empty layer, not a crash
    layer.fill(fill);
    if (!old.isNull()) {
        QPainter painter(&layer);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, old);
    }
    return layer;
}

// Pixels per draw unit at 96 dpi: pixels, 0.1 mm, 0.01 mm, 0.01 inch, 0.001 inch, 1/1440 inch.
double unit_scale(int unit) {
    switch (unit) {
    // An inch has 254 tenths of a millimetre, so a length of 254 in this unit comes to 96 pixels.
    case 1: return 96.0 / 254.0;
    case 2: return 96.0 / 2540.0;
    case 3: return 96.0 / 100.0;
    case 4: return 96.0 / 1000.0;
    case 5: return 96.0 / 1440.0;
    default: return 1.0;
    }
}

// Pixel size of a font of `points` at 96 dpi; a size that rounds to nothing stays visible.
int font_pixels(int points, double scale) {
    // The size is rounded to whole pixels before the unit's scale is applied, then rounded again.
    // 12 points give 12 * 96 / 72 = 16 pixels; at a scale of 96 / 254 that is 6.05, so 6. The sign
    // is dropped, and 0 points end up as 1 pixel.
    const double pixels = std::round(std::round(std::abs(double(points)) * 96.0 / 72.0) * scale);
    return int(std::clamp(pixels, 1.0, double(max_side)));
}

// Turns a 0x00BBGGRR colour into a layer pixel, 0xFFRRGGBB: 0x000000FF, red, becomes 0xFFFF0000.
// The top byte of the input is ignored.
std::uint32_t pixel_of(std::uint32_t bgr) { return colour_from_bgr(bgr).rgb() | 0xFF000000u; }

// A rectangle clipped to 0..width-1 x 0..height-1 without overflowing on far-off coordinates.
bool clip_rect(long long& x, long long& y, long long& w, long long& h, int width, int height) {
    // False means that nothing is left, and the arguments then keep their values. With x = -5 and
    // w = 20 on a width of 10, x0 is 0 and x1 is min(15, 10) = 10, so x becomes 0 and w becomes
    // 10.
    if (w <= 0 || h <= 0) return false;
    const long long x0 = std::max(x, 0LL), y0 = std::max(y, 0LL);
    const long long x1 = std::min(x + w, (long long)width), y1 = std::min(y + h, (long long)height);
    if (x0 >= x1 || y0 >= y1) return false;
    x = x0;
    y = y0;
    w = x1 - x0;
    h = y1 - y0;
    return true;
}

// Takes both "\n" and "\r\n" as line ends. A text that ends in a line break yields an empty last
// line, and an empty text yields one empty line.
QStringList text_lines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    return lines;
}

// The painter's origin is moved to the text position and turned there, so line spacing and
// background boxes follow the rotation. Smoothing is off, which keeps blended edge colours out of
// the layer. Without a back colour the pixels behind the glyphs stay as they are.
void paint_text(QImage& layer, const QFont& font, QPoint at, double degrees,
                const QStringList& lines, const QColor& colour, const std::optional<QColor>& back) {
    if (layer.isNull()) return;
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
    painter.translate(at);
    if (degrees != 0) painter.rotate(-degrees);  // counter-clockwise on the screen
    const QFontMetrics metrics = painter.fontMetrics();
    const int height = metrics.height();
    painter.setPen(colour);
    for (int i = 0; i < lines.size(); ++i) {
        const int top = i * height;
        if (back) painter.fillRect(QRect(0, top, metrics.horizontalAdvance(lines[i]), height), *back);
        // drawText wants the baseline; adding the ascent makes the given position the top left of
        // the first line.
        painter.drawText(QPoint(0, top + metrics.ascent()), lines[i]);
    }
}

// Nearest-neighbour stretch, sampling each target pixel's centre; pixels of the key colour
// and fully transparent ones are left out, partly transparent ones blended.
void paint_picture(QImage& layer, const QImage& source, int x, int y, int width, int height,
                   std::optional<std::uint32_t> key) {
    if (layer.isNull() || source.isNull() || width <= 0 || height <= 0) return;
    long long cx = x, cy = y, cw = width, ch = height;
    if (!clip_rect(cx, cy, cw, ch, layer.width(), layer.height())) return;
    const long long sw = source.width(), sh = source.height();
    std::vector<int> columns(static_cast<std::size_t>(cw));
    for (long long i = 0; i < cw; ++i) {
        // The offset is counted from the unclipped left edge, so a picture that hangs over the
        // board's edge samples the same source columns as one fully inside.
        const long long d = cx + i - x;
        // Two source columns stretched to four: d = 0..3 gives 2/8, 6/8, 10/8 and 14/8, so columns
        // 0, 0, 1, 1. The result stays below sw because d is below width.
        columns[std::size_t(i)] = int(((2 * d + 1) * sw) / (2LL * width));
    }
    // Alpha is masked off here and in the comparison below, so the key matches by colour alone.
    const std::uint32_t key_rgb = key ? (pixel_of(*key) & 0xFFFFFFu) : 0;
    // Drawn at its own size (a frame backdrop), a row is the source row itself.
    const bool unstretched = width == sw && !key;
    for (long long j = 0; j < ch; ++j) {
        const long long d = cy + j - y;
        const int sy = int(((2 * d + 1) * sh) / (2LL * height));
        const auto* src = reinterpret_cast<const std::uint32_t*>(source.constScanLine(sy));
        auto* dst = reinterpret_cast<std::uint32_t*>(layer.scanLine(int(cy + j))) + cx;
        // The width alone has to match, since sy has already chosen the row; a picture stretched
        // only in height takes this path too.
        if (unstretched) {
            const std::uint32_t* from = src + (cx - x);
            std::uint32_t alpha = 0xFF000000u;
            // ANDing the pixels leaves 0xFF in the top byte only if each of them is opaque. A
            // single translucent pixel sends the row to the loop below.
            for (long long i = 0; i < cw; ++i) alpha &= from[i];
            if (alpha == 0xFF000000u) {
                std::memcpy(dst, from, std::size_t(cw) * 4);
                continue;
            }
        }
        for (long long i = 0; i < cw; ++i) {
            const std::uint32_t p = src[columns[std::size_t(i)]];
            if (key && (p & 0xFFFFFFu) == key_rgb) continue;
            const std::uint32_t a = p >> 24;
            if (a == 0) continue;
            if (a == 255) {
                dst[i] = p;
                continue;
            }
            const std::uint32_t q = dst[i];
            std::uint32_t out = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t s = (p >> shift) & 0xFF, t = (q >> shift) & 0xFF;
                // The colour bytes are plain, not premultiplied, and 127 rounds to the nearest
                // value. With s = 200, t = 100 and a = 128 the sum is 25600 + 12700 + 127 = 38427,
                // and dividing by 255 gives 150.
                out |= ((s * a + t * (255 - a) + 127) / 255) << shift;
            }
            dst[i] = out;
        }
    }
}

}  // namespace

// Null when the bytes cannot be decoded. The image is const, so holders of the shared pointer
// cannot change it for one another.
Picture load_picture(QByteArrayView bytes) {
    QImage image = decode_picture(bytes);
    if (image.isNull()) return nullptr;
    return std::make_shared<const QImage>(std::move(image));
}

DrawingBoard::DrawingBoard(QWidget* parent) : QWidget(parent) {
    register_font_substitutions();
    // The screen layer covers the whole widget: nothing underneath needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a button is held.
    setMouseTracking(true);
    // Gives the board layers at the widget's initial size, before any resize event arrives.
    resize_layers(width(), height());
}

DrawingBoard::~DrawingBoard() = default;

void DrawingBoard::set_pen_width(int width) { state_.pen_width = width; }
void DrawingBoard::set_pen_colour(std::uint32_t colour) { state_.pen_colour = colour; }
void DrawingBoard::set_brush_colour(std::uint32_t colour) { state_.brush_colour = colour; }
void DrawingBoard::set_text_colour(std::uint32_t colour) { state_.text_colour = colour; }
void DrawingBoard::set_font_size(int points) { state_.font.size = points; }

// Registers the substitutions itself, because it can be called before any board exists. The size
// is in plain pixels here; text_out sets it again for its draw unit.
QFont qfont_from_board_font(const BoardFont& spec) {
    register_font_substitutions();
    QFont font(spec.face.isEmpty() ? QStringLiteral("宋体") : spec.face);
    font.setPixelSize(font_pixels(spec.size, 1.0));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strike_out);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QFont DrawingBoard::board_font() const { return qfont_from_board_font(state_.font); }

// Goes through the setters instead of assigning the whole struct, so a member out of range is
// skipped while the others still take effect.
void DrawingBoard::set_drawing_state(const DrawingState& state) {
    set_font(state.font);
    set_draw_unit(state.draw_unit);
    set_pen_type(state.pen_type);
    set_draw_mode(state.draw_mode);
    set_pen_width(state.pen_width);
    set_pen_colour(state.pen_colour);
    set_brush_type(state.brush_type);
    set_brush_colour(state.brush_colour);
    set_text_colour(state.text_colour);
    set_text_back_colour(state.text_back_colour);
}

BoardFont DrawingBoard::font() const { return state_.font; }
void DrawingBoard::set_font(const BoardFont& font) { state_.font = font; }

// A value out of range is ignored and the previous one stays; the setters for pen type, brush type
// and draw mode do the same.
void DrawingBoard::set_draw_unit(int unit) {
    if (unit >= 0 && unit < draw_unit_count) state_.draw_unit = unit;
}
void DrawingBoard::set_pen_type(int type) {
    if (type >= 0 && type < pen_type_count) state_.pen_type = type;
}
void DrawingBoard::set_brush_type(int type) {
    if (type >= 0 && type < brush_type_count) state_.brush_type = type;
}
void DrawingBoard::set_draw_mode(int mode) {
    if (mode >= 0 && mode < rop2_mode_count) state_.draw_mode = mode;
}
void DrawingBoard::set_text_back_colour(std::uint32_t colour) { state_.text_back_colour = colour; }

// Besides text, this decides how pens and brushes are built, since their gaps may be painted in
// the text background.
bool DrawingBoard::opaque_back() const {
    return state_.text_back_colour != transparent_text_background;
}

namespace {

// Logical to device coordinates: the metric and English units have y pointing up.
struct Mapping {
    int unit = 0;
    double scale = 1.0;
    explicit Mapping(int draw_unit) : unit(draw_unit), scale(unit_scale(draw_unit)) {}
    raster::Point operator()(int x, int y) const {
        if (unit == 0) return {x, y};
        // In unit 1 the point (254, 254) lands on pixel (96, -96), above the board: with y
        // pointing up, visible points have y at or below zero. Clamping bounds coordinates that a
        // large input would send far off.
        return {raster::clamp_coord(std::llround(double(x) * scale)),
                raster::clamp_coord(std::llround(-double(y) * scale))};
    }
    // Sizes have no direction, so both the sign and the flip of y are left out.
    double length(int v) const { return std::abs(double(v)) * scale; }
};

// The first index from i on (below end) whose cell is set, or end; eight cells at a time, since
// a thin figure leaves most of its box empty.
int next_set_cell(const std::uint8_t* cells, int i, int end) {
    // Eight cells are tested as one integer, which relies on cell_none being zero. memcpy makes
    // any start index valid whatever its alignment, and the loop stops where fewer than eight
    // cells remain, so nothing is read past end.
    while (i + 8 <= end) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, cells + i, sizeof eight);
        if (eight != 0) break;
        i += 8;
    }
    while (i < end && cells[i] == raster::cell_none) ++i;
    return i;
}

int next_empty_cell(const std::uint8_t* cells, int i, int end) {
    while (i < end && cells[i] != raster::cell_none) ++i;
    return i;
}

}  // namespace

// Merges a mask into the screen and, unless screen_only is set, into the image. The mask's area
// must lie inside each layer written to, as rows are addressed without another bounds test;
// callers pass the layer's own rect to the raster functions.
void DrawingBoard::compose(const raster::Coverage& coverage, bool screen_only) {
    if (coverage.empty()) return;
    // A cell's value is an index into this table: 1 takes the brush colour, 2 the pen colour and 3
    // the text background. Entry 0 is a filler, since empty cells are never looked up.
    const std::uint32_t palette[4] = {0, pixel_of(state_.brush_colour), pixel_of(state_.pen_colour),
                                      pixel_of(state_.text_back_colour)};
    const QRect area = coverage.area();
    const int width = area.width();
    std::vector<std::uint32_t> source(static_cast<std::size_t>(width));
    QImage* layers[2] = {&screen_, screen_only ? nullptr : &image_};
    std::uint32_t* rows[2] = {};
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const std::uint8_t* cells = coverage.row(y);
        for (int k = 0; k < 2; ++k) {
            QImage* layer = layers[k];
            rows[k] = layer == nullptr || layer->isNull()
                          ? nullptr
                          : reinterpret_cast<std::uint32_t*>(layer->scanLine(y)) + area.left();
        }
        // Empty cells leave the pixel alone whatever the mode: only the runs of set cells are
        // combined.
        for (int i = next_set_cell(cells, 0, width); i < width;) {
            // Cells 0 0 2 2 0 1 give the runs [2, 4) and [5, 6), each merged by its own call.
            const int end = next_empty_cell(cells, i, width);
            for (int j = i; j < end; ++j) source[std::size_t(j)] = palette[cells[j]];
            for (std::uint32_t* row : rows) {
                // Both layers get the same source colours, but each is combined with its own
                // pixels, so marks that exist on the screen alone can make the results differ.
                if (row != nullptr) compose_rop2(state_.draw_mode, row + i, source.data() + i, end - i);
            }
            i = next_set_cell(cells, end, width);
        }
    }
    update();
}

// This and the four shape methods below share one path: map the logical points to device points,
// build a pen and, for closed figures, a brush from state_, rasterise against image_'s rect, then
// compose onto both layers.
void DrawingBoard::line(int x1, int y1, int x2, int y2) {
    const Mapping map(state_.draw_unit);
    const DevicePen pen = device_pen(state_.pen_type, state_.pen_width, map.scale, opaque_back());
    compose(raster::line(image_.rect(), map(x1, y1), map(x2, y2), pen), false);
}

void DrawingBoard::rectangle(int left, int top, int right, int bottom) {
    const Mapping map(state_.draw_unit);
    const DevicePen pen = device_pen(state_.pen_type, state_.pen_width, map.scale, opaque_back());
    const raster::DeviceBrush brush = raster::device_brush(state_.brush_type, opaque_back());
    compose(raster::round_box(image_.rect(), map(left, top), map(right, bottom), 0, 0, pen, brush),
            false);
}

void DrawingBoard::round_rectangle(int left, int top, int right, int bottom, int corner_width,
                                   int corner_height) {
    // Corner sizes go through length rather than the point mapping, which would turn the height
    // negative in the units whose y points up.
    const Mapping map(state_.draw_unit);
    const DevicePen pen = device_pen(state_.pen_type, state_.pen_width, map.scale, opaque_back());
    const raster::DeviceBrush brush = raster::device_brush(state_.brush_type, opaque_back());
    compose(raster::round_box(image_.rect(), map(left, top), map(right, bottom),
                              std::round(map.length(corner_width)),
                              std::round(map.length(corner_height)), pen, brush),
            false);
}

void DrawingBoard::ellipse(int left, int top, int right, int bottom) {
    const Mapping map(state_.draw_unit);
    const DevicePen pen = device_pen(state_.pen_type, state_.pen_width, map.scale, opaque_back());
    const raster::DeviceBrush brush = raster::device_brush(state_.brush_type, opaque_back());
    // Corners as large as the box make the ellipse.
    constexpr double whole = std::numeric_limits<double>::infinity();
    compose(raster::round_box(image_.rect(), map(left, top), map(right, bottom), whole, whole,
                              pen, brush),
            false);
}

void DrawingBoard::polygon(const std::vector<QPoint>& points) {
    const Mapping map(state_.draw_unit);
    const DevicePen pen = device_pen(state_.pen_type, state_.pen_width, map.scale, opaque_back());
    const raster::DeviceBrush brush = raster::device_brush(state_.brush_type, opaque_back());
    std::vector<raster::Point> device;
    device.reserve(points.size());
    for (const QPoint& p : points) device.push_back(map(p.x(), p.y()));
    compose(raster::polygon(image_.rect(), device, pen, brush), false);
}

void DrawingBoard::text_out(int x, int y, const QString& text) {
    // An empty text draws nothing, not even a strip of background.
    if (image_.isNull() || text.isEmpty()) return;
    const Mapping map(state_.draw_unit);
    const raster::Point at = map(x, y);
    // Far-off text cannot reach the board; QPainter takes int coordinates only.
    if (std::llabs(at.x) > 4LL * max_side * 16 || std::llabs(at.y) > 4LL * max_side * 16) return;
    QFont font = board_font();
    // Replaces the size set by board_font, so that text scales with the draw unit as the shapes
    // do.
    font.setPixelSize(font_pixels(state_.font.size, map.scale));
    const QStringList lines = text_lines(text);
    const std::optional<QColor> back =
        opaque_back() ? std::optional<QColor>(colour_from_bgr(state_.text_back_colour)) : std::nullopt;
    for (QImage* layer : {&image_, &screen_}) {
        // The angle is kept in tenths of a degree: 900 turns the text by 90 degrees. The draw mode
        // has no effect on text.
        paint_text(*layer, font, QPoint(int(at.x), int(at.y)), state_.font.angle / 10.0, lines,
                   colour_from_bgr(state_.text_colour), back);
    }
    update();
}

// Position and size are in pixels whatever the draw unit, and the draw mode is not applied.
void DrawingBoard::draw_picture(const QImage& picture, int x, int y, int width, int height,
                                std::optional<std::uint32_t> transparent) {
    if (image_.isNull() || picture.isNull()) return;
    // paint_picture reads 32-bit pixels straight from the rows and blends with plain alpha, so
    // other formats, premultiplied ones included, are converted first.
    const QImage source = picture.format() == QImage::Format_RGB32 ||
                                  picture.format() == QImage::Format_ARGB32
                              ? picture
                              : picture.convertToFormat(QImage::Format_ARGB32);
    for (QImage* layer : {&image_, &screen_}) {
        paint_picture(*layer, source, x, y, width, height, transparent);
    }
    update();
}

// Fills with the background colour alone; the background picture comes back only with clear.
void DrawingBoard::clear_area(int x, int y, int width, int height) {
    long long cx = x, cy = y, cw = width, ch = height;
    if (image_.isNull() || !clip_rect(cx, cy, cw, ch, image_.width(), image_.height())) return;
    const QRect area{int(cx), int(cy), int(cw), int(ch)};
    const QColor fill = colour_from_bgr(background_colour_);
    for (QImage* layer : {&image_, &screen_}) {
        QPainter painter(layer);
        painter.fillRect(area, fill);
    }
    update();
}

void DrawingBoard::set_pixel(int x, int y, std::uint32_t colour) {
    if (image_.isNull() || x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
    const QRgb value = pixel_of(colour);
    image_.setPixel(x, y, value);
    // The bounds were checked against image_, and they hold for screen_ only when the sizes agree.
    // They can differ if a layer could not be allocated.
    if (screen_.size() == image_.size()) screen_.setPixel(x, y, value);
    update(x, y, 1, 1);
}

// Clips twice, first to the source and then to the target, carrying each cut at the top left over
// to the other side. Coordinates are pixels, and the piece goes into both layers of the target.
void DrawingBoard::copy_layer_area_to(const QImage& source, DrawingBoard& target, int x, int y,
                                      int width, int height, int dx, int dy) const {
    long long sx = x, sy = y, w = width, h = height;
    if (source.isNull() || !clip_rect(sx, sy, w, h, source.width(), source.height())) return;
    // What was cut off at the source's top left moves the target position along.
    long long tx = (long long)dx + (sx - x), ty = (long long)dy + (sy - y);
    // With x = -3, width = 20 and dx = 10, the first clip leaves sx = 0 and w = 17, and the target
    // starts at 13. These values are kept to measure what the second clip cuts off.
    const long long tx0 = tx, ty0 = ty;
    if (target.image_.isNull() ||
        !clip_rect(tx, ty, w, h, target.image_.width(), target.image_.height())) {
        return;
    }
    // If the target start was -4 and is now 0, the source start moves right by 4 as well, so the
    // pixels keep their places.
    sx += tx - tx0;
    sy += ty - ty0;
    // A copy first: source and target may be the same layer, overlapping.
    const QImage piece = source.copy(int(sx), int(sy), int(w), int(h));
    for (QImage* layer : {&target.image_, &target.screen_}) {
        if (layer->isNull()) continue;
        for (int row = 0; row < piece.height(); ++row) {
            auto* out = reinterpret_cast<std::uint32_t*>(layer->scanLine(int(ty) + row)) + tx;
            std::memcpy(out, piece.constScanLine(row), std::size_t(w) * 4);
        }
    }
    target.update();
}

void DrawingBoard::copy_area_to(DrawingBoard& target, int x, int y, int width, int height, int dx,
                                int dy) const {
    copy_layer_area_to(image_, target, x, y, width, height, dx, dy);
}

void DrawingBoard::copy_screen_area_to(DrawingBoard& target, int x, int y, int width, int height,
                                       int dx, int dy) const {
    copy_layer_area_to(screen_, target, x, y, width, height, dx, dy);
}

// Copies the common top left part of the two images; the rest of the target's image stays. With
// the board itself as target nothing is copied, but invalidate still resets the screen from the
// image.
void DrawingBoard::copy_to(DrawingBoard& target) const {
    if (&target != this && !image_.isNull() && !target.image_.isNull()) {
        const int w = std::min(image_.width(), target.image_.width());
        const int h = std::min(image_.height(), target.image_.height());
        for (int row = 0; row < h; ++row) {
            std::memcpy(target.image_.scanLine(row), image_.constScanLine(row), std::size_t(w) * 4);
        }
    }
    target.invalidate();
}

// Takes plain pixels, without the draw unit, and leaves image_ alone, so the next invalidate
// removes the rectangle.
void DrawingBoard::screen_rectangle(int left, int top, int right, int bottom) {
    const DevicePen pen = device_pen(state_.pen_type, state_.pen_width, 1.0, opaque_back());
    const raster::DeviceBrush brush = raster::device_brush(state_.brush_type, opaque_back());
    compose(raster::round_box(screen_.rect(), {left, top}, {right, bottom}, 0, 0, pen, brush),
            true);
}

void DrawingBoard::screen_focus_rect(const QRect& rect) {
    if (screen_.isNull() || rect.width() <= 0 || rect.height() <= 0) return;
    const long long l = rect.x(), t = rect.y();
    const long long r = l + rect.width() - 1, b = t + rect.height() - 1;
    // XOR flips the three colour bytes, so doing it twice gives the old pixel back. Taking just
    // the pixels with an even x + y makes the line dotted, and as the dots are fixed to the board,
    // they do not shift with the rectangle.
    auto invert = [this](long long x, long long y) {
        if (x < 0 || y < 0 || x >= screen_.width() || y >= screen_.height() || (x + y) % 2 != 0) {
            return;
        }
        auto* p = reinterpret_cast<std::uint32_t*>(screen_.scanLine(int(y))) + x;
        *p ^= 0x00FFFFFFu;
    };
    // Each frame pixel once, corners included, so that a second call restores the screen.
    const long long x0 = std::max(l, 0LL), x1 = std::min(r, (long long)screen_.width() - 1);
    // The loop runs over the part inside the screen, so a rectangle far larger than the board
    // costs no more than the board's width.
    for (long long x = x0; x <= x1; ++x) {
        invert(x, t);
        // In a rectangle one row high, top and bottom are the same pixels, and a second inversion
        // would undo the first.
        if (b != t) invert(x, b);
    }
    // The corners belong to the horizontal pass, so the sides run from t + 1 to b - 1.
    const long long y0 = std::max(t + 1, 0LL), y1 = std::min(b - 1, (long long)screen_.height() - 1);
    for (long long y = y0; y <= y1; ++y) {
        invert(l, y);
        if (r != l) invert(r, y);
    }
    update();
}

QByteArray DrawingBoard::image_bmp() const { return encode_bmp24(image_); }
QByteArray DrawingBoard::screen_bmp() const { return encode_bmp24(screen_); }

// Changing the colour wipes the drawing, because clear refills the whole image.
void DrawingBoard::set_background_colour(std::uint32_t colour) {
    background_colour_ = colour;
    clear();
}

// Copies the settings, size and background but not the drawing. If this board has a parent widget,
// the copy becomes its child too, so the returned pointer must be destroyed before that parent is.
std::unique_ptr<DrawingBoard> DrawingBoard::make_copy() const {
    auto copy = std::make_unique<DrawingBoard>(parentWidget());
    // A work board: it lives beside this one but never appears.
    copy->setAttribute(Qt::WA_DontShowOnScreen);
    copy->hide();
    copy->state_ = state_;
    copy->background_colour_ = background_colour_;
    copy->auto_redraw_ = auto_redraw_;
    copy->background_picture_ = background_picture_;
    copy->set_board_size(width(), height());
    // Needs the background members set above, since it fills from them.
    copy->clear();
    return copy;
}

// A size out of range is refused and changes nothing, unlike in resize_layers, which clamps.
bool DrawingBoard::set_board_size(int width, int height) {
    if (width < 0 || height < 0 || width > max_side || height > max_side) return false;
    // This may already resize the layers through resizeEvent; the call below then finds matching
    // sizes and returns at once.
    resize(width, height);
    // A hidden widget gets its resize event only when shown; the layers follow now.
    resize_layers(width, height);
    return true;
}

void DrawingBoard::clear() {
    if (!image_.isNull()) {
        image_.fill(colour_from_bgr(background_colour_));
        if (!background_picture_.isNull()) {
            QPainter painter(&image_);
            // The picture is drawn unscaled from the top left, and what it leaves uncovered shows
            // the colour.
            painter.drawImage(0, 0, background_picture_);
        }
    }
    invalidate();
}

bool DrawingBoard::set_background_picture(const QByteArray& picture_bytes) {
    if (picture_bytes.isEmpty()) {
        background_picture_ = QImage();
        return true;
    }
    // The program's own decoder: it honours a BMP's pixel offset and refuses huge pictures.
    QImage picture = decode_picture(picture_bytes);
    if (picture.isNull()) return false;  // unreadable bytes keep the picture there was
    // The board keeps its present look; the new picture appears with the next clear.
    background_picture_ = std::move(picture);
    return true;
}

void DrawingBoard::invalidate() {
    // Into the screen's own buffer when it fits: a fresh whole-board allocation on every clear
    // and whole-board copy costs more than the copy.
    const bool fits = !image_.isNull() && screen_.size() == image_.size() &&
                      screen_.format() == image_.format() &&
                      screen_.bytesPerLine() == image_.bytesPerLine();
    // QImage shares its data on assignment. Calling bits() on a shared screen would first
    // duplicate pixels that are about to be overwritten, so that case takes the fresh copy below.
    if (fits && screen_.isDetached()) {
        std::memcpy(screen_.bits(), image_.constBits(), std::size_t(image_.sizeInBytes()));
    } else {
        // A deep copy, so that drawing on one layer cannot reach the other.
        screen_ = image_.copy();
    }
    update();
}

void DrawingBoard::paintEvent(QPaintEvent* event) {
    if (screen_.isNull()) return;
    QPainter painter(this);
    const QRect area = event->rect() & screen_.rect();
    if (!area.isEmpty()) painter.drawImage(area.topLeft(), screen_, area);
}

namespace {

// The pixel the pointer is in (positions may carry fractions).
QPoint pointer_pixel(const QMouseEvent* event) {
    const QPointF at = event->position();
    // Rounds down instead of towards zero: -0.5 becomes -1, outside the board, where a plain cast
    // would give pixel 0.
    return QPoint(int(std::floor(at.x())), int(std::floor(at.y())));
}

}  // namespace

// The position is stored before the signal goes out, so a slot that delivers another event finds
// it up to date.
void DrawingBoard::deliver_left_press(int x, int y, int key_state) {
    last_pointer_ = QPoint(x, y);
    emit left_pressed(x, y, key_state);
}

void DrawingBoard::deliver_move(int x, int y, int key_state) {
    // Drops a move that stays within the last pixel, such as one that differs by a fraction or
    // follows a press on the same spot.
    if (last_pointer_ == QPoint(x, y)) return;
    last_pointer_ = QPoint(x, y);
    emit mouse_moved(x, y, key_state);
}

void DrawingBoard::deliver_left_release(int x, int y, int key_state) {
    last_pointer_ = QPoint(x, y);
    emit left_released(x, y, key_state);
}

void DrawingBoard::deliver_right_press(int x, int y, int key_state) {
    last_pointer_ = QPoint(x, y);
    emit right_pressed(x, y, key_state);
}

void DrawingBoard::mousePressEvent(QMouseEvent* event) {
    const QPoint at = pointer_pixel(event);
    const int keys = key_state_from(event->modifiers());
    // Accepting the event keeps Qt from passing it to the parent widget; buttons other than left
    // and right end here without a signal.
    event->accept();
    if (event->button() == Qt::LeftButton) {
        deliver_left_press(at.x(), at.y(), keys);
    } else if (event->button() == Qt::RightButton) {
        deliver_right_press(at.x(), at.y(), keys);
    }
}

void DrawingBoard::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = pointer_pixel(event);
    event->accept();
    deliver_move(at.x(), at.y(), key_state_from(event->modifiers()));
}

void DrawingBoard::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = pointer_pixel(event);
    event->accept();
    // Only the left button's release is reported; a right click is complete with its press.
    if (event->button() == Qt::LeftButton) {
        deliver_left_release(at.x(), at.y(), key_state_from(event->modifiers()));
    }
}

void DrawingBoard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    resize_layers(event->size().width(), event->size().height());
}

void DrawingBoard::resize_layers(int width, int height) {
    // A layout can make the widget larger than a layer may be; the layers then stop at max_side.
    width = qBound(0, width, max_side);
    height = qBound(0, height, max_side);
    if (image_.width() == width && image_.height() == height &&
        screen_.width() == width && screen_.height() == height) {
        return;
    }
    const QColor fill = colour_from_bgr(background_colour_);
    // Each layer keeps its own old content, so screen-only marks survive a resize. Added area gets
    // the background colour, without the background picture.
    image_ = resized_layer(image_, width, height, fill);
    screen_ = resized_layer(screen_, width, height, fill);
    update();
}

}  // namespace platform
