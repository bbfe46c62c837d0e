#include "board/tools/board_mouse.h"

#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/panel/panel_hooks.h"
#include "board/panel/panel_state.h"
#include "board/panel/toolbar.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/board_cursors.h"
#include "board/tools/board_grips.h"
#include "board/tools/polygon_tool.h"
#include "board/tools/shape_drag.h"
#include "board/tools/spray_eraser.h"
#include "board/tools/text_tool.h"
#include "board/tools/tool_state_owner.h"
#include "board/work_boards.h"
#include "platform/board/colour.h"
#include "platform/ui/key_state.h"
#include "platform/ui/message_box.h"

#include <QCursor>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace board {

namespace {

// This unit is one of the shapes' owners.
ShapeState& shapes = owned_shape_state();

// This unit is one of the tool state's owners.
ToolState& tools = owned_tool_state();

constexpr int picker_button = 11;

bool is_drawing_tool(Tool tool) {
    return tool == Tool::freehand || tool == Tool::line || tool == Tool::rectangle ||
           tool == Tool::ellipse || tool == Tool::polygon || tool == Tool::arrow ||
           tool == Tool::spray;
}

bool is_drag_shape_tool(Tool tool) { return drag_shape_kind(tool).has_value(); }

// Qt goes on reporting positions beyond the board while the button is held: bands stop at its
// edges (a band's right and bottom are exclusive, so they may reach the board's width).
Point clamped_to_board(int x, int y) {
    const platform::DrawingBoard* main = main_board();
    if (!main) return Point(x, y);
    return Point(std::clamp(x, 0, main->width()), std::clamp(y, 0, main->height()));
}

Rect band_between(Point a, Point b) { return Rect{a.x(), a.y(), b.x(), b.y()}.normalised(); }

void show_position(int x, int y) {
    set_board_status_text(0, QStringLiteral("x:%1 y:%2").arg(x).arg(y));
}

// The common end of a press.
void press_common_end(int x, int y) {
    if (!text_box_shown()) {
        snapshot_board();
    } else {
        text_box_press(x, y);
    }
    // The canvas keeps the attributes of the last shape a redraw drew: previews take those the
    // shape will be made with.
    if (main_board()) apply_shape_style(style_from_board());
    tools.mouse_state = 1;
    tools.polygon_open = false;
}

void select_press(int x, int y, int key_state) {
    if (key_state == platform::key_ctrl) {
        // The drag that follows cuts a piece out, even over a shape.
        shapes.selected_shape = 0;
        board_set_cursor(BoardCursor::cross);
        press_common_end(x, y);
        return;
    }
    if (const int hit = shape_at_point(x, y)) {
        shapes.selected_shape = hit;
        redraw_board(1);
        const ShapeRecord& shape = shapes.shape_list.at(hit);
        set_selected_rect(shape.bounds);
        draw_selection_handles();
        if (panel_loaded() && shape.kind != ShapeKind::picture) call_show_shape_in_panel(shape);
        tools.mouse_state = 1;
        return;
    }
    tools.drag_part = board_cursor_for_handle(x, y);
    if (tools.drag_part != 0) {
        tools.mouse_state = 1;
        if (shapes.selected_shape >= 1 && shapes.selected_shape <= shapes.shape_list.count()) {
            ShapeRecord& shape = shapes.shape_list.at(shapes.selected_shape);
            shape.bounds2 = shape.bounds;
        }
        return;
    }
    shapes.selected_shape = 0;
    if (selection_state().handles_shown) {
        if (platform::DrawingBoard* main = main_board()) main->invalidate();
        selection_handles_removed();
    }
    if (panel_loaded()) call_sync_properties_panel();
    press_common_end(x, y);
}

// The band of the text and crop tools: drawn a second time, the old one goes.
void move_focus_band(int x, int y) {
    if (tools.rubber_band.right != 0) draw_rubber_band();
    tools.rubber_band = band_between(tools.last_point, clamped_to_board(x, y));
    draw_rubber_band();
}

void move_select(int x, int y) {
    const Point p = clamped_to_board(x, y);
    if (p.x() == tools.last_point.x() || p.y() == tools.last_point.y()) return;
    restore_board_from_back_buffer();
    tools.rubber_band = band_between(tools.last_point, p);
    draw_rubber_band();
}

void preview_line(int x, int y, int key_state) {
    platform::DrawingBoard& canvas = *work_boards().board_canvas;
    const Point from = tools.last_point;
    if (key_state == platform::key_shift) {
        const int ax = std::abs(x - from.x());
        const int ay = std::abs(y - from.y());
        if (ax > ay) {
            canvas.line(from.x(), from.y(), x, from.y());
        } else if (ax < ay) {
            canvas.line(from.x(), from.y(), from.x(), y);
        }
    } else {
        canvas.line(from.x(), from.y(), x, y);
    }
}

void preview_box(int x, int y, int key_state) {
    platform::DrawingBoard& canvas = *work_boards().board_canvas;
    Point to(x, y);
    if (key_state == platform::key_shift) {
        const int s = ((x - tools.last_point.x()) + (y - tools.last_point.y())) / 2;
        tools.aux_point = tools.last_point + Point(s, s);
        to = tools.aux_point;
    }
    if (tools.current_tool == Tool::ellipse) {
        canvas.ellipse(tools.last_point.x(), tools.last_point.y(), to.x(), to.y());
    } else if (panel_state().round_rect) {
        canvas.round_rectangle(tools.last_point.x(), tools.last_point.y(), to.x(), to.y(),
                               panel_state().corner_w, panel_state().corner_h);
    } else {
        canvas.rectangle(tools.last_point.x(), tools.last_point.y(), to.x(), to.y());
    }
}

void preview_arrow(int x, int y) {
    platform::DrawingBoard& canvas = *work_boards().board_canvas;
    canvas.line(tools.last_point.x(), tools.last_point.y(), x, y);
    draw_arrow(canvas, tools.last_point.x(), tools.last_point.y(), x - tools.last_point.x(), y - tools.last_point.y());
}

// A move with a press in progress; false when the move wrote its own status text.
bool move_while_pressed(int x, int y, int key_state) {
    const Tool tool = tools.current_tool;
    if (tool == Tool::freehand) {
        freehand_move(x, y);
    } else if (tool == Tool::polygon) {
        polygon_move(x, y);
    } else if (is_drag_shape_tool(tool)) {
        if (!work_boards().board_canvas) return true;
        board_restore_background();
        if (tool == Tool::line) {
            preview_line(x, y, key_state);
        } else if (tool == Tool::arrow) {
            preview_arrow(x, y);
        } else {
            preview_box(x, y, key_state);
        }
        present_canvas();
    } else if (tool == Tool::text || tool == Tool::crop) {
        if (tools.drag_part == 0) {
            move_focus_band(x, y);
        } else if (tool == Tool::text) {
            text_box_drag(x, y);
        }
    } else if (tool == Tool::spray) {
        tools.aux_point = Point(x, y);
    } else if (tool == Tool::select) {
        if (shapes.selected_shape == 0) {
            move_select(x, y);
        } else {
            shape_drag_update(x, y, key_state);
            return false;
        }
    }
    return true;
}

void show_picked_colour_at(int x, int y) {
    const platform::DrawingBoard* main = main_board();
    if (!main || !main->screen().rect().contains(x, y)) return;
    call_show_picked_colour(platform::bgr_from_colour(QColor(main->screen().pixel(x, y))));
}

// The pointer with no press in progress.
void set_idle_cursor(int x, int y, int key_state) {
    const Tool tool = tools.current_tool;
    if (tool == Tool::select) {
        if (shape_at_point(x, y) != 0) {
            board_set_cursor(key_state == platform::key_ctrl ? BoardCursor::cross
                                                             : BoardCursor::move);
        } else if (shapes.selected_shape == 0 || board_cursor_for_handle(x, y) == 0) {
            board_set_cursor(BoardCursor::cross);
        }
    } else if (tool == Tool::text) {
        if (board_cursor_for_handle(x, y) == 0) board_set_cursor(BoardCursor::cross);
    } else if (tool == Tool::crop) {
        board_set_cursor(BoardCursor::cross);
    } else if (tool == Tool::picker) {
        board_set_cursor(BoardCursor::picker);
        show_picked_colour_at(x, y);
    } else if (is_drawing_tool(tool)) {
        board_set_cursor(BoardCursor::drawing);
    }
}

// The select band's area becomes a picture shape, cut out of every shape under it.
void cut_band_into_picture(const Rect& band) {
    platform::DrawingBoard* main = main_board();
    if (!main || !work_boards().scratch_board) return;
    const int w = band.width();
    const int h = band.height();
    if (!work_boards().scratch_board->set_board_size(w, h)) return;
    main->copy_screen_area_to(*work_boards().scratch_board, band.left, band.top, w, h, 0, 0);
    const platform::Picture picture = platform::load_picture(work_boards().scratch_board->image_bmp());
    if (!picture) return;

    main->clear_area(band.left, band.top, w, h);
    // The hole stays under the piece when it is moved.
    snapshot_board();
    work_boards().scratch_board->copy_area_to(*main, 0, 0, w, h, band.left, band.top);
    main->update();

    ShapeRecord shape;
    shape.kind = ShapeKind::picture;
    shape.bounds = band;
    shape.picture = picture;
    shape.points.front().setX(static_cast<int>(main->background_colour()));
    shapes.shape_list.append(shape);
    set_selected_rect(band);
    draw_selection_handles();
    cut_area_from_shapes(band, 0);
    shapes.selected_shape = shapes.shape_list.count();
}

void select_release() {
    if (shapes.selected_shape >= 1 && shapes.selected_shape <= shapes.shape_list.count()) {
        ShapeRecord& shape = shapes.shape_list.at(shapes.selected_shape);
        shape.bounds = shape.bounds.normalised();
        set_selected_rect(shape.bounds);
        redraw_board(0);
        draw_selection_handles();
        return;
    }
    if (tools.rubber_band.right == 0) return;
    draw_rubber_band();
    const Rect band = tools.rubber_band;
    if (std::abs(band.width()) > 1 && std::abs(band.height()) > 1) cut_band_into_picture(band);
    tools.rubber_band.right = 0;
}

// A line, arrow, rectangle or ellipse from the press point to (x, y).
void make_drag_shape(int x, int y) {
    if (!is_drag_shape_tool(tools.current_tool)) return;
    const bool directed = tools.current_tool == Tool::line || tools.current_tool == Tool::arrow;
    ShapeRecord shape;
    shape.kind = *drag_shape_kind(tools.current_tool);
    Rect b{tools.last_point.x(), tools.last_point.y(), x, y};
    if (b.left > b.right) {
        std::swap(b.left, b.right);
        if (directed) shape.points.front().setX(1);
    }
    if (b.top > b.bottom) {
        std::swap(b.top, b.bottom);
        if (directed) shape.points.front().setY(1);
    }
    if (tools.current_tool == Tool::rectangle && panel_state().round_rect) {
        shape.points.front() = Point(panel_state().corner_w, panel_state().corner_h);
    }
    shape.bounds = b;
    shape.style = style_from_board();
    shapes.shape_list.append(shape);
}

// The shapes as the board cropped to band shows them: each moves with the band's top-left to
// (0, 0); a frame backdrop is cut to the band as the frames are (what it leaves uncovered takes
// the canvas's background), so that it keeps covering the board from its top-left.
void crop_shapes(const Rect& band) {
    const int w = band.width();
    const int h = band.height();
    const platform::DrawingBoard* canvas = work_boards().board_canvas.data();
    const std::uint32_t fill = canvas ? canvas->background_colour() : 0xFFFFFFu;
    for (ShapeRecord& shape : shapes.shape_list) {
        if (!shape.is_frame_backdrop()) {
            move_shape_by(shape, -band.left, -band.top);
            continue;
        }
        if (!shape.picture || !work_boards().scratch_board || !work_boards().scratch_board->set_board_size(w, h)) continue;
        // Drawn as a board draws it, so that it shows the pixels it showed.
        work_boards().scratch_board->image().fill(platform::colour_from_bgr(fill));
        const Rect& b = shape.bounds;
        work_boards().scratch_board->draw_picture(*shape.picture, b.left - band.left, b.top - band.top, b.width(),
                                    b.height());
        shape.picture = std::make_shared<const QImage>(work_boards().scratch_board->image().copy());
        shape.bounds = Rect{0, 0, w, h};
    }
}

void crop_release() {
    if (tools.rubber_band.right == 0) return;
    // A band too small to crop to is forgotten too, so that no later drag draws it again.
    draw_rubber_band();
    const Rect band = tools.rubber_band;
    const int w = band.width();
    const int h = band.height();
    if (w <= 1 || h <= 1) {
        tools.rubber_band.right = 0;
        return;
    }
    platform::DrawingBoard* main = main_board();
    const int answer = platform::message_box(QStringLiteral("确定剪裁图片吗？"),
                                             platform::mb_yes_no | platform::mb_icon_question,
                                             QString(), main ? main->window() : nullptr);
    if (answer != platform::answer_yes || !main) {
        tools.rubber_band.right = 0;
        return;
    }
    main->set_board_size(w, h);
    resize_board_canvases();
    // Before the frames: the frame routine may show the current frame again, as a backdrop
    // that is cropped already.
    crop_shapes(band);
    call_crop_all_frames();
    tools.rubber_band = Rect{};
    // The board then shows what it showed inside the band, and a later redraw the same.
    board_size_changed();
    hide_board_grips();
}

void picker_release() {
    if (!panel_state().colour_picked) return;
    call_apply_picked_colour();
    if (QAbstractButton* button = toolbar_button(tools.previous_tool)) button->setChecked(true);
    if (QAbstractButton* button = toolbar_button(picker_button)) button->setChecked(false);
    toolbar_click(tools.previous_tool);
}

// A timer's ticks run the handler, however often the board's input is attached.
void connect_tick_once(platform::RuntimeTimer* timer, void (*handler)()) {
    if (!timer || timer->property("board_tick").toBool()) return;
    timer->setProperty("board_tick", true);
    QObject::connect(timer, &platform::RuntimeTimer::tick, timer, handler);
}

}  // namespace

bool text_box_shown() {
    const QWidget* box = text_box();
    return box && box->isVisibleTo(box->window());
}

void draw_rubber_band() {
    platform::DrawingBoard* main = main_board();
    if (!main) return;
    const Rect& b = tools.rubber_band;
    main->screen_focus_rect(QRect(b.left, b.top, b.right - b.left, b.bottom - b.top));
}

void board_left_down(int x, int y, int key_state) {
    tools.last_point = Point(x, y);
    const Tool tool = tools.current_tool;
    if (tool == Tool::freehand) {
        freehand_press(x, y);
    } else if (tool == Tool::polygon) {
        // A press while a polygon is being built only moves last_point.
        if (tools.mouse_state == 1) return;
        polygon_press(x, y);
    } else if (tool == Tool::spray) {
        spray_press(x, y);
    } else if (tool == Tool::select) {
        select_press(x, y, key_state);
        return;
    } else if (tool == Tool::text) {
        if (text_press_on_shape(x, y)) return;
    }
    press_common_end(x, y);
}

void board_mouse_move(int x, int y, int key_state) {
    if (tools.current_tool == Tool::eraser) {
        // The square follows the pointer; no status text.
        eraser_board_move(x, y);
        return;
    }
    if (tools.mouse_state > 0) {
        if (!move_while_pressed(x, y, key_state)) return;
    } else {
        set_idle_cursor(x, y, key_state);
    }
    show_position(x, y);
}

void board_left_up(int x, int y, int key_state) {
    (void)key_state;
    tools.drag_part = 0;
    const Tool tool = tools.current_tool;
    if (tool == Tool::polygon) {
        polygon_release(x, y);
        return;
    }
    if (tool == Tool::select) {
        select_release();
    } else if (tools.polygon_open) {
        tools.polygon_open = false;
        if (tool == Tool::freehand) {
            make_freehand_shape();
        } else {
            make_drag_shape(x, y);
        }
    } else if (tool == Tool::text) {
        text_release();
    } else if (tool == Tool::crop) {
        crop_release();
    } else if (tool == Tool::spray) {
        spray_release();
    } else if (tool == Tool::picker) {
        picker_release();
    }
    tools.mouse_state = 0;
}

void board_right_down(int x, int y, int key_state) {
    (void)key_state;
    // A press in progress, or a polygon whose pointer rests on its last vertex: finish it
    // rather than open the menu over it.
    if (tools.mouse_state >= 1) {
        if (tools.polygon_open) finish_polygon_shape();
    } else {
        shapes.effect_position = Point(x, y);
        if (QMenu* menu = popup_menu()) menu->popup(QCursor::pos());
    }
    tools.mouse_state = 0;
}

void connect_board_mouse(platform::DrawingBoard& board) {
    QObject::connect(&board, &platform::DrawingBoard::left_pressed, &board, &board_left_down);
    QObject::connect(&board, &platform::DrawingBoard::mouse_moved, &board, &board_mouse_move);
    QObject::connect(&board, &platform::DrawingBoard::left_released, &board, &board_left_up);
    QObject::connect(&board, &platform::DrawingBoard::right_pressed, &board, &board_right_down);
}

void attach_board_input() {
    if (platform::DrawingBoard* main = main_board()) connect_board_mouse(*main);
    attach_text_box_keys(text_box());
    attach_eraser_square(eraser_square());
    connect_tick_once(spray_timer(), &spray_tick);
    connect_tick_once(eraser_timer(), &eraser_tick);
}

}  // namespace board
