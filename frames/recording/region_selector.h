#pragma once
// The full-screen region selector: a borderless window over a frozen picture of the screen on
// which the user draws a rectangle, adjusts it with eight handles, the arrow keys or by dragging
// it, and confirms it with a double-click inside it or Enter. The confirmed rectangle goes back
// to the caller and its pixels to the clipboard. An information panel shows the colour of the
// pixel under the pointer and hints; while the button is held a tip beside the pointer shows the
// rectangle's corner and size and the pointer's position.
//
// Only what changed is painted: every state change invalidates the old and the new frame,
// handles and tip, never the whole screen.
//
// The selection, the zones, the tip, the nudges and the result are in the screen's device
// pixels (the frozen picture's); on a scaled screen the window covers the screen in Qt's logical
// pixels, draws the frozen picture one to one on the device pixels and converts the pointer.
//
// Thread: the user-interface thread only.
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

namespace Ui { class RegionSelector; }

namespace frames {

// A rectangle in screen pixels; right and bottom are the last column and row inside it.
struct RegionRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const RegionRect&) const = default;
};

// Colours as 0x00BBGGRR.
struct RegionSelectorColours {
    std::uint32_t frame = 0x000000FF;
    std::uint32_t tip_border = 0x00000000;
    std::uint32_t tip_text = 0x0000FF00;
};

// Zones of the selection under the pointer; 0 is outside, 9 the inside.
enum RegionZone : int {
    zone_none = 0,
    zone_top_left = 1,
    zone_top = 2,
    zone_top_right = 3,
    zone_left = 4,
    zone_right = 5,
    zone_bottom_left = 6,
    zone_bottom = 7,
    zone_bottom_right = 8,
    zone_inside = 9,
};

class RegionSelector : public QWidget {
    Q_OBJECT
public:
    // frozen_screen is the picture the selector shows and copies from; its size is the screen's.
    RegionSelector(const RegionSelectorColours& colours, const QImage& frozen_screen,
                   QWidget* parent = nullptr);
    ~RegionSelector() override;

    // Shows the window over the screen and brings the panel in (sliding when asked, else placed
    // at once). Returns at once; finished() tells when the selector has ended.
    void begin(bool slide_panel = true);
    bool is_finished() const { return finished_; }
    bool result() const { return result_; }
    RegionRect selected_region() const { return selected_region_; }

    // What the selector shows now (for the opener's checks and for tests).
    RegionRect selection() const { return selection_; }
    bool has_selection() const { return has_selection_; }
    bool pressing() const { return pressing_; }
    int zone() const { return zone_; }
    // The zone under a point for the current (normalised) selection, without grabbing it.
    int zone_at(QPoint point) const;
    QWidget* info_panel() const;
    QStringList panel_lines() const;
    bool drag_tip_visible() const { return look_.tip; }
    QPoint drag_tip_origin() const { return look_.tip_origin; }
    QStringList drag_tip_lines() const { return look_.tip_lines; }
    const QImage& frozen_screen() const { return frozen_screen_; }
    // The selector's own pointer: 32 x 32 with its hot spot at the top-left corner.
    static QCursor own_pointer();
    // The built-in 174 x 147 background of the information panel.
    static QPixmap panel_picture();

signals:
    void finished(bool result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the overlay shows; painting draws exactly this, so that the invalidated areas always
    // cover the difference between two looks.
    struct OverlayLook {
        bool frame = false;
        QRect box;  // the normalised selection, right and bottom inclusive
        bool tip = false;
        QPoint tip_origin;
        QStringList tip_lines;
        bool operator==(const OverlayLook&) const = default;
    };

    // Handlers.
    void left_button_down(QPoint point);
    void pointer_moved(QPoint point);
    void left_button_up(QPoint point);
    void overlay_hit_test_cursor(QPoint point);
    void apply_zone_drag(QPoint point);
    void overlay_cancel_selection();
    void overlay_confirm_selection();
    void nudge_selection(int dx, int dy);
    void dodge_pointer(QPoint point);
    void slide_panel_step();
    void end_selector();

    // Device pixels (the frozen picture's) and the window's logical ones.
    QSize logical_screen_size() const;
    QPoint physical(QPointF logical) const;
    QRect physical(const QRect& logical) const;
    QRect logical(const QRect& physical) const;

    // Drawing.
    void selector_prepare_panel();
    void overlay_repaint(QPainter& painter, const QRegion& region);
    void selector_draw_drag_tip(QPainter& painter);
    void selector_draw_info_panel(QPainter& painter);
    void set_pointer_for_zone(int zone);
    void invalidate_overlay();
    void redraw_info_panel();
    OverlayLook current_look() const;
    QRegion look_region(const OverlayLook& look) const;
    bool pointer_over_panel(QPoint point) const;

    std::unique_ptr<Ui::RegionSelector> ui_;
    RegionSelectorColours colours_;

    // Selector state.
    RegionRect selection_{-5, -5, -5, -5};
    bool has_selection_ = false;
    bool pressing_ = false;
    bool grabbed_ = false;
    int zone_ = zone_none;
    QPoint press_point_;
    QPoint press_origin_;
    bool cancelled_while_pressing_ = false;
    bool result_ = false;
    RegionRect selected_region_;
    // The eight handle squares of the normalised selection, zones 1 to 8 in order.
    std::array<QRect, 8> handles_{};

    // Resources held while the window lives.
    QImage frozen_screen_;
    // Device pixels per logical pixel of the screen.
    qreal pixel_ratio_ = 1.0;
    QPixmap panel_picture_;
    QFont gui_font_;
    QCursor own_pointer_;
    Qt::CursorShape pointer_shape_ = Qt::BitmapCursor;

    OverlayLook look_;
    QStringList panel_lines_shown_;
    QPoint last_pointer_{-1, -1};
    QTimer slide_timer_;
    int slide_steps_left_ = 0;
    bool finished_ = false;
};

// Freezes the screen, runs the selector as a modal window and returns true when the user
// confirmed a rectangle; the rectangle is then kept for take_selected_region() and its pixels
// are on the clipboard. Leaving without a rectangle returns false and changes neither. Returns
// false at once when the screen cannot be captured (no X display and no picture set for tests)
// or a selector is already open.
bool open_region_selector(std::uint32_t frame_colour, std::uint32_t tip_border_colour,
                          std::uint32_t tip_text_colour);
// The rectangle confirmed last (all 0 before any).
void take_selected_region(int& left, int& top, int& right, int& bottom);
RegionRect take_selected_region();
// True from the moment a selector is asked for until it has gone and the screen it covered has
// settled; hot keys do nothing meanwhile.
bool region_selector_open();
// The selector on the screen, or null.
RegionSelector* active_region_selector();
// Tests without an X display: the picture open_region_selector freezes instead of the screen.
// A null image goes back to capturing the screen.
void set_region_selector_screen_for_tests(const QImage& screen);

}  // namespace frames
