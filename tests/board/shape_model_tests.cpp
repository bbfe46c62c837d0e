// The shape record as a value, the checked shape list, shared pictures, and the styles that
// travel between the visible board, the shapes and the canvas.
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_state_owner.h"
#include "board/work_boards.h"
#include "platform/sys/fault.h"
#include "support/board_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using board::ShapeRecord;
using namespace board_test;

// Counts the faults reported while it is in scope. The handler captures this object's address, so
// the destructor has to unhook it before the object goes. It sets nullptr and does not put back an
// earlier handler, so two counters must not overlap.
class FaultCounter {
public:
    FaultCounter() {
        platform::set_fault_handler([this](int code, const QString&) {
            ++faults;
            last_code = code;
        });
    }
    ~FaultCounter() { platform::set_fault_handler(nullptr); }
    int faults = 0;
    int last_code = 0;
};

// A fresh record already holds one point, (0, 0), so code that reads the first point needs no
// check for an empty list. ASSERT rather than EXPECT guards the count because the next line reads
// that point.
TEST(ShapeModel, DefaultRecordAndStyle) {
    const ShapeRecord record;
    EXPECT_EQ(record.kind, board::ShapeKind::none);
    EXPECT_TRUE(record.stored_kind_name().isEmpty());
    ASSERT_EQ(record.point_count(), 1);
    EXPECT_EQ(record.point(1), board::Point(0, 0));
    EXPECT_EQ(record.bounds, board::Rect{});
    EXPECT_EQ(record.bounds2, board::Rect{});
    EXPECT_FALSE(record.picture);
    EXPECT_TRUE(record.text.isEmpty());
    const board::ShapeStyle style = record.style;
    EXPECT_EQ(style.draw_unit + style.pen_type + style.draw_mode + style.pen_width +
                  style.brush_type,
              0);
    // ORing the four colours gives 0 only if each of them is 0, so one expectation covers them
    // all.
    EXPECT_EQ(style.pen_colour | style.brush_colour | style.text_colour | style.text_back_colour,
              0u);
    EXPECT_EQ(style.font.size, 9);
    EXPECT_EQ(style.font.face, QStringLiteral("宋体"));
    EXPECT_EQ(style.font.angle, 0);
    EXPECT_FALSE(style.font.bold || style.font.italic || style.font.underline ||
                 style.font.strike_out);
    EXPECT_EQ(board::FRAME_BACKDROP_MARK, 0x5472A0);
    // The clipboard record is shared by the whole process, and
    // CopiesAreIndependentButSharePictures leaves a two-point shape in it. The count of 1
    // therefore holds as long as this test runs first, as it does in declaration order.
    EXPECT_EQ(board::owned_shape_state().shape_clipboard.point_count(), 1);
}

TEST(ShapeModel, RectNormalises) {
    // Left and right, and top and bottom, are swapped separately when reversed: 10 and 2 become 2
    // and 10, 40 and 5 become 5 and 40. The extra parentheses keep the commas inside the braces
    // from splitting the macro's arguments.
    EXPECT_EQ((board::Rect{10, 40, 2, 5}.normalised()), (board::Rect{2, 5, 10, 40}));
    EXPECT_EQ((board::Rect{1, 2, 3, 4}.normalised()), (board::Rect{1, 2, 3, 4}));
    // Right and bottom are exclusive, so the width is 10 - 3 = 7 and the height 40 - 9 = 31, with
    // no 1 added.
    EXPECT_EQ((board::Rect{3, 9, 10, 40}.width()), 7);
    EXPECT_EQ((board::Rect{3, 9, 10, 40}.height()), 31);
}

// Walks one list through each operation, so every index below depends on the steps before it. The
// list is shared state, hence the clear at both ends.
TEST(ShapeModel, ListIsOneBasedAndChecked) {
    board::owned_shape_state().shape_list.clear();
    for (const char* kind : {"直线", "矩形", "椭圆"}) {
        ShapeRecord record;
        record.set_kind_from_name(QString::fromUtf8(kind));
        board::owned_shape_state().shape_list.append(record);
    }
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).stored_kind_name(), "直线");
    EXPECT_EQ(board::owned_shape_state().shape_list.at(3).stored_kind_name(), "椭圆");
    // The moved shape ends up at the target index and the ones between close up: line, rectangle,
    // ellipse becomes rectangle, ellipse, line.
    board::owned_shape_state().shape_list.move(1, 3);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).stored_kind_name(), "矩形");
    EXPECT_EQ(board::owned_shape_state().shape_list.at(3).stored_kind_name(), "直线");
    ShapeRecord text;
    text.kind = board::ShapeKind::text;
    board::owned_shape_state().shape_list.insert(1, text);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).stored_kind_name(), "文字");
    // After the insert the order is text, rectangle, ellipse, line. Removing 2 drops the rectangle
    // and leaves text, ellipse, line.
    board::owned_shape_state().shape_list.remove(2);
    EXPECT_EQ(board::owned_shape_state().shape_list.count(), 3);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(2).stored_kind_name(), "椭圆");

    // Installed only now, after the valid calls, so that the total below belongs to the bad
    // indices alone.
    FaultCounter counter;
    // An index outside the list gives a writable scratch record instead of an element. The name
    // written here lands in that record, and the next bad index must not hand it on.
    board::owned_shape_state().shape_list.at(0).set_kind_from_name(QStringLiteral("scribbled"));
    const ShapeRecord& scratch = board::owned_shape_state().shape_list.at(4);
    EXPECT_EQ(scratch.kind, board::ShapeKind::none) << "the scratch record is blank again";
    EXPECT_TRUE(scratch.stored_kind_name().isEmpty());
    board::owned_shape_state().shape_list.remove(4);
    board::owned_shape_state().shape_list.insert(5, text);
    board::owned_shape_state().shape_list.move(0, 1);
    // The check applies to a record's own points too. The text shape has a single point, so asking
    // for the second reports a fault and reads as (0, 0).
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).point(2), board::Point(0, 0));
    // One fault for each bad call: at(0), at(4), remove(4), insert(5), move(0, 1) and point(2).
    // None of them may change the list, so the count stays 3.
    EXPECT_EQ(counter.faults, 6);
    EXPECT_EQ(counter.last_code, platform::fault_index_out_of_range);
    EXPECT_EQ(board::owned_shape_state().shape_list.count(), 3);
    board::owned_shape_state().shape_list.clear();
}

// Runs each name to a kind and back. Matching is exact, so a trailing space is enough to make a
// name unknown, while the empty name is a kind of its own, none.
TEST(ShapeModel, KindsAndTheirStoredNames) {
    const struct {
        const char* name;
        board::ShapeKind kind;
    } cases[] = {
        {"直线", board::ShapeKind::line},      {"箭头", board::ShapeKind::arrow},
        {"矩形", board::ShapeKind::rectangle}, {"椭圆", board::ShapeKind::ellipse},
        {"画线", board::ShapeKind::freehand},  {"多边", board::ShapeKind::polygon},
        {"文字", board::ShapeKind::text},      {"图片", board::ShapeKind::picture},
        {"", board::ShapeKind::none},
        // Names no kind has: kept as read, also when they differ from a known one only slightly.
        {"云朵", board::ShapeKind::unknown},   {"直线 ", board::ShapeKind::unknown},
        {"line", board::ShapeKind::unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(board::shape_kind_of_name(name), c.kind);
        ShapeRecord record;
        record.set_kind_from_name(name);
        EXPECT_EQ(record.kind, c.kind);
        EXPECT_EQ(record.stored_kind_name(), name);
        // Unknown is left out because that kind has no name of its own: the text read lives in the
        // record, and shape_kind_name gives an empty string for it.
        if (c.kind != board::ShapeKind::unknown) EXPECT_EQ(board::shape_kind_name(c.kind), name);
        // A copy keeps the name; a known kind set afterwards drops it.
        ShapeRecord copy = record;
        EXPECT_EQ(copy.stored_kind_name(), name);
        copy.set_kind_from_name(QStringLiteral("矩形"));
        EXPECT_EQ(copy.stored_kind_name(), QStringLiteral("矩形"));
    }
    EXPECT_TRUE(board::shape_kind_name(board::ShapeKind::unknown).isEmpty());
}

TEST(ShapeModel, CopiesAreIndependentButSharePictures) {
    board::owned_shape_state().shape_list.clear();
    ShapeRecord original = picture_shape(solid_picture(4, 4, red), {0, 0, 4, 4});
    original.points.push_back(board::Point(5, 6));
    // A weak pointer watches the image without holding it, so expired() tells when the last shape
    // has let go.
    const std::weak_ptr<const QImage> picture = original.picture;

    board::owned_shape_state().shape_clipboard = original;
    board::owned_shape_state().shape_list.append(board::owned_shape_state().shape_clipboard);
    board::owned_shape_state().shape_list.append(board::owned_shape_state().shape_clipboard);
    // With the original and the clipboard unloaded, the two list entries are the only holders
    // left. Unloading one record must not empty its copies.
    original.unload_picture();
    board::owned_shape_state().shape_clipboard.unload_picture();
    board::owned_shape_state().shape_list.at(1).point(2) = board::Point(50, 60);
    board::owned_shape_state().shape_list.at(1).bounds.right = 40;
    EXPECT_EQ(board::owned_shape_state().shape_list.at(2).point(2), board::Point(5, 6));
    EXPECT_EQ(board::owned_shape_state().shape_list.at(2).bounds.right, 4);
    // Compares the pointers, not the pixels: both entries must hold the very same image, although
    // their points and bounds have just been changed apart.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).picture,
              board::owned_shape_state().shape_list.at(2).picture);

    // Deleting one copy keeps the other's picture.
    board::owned_shape_state().shape_list.remove(1);
    ASSERT_TRUE(board::owned_shape_state().shape_list.at(1).picture);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).picture->width(), 4);
    EXPECT_FALSE(picture.expired());

    // Unloading drops the list's holds; the picture goes with the last one.
    ShapeRecord kept = board::owned_shape_state().shape_list.at(1);
    // Empties the picture of each listed shape but keeps the shapes themselves. The record copied
    // out above is not in the list, so its hold keeps the image alive until it is unloaded as
    // well.
    board::unload_shape_pictures();
    EXPECT_FALSE(board::owned_shape_state().shape_list.at(1).picture);
    EXPECT_EQ(board::owned_shape_state().shape_list.count(), 1);
    EXPECT_FALSE(picture.expired());
    kept.unload_picture();
    EXPECT_TRUE(picture.expired());
    board::owned_shape_state().shape_list.clear();
}

// Only the first point is set here and the kind stays none, so the mark in y alone decides. A
// default point has y = 0 and does not match.
TEST(ShapeModel, BackdropIsToldByItsFirstPoint) {
    ShapeRecord record;
    EXPECT_FALSE(record.is_frame_backdrop());
    record.points.front() = board::Point(0, board::FRAME_BACKDROP_MARK);
    EXPECT_TRUE(record.is_frame_backdrop());
}

// What frames/ may do to the shapes from outside: each keeps the selection on the shape it named.
TEST(ShapeModel, FrameBackdropsComeAndGoUnderTheShapes) {
    // The marker becomes the right and bottom of the box, which lets the test tell one backdrop
    // from the next.
    const auto backdrop = [](int marker) {
        ShapeRecord record;
        record.kind = board::ShapeKind::picture;
        record.points.front() = board::Point(0, board::FRAME_BACKDROP_MARK);
        record.bounds = board::Rect{0, 0, marker, marker};
        return record;
    };
    ShapeRecord square;
    square.kind = board::ShapeKind::rectangle;
    square.bounds = board::Rect{5, 5, 9, 9};
    // A reference to the live state, so the checks below see each change without fetching it
    // again.
    const board::ShapeState& state = board::shape_state();

    board::replace_shapes({square, square});
    // Index 2 would point past the end of the one-shape list that follows, so a selection that was
    // not reset would show up here.
    board::owned_shape_state().selected_shape = 2;
    board::replace_shapes({square});
    EXPECT_EQ(state.shape_list.count(), 1);
    EXPECT_EQ(state.selected_shape, 0) << "a draft's shapes start unselected";

    board::owned_shape_state().selected_shape = 1;
    board::set_frame_backdrop(backdrop(10));
    ASSERT_EQ(state.shape_list.count(), 2);
    EXPECT_TRUE(state.shape_list.at(1).is_frame_backdrop());
    EXPECT_EQ(state.selected_shape, 2) << "the selection moves up with its shape";

    board::set_frame_backdrop(backdrop(20));
    ASSERT_EQ(state.shape_list.count(), 2) << "the next frame takes the backdrop's place";
    EXPECT_EQ(state.shape_list.at(1).bounds.right, 20);
    EXPECT_EQ(state.selected_shape, 2);

    // Taking the backdrop out from under the square moves the square from 2 back to 1, and the
    // selection has to follow it down.
    board::remove_frame_backdrops();
    ASSERT_EQ(state.shape_list.count(), 1);
    EXPECT_EQ(state.shape_list.at(1).kind, board::ShapeKind::rectangle);
    EXPECT_EQ(state.selected_shape, 1);

    board::set_effect_position(board::Point(7, 8));
    EXPECT_EQ(state.effect_position, board::Point(7, 8));
    // The effect position and the shape list outlive the test, so both are put back for whatever
    // runs next.
    board::set_effect_position(board::Point(0, 0));
    board::replace_shapes({});
}

// Every number and colour differs from its default and from its neighbours, so a field that is
// skipped or mixed up with another shows. The three bytes of each colour differ too, which would
// reveal swapped channels.
board::ShapeStyle sample_style() {
    board::ShapeStyle style;
    style.draw_unit = 3;
    style.pen_type = 4;
    style.draw_mode = 6;
    style.pen_width = 7;
    style.pen_colour = 0x010203;
    style.brush_type = 20;
    style.brush_colour = 0x040506;
    style.text_colour = 0x070809;
    style.text_back_colour = 0x0A0B0C;
    style.font.angle = 900;
    style.font.bold = true;
    style.font.underline = true;
    style.font.size = 21;
    style.font.face = QStringLiteral("黑体");
    return style;
}

TEST(ShapeModel, StylesTravelBetweenBoardShapeAndCanvas) {
    Boards boards;
    const board::ShapeStyle style = sample_style();
    board::apply_shape_style_to(*boards.main, style);
    // The canvas holds another shape's attributes: a new shape still takes the board's.
    board::apply_shape_style(board::ShapeStyle{});
    // The canvas now holds the default style and the visible board the sample, so equality proves
    // which of the two was read.
    EXPECT_EQ(board::style_from_board(), style);

    board::apply_shape_style(style);
    const platform::DrawingBoard& canvas = *board::work_boards().board_canvas;
    EXPECT_EQ(canvas.draw_unit(), 3);
    EXPECT_EQ(canvas.pen_type(), 4);
    EXPECT_EQ(canvas.draw_mode(), 6);
    EXPECT_EQ(canvas.pen_width(), 7);
    EXPECT_EQ(canvas.pen_colour(), 0x010203u);
    EXPECT_EQ(canvas.brush_type(), 20);
    EXPECT_EQ(canvas.brush_colour(), 0x040506u);
    EXPECT_EQ(canvas.text_colour(), 0x070809u);
    EXPECT_EQ(canvas.text_back_colour(), 0x0A0B0Cu);
    // The size is checked twice, as part of the whole font and through its own accessor, so the
    // two cannot drift apart.
    EXPECT_EQ(canvas.font(), style.font);
    EXPECT_EQ(canvas.font_size(), 21);
}

// With no main board there is nothing to read a style from, and the call must give the default one
// instead of using the null pointer.
TEST(ShapeModel, StyleWithoutABoardIsTheDefault) {
    board::set_main_board(nullptr);
    EXPECT_EQ(board::style_from_board(), board::ShapeStyle{});
}

}  // namespace
