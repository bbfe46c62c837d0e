/*
 * Shows a frozen picture of the screen on which the user drags out, adjusts and confirms a
 * rectangle. open_region_selector() grabs the picture, shows a RegionSelector and waits in a
 * nested event loop until end_selector() emits finished. The mouse and key handlers work in the
 * screen's device pixels: they change selection_, then invalidate_overlay() compares the new look
 * with the one last shown and repaints only the areas of the two. A confirmed rectangle is copied
 * to the clipboard as a picture and kept in a file-level variable, which take_selected_region()
 * reads.
 */
#include "frames/recording/region_selector.h"

#include "platform/capture/screen_settle.h"
#include "platform/capture/x11_capturer.h"
#include "ui_region_selector.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QtMath>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace frames {

namespace {

// The panel's slide: from left -160, 34 steps of 5 pixels, one every 8 ms, ending at left 10.
constexpr int panel_start_left = -160;
constexpr int panel_slide_steps = 34;
constexpr int panel_slide_step = 5;
constexpr int panel_slide_interval_ms = 8;
constexpr int panel_dodge_margin = 8;
constexpr int tip_line_height = 12;
constexpr int handle_half = 2;

// Set by begin() and cleared when that selector ends or is destroyed; while it is set,
// open_region_selector() refuses to start another.
QPointer<RegionSelector> the_active_selector;
RegionRect selected_region;  // the rectangle confirmed last; kept between runs
// When not null, it stands in for the screen grab, and the waits for the screen to settle are
// skipped.
QImage screen_for_tests;

// Red sits in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255. Bits above the low 24
// are ignored.
QColor colour_from_bgr(std::uint32_t value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Each axis is put in order on its own, so a drag in any direction works: left 50 and right 20
// become 20 and 50.
RegionRect normalised(RegionRect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

QRect inclusive_rect(const RegionRect& r) {
    // Built from two corner points because QRect then counts both as inside: left 10 and right 19
    // make a width of 10.
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

// The 5 x 5 square centred on a point.
QRect handle_square(int x, int y) {
    return QRect(x - handle_half, y - handle_half, 2 * handle_half + 1, 2 * handle_half + 1);
}

std::array<QRect, 8> handle_squares(const QRect& box) {
    const int l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
    // zone_at() computes its midpoints the same way, in whole numbers (10 and 19 give 14). The two
    // must agree, or the squares drawn would not be the squares that can be grabbed.
    const int mx = (l + r) / 2, my = (t + b) / 2;
    return {handle_square(l, t), handle_square(mx, t), handle_square(r, t),
            handle_square(l, my), handle_square(r, my), handle_square(l, b),
            handle_square(mx, b), handle_square(r, b)};
}

// The four one-pixel sides of a box (right and bottom inclusive).
QRegion frame_strips(const QRect& box) {
    // A region merges the overlaps, so the shared corners are covered once, and a box one pixel
    // wide or high still works.
    QRegion strips;
    strips += QRect(box.left(), box.top(), box.width(), 1);
    strips += QRect(box.left(), box.bottom(), box.width(), 1);
    strips += QRect(box.left(), box.top(), 1, box.height());
    strips += QRect(box.right(), box.top(), 1, box.height());
    return strips;
}

// Opposite corners share a diagonal cursor. Qt::BitmapCursor is also the mark for "over no zone",
// which left_button_down() relies on.
Qt::CursorShape shape_for_zone(int zone) {
    switch (zone) {
    case zone_top_left:
    case zone_bottom_right:
        return Qt::SizeFDiagCursor;
    case zone_top_right:
    case zone_bottom_left:
        return Qt::SizeBDiagCursor;
    case zone_top:
    case zone_bottom:
        return Qt::SizeVerCursor;
    case zone_left:
    case zone_right:
        return Qt::SizeHorCursor;
    case zone_inside:
        return Qt::SizeAllCursor;
    default:
        return Qt::BitmapCursor;  // the selector's own pointer
    }
}

// True from the moment a selector is asked for until the screen it leaves has settled.
bool selector_running = false;

QImage freeze_screen(platform::ScreenCapturer& capturer) {
    if (!screen_for_tests.isNull()) return screen_for_tests;
    // A null picture makes open_region_selector() give up and return false.
    if (!capturer.available()) return {};
    // The menu or button that asked for the selector must not be in its picture.
    platform::settle_screen(capturer);
    return capturer.capture_screen();
}

}  // namespace

RegionSelector::RegionSelector(const RegionSelectorColours& colours, const QImage& frozen_screen,
                               QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui::RegionSelector>()),
      colours_(colours),
      frozen_screen_(frozen_screen.convertToFormat(QImage::Format_RGB32)),
      own_pointer_(own_pointer()) {
    // Must come first: the panel label used further down is created here.
    ui_->setupUi(this);
    // The frozen picture holds the screen's device pixels; on a scaled screen the window covers
    // the same screen in Qt's logical pixels.
    frozen_screen_.setDevicePixelRatio(1.0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) pixel_ratio_ = screen->devicePixelRatio();
    // Written as a negated test so that a NaN is replaced as well; the ratio is used as a divisor
    // from here on.
    if (!(pixel_ratio_ > 0)) pixel_ratio_ = 1.0;
    move(0, 0);
    resize(logical_screen_size());
    // paintEvent() covers what it is asked to paint with the frozen picture, so Qt need not clear
    // the background first, which would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, moves arrive only while a button is held, and neither the cursor shape nor
    // the panel's colour reading would follow a hovering pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setWindowModality(Qt::ApplicationModal);

    // Default GUI font: 8 points at 96 dpi.
    gui_font_ = QGuiApplication::font();
    // 8 points at 96 dpi are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
    gui_font_.setPixelSize(11);
    setCursor(own_pointer_);
    // Kept in step with setCursor() by hand: set_pointer_for_zone() skips a shape that is already
    // recorded here.
    pointer_shape_ = Qt::BitmapCursor;

    selector_prepare_panel();
    slide_timer_.setInterval(panel_slide_interval_ms);
    connect(&slide_timer_, &QTimer::timeout, this, &RegionSelector::slide_panel_step);
}

RegionSelector::~RegionSelector() {
    if (the_active_selector == this) the_active_selector = nullptr;
}

QWidget* RegionSelector::info_panel() const { return ui_->图片框1; }

void RegionSelector::selector_prepare_panel() {
    panel_picture_ = panel_picture();
    QLabel* panel = ui_->图片框1;
    // The panel paints all of itself; the selector sees the pointer over it, so that the panel
    // can step out of its way.
    panel->setAttribute(Qt::WA_OpaquePaintEvent);
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label's painting is taken over in eventFilter().
    panel->installEventFilter(this);
    // Stored now because painting draws these stored lines, while redraw_info_panel() only
    // replaces them when they differ.
    panel_lines_shown_ = panel_lines();
}

void RegionSelector::begin(bool slide_panel) {
    // A selector serves once: after it has finished it cannot be started again.
    if (finished_) return;
    the_active_selector = this;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Full screen is used only if the picture has the primary screen's size; any other picture
    // gets a plain window of its own size.
    if (screen && screen->geometry().size() == logical_screen_size()) {
        showFullScreen();
    } else {
        setGeometry(QRect(QPoint(0, 0), logical_screen_size()));
        show();
    }
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);

    QWidget* panel = ui_->图片框1;
    if (slide_panel) {
        panel->move(panel_start_left, panel->y());
        slide_steps_left_ = panel_slide_steps;
        slide_timer_.start();
    } else {
        // The place where the slide would end: -160 + 34 * 5 = 10.
        panel->move(panel_start_left + panel_slide_steps * panel_slide_step, panel->y());
    }
    panel->show();
}

void RegionSelector::slide_panel_step() {
    QWidget* panel = ui_->图片框1;
    panel->move(panel->x() + panel_slide_step, panel->y());
    // The count falls before the test, so 34 steps are made and the timer stops in the last one.
    if (--slide_steps_left_ <= 0) slide_timer_.stop();
}

void RegionSelector::end_selector() {
    if (finished_) return;
    // Set before hiding and emitting, so a nested call returns at once and finished is emitted
    // only once. result_ must already hold the outcome.
    finished_ = true;
    slide_timer_.stop();
    hide();
    if (the_active_selector == this) the_active_selector = nullptr;
    emit finished(result_);
}

// ---- device and logical pixels ----

QSize RegionSelector::logical_screen_size() const {
    // Rounded up so that the window reaches the last device pixels: 1366 at a ratio of 1.5 is
    // 910.67, so 911.
    return QSize(qCeil(frozen_screen_.width() / pixel_ratio_), qCeil(frozen_screen_.height() / pixel_ratio_));
}

QPoint RegionSelector::physical(QPointF logical) const {
    // Rounds to the nearest pixel: logical (100, 50) at a ratio of 1.25 becomes (125, 63).
    return QPoint(qRound(logical.x() * pixel_ratio_), qRound(logical.y() * pixel_ratio_));
}

QRect RegionSelector::physical(const QRect& logical) const {
    const QRectF r(logical);
    // Rounds outwards so that no touched pixel is lost: at a ratio of 1.5, logical column 1 covers
    // 1.5 to 3.0 and gives device columns 1 and 2.
    return QRectF(r.topLeft() * pixel_ratio_, r.size() * pixel_ratio_).toAlignedRect();
}

QRect RegionSelector::logical(const QRect& physical) const {
    const QRectF r(physical);
    // Also rounds outwards, so a changed device pixel always lies inside the logical area that is
    // repainted.
    return QRectF(r.topLeft() / pixel_ratio_, r.size() / pixel_ratio_).toAlignedRect();
}

// ---- zones and pointer ----

int RegionSelector::zone_at(QPoint point) const {
    // The sides may be crossed in the middle of a drag, so the test runs on an ordered copy.
    const RegionRect n = normalised(selection_);
    const int x = point.x(), y = point.y();
    const int mx = (n.left + n.right) / 2, my = (n.top + n.bottom) / 2;
    auto on = [&](int hx, int hy) { return handle_square(hx, hy).contains(point); };
    const bool along_top_or_bottom = n.left - 2 < x && x < n.right - 2;
    const bool along_left_or_right = n.top - 2 < y && y < n.bottom - 2;
    // The order decides where zones overlap: in a tiny rectangle the bottom-right handle wins.
    // Handles reach 2 pixels past the sides, so with right 200 and bottom 180 the point (202, 182)
    // still grabs that corner. The inside comes last, since it contains parts of the handles and
    // edges.
    if (on(n.right, n.bottom)) return zone_bottom_right;
    if (on(n.left, n.top)) return zone_top_left;
    if (on(mx, n.top) || (y == n.top && along_top_or_bottom)) return zone_top;
    if (on(n.right, n.top)) return zone_top_right;
    if (on(n.left, my) || (x == n.left && along_left_or_right)) return zone_left;
    if (on(n.right, my) || (x == n.right && along_left_or_right)) return zone_right;
    if (on(n.left, n.bottom)) return zone_bottom_left;
    if (on(mx, n.bottom) || (y == n.bottom && along_top_or_bottom)) return zone_bottom;
    if (n.left <= x && x <= n.right && n.top <= y && y <= n.bottom) return zone_inside;
    return zone_none;
}

void RegionSelector::set_pointer_for_zone(int zone) {
    const Qt::CursorShape shape = shape_for_zone(zone);
    if (shape == pointer_shape_) return;
    pointer_shape_ = shape;
    if (shape == Qt::BitmapCursor) {
        setCursor(own_pointer_);
    } else {
        setCursor(shape);
    }
}

void RegionSelector::overlay_hit_test_cursor(QPoint point) {
    // Once grabbed, the zone stays the same until release, even if the pointer crosses another
    // handle. With the button down the first call takes the zone; with it up only the cursor
    // changes.
    const int zone = grabbed_ ? zone_ : zone_at(point);
    if (pressing_) {
        grabbed_ = true;
        zone_ = zone;
    } else {
        set_pointer_for_zone(zone);
    }
}

void RegionSelector::apply_zone_drag(QPoint point) {
    const int x = point.x(), y = point.y();
    RegionRect& s = selection_;
    // Sides may pass each other here: with left 100, pulling right to 80 is kept as it is, drawn
    // in order, and sorted at the release. Nothing is held inside the screen either;
    // overlay_confirm_selection() clamps.
    switch (zone_) {
    case zone_bottom_right: s.right = x; s.bottom = y; break;
    case zone_top_left: s.left = x; s.top = y; break;
    case zone_top: s.top = y; break;
    case zone_top_right: s.right = x; s.top = y; break;
    case zone_left: s.left = x; break;
    case zone_right: s.right = x; break;
    case zone_bottom_left: s.left = x; s.bottom = y; break;
    case zone_bottom: s.bottom = y; break;
    case zone_inside: {
        const int width = s.right - s.left, height = s.bottom - s.top;
        // Measured from where the press began rather than from the last move, so no error adds up.
        // With left 100, a press at x 120 and the pointer now at 125, left becomes 105, and right
        // follows at the same width.
        s.left = press_origin_.x() + (x - press_point_.x());
        s.top = press_origin_.y() + (y - press_point_.y());
        s.right = s.left + width;
        s.bottom = s.top + height;
        break;
    }
    default: break;
    }
}

// ---- mouse and keys ----

void RegionSelector::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (finished_ || event->button() != Qt::LeftButton) return;
    left_button_down(physical(event->position()));
}

void RegionSelector::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (finished_) return;
    pointer_moved(physical(event->position()));
}

void RegionSelector::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (finished_) return;
    if (event->button() == Qt::LeftButton) {
        left_button_up(physical(event->position()));
    } else if (event->button() == Qt::RightButton) {
        // With neither a selection nor a press to drop, this closes the selector.
        overlay_cancel_selection();
    }
}

void RegionSelector::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double-click is not a press: it only confirms.
    event->accept();
    if (finished_ || event->button() != Qt::LeftButton || !has_selection_) return;
    // A double-click outside the rectangle does nothing, and its release finds no press and only
    // moves the pointer.
    if (inclusive_rect(normalised(selection_)).contains(physical(event->position()))) {
        overlay_confirm_selection();
    }
}

void RegionSelector::left_button_down(QPoint point) {
    if (!has_selection_ && !pressing_) {
        selection_.left = point.x();
        selection_.top = point.y();
    } else if (has_selection_ && pointer_shape_ == Qt::BitmapCursor) {
        return;  // over no zone: nothing to adjust
    }
    // Must be set before pointer_moved() below: only then does that call give a new rectangle its
    // right and bottom, or grab the zone under the pointer.
    pressing_ = true;
    // The corner and pointer at the press, from which a move of the whole rectangle is measured.
    press_origin_ = QPoint(selection_.left, selection_.top);
    press_point_ = point;
    pointer_moved(point);
}

void RegionSelector::pointer_moved(QPoint point) {
    // Stored first, since the panel's lines and the overlay's look both read it.
    last_pointer_ = point;
    if (!has_selection_) {
        if (pressing_) {
            selection_.right = point.x();
            selection_.bottom = point.y();
        }
    } else {
        overlay_hit_test_cursor(point);
        if (grabbed_ && pressing_) apply_zone_drag(point);
    }
    redraw_info_panel();
    // Before invalidate_overlay(), because the drag tip is hidden while the pointer is over the
    // panel; once the panel has stepped aside the tip can show.
    if (pointer_over_panel(point)) dodge_pointer(point);
    invalidate_overlay();
}

void RegionSelector::left_button_up(QPoint point) {
    // A release with no press of ours (the press was ignored, or came before the window did)
    // changes nothing but the pointer.
    if (!pressing_ && !cancelled_while_pressing_) {
        pointer_moved(point);
        return;
    }
    pressing_ = false;
    grabbed_ = false;
    // A click without movement starts no selection, so its one-pixel frame disappears again. If a
    // selection already exists, such a click leaves it in place.
    if (point != press_point_) has_selection_ = true;
    // The cancel came while the button was down. The pointer has probably moved since the press,
    // so without this the line above would turn the release into a selection.
    if (cancelled_while_pressing_) {
        has_selection_ = false;
        pressing_ = false;
        grabbed_ = false;
        result_ = false;
        cancelled_while_pressing_ = false;
    }
    // Sorted at the end of each drag, so that the next one moves the side its zone names.
    selection_ = normalised(selection_);
    pointer_moved(point);
}

void RegionSelector::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (finished_) return;
    // Only these three modifiers block Escape; the keypad flag, for one, does not count.
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (event->key()) {
    case Qt::Key_Escape:
        if (held) return;
        // Escape works in two stages: the first drops the selection or the drag, the next closes
        // the selector.
        if (has_selection_ || pressing_) {
            overlay_cancel_selection();
        } else {
            end_selector();
        }
        return;
    case Qt::Key_Delete:
        if (has_selection_) overlay_cancel_selection();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (has_selection_) overlay_confirm_selection();
        return;
    case Qt::Key_Left: nudge_selection(-1, 0); return;
    case Qt::Key_Right: nudge_selection(1, 0); return;
    case Qt::Key_Up: nudge_selection(0, -1); return;
    case Qt::Key_Down: nudge_selection(0, 1); return;
    // Undoes the accept() above, so Qt can offer an unused key to others.
    default: event->ignore(); return;
    }
}

void RegionSelector::nudge_selection(int dx, int dy) {
    // The arrow keys move all four sides by one device pixel, so the size stays and the rectangle
    // may leave the screen until it is confirmed.
    if (!has_selection_) return;
    selection_.left += dx;
    selection_.right += dx;
    selection_.top += dy;
    selection_.bottom += dy;
    invalidate_overlay();
    // The rectangle moved under a resting pointer, so the zone there, and with it the cursor, may
    // be another one.
    overlay_hit_test_cursor(last_pointer_);
}

void RegionSelector::closeEvent(QCloseEvent* event) {
    if (finished_) {
        event->accept();
        return;
    }
    // A close request with a selection present only drops the selection and is refused; the next
    // one ends the selector.
    if (has_selection_) {
        overlay_cancel_selection();
        event->ignore();
        return;
    }
    end_selector();
    event->accept();
}

void RegionSelector::overlay_cancel_selection() {
    // Remembers whether there was anything to drop, as the state is cleared before the decision.
    // If there was, the selector stays open for a new try; if not, it ends.
    bool had_selection = has_selection_;
    if (has_selection_ || pressing_) {
        // Tells the coming release of the button that its drag is void; it has to be noted before
        // pressing_ is cleared.
        if (pressing_) cancelled_while_pressing_ = true;
        had_selection = true;
    }
    pressing_ = false;
    grabbed_ = false;
    zone_ = zone_none;
    selection_ = RegionRect{-1, -1, -1, -1};
    setCursor(own_pointer_);
    pointer_shape_ = Qt::BitmapCursor;
    if (!had_selection) {
        end_selector();
        return;
    }
    has_selection_ = false;
    invalidate_overlay();
    redraw_info_panel();
}

void RegionSelector::overlay_confirm_selection() {
    // Every edge is clamped into the screen, so that a rectangle pushed wholly off it stays in
    // order: it keeps the column or row of the edge it left by.
    RegionRect s = normalised(selection_);
    const int last_x = std::max(frozen_screen_.width() - 1, 0);
    const int last_y = std::max(frozen_screen_.height() - 1, 0);
    // On a screen 1920 wide, left 1950 and right 2050 both become 1919, which leaves a rectangle
    // one column wide.
    s.left = std::clamp(s.left, 0, last_x);
    s.right = std::clamp(s.right, 0, last_x);
    s.top = std::clamp(s.top, 0, last_y);
    s.bottom = std::clamp(s.bottom, 0, last_y);
    selection_ = s;
    // Must be set before end_selector() below, which emits it.
    result_ = true;
    const QRect area(s.left, s.top, s.right - s.left + 1, s.bottom - s.top + 1);
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        // Cut from the frozen picture, so the frame, the handles and the panel are not in it.
        clipboard->setImage(frozen_screen_.copy(area));
    }
    // Saved before the cancel below, which resets selection_ to -1 on all sides. That cancel finds
    // a selection and so only clears; end_selector() then does the closing.
    selected_region_ = s;
    overlay_cancel_selection();
    end_selector();
}

// ---- the information panel ----

bool RegionSelector::pointer_over_panel(QPoint point) const {
    const QWidget* panel = ui_->图片框1;
    // The panel's geometry is in logical pixels and the point in device pixels, so the geometry is
    // converted first.
    return panel->isVisible() && physical(panel->geometry()).contains(point);
}

void RegionSelector::dodge_pointer(QPoint point) {
    // The panel is a child window in logical pixels; the pointer is in the screen's pixels.
    QWidget* panel = ui_->图片框1;
    // A slide still running would go on pushing the panel from its new place.
    slide_timer_.stop();
    // The panel goes to the side away from the pointer. In a window 1920 wide, a panel 174 wide
    // goes to left 8 for a pointer in the right half, and to 1920 - 174 - 8 = 1738 otherwise.
    const int left = point.x() >= frozen_screen_.width() / 2 ? panel_dodge_margin
                                                             : width() - panel->width() - panel_dodge_margin;
    panel->move(left, panel->y());
}

QStringList RegionSelector::panel_lines() const {
    QRgb colour = 0;
    // A drag can take the pointer off the picture; the reading is then black, (0, 0, 0).
    if (frozen_screen_.rect().contains(last_pointer_)) colour = frozen_screen_.pixel(last_pointer_);
    QStringList lines;
    // Each number is padded to three characters.
    lines << QStringLiteral("·当前像素RGB(%1,%2,%3)")
                 .arg(qRed(colour), 3)
                 .arg(qGreen(colour), 3)
                 .arg(qBlue(colour), 3);
    if (has_selection_) {
        lines << QStringLiteral("·用鼠标左键调整截取范围的大小和位置")
              << QStringLiteral("·截取范围内双击鼠标左键保存图像，结束操作")
              << QStringLiteral("·点击鼠标右键重新选择");
    } else if (pressing_) {
        lines << QStringLiteral("·松开鼠标左键确定截取范围") << QStringLiteral("·按'ESC'键退出");
    } else {
        lines << QStringLiteral("·按下鼠标左键不放选择截取范围")
              << QStringLiteral("·按'ESC'键或鼠标右键退出");
    }
    return lines;
}

void RegionSelector::redraw_info_panel() {
    QStringList lines = panel_lines();
    // Called at every pointer move, so the panel is repainted only when its text has changed.
    if (lines == panel_lines_shown_) return;
    panel_lines_shown_ = std::move(lines);
    ui_->图片框1->update();
}

void RegionSelector::selector_draw_info_panel(QPainter& painter) {
    const QWidget* panel = ui_->图片框1;
    painter.drawPixmap(0, 0, panel_picture_);
    painter.setFont(gui_font_);
    painter.setPen(QColor(255, 255, 255));
    const int inner_width = panel->width() - 10;
    int top = 30;
    int bottom = 42;
    for (const QString& line : panel_lines_shown_) {
        painter.drawText(QRect(5, top, inner_width, bottom - top),
                         Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip, line);
        // The first line has 12 pixels, the later ones 24 with gaps of 10: the tops are 30, 52, 86
        // and 120. Four lines, the most panel_lines() gives, end at 144, inside the picture's 147.
        top = bottom + 10;
        bottom = top + 24;
    }
}

bool RegionSelector::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->图片框1 && event->type() == QEvent::Paint) {
        QPainter painter(ui_->图片框1);
        selector_draw_info_panel(painter);
        // Returning true keeps the label from painting itself over this.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the overlay ----

RegionSelector::OverlayLook RegionSelector::current_look() const {
    OverlayLook look;
    // A finished selection and one still being dragged show the same frame; the tip belongs only
    // to a held button.
    look.frame = has_selection_ || pressing_;
    if (look.frame) look.box = inclusive_rect(normalised(selection_));
    look.tip = pressing_ && !pointer_over_panel(last_pointer_);
    if (look.tip) {
        const int px = last_pointer_.x(), py = last_pointer_.y();
        // Near the right edge the tip changes sides: on a screen 1920 wide, x 1850 puts it at 1858
        // and x 1851 at 1787.
        const int x = px > frozen_screen_.width() - 70 ? px - 64 : px + 8;
        // Above the pointer unless there is no room: y 84 puts the tip at 4, y 83 puts it below,
        // at 91.
        const int y = py < 84 ? py + 8 : py - 80;
        look.tip_origin = QPoint(x, y);
        const RegionRect n = normalised(selection_);
        const int w = std::abs(n.right - n.left + 1);
        const int h = std::abs(n.bottom - n.top + 1);
        look.tip_lines << QStringLiteral("顶点位置")
                       << QStringLiteral("(%1,%2)").arg(n.left).arg(n.top)
                       << QStringLiteral("矩形大小")
                       << QStringLiteral("(%1,%2").arg(w).arg(h) +
                              (w >= 1000 ? QString() : QStringLiteral(")"))
                       << QStringLiteral("光标坐标")
                       << QStringLiteral("(%1,%2").arg(px).arg(py) +
                              (px >= 1000 ? QString() : QStringLiteral(")"));
    }
    return look;
}

QRegion RegionSelector::look_region(const OverlayLook& look) const {
    // Has to cover everything overlay_repaint() draws for this look; a pixel left out would stay
    // on the screen when the look changes.
    QRegion region;
    if (look.frame) {
        region += frame_strips(look.box);
        for (const QRect& handle : handle_squares(look.box)) region += handle;
    }
    if (look.tip) {
        const QPoint o = look.tip_origin;
        QRect tip(QPoint(o.x() - 3, o.y() - 3), QPoint(o.x() + 54, o.y() + 74));
        const QFontMetrics metrics(gui_font_);
        for (int i = 0; i < look.tip_lines.size(); ++i) {
            // A long line can run past the tip's border, so the width of each line's text is added
            // too.
            tip |= QRect(o.x(), o.y() + i * tip_line_height,
                         metrics.horizontalAdvance(look.tip_lines[i]) + 2, metrics.height());
        }
        region += tip;
    }
    return region & frozen_screen_.rect();
}

void RegionSelector::invalidate_overlay() {
    OverlayLook look = current_look();
    // handles_ is what overlay_repaint() fills, so it is brought up to date with the box here.
    if (look.frame) handles_ = handle_squares(look.box);
    if (look == look_) return;
    // Both areas are needed: the old one to wipe the former frame and tip, the new one to draw the
    // next. It must be computed before look_ is replaced.
    const QRegion dirty = look_region(look_) + look_region(look);
    look_ = std::move(look);
    if (dirty.isEmpty()) return;
    // The overlay is drawn in the screen's pixels; the window is invalidated in logical ones.
    QRegion logical_dirty;
    for (const QRect& r : dirty) logical_dirty += logical(r);
    update(logical_dirty);
}

void RegionSelector::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Everything is drawn in the screen's device pixels: the frozen picture one to one.
    painter.scale(1.0 / pixel_ratio_, 1.0 / pixel_ratio_);
    QRegion region;
    for (const QRect& r : event->region()) region += physical(r);
    // Cut to the picture, as each rectangle also serves as the source area in it.
    overlay_repaint(painter, region & frozen_screen_.rect());
}

void RegionSelector::overlay_repaint(QPainter& painter, const QRegion& region) {
    // The frozen picture goes down first and wipes the old overlay; the frame, the handles and the
    // tip are then drawn over it.
    for (const QRect& r : region) painter.drawImage(r.topLeft(), frozen_screen_, r);
    if (look_.frame) {
        const QColor frame = colour_from_bgr(colours_.frame);
        for (const QRect& strip : frame_strips(look_.box)) painter.fillRect(strip, frame);
        for (const QRect& handle : handles_) painter.fillRect(handle, frame);
    }
    if (look_.tip) selector_draw_drag_tip(painter);
}

void RegionSelector::selector_draw_drag_tip(QPainter& painter) {
    const QPoint o = look_.tip_origin;
    painter.setFont(gui_font_);
    painter.setPen(colour_from_bgr(colours_.tip_text));
    const QFontMetrics metrics(gui_font_);
    for (int i = 0; i < look_.tip_lines.size(); ++i) {
        // Text drawn at a point stands on its baseline, so the font's ascent is added to reach it
        // from the line's top.
        painter.drawText(QPoint(o.x(), o.y() + i * tip_line_height + metrics.ascent()),
                         look_.tip_lines[i]);
    }
    // The same corners as in look_region(); change the two together.
    const QRect border(QPoint(o.x() - 3, o.y() - 3), QPoint(o.x() + 54, o.y() + 74));
    const QColor edge = colour_from_bgr(colours_.tip_border);
    for (const QRect& strip : frame_strips(border)) painter.fillRect(strip, edge);
}

// ---- built-in pictures ----

QCursor RegionSelector::own_pointer() {
    // An arrow pointing at the top-left corner (the hot spot) with a small cross beside it.
    QPixmap pixmap(32, 32);
    // A new pixmap's content is undefined, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath arrow;
    arrow.moveTo(0, 0);
    arrow.lineTo(0, 16);
    arrow.lineTo(4, 12);
    arrow.lineTo(7, 19);
    arrow.lineTo(9, 18);
    arrow.lineTo(6, 11);
    arrow.lineTo(11, 11);
    arrow.closeSubpath();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawPath(arrow);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(21, 14, 21, 28);
    painter.drawLine(14, 21, 28, 21);
    painter.setPen(QPen(Qt::white, 1));
    // The white lines lie one pixel beside the black ones, so the cross stands out on dark and
    // light ground.
    painter.drawLine(22, 14, 22, 28);
    painter.drawLine(14, 22, 28, 22);
    // The painter must let go of the pixmap before the cursor is made from it.
    painter.end();
    return QCursor(pixmap, 0, 0);
}

QPixmap RegionSelector::panel_picture() {
    // A light title strip with a picture icon and the word 截图 over a blue gradient.
    QPixmap pixmap(174, 147);
    QPainter painter(&pixmap);
    QLinearGradient body(0, 0, 0, 147);
    body.setColorAt(0.0, QColor(0x4A, 0x86, 0xD8));
    body.setColorAt(1.0, QColor(0x10, 0x34, 0x7A));
    // Covers the whole pixmap, whose content is undefined until then.
    painter.fillRect(pixmap.rect(), body);
    QLinearGradient strip(0, 0, 0, 22);
    strip.setColorAt(0.0, QColor(0xF4, 0xF8, 0xFE));
    strip.setColorAt(1.0, QColor(0xC8, 0xDA, 0xF4));
    painter.fillRect(QRect(0, 0, 174, 22), strip);
    painter.fillRect(QRect(0, 22, 174, 1), QColor(0x8A, 0xA8, 0xD6));
    // The picture icon: a framed landscape with a sun.
    const QRect icon(6, 4, 18, 14);
    painter.fillRect(icon, QColor(0xFF, 0xFF, 0xFF));
    painter.setPen(QColor(0x2A, 0x4E, 0x8C));
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's size, hence the
    // smaller rectangle to stay on the icon.
    painter.drawRect(icon.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF2, 0xB8, 0x1C));
    painter.drawEllipse(QRect(16, 6, 5, 5));
    painter.setBrush(QColor(0x3C, 0x9A, 0x4A));
    const QPoint hills[] = {QPoint(7, 16), QPoint(12, 9), QPoint(16, 13), QPoint(18, 11),
                            QPoint(23, 16)};
    painter.drawPolygon(hills, 5);
    QFont title = QGuiApplication::font();
    title.setPixelSize(13);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(0x1C, 0x3C, 0x78));
    painter.drawText(QRect(30, 0, 140, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("截图"));
    painter.end();
    return pixmap;
}

// ---- the opener ----

bool open_region_selector(std::uint32_t frame_colour, std::uint32_t tip_border_colour,
                          std::uint32_t tip_text_colour) {
    // The nested loop below keeps handling events, so a second request can arrive meanwhile; it is
    // refused with the same false as a cancelled run.
    if (the_active_selector || selector_running) return false;
    selector_running = true;
    // Clears the flag on every way out. As it is declared before the selector, it is destroyed
    // after it.
    struct Running {
        ~Running() { selector_running = false; }
    } running;
    platform::ScreenCapturer capturer;
    // Freeze the screen before our window covers it.
    const QImage screen = freeze_screen(capturer);
    if (screen.isNull()) return false;
    RegionSelector selector(RegionSelectorColours{frame_colour, tip_border_colour, tip_text_colour},
                            screen);
    QEventLoop loop;
    QObject::connect(&selector, &RegionSelector::finished, &loop, &QEventLoop::quit);
    selector.begin();
    // If the selector has already finished inside begin(), the quit had no running loop to stop,
    // and exec() would wait for a signal that never comes again.
    if (!selector.is_finished()) loop.exec();
    selector.hide();
    // Whatever is captured next (the region's preview, the first frame) shows the screen
    // without the selector.
    if (screen_for_tests.isNull()) platform::settle_screen(capturer);
    // A cancelled run returns before the copy below, so the rectangle confirmed earlier is kept.
    if (!selector.result()) return false;
    selected_region = selector.selected_region();
    return true;
}

// Reading does not clear the stored rectangle, so it can be read again.
void take_selected_region(int& left, int& top, int& right, int& bottom) {
    left = selected_region.left;
    top = selected_region.top;
    right = selected_region.right;
    bottom = selected_region.bottom;
}

RegionRect take_selected_region() { return selected_region; }

// The flag also covers the time before the window shows and after it hides; the pointer covers a
// selector started directly with begin().
bool region_selector_open() { return selector_running || !the_active_selector.isNull(); }

RegionSelector* active_region_selector() { return the_active_selector.data(); }

// A null image brings back the real screen grabs.
void set_region_selector_screen_for_tests(const QImage& screen) { screen_for_tests = screen; }

}  // namespace frames
