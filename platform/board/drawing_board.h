#pragma once
// The drawing board: a widget with two layers. The image layer is what drawing commands change;
// the screen layer is what is shown (selection handles and focus rectangles go on the screen only,
// and an invalidate or a whole-board copy resets the screen from the image). Off-screen work
// boards are the same class, never shown. Thread: the UI thread only.
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>

namespace platform {

class DrawingBoard : public QWidget {
    Q_OBJECT
public:
    explicit DrawingBoard(QWidget* parent = nullptr);
    ~DrawingBoard() override;

    // Drawing state the programs set as board properties. Colours are 0x00BBGGRR.
    int pen_width() const { return pen_width_; }
    void set_pen_width(int width);
    std::uint32_t pen_colour() const { return pen_colour_; }
    void set_pen_colour(std::uint32_t colour);
    std::uint32_t brush_colour() const { return brush_colour_; }
    void set_brush_colour(std::uint32_t colour);
    std::uint32_t text_colour() const { return text_colour_; }
    void set_text_colour(std::uint32_t colour);
    int font_size() const { return font_size_; }
    void set_font_size(int points);
    // Board font: its pixel size follows font_size at 96 dpi, whatever the screen says.
    QFont board_font() const;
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void resize_layers(int width, int height);

    int pen_width_ = 1;
    std::uint32_t pen_colour_ = 0;
    std::uint32_t brush_colour_ = 0xFFFFFF;
    std::uint32_t text_colour_ = 0;
    int font_size_ = 9;
    std::uint32_t background_colour_ = 0xFFFFFF;
    bool auto_redraw_ = false;
    QImage background_picture_;
    QImage image_;
    QImage screen_;
};

}  // namespace platform
