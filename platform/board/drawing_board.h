#pragma once
// The drawing board: a widget with two layers. The image layer is what drawing commands change;
// the screen layer is what is shown (selection handles and focus rectangles go on the screen only,
// and an invalidate or a whole-board copy resets the screen from the image). Off-screen work
// boards are the same class, never shown. Thread: the UI thread only.
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

namespace raster {
class Coverage;
}

// A picture that shapes draw: shared by every copy of a shape, freed with the last holder.
using Picture = std::shared_ptr<const QImage>;
// Loads picture bytes (BMP, JPEG, PNG, GIF, TIFF); null when they are not a picture.
Picture load_picture(QByteArrayView bytes);

// The board's font as the programs describe it.
struct BoardFont {
    int angle = 0;  // tenths of a degree, counter-clockwise
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    int size = 9;  // points at 96 dpi
    QString face = QStringLiteral("宋体");
    bool operator==(const BoardFont&) const = default;
};

// The attributes a board draws with, in the order a shape's style lists them; a shape keeps
// its own copy and hands it back to the board before it is drawn. Colours are 0x00BBGGRR. A
// value: all zero but the font (a board starts from its own defaults, see DrawingBoard).
struct DrawingState {
    int draw_unit = 0;
    int pen_type = 0;
    int draw_mode = 0;
    int pen_width = 0;
    std::uint32_t pen_colour = 0;
    int brush_type = 0;
    std::uint32_t brush_colour = 0;
    std::uint32_t text_colour = 0;
    std::uint32_t text_back_colour = 0;  // 0xFF000000: transparent
    BoardFont font;
    bool operator==(const DrawingState&) const = default;
};

// The font a board draws a description with (no angle), at 96 dpi, never antialiased.
QFont qfont_from_board_font(const BoardFont& font);

class DrawingBoard : public QWidget {
    Q_OBJECT
public:
    explicit DrawingBoard(QWidget* parent = nullptr);
    ~DrawingBoard() override;

    // Every drawing attribute at once. Setting them goes through the single setters, font
    // first, so a value out of its range is ignored as there.
    const DrawingState& drawing_state() const { return state_; }
    void set_drawing_state(const DrawingState& state);

    // Drawing state the programs set as board properties. Colours are 0x00BBGGRR.
    int pen_width() const { return state_.pen_width; }
    void set_pen_width(int width);
    std::uint32_t pen_colour() const { return state_.pen_colour; }
    void set_pen_colour(std::uint32_t colour);
    std::uint32_t brush_colour() const { return state_.brush_colour; }
    void set_brush_colour(std::uint32_t colour);
    std::uint32_t text_colour() const { return state_.text_colour; }
    void set_text_colour(std::uint32_t colour);
    int font_size() const { return state_.font.size; }
    void set_font_size(int points);
    // Board font (face, bold, italic, underline, strike-out; no angle): its pixel size follows
    // font_size at 96 dpi, whatever the screen says; never antialiased.
    QFont board_font() const;
    // The whole font description; its size is font_size().
    BoardFont font() const;
    void set_font(const BoardFont& font);

    // GDI-like drawing state. Setters ignore values outside their ranges.
    // Draw unit: 0 pixels, 1 0.1 mm, 2 0.01 mm, 3 0.01 inch, 4 0.001 inch, 5 1/1440 inch (96 dpi;
    // the metric and English units have y pointing up). It scales the shape primitives only.
    int draw_unit() const { return state_.draw_unit; }
    void set_draw_unit(int unit);
    // Pen type: 0 none, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot, 6 inside frame.
    int pen_type() const { return state_.pen_type; }
    void set_pen_type(int type);
    // Brush type: 0 none, 1 solid, 2-7 the six hatches, 8-55 the named 8x8 patterns.
    int brush_type() const { return state_.brush_type; }
    void set_brush_type(int type);
    // Draw mode: the ROP2 code minus one (0 black … 12 copy pen … 15 white).
    int draw_mode() const { return state_.draw_mode; }
    void set_draw_mode(int mode);
    // Text background; transparent_text_background (0xFF000000) means none. The gaps of dashed
    // pens, hatches and patterns follow it too.
    std::uint32_t text_back_colour() const { return state_.text_back_colour; }
    void set_text_back_colour(std::uint32_t colour);

    // Shape primitives, in draw units, applied to the image and the screen. Lines omit their end
    // pixel; rectangles and ellipses cover left..right-1 and top..bottom-1; outline and fill are
    // composed once per pixel under the draw mode.
    void line(int x1, int y1, int x2, int y2);
    void rectangle(int left, int top, int right, int bottom);
    void round_rectangle(int left, int top, int right, int bottom, int corner_width,
                         int corner_height);
    void ellipse(int left, int top, int right, int bottom);
    void polygon(const std::vector<QPoint>& points);
    // Text with its cell's top-left at (x, y), in text colour on the text background; ignores the
    // draw mode. The position and the font height are in draw units, like the shapes'. Each line
    // of a text holding line breaks goes one cell height below the one before.
    void text_out(int x, int y, const QString& text);
    // A picture stretched nearest-neighbour to width x height at (x, y), in pixels; pixels of the
    // transparent colour (0x00BBGGRR) are left out. Ignores the draw mode.
    void draw_picture(const QImage& picture, int x, int y, int width, int height,
                      std::optional<std::uint32_t> transparent = std::nullopt);
    // Fills an area (pixels) with the background colour.
    void clear_area(int x, int y, int width, int height);
    // One pixel (x, y in pixels) in a colour, on the image and the screen; ignores the draw
    // mode; a pixel off the board is left out.
    void set_pixel(int x, int y, std::uint32_t colour);
    // Copies an area (pixels) of this board's image onto target's image (and screen) at
    // (dx, dy). Target may be this board.
    void copy_area_to(DrawingBoard& target, int x, int y, int width, int height, int dx,
                      int dy) const;
    // The same from what this board shows (its screen layer, marks included).
    void copy_screen_area_to(DrawingBoard& target, int x, int y, int width, int height, int dx,
                             int dy) const;
    // Whole-board copy: target's image becomes this board's image at (0, 0) and its screen is
    // reset from it.
    void copy_to(DrawingBoard& target) const;

    // Screen-only marks (selection handles, rubber bands): drawn on what is shown, gone at the
    // next invalidate or whole-board copy. In pixels, whatever the draw unit.
    // screen_rectangle is a rectangle with the current pen, brush and draw mode;
    // screen_focus_rect inverts every other pixel of the rectangle's frame, so a second call
    // takes it away again.
    void screen_rectangle(int left, int top, int right, int bottom);
    void screen_focus_rect(const QRect& rect);

    // The image layer, and what is shown, as 24-bit BMP bytes (empty for a 0-sized board).
    QByteArray image_bmp() const;
    QByteArray screen_bmp() const;
    std::uint32_t background_colour() const { return background_colour_; }
    // Changing the background clears the board to it.
    void set_background_colour(std::uint32_t colour);
    bool auto_redraw() const { return auto_redraw_; }
    void set_auto_redraw(bool on) { auto_redraw_ = on; }

    // A run-time copy: a new board with this board's properties and size, same parent, never shown.
    std::unique_ptr<DrawingBoard> make_copy() const;

    // Board size (the widget's size); sides must lie in 0..16384, other sizes are refused.
    bool set_board_size(int width, int height);

    // Clears the image to the background colour, revealing the background picture if any.
    void clear();
    // The background picture, drawn at (0, 0) under the image; empty bytes remove it.
    bool set_background_picture(const QByteArray& picture_bytes);

    // The two layers. Drawing on image() does not show until invalidate().
    QImage& image() { return image_; }
    const QImage& image() const { return image_; }
    QImage& screen() { return screen_; }
    const QImage& screen() const { return screen_; }
    // Resets the screen from the image and repaints.
    void invalidate();

    // Pointer input in board pixels with the key state (1 Ctrl, 2 Shift, 4 Alt). A move to the
    // integer position of the previous pointer event (move, press or release) is dropped: the
    // server reports sub-pixel moves that the board cannot tell apart. Children that pass their
    // pointer events on (the eraser square) call these with positions mapped to the board.
    void deliver_left_press(int x, int y, int key_state);
    void deliver_move(int x, int y, int key_state);
    void deliver_left_release(int x, int y, int key_state);
    void deliver_right_press(int x, int y, int key_state);

signals:
    void left_pressed(int x, int y, int key_state);
    void mouse_moved(int x, int y, int key_state);
    void left_released(int x, int y, int key_state);
    void right_pressed(int x, int y, int key_state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void resize_layers(int width, int height);
    // Combines a figure once per pixel under the draw mode, onto the screen and, unless
    // screen_only, the image.
    void compose(const raster::Coverage& coverage, bool screen_only);
    void copy_layer_area_to(const QImage& source, DrawingBoard& target, int x, int y, int width,
                            int height, int dx, int dy) const;
    bool opaque_back() const;

    // A new board's defaults: pixels, a solid pen one pixel wide in black, copy-pen mode, a
    // solid white brush, black text on no background.
    DrawingState state_{0, 1, 12, 1, 0, 1, 0xFFFFFF, 0, 0xFF000000u, BoardFont{}};
    std::uint32_t background_colour_ = 0xFFFFFF;
    bool auto_redraw_ = false;
    QImage background_picture_;
    QImage image_;
    QImage screen_;
    std::optional<QPoint> last_pointer_;
};

}  // namespace platform
