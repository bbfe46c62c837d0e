/*
 * Holds the board's single ShapeState and the operations on its records and list. Shape and point
 * numbers are 1-based and become vector indices only after a range check. The list knows nothing
 * of the selection: the backdrop and replace routines correct selected_shape themselves, and
 * callers of the list's own methods must do the same.
 */
#include "board/shapes/shape_state_owner.h"

#include "board/main_board.h"
#include "board/work_boards.h"
#include "platform/sys/fault.h"

#include <algorithm>
#include <utility>

namespace board {

namespace {

ShapeState shapes;

}  // namespace

const ShapeState& shape_state() { return shapes; }

// Other units bind this reference during static initialisation, perhaps before shapes is
// constructed. Binding needs only the storage; nothing may be read through it until start-up is
// over.
ShapeState& owned_shape_state() { return shapes; }

// Sides are swapped per axis: {50, 10, 20, 40} becomes {20, 10, 50, 40}, and the width goes from
// -30 to 30.
Rect Rect::normalised() const {
    return Rect{std::min(left, right), std::min(top, bottom), std::max(left, right),
                std::max(top, bottom)};
}

namespace {

// False means the fault was raised and its handler returned, so the caller must not touch the
// element. For an empty list the range is 1 to 0 and every n fails.
bool check_index(int n, int first, int last, const char* what) {
    if (n >= first && n <= last) return true;
    platform::runtime_fault(platform::fault_index_out_of_range,
                            QStringLiteral("%1下标超出范围：%2（有效范围 %3 到 %4）")
                                .arg(QString::fromUtf8(what))
                                .arg(n)
                                .arg(first)
                                .arg(last));
    return false;
}

// Handed out after a fault the handler survived; blanked each time so that nothing written
// into it earlier leaks into a later read.
ShapeRecord& scratch_shape() {
    static ShapeRecord scratch;
    scratch = ShapeRecord{};
    return scratch;
}

Point& scratch_point() {
    static Point scratch;
    scratch = Point(0, 0);
    return scratch;
}

}  // namespace

Point& ShapeRecord::point(int n) {
    if (!check_index(n, 1, point_count(), "点数组")) return scratch_point();
    return points[static_cast<std::size_t>(n - 1)];
}

const Point& ShapeRecord::point(int n) const {
    if (!check_index(n, 1, point_count(), "点数组")) return scratch_point();
    return points[static_cast<std::size_t>(n - 1)];
}

QString shape_kind_name(ShapeKind kind) {
    switch (kind) {
    case ShapeKind::line: return QStringLiteral("直线");
    case ShapeKind::arrow: return QStringLiteral("箭头");
    case ShapeKind::rectangle: return QStringLiteral("矩形");
    case ShapeKind::ellipse: return QStringLiteral("椭圆");
    case ShapeKind::freehand: return QStringLiteral("画线");
    case ShapeKind::polygon: return QStringLiteral("多边");
    case ShapeKind::text: return QStringLiteral("文字");
    case ShapeKind::picture: return QStringLiteral("图片");
    case ShapeKind::none:
    case ShapeKind::unknown: break;
    }
    return QString();
}

ShapeKind shape_kind_of_name(const QString& name) {
    if (name.isEmpty()) return ShapeKind::none;
    // none and unknown are left out because both have an empty name; the names themselves stay in
    // shape_kind_name alone.
    for (ShapeKind kind : {ShapeKind::line, ShapeKind::arrow, ShapeKind::rectangle,
                           ShapeKind::ellipse, ShapeKind::freehand, ShapeKind::polygon,
                           ShapeKind::text, ShapeKind::picture}) {
        if (name == shape_kind_name(kind)) return kind;
    }
    return ShapeKind::unknown;
}

QString ShapeRecord::stored_kind_name() const {
    return kind == ShapeKind::unknown ? unknown_kind : shape_kind_name(kind);
}

void ShapeRecord::set_kind_from_name(const QString& name) {
    kind = shape_kind_of_name(name);
    unknown_kind = kind == ShapeKind::unknown ? name : QString();
}

// The reference points into the vector, so finish with it before an append, insert or remove,
// which can leave it dangling or on another shape.
ShapeRecord& ShapeList::at(int n) {
    if (!check_index(n, 1, count(), "图形表")) return scratch_shape();
    return shapes_[static_cast<std::size_t>(n - 1)];
}

const ShapeRecord& ShapeList::at(int n) const {
    if (!check_index(n, 1, count(), "图形表")) return scratch_shape();
    return shapes_[static_cast<std::size_t>(n - 1)];
}

void ShapeList::append(const ShapeRecord& shape) { shapes_.push_back(shape); }

void ShapeList::insert(int position, const ShapeRecord& shape) {
    if (!check_index(position, 1, count() + 1, "图形表")) return;
    shapes_.insert(shapes_.begin() + (position - 1), shape);
}

void ShapeList::remove(int n) {
    if (!check_index(n, 1, count(), "图形表")) return;
    shapes_.erase(shapes_.begin() + (n - 1));
}

void ShapeList::clear() { shapes_.clear(); }

void ShapeList::move(int from, int to) {
    if (!check_index(from, 1, count(), "图形表") || !check_index(to, 1, count(), "图形表")) return;
    ShapeRecord shape = std::move(shapes_[static_cast<std::size_t>(from - 1)]);
    shapes_.erase(shapes_.begin() + (from - 1));
    // No correction for the erase is needed, as to is the final position: move(1, 3) on A B C D
    // leaves B C D, then gives B C A D.
    shapes_.insert(shapes_.begin() + (to - 1), std::move(shape));
}

void ShapeList::assign(std::vector<ShapeRecord> shapes) { shapes_ = std::move(shapes); }

ShapeStyle style_from_board() {
    const platform::DrawingBoard* board = main_board();
    return board ? board->drawing_state() : ShapeStyle{};
}

void apply_shape_style_to(platform::DrawingBoard& target, const ShapeStyle& style) {
    target.set_drawing_state(style);
}

void apply_shape_style(const ShapeStyle& style) {
    if (work_boards().board_canvas) apply_shape_style_to(*work_boards().board_canvas, style);
}

// Only shape_list is walked: shape_clipboard keeps its hold, so a cut picture can still be pasted
// after the board is cleared.
void unload_shape_pictures() {
    for (ShapeRecord& shape : shapes.shape_list) {
        if (shape.picture) shape.unload_picture();
    }
}

void move_shape_by(ShapeRecord& shape, int dx, int dy) {
    shape.bounds.left += dx;
    shape.bounds.right += dx;
    shape.bounds.top += dy;
    shape.bounds.bottom += dy;
    // Other kinds must be left out: adding dy to a backdrop's first point would alter
    // FRAME_BACKDROP_MARK, and is_frame_backdrop() would turn false.
    if (shape.kind == ShapeKind::freehand || shape.kind == ShapeKind::polygon) {
        for (Point& point : shape.points) point += Point(dx, dy);
    }
}

void remove_frame_backdrops() {
    // Runs from the top down so that a removal shifts only shapes already looked at. With shape 3
    // selected, removing a backdrop at 1 makes the selection 2.
    for (int n = shapes.shape_list.count(); n >= 1; --n) {
        if (!shapes.shape_list.at(n).is_frame_backdrop()) continue;
        shapes.shape_list.at(n).unload_picture();
        shapes.shape_list.remove(n);
        if (shapes.selected_shape == n) {
            shapes.selected_shape = 0;
        } else if (shapes.selected_shape > n) {
            --shapes.selected_shape;
        }
    }
}

void replace_shapes(std::vector<ShapeRecord> list) {
    shapes.shape_list.assign(std::move(list));
    shapes.selected_shape = 0;
}

void set_frame_backdrop(const ShapeRecord& backdrop) {
    ShapeList& list = shapes.shape_list;
    // Replacing shape 1 leaves the other numbers alone. Without a backdrop there, the insert below
    // shifts every shape, so a selection of 2 becomes 3, while 0 stays 0.
    if (!list.empty() && list.at(1).is_frame_backdrop()) {
        list.at(1).unload_picture();
        list.remove(1);
    } else if (shapes.selected_shape > 0) {
        // The shapes move up by one; the selection stays on the same shape.
        ++shapes.selected_shape;
    }
    list.insert(1, backdrop);
}

void set_effect_position(Point position) { shapes.effect_position = position; }

}  // namespace board
