#include "platform/board/drawing_board.h"

#include "platform/board/colour.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStringList>

#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

constexpr int max_side = 16384;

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

}  // namespace

DrawingBoard::DrawingBoard(QWidget* parent) : QWidget(parent) {
    register_font_substitutions();
    // The screen layer covers the whole widget: nothing underneath needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize_layers(width(), height());
}

DrawingBoard::~DrawingBoard() = default;

void DrawingBoard::set_pen_width(int width) { pen_width_ = width; }
void DrawingBoard::set_pen_colour(std::uint32_t colour) { pen_colour_ = colour; }
void DrawingBoard::set_brush_colour(std::uint32_t colour) { brush_colour_ = colour; }
void DrawingBoard::set_text_colour(std::uint32_t colour) { text_colour_ = colour; }
void DrawingBoard::set_font_size(int points) { font_size_ = points; }

QFont DrawingBoard::board_font() const {
    register_font_substitutions();
    QFont font(QStringLiteral("宋体"));
    // Points at 96 dpi, whatever the screen reports; a size that rounds to nothing stays visible.
    const int pixels = int(std::lround(std::abs(font_size_) * 96.0 / 72.0));
    font.setPixelSize(pixels > 0 ? pixels : 1);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

void DrawingBoard::set_background_colour(std::uint32_t colour) {
    background_colour_ = colour;
    clear();
}

std::unique_ptr<DrawingBoard> DrawingBoard::make_copy() const {
    auto copy = std::make_unique<DrawingBoard>(parentWidget());
    // A work board: it lives beside this one but never appears.
    copy->setAttribute(Qt::WA_DontShowOnScreen);
    copy->hide();
    copy->pen_width_ = pen_width_;
    copy->pen_colour_ = pen_colour_;
    copy->brush_colour_ = brush_colour_;
    copy->text_colour_ = text_colour_;
    copy->font_size_ = font_size_;
    copy->background_colour_ = background_colour_;
    copy->auto_redraw_ = auto_redraw_;
    copy->background_picture_ = background_picture_;
    copy->set_board_size(width(), height());
    copy->clear();
    return copy;
}

bool DrawingBoard::set_board_size(int width, int height) {
    if (width < 0 || height < 0 || width > max_side || height > max_side) return false;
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
    QImage picture = QImage::fromData(picture_bytes);
    if (picture.isNull()) return false;  // unreadable bytes keep the picture there was
    background_picture_ = std::move(picture);
    return true;
}

void DrawingBoard::invalidate() {
    screen_ = image_.copy();
    update();
}

void DrawingBoard::paintEvent(QPaintEvent* event) {
    if (screen_.isNull()) return;
    QPainter painter(this);
    const QRect area = event->rect() & screen_.rect();
    if (!area.isEmpty()) painter.drawImage(area.topLeft(), screen_, area);
}

void DrawingBoard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    resize_layers(event->size().width(), event->size().height());
}

void DrawingBoard::resize_layers(int width, int height) {
    width = qBound(0, width, max_side);
    height = qBound(0, height, max_side);
    if (image_.width() == width && image_.height() == height &&
        screen_.width() == width && screen_.height() == height) {
        return;
    }
    const QColor fill = colour_from_bgr(background_colour_);
    image_ = resized_layer(image_, width, height, fill);
    screen_ = resized_layer(screen_, width, height, fill);
    update();
}

}  // namespace platform
