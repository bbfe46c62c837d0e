/*
 * Draws pictures and texts onto a caller's painter and keeps the fonts and brushes for it behind
 * integer handles. A font request turns its size into pixels and its face name into an installed
 * family before a handle is given out; a text drawing then looks up both handles. Pictures from
 * files and from bytes pass through one reading function, the bytes by way of a memory stream. The
 * start token gates drawing and creation, and painter changes are undone after each drawing.
 */
#include "app/picture_drawing.h"

#include "platform/codecs/picture_limits.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPen>

#include <atomic>
#include <cmath>

namespace app {

// Made, and thereby started, on the first call; later calls share its token and handle tables.
GdiPlusHelper& gdiplus() {
    static GdiPlusHelper helper;
    return helper;
}

namespace {

// What fontfamily_from_name gives: 0 with a family held, 2 for an empty name, 14 for a name no
// installed family answers to.
constexpr int status_ok = 0;
constexpr int status_invalid_parameter = 2;
constexpr int status_family_not_found = 14;

constexpr double font_dpi = 96.0;

// The installed family for a face name: the face itself, else the first installed family a
// substitution maps it to ("宋体" to the CJK font); empty when there is none. The font
// database needs the GUI application.
QString installed_family(const QString& face) {
    // The cast gives null without an application object and with a plain QCoreApplication, so both
    // end as "no family".
    if (face.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return QString();
    }
    QStringList candidates{face};
    candidates += QFont::substitutes(face);  // lower-cased by Qt
    const QStringList families = QFontDatabase::families();
    // Candidates form the outer loop, so an installed face wins over its substitutes, and these
    // count in their listed order.
    for (const QString& candidate : candidates) {
        for (const QString& family : families) {
            // The database's own spelling, so that equal families compare equal.
            if (family.compare(candidate, Qt::CaseInsensitive) == 0) return family;
        }
    }
    return QString();
}

// A font size in the given unit as pixels at 96 dpi; negative when the unit is not one a font
// can have.
double font_pixels(float size, int unit) {
    // 12 points give 12 * 96 / 72 = 16 pixels; 25.4 millimetres, 300 document units and 1 inch
    // each give 96.
    switch (unit) {
        case 0:  // world: pixels under the default transform
        case 2: return size;
        case 3: return size * font_dpi / 72.0;
        case 4: return size * font_dpi;
        case 5: return size * font_dpi / 300.0;
        case 6: return size * font_dpi / 25.4;
        default: return -1.0;  // display and unknown units
    }
}

QImage read_picture(QImageReader& reader) {
    // A picture past the readers' limits (64 million pixels) is refused before it is decoded.
    const QSize size = reader.size();
    if (size.isValid() && !platform::picture_size_allowed(size.width(), size.height())) return {};
    QImage image = reader.read();
    // Qt may give a picture from an "@2x" file a ratio of 2; with 1.0 its size counts in plain
    // pixels.
    if (!image.isNull()) image.setDevicePixelRatio(1.0);
    return image;
}

// Pictures and texts are drawn over what is there, whatever the painter's mode was.
class PainterScope {
public:
    // The painter must be active and outlive the scope. Hints, font and pen set while the scope
    // lives are undone with it.
    explicit PainterScope(QPainter* painter) : painter_(painter) {
        painter_->save();
        painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    ~PainterScope() { painter_->restore(); }
    PainterScope(const PainterScope&) = delete;
    PainterScope& operator=(const PainterScope&) = delete;

private:
    QPainter* painter_;
};

}  // namespace

// --- MemoryStream ---

MemoryStream::~MemoryStream() { memstream_release(); }

// The buffer cannot be shared, since it points at the other object's data_. The copy opens its own
// at the same position.
MemoryStream::MemoryStream(const MemoryStream& other) : data_(other.data_) {
    if (other.buffer_) open_over_data(other.buffer_->pos());
}

MemoryStream& MemoryStream::operator=(const MemoryStream& other) {
    // Without this check, self-assignment would release the very bytes it is about to copy.
    if (this == &other) return *this;
    memstream_release();
    data_ = other.data_;
    if (other.buffer_) open_over_data(other.buffer_->pos());
    return *this;
}

void MemoryStream::memstream_release() {
    // The buffer goes first because it points into data_.
    buffer_.reset();
    data_.clear();
}

// The returned device belongs to this object and dies with the next release, assignment or call of
// this method. The bytes are copied, so the caller's memory may go afterwards.
QIODevice* MemoryStream::memstream_from_bytes(QByteArrayView bytes, bool given) {
    memstream_release();
    if (given) data_ = bytes.toByteArray();
    open_over_data(0);
    return buffer_.get();
}

QIODevice* MemoryStream::memstream_stream() const { return buffer_.get(); }

// The buffer writes straight into data_, so the size and bytes include what was written through
// the stream.
qint64 MemoryStream::memstream_size() const { return data_.size(); }

QByteArray MemoryStream::memstream_to_bytes() const { return data_; }

void MemoryStream::open_over_data(qint64 position) {
    buffer_ = std::make_unique<QBuffer>(&data_);
    // ReadWrite does not truncate, so bytes already in data_ stay readable.
    buffer_->open(QIODevice::ReadWrite);
    buffer_->seek(position);
}

// --- FontFamily ---

FontFamily::~FontFamily() { fontfamily_release(); }

void FontFamily::fontfamily_release() { handle_.reset(); }

// A failed lookup attaches an empty handle, so a family held from an earlier call does not survive
// it.
int FontFamily::fontfamily_from_name(const QString& face) {
    const QString family = installed_family(face);
    fontfamily_attach(family.isEmpty() ? FontFamilyHandle()
                                       : std::make_shared<const QString>(family));
    if (handle_) return status_ok;
    return face.isEmpty() ? status_invalid_parameter : status_family_not_found;
}

void FontFamily::fontfamily_attach(FontFamilyHandle handle) {
    fontfamily_release();
    handle_ = std::move(handle);
}

// --- GdiPlusHelper ---

GdiPlusHelper::GdiPlusHelper() { gdiplus_start(); }

GdiPlusHelper::~GdiPlusHelper() { gdiplus_shutdown(); }

void GdiPlusHelper::gdiplus_start() {
    // Qt needs no start-up; the token only records that drawing is allowed.
    static std::atomic<quint32> last_token{0};
    quint32 token = ++last_token;
    // Zero means "not started", so the count skips it when it wraps: 4294967295 is followed by 1.
    if (token == 0) token = ++last_token;
    token_ = token;
}

// next_handle_ keeps counting, so handles from before a shutdown do not match the first ones made
// after a new start.
void GdiPlusHelper::gdiplus_shutdown() {
    if (token_ == 0) return;
    fonts_.clear();
    brushes_.clear();
    token_ = 0;
}

bool GdiPlusHelper::can_draw(const QPainter* dc) const {
    return token_ != 0 && dc != nullptr && dc->isActive();
}

// Fonts and brushes share one count starting at 1: a first font gets 1 and a brush after it 2.
// This keeps 0 free for failure, and a font handle passed as a brush is not found.
int GdiPlusHelper::add_handle() {
    const int handle = next_handle_++;
    if (next_handle_ <= 0) next_handle_ = 1;
    return handle;
}

bool GdiPlusHelper::gdiplus_draw_image_file(QPainter* dc, const QString& file, int x, int y,
                                            float w, float h) {
    if (!can_draw(dc)) return false;
    QImageReader reader(file);
    const QImage image = read_picture(reader);
    if (image.isNull()) return false;
    PainterScope scope(dc);
    dc->setRenderHint(QPainter::SmoothPixmapTransform, true);
    dc->drawImage(QRectF(x, y, w, h), image);
    return true;
}

bool GdiPlusHelper::gdiplus_draw_image_bytes(QPainter* dc, QByteArrayView bytes, int x, int y,
                                             float w, float h) {
    Q_UNUSED(w);
    Q_UNUSED(h);
    if (!can_draw(dc)) return false;
    // Declared before the reader, so the stream is destroyed after the reader that uses it.
    MemoryStream stream;
    QImageReader reader(stream.memstream_from_bytes(bytes, true));
    const QImage image = read_picture(reader);
    if (image.isNull()) return false;
    PainterScope scope(dc);
    dc->drawImage(QRectF(x, y, image.width(), image.height()), image);
    return true;
}

int GdiPlusHelper::gdiplus_create_font(const QString& face, float size, int style, int unit) {
    if (token_ == 0) return 0;
    const double pixels = font_pixels(size, unit);
    // Written as a negation so that NaN is refused along with zero, negative sizes and the -1 of
    // an unknown unit.
    if (!(pixels > 0.0)) return 0;
    FontFamily family;
    if (family.fontfamily_from_name(face) != status_ok) return 0;
    QFont font(*family.fontfamily_handle());
    // Rounded and kept within 1 to 16384: 0.3 would round to 0 and becomes 1, and an infinite size
    // becomes 16384.
    font.setPixelSize(qMax(1, int(std::lround(qMin(pixels, 16384.0)))));
    // The style bits combine: 5 gives bold and underline.
    font.setBold((style & 1) != 0);
    font.setItalic((style & 2) != 0);
    font.setUnderline((style & 4) != 0);
    font.setStrikeOut((style & 8) != 0);
    const int handle = add_handle();
    fonts_.emplace(handle, font);
    return handle;
}

int GdiPlusHelper::gdiplus_solid_brush(quint32 colour, int alpha) {
    if (token_ == 0) return 0;
    const int handle = add_handle();
    brushes_.emplace(handle, QBrush(QColor::fromRgba(gdiplus_colour_to_argb(colour, alpha))));
    return handle;
}

// The picture is decoded once and held by the brush; later drawings do not read the file again.
int GdiPlusHelper::gdiplus_texture_brush(const QString& file) {
    if (token_ == 0) return 0;
    QImageReader reader(file);
    const QImage image = read_picture(reader);
    if (image.isNull()) return 0;
    const int handle = add_handle();
    brushes_.emplace(handle, QBrush(image));  // texture brushes tile
    return handle;
}

// An unknown handle, 0 included, is ignored.
void GdiPlusHelper::gdiplus_delete_brush(int brush) { brushes_.erase(brush); }

void GdiPlusHelper::gdiplus_delete_font(int font) { fonts_.erase(font); }

// Swaps red and blue: colour 0x000000FF with alpha 255 becomes 0xFFFF0000, opaque red. The cast
// before the shift keeps the top bit in unsigned arithmetic.
quint32 GdiPlusHelper::gdiplus_colour_to_argb(quint32 colour, int alpha) {
    const quint32 red = colour & 0xFF;
    const quint32 green = (colour >> 8) & 0xFF;
    const quint32 blue = (colour >> 16) & 0xFF;
    return (blue + green * 256 + red * 65536) | (quint32(alpha) << 24);
}

bool GdiPlusHelper::gdiplus_draw_string(QPainter* dc, const QString& text, int x, int y,
                                        int brush, int font) {
    if (!can_draw(dc)) return false;
    const auto brush_it = brushes_.find(brush);
    const auto font_it = fonts_.find(font);
    // Both handles are checked before the painter is touched, so a failed call leaves it as it
    // was.
    if (brush_it == brushes_.end() || font_it == fonts_.end()) return false;
    PainterScope scope(dc);
    dc->setRenderHint(QPainter::TextAntialiasing, true);
    dc->setFont(font_it->second);
    // Text is painted with the pen, so the brush goes into it; a texture brush thus fills the
    // letters with its picture.
    dc->setPen(QPen(brush_it->second, 1));
    // An empty layout rectangle: no wrapping, lines only where the text breaks them.
    dc->drawText(QRectF(x, y, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    return true;
}

bool GdiPlusHelper::gdiplus_draw_string_styled(QPainter* dc, const QString& text, int x, int y,
                                               quint32 colour, const QString& face, int size,
                                               int style, int unused) {
    Q_UNUSED(unused);
    // Failures need no check here: a 0 handle is not found by gdiplus_draw_string, which returns
    // false, and deleting 0 does nothing. Both temporary handles are dropped either way, so
    // repeated calls do not grow the tables.
    const int brush = gdiplus_solid_brush(colour, 255);
    // Unit 0 takes the size as pixels: 16 gives a 16-pixel font.
    const int font = gdiplus_create_font(face, float(size), style, 0);
    const bool drawn = gdiplus_draw_string(dc, text, x, y, brush, font);
    gdiplus_delete_brush(brush);
    gdiplus_delete_font(font);
    return drawn;
}

}  // namespace app
