#pragma once
// A main window's board pieces for tests: a 568 x 387 main board at (0, 29) in a window, its
// three grips, the five work boards, and an empty shape list; all undone on destruction.
#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/panel/panel_state_owner.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/tool_state_owner.h"
#include "board/work_boards.h"
#include "platform/board/colour.h"
#include "platform/board/drawing_board.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace board_test {

inline constexpr std::uint32_t red = 0x0000FF;
inline constexpr std::uint32_t green = 0x00FF00;
inline constexpr std::uint32_t blue = 0xFF0000;
inline constexpr std::uint32_t white = 0xFFFFFF;
inline constexpr std::uint32_t black = 0x000000;

// Pixel (x, y) of a layer as 0x00BBGGRR.
inline std::uint32_t pixel(const QImage& image, int x, int y) {
    return platform::bgr_from_colour(QColor(image.pixel(x, y)));
}

// A picture of one colour.
inline QImage solid_picture(int width, int height, std::uint32_t colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(platform::colour_from_bgr(colour));
    return image;
}

inline platform::Picture share(const QImage& image) {
    return std::make_shared<const QImage>(image);
}

struct Boards {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    platform::DrawingBoard* main = nullptr;
    QLabel* grips[3] = {};

    Boards() {
        window->resize(650, 500);
        main = new platform::DrawingBoard(window.get());
        main->move(0, 29);
        main->set_board_size(568, 387);
        main->clear();
        for (QLabel*& grip : grips) {
            grip = new QLabel(window.get());
            grip->resize(8, 8);
            grip->hide();
        }
        board::set_main_board(main);
        board::set_board_grips(grips[0], grips[1], grips[2]);
        board::make_work_boards(*main);
        reset_state();
    }
    ~Boards() {
        reset_state();
        board::set_main_board(nullptr);
        board::set_board_grips(nullptr, nullptr, nullptr);
        board::set_text_box(nullptr);
    }
    static void reset_state() {
        board::owned_shape_state().shape_list.clear();
        board::owned_shape_state().selected_shape = 0;
        board::selection_state_for_tests().selected_rect = {};
        board::selection_state_for_tests().handle_rects = {};
        board::selection_state_for_tests().handles_shown = false;
        board::owned_tool_state().grip_drag = 0;
        board::owned_tool_state().polygon_open = false;
    }
};

// A shape of a kind with bounds, a solid black outline and a solid fill.
inline board::ShapeRecord shape(board::ShapeKind kind, board::Rect bounds,
                                std::uint32_t fill = white, int brush_type = 1) {
    board::ShapeRecord record;
    record.kind = kind;
    record.bounds = bounds;
    record.style.pen_type = 1;
    record.style.pen_width = 1;
    record.style.draw_mode = 12;
    record.style.brush_type = brush_type;
    record.style.brush_colour = fill;
    record.style.text_back_colour = platform::transparent_text_background;
    return record;
}

inline board::ShapeRecord picture_shape(const QImage& image, board::Rect bounds,
                                        int transparent = 0) {
    board::ShapeRecord record;
    record.kind = board::ShapeKind::picture;
    record.bounds = bounds;
    record.picture = share(image);
    record.points.front() = board::Point(transparent, 0);
    return record;
}

}  // namespace board_test
