#pragma once
// The shapes on the main board. Everything the user draws is kept as a list of records and the
// board's image is rebuilt from that list whenever it changes (shape_rendering.h). The frame
// shown on the board is a shape too: the frame backdrop, a picture shape kept at position 1.
// Thread: the user-interface thread only.
#include "platform/board/drawing_board.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

namespace board {

// A board position in pixels.
using Point = QPoint;

// A rectangle as the shapes store it: right and bottom are coordinates, not widths (QRect's
// right() is one less than left + width, which is not what the shapes mean).
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    // The same rectangle with left <= right and top <= bottom.
    Rect normalised() const;
    bool operator==(const Rect&) const = default;
};

// The board's font description: angle, bold, italic, underline, strike-out, size and face.
using FontSpec = platform::BoardFont;

// A shape's own drawing attributes: the board's drawing state, kept with the shape.
using ShapeStyle = platform::DrawingState;

// The y of the frame backdrop's first point; no other shape carries it.
inline constexpr int FRAME_BACKDROP_MARK = 5534368;

// The shape kinds. A draft stores them as their Chinese names (shape_kind_name); a name no
// kind has reads as unknown, draws as nothing and keeps its text (ShapeRecord::unknown_kind), so
// saving the draft again writes it back as it was read. none: an empty record.
enum class ShapeKind { none, line, arrow, rectangle, ellipse, freehand, polygon, text, picture, unknown };

// "直线", "箭头", "矩形", "椭圆", "画线", "多边", "文字", "图片"; empty for none and unknown.
QString shape_kind_name(ShapeKind kind);
// The kind a stored name names: none for "", unknown for any other text no kind has.
ShapeKind shape_kind_of_name(const QString& name);

// One shape. A value: copying it copies every field; the picture itself is shared by the
// copies and freed with the last one that holds it.
struct ShapeRecord {
    ShapeKind kind = ShapeKind::none;
    // The stored name of an unknown kind, as read; empty for the known kinds.
    QString unknown_kind;
    // Never empty. The first point's meaning depends on the kind (direction flags of a line,
    // corner size of a rectangle, transparent colour and backdrop mark of a picture).
    std::vector<Point> points{Point(0, 0)};
    Rect bounds;
    Rect bounds2;  // reference size of a proportional resize; all 0 until the first one
    platform::Picture picture;  // "图片" shapes only; null draws nothing
    QString text;
    ShapeStyle style;

    int point_count() const { return static_cast<int>(points.size()); }
    // Point n, 1 <= n <= point_count(); a bad n is a run-time fault.
    Point& point(int n);
    const Point& point(int n) const;
    // Point 1, or (0, 0) for a record whose points were emptied by mistake.
    Point first_point() const { return points.empty() ? Point(0, 0) : points.front(); }
    bool is_frame_backdrop() const { return first_point().y() == FRAME_BACKDROP_MARK; }
    // The kind's stored name: its Chinese name, or an unknown kind's text as read.
    QString stored_kind_name() const;
    // Takes the kind from its stored name (an unknown name is kept as it is).
    void set_kind_from_name(const QString& name);
    // Drops this shape's hold on its picture (other copies keep theirs).
    void unload_picture() { picture.reset(); }
};

// The drawing order, 1-based: shape 1 lies at the bottom. A bad index is a run-time fault; if
// the fault handler returns, the call does nothing (at() then gives a blank scratch record).
class ShapeList {
public:
    int count() const { return static_cast<int>(shapes_.size()); }
    bool empty() const { return shapes_.empty(); }

    ShapeRecord& at(int n);
    const ShapeRecord& at(int n) const;

    void append(const ShapeRecord& shape);
    // Inserts so that the shape becomes number position, 1 <= position <= count() + 1.
    void insert(int position, const ShapeRecord& shape);
    void remove(int n);
    void clear();
    // Moves shape from to position to (both 1..count()), the others closing up.
    void move(int from, int to);
    // Replaces the whole list (opening a draft).
    void assign(std::vector<ShapeRecord> shapes);

    std::vector<ShapeRecord>::iterator begin() { return shapes_.begin(); }
    std::vector<ShapeRecord>::iterator end() { return shapes_.end(); }
    std::vector<ShapeRecord>::const_iterator begin() const { return shapes_.begin(); }
    std::vector<ShapeRecord>::const_iterator end() const { return shapes_.end(); }

private:
    std::vector<ShapeRecord> shapes_;
};

// The board's shapes and what points into them. Changed by the board's tools and shape
// commands through board/shapes/shape_state_owner.h; frames/ changes it only through the named
// routines below (replace_shapes, remove_frame_backdrops, ...). Everyone else reads
// shape_state(). Thread: the user-interface thread only.
struct ShapeState {
    ShapeList shape_list;
    // 1-based index of the selected shape, 0 for none.
    int selected_shape = 0;
    // The shape held by cut and copy for paste.
    ShapeRecord shape_clipboard;
    // The normalised bounds of the shape the hit test is looking at.
    Rect hit_rect;
    // Where the right mouse button last went down on the board (the popup menu opens there) or
    // where an effect window's position boxes last pointed: pasted shapes and pictures go there
    // with their top-left, and effects start there. (0, 0) at start.
    Point effect_position{0, 0};
};
const ShapeState& shape_state();

// The current attributes of the visible board (never the canvas), for a shape being made. The
// default style when no main board is registered.
ShapeStyle style_from_board();
// Puts a shape's attributes onto board_canvas (DrawingBoard::set_drawing_state).
void apply_shape_style(const ShapeStyle& style);
// The same on any board.
void apply_shape_style_to(platform::DrawingBoard& target, const ShapeStyle& style);

// Drops every picture shape's hold on its picture; the list itself stays.
void unload_shape_pictures();

// Moves a shape by (dx, dy): its bounds, and the points of the kinds that keep positions there
// (freehand lines and polygons; the others keep flags or settings in their points).
void move_shape_by(ShapeRecord& shape, int dx, int dy);

// Takes every frame backdrop out of shape_list (its picture with it); selected_shape keeps
// naming the shape it named, 0 when that was a backdrop.
void remove_frame_backdrops();
// Replaces the whole shape_list (opening a draft); nothing is selected.
void replace_shapes(std::vector<ShapeRecord> list);
// Makes backdrop shape 1: it takes the place of a frame backdrop there, or else goes under
// every shape (selected_shape keeps naming the shape it named).
void set_frame_backdrop(const ShapeRecord& backdrop);
// Where pasted shapes and effects go next (an effect window's position boxes).
void set_effect_position(Point position);

}  // namespace board
