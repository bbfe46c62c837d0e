// The shape commands of the edit, picture and format menus: the layer moves, flip, rotate,
// delete, clear, take-back and font, and copy, cut and paste through shape_clipboard and the
// clipboard inside the process.
#include "board/board_canvases.h"
#include "board/board_texts.h"
#include "board/main_board.h"
#include "board/shapes/shape_clipboard_commands.h"
#include "board/shapes/shape_commands.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "platform/codecs/bmp.h"
#include "platform/sys/fault.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/message_box.h"
#include "support/board_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using board::Rect;
using board::ShapeRecord;
using namespace board_test;

struct Message {
    QString text;
    int flags = 0;
};

// The board pieces, every box and dialog answered, faults counted.
class ShapeCommands : public ::testing::Test {
protected:
    void SetUp() override {
        platform::set_message_box_answerer([this](const QString& text, int flags, const QString&) {
            messages.push_back({text, flags});
            return int(platform::answer_ok);
        });
        platform::set_input_box_answerer([this](const QString& prompt, const QString&, QString& value) {
            prompts.push_back(prompt);
            if (!angle) return false;
            value = *angle;
            return true;
        });
        platform::set_fault_handler([this](int, const QString&) { ++faults; });
        board::owned_shape_state().shape_clipboard = ShapeRecord{};
        board::owned_shape_state().effect_position = board::Point(0, 0);
    }
    void TearDown() override {
        platform::set_message_box_answerer(nullptr);
        platform::set_input_box_answerer(nullptr);
        platform::set_font_dialog_answerer(nullptr);
        platform::set_fault_handler(nullptr);
        board::owned_shape_state().shape_clipboard = ShapeRecord{};
    }

    // Shapes named by their text, bottom to top.
    static void make_named(const std::vector<QString>& names) {
        for (const QString& name : names) {
            ShapeRecord record = shape(board::ShapeKind::rectangle, Rect{0, 0, 10, 10});
            record.text = name;
            board::owned_shape_state().shape_list.append(record);
        }
    }
    static QString order() {
        QString out;
        for (const ShapeRecord& record : board::owned_shape_state().shape_list)
            out += record.is_frame_backdrop() ? "F" : record.text;
        return out;
    }

    Boards boards;
    std::vector<Message> messages;
    std::vector<QString> prompts;
    std::optional<QString> angle;
    int faults = 0;
};

ShapeRecord backdrop(int width = 40, int height = 30) {
    ShapeRecord record = picture_shape(solid_picture(width, height, green), Rect{0, 0, width, height});
    record.points.front() = board::Point(0, board::FRAME_BACKDROP_MARK);
    return record;
}

// ---- layers

TEST_F(ShapeCommands, LayerMovesAsTheExamplesGiveThem) {
    struct Case {
        const char* name;
        const char* start;  // bottom to top; "F" is the frame backdrop
        int selected;
        std::function<void()> command;
        const char* result;
    };
    const Case cases[] = {
        {"up from the bottom", "ABC", 1, board::shape_bring_forward, "BAC"},
        {"up at the top", "ABC", 3, board::shape_bring_forward, "ABC"},
        {"down", "ABC", 3, board::shape_send_backward, "ACB"},
        {"down at the bottom", "ABC", 1, board::shape_send_backward, "ABC"},
        {"to the top", "BAC", 1, board::shape_to_top, "CAB"},
        {"to the top at the top", "ABC", 3, board::shape_to_top, "ABC"},
        {"to the bottom under the backdrop", "FAB", 3, board::shape_to_bottom, "BAF"},
        {"the backdrop to the bottom stops above it", "ABF", 3, board::shape_to_bottom, "AFB"},
        {"to the bottom at the bottom", "ABC", 1, board::shape_to_bottom, "ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board::owned_shape_state().shape_list.clear();
        for (const QChar name : QString::fromUtf8(c.start)) {
            if (name == 'F') {
                board::owned_shape_state().shape_list.append(backdrop());
            } else {
                make_named({QString(name)});
            }
        }
        board::owned_shape_state().selected_shape = c.selected;
        c.command();
        EXPECT_EQ(order(), QString::fromUtf8(c.result));
        EXPECT_EQ(board::owned_shape_state().selected_shape,
                  c.selected);  // the number stays, the shape changes
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(faults, 0);
}

TEST_F(ShapeCommands, RectangleSentUnderTheBackdropIsDrawnUnderTheFramePicture) {
    board::owned_shape_state().shape_list.append(backdrop(40, 30));
    make_named({"A"});
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, Rect{5, 5, 20, 20}, red));
    board::owned_shape_state().selected_shape = 3;
    board::shape_to_bottom();
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).kind, board::ShapeKind::rectangle);
    EXPECT_EQ(pixel(boards.main->image(), 10, 10), green);  // the frame picture covers it
    EXPECT_EQ(pixel(boards.main->image(), 10, 35), white);
}

TEST_F(ShapeCommands, LayerMovesWithNothingSelectedAskForASelection) {
    make_named({"A", "B"});
    board::owned_shape_state().selected_shape = 0;
    board::shape_bring_forward();
    board::shape_send_backward();
    board::shape_to_top();
    board::shape_to_bottom();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].text, QStringLiteral("请选择要上移的图形。"));
    EXPECT_EQ(messages[1].text, QString::fromUtf8(board::texts::select_shape_to_move_down));
    EXPECT_EQ(messages[2].text, QStringLiteral("请选择要移至顶层的图形。"));
    EXPECT_EQ(messages[3].text, QString::fromUtf8(board::texts::select_shape_to_move_bottom));
    for (const Message& m : messages) EXPECT_EQ(m.flags, platform::mb_icon_information);
    EXPECT_EQ(order(), QStringLiteral("AB"));
}

// ---- clipboard of shapes

TEST_F(ShapeCommands, CopiedRectanglePastesTwiceAtTheRightClick) {
    ShapeRecord rectangle = shape(board::ShapeKind::rectangle, Rect{10, 10, 60, 40}, red);
    rectangle.style.pen_width = 3;
    board::owned_shape_state().shape_list.append(rectangle);
    board::owned_shape_state().selected_shape = 1;
    board::copy_shape();
    board::owned_shape_state().effect_position = board::Point(100, 50);
    board::paste_shape();
    board::paste_shape();
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 3);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (Rect{10, 10, 60, 40}));
    for (int n : {2, 3}) {
        EXPECT_EQ(board::owned_shape_state().shape_list.at(n).bounds, (Rect{100, 50, 150, 80}));
        EXPECT_EQ(board::owned_shape_state().shape_list.at(n).style, rectangle.style);
    }
    EXPECT_EQ(board::owned_shape_state().shape_clipboard.bounds, (Rect{10, 10, 60, 40}));
    EXPECT_EQ(board::owned_shape_state().selected_shape, 1);  // the pasted shapes are not selected
    EXPECT_EQ(pixel(boards.main->screen(), 120, 60), pixel(boards.main->screen(), 30, 20));
}

TEST_F(ShapeCommands, PasteMovesOnlyThePointsThatArePositions) {
    struct Case {
        board::ShapeKind kind;
        std::vector<board::Point> points;
        std::vector<board::Point> pasted;
    };
    const Case cases[] = {
        {board::ShapeKind::freehand, {{10, 10}, {20, 15}, {30, 10}}, {{60, 30}, {70, 35}, {80, 30}}},
        {board::ShapeKind::polygon, {{10, 10}, {30, 30}}, {{60, 30}, {80, 50}}},
        {board::ShapeKind::line, {{1, 0}}, {{1, 0}}},  // direction flags stay
        {board::ShapeKind::rectangle, {{5, 5}}, {{5, 5}}},  // corner size stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(board::shape_kind_name(c.kind).toStdString());
        Boards::reset_state();
        ShapeRecord record = shape(c.kind, Rect{10, 10, 30, 30});
        record.points = c.points;
        board::owned_shape_state().shape_list.append(record);
        board::owned_shape_state().selected_shape = 1;
        board::copy_shape();
        board::owned_shape_state().effect_position = board::Point(60, 30);
        board::paste_shape();
        ASSERT_EQ(board::owned_shape_state().shape_list.count(), 2);
        EXPECT_EQ(board::owned_shape_state().shape_list.at(2).bounds, (Rect{60, 30, 80, 50}));
        EXPECT_EQ(board::owned_shape_state().shape_list.at(2).points, c.pasted);
    }
}

TEST_F(ShapeCommands, CutRemovesTheShapeAndPastePutsItBack) {
    make_named({"A"});
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::ellipse, Rect{10, 10, 50, 50}, red));
    board::owned_shape_state().selected_shape = 2;
    board::selection_state_for_tests().handles_shown = true;
    board::cut_shape();
    EXPECT_EQ(order(), QStringLiteral("A"));
    EXPECT_EQ(board::owned_shape_state().selected_shape, 0);
    EXPECT_FALSE(board::selection_state().handles_shown);
    EXPECT_EQ(pixel(boards.main->image(), 30, 30), white);
    board::owned_shape_state().effect_position = board::Point(200, 100);
    board::paste_shape();
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 2);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(2).bounds, (Rect{200, 100, 240, 140}));
}

TEST_F(ShapeCommands, NothingSelectedOrCopiedDoesNothingAndSaysNothing) {
    make_named({"A"});
    board::owned_shape_state().selected_shape = 0;
    board::copy_shape();
    board::cut_shape();
    board::paste_shape();  // nothing ever copied
    board::copy_shape_to_clipboard();
    board::delete_shape();
    EXPECT_EQ(order(), QStringLiteral("A"));
    EXPECT_EQ(board::owned_shape_state().shape_clipboard.kind, board::ShapeKind::none);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ShapeCommands, PastedCopyOfTheBackdropIsAnOrdinaryPictureThatClicksReach) {
    board::owned_shape_state().shape_list.append(backdrop(40, 30));
    make_named({"A"});
    board::owned_shape_state().selected_shape = 2;
    board::shape_to_bottom();  // the selection now names the backdrop, at position 2
    ASSERT_TRUE(board::owned_shape_state()
                    .shape_list.at(board::owned_shape_state().selected_shape)
                    .is_frame_backdrop());
    board::copy_shape();
    board::owned_shape_state().effect_position = board::Point(100, 100);
    board::paste_shape();
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 3);
    EXPECT_FALSE(board::owned_shape_state().shape_list.at(3).is_frame_backdrop());
    EXPECT_EQ(board::owned_shape_state().shape_list.at(3).picture,
              board::owned_shape_state().shape_list.at(2).picture);  // shared, not copied
    EXPECT_EQ(board::shape_at_point(110, 110), 3);
}

// ---- the system clipboard, inside the process

TEST_F(ShapeCommands, ClipboardPictureBecomesAShapeOfItsOwnSizeAndComesBackTheSameSize) {
    QApplication::clipboard()->setImage(solid_picture(200, 100, blue));
    board::owned_shape_state().effect_position = board::Point(10, 20);
    board::paste_picture_from_clipboard();
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    const ShapeRecord& pasted = board::owned_shape_state().shape_list.at(1);
    EXPECT_EQ(pasted.kind, board::ShapeKind::picture);
    EXPECT_EQ(pasted.bounds, (Rect{10, 20, 210, 120}));
    EXPECT_EQ(pasted.first_point(), board::Point(0, 0));
    EXPECT_EQ(pixel(boards.main->screen(), 10, 20), blue);
    EXPECT_EQ(pixel(boards.main->screen(), 209, 119), blue);
    EXPECT_EQ(pixel(boards.main->screen(), 210, 120), white);

    // Copy it out and paste it again: no pixel lost at either edge.
    board::owned_shape_state().selected_shape = 1;
    board::copy_shape_to_clipboard();
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(200, 100));
    board::paste_picture_from_clipboard();
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 2);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(2).bounds, (Rect{10, 20, 210, 120}));
    EXPECT_EQ(board::owned_shape_state().shape_list.at(2).picture->size(), QSize(200, 100));
}

TEST_F(ShapeCommands, ClipboardWithoutAPictureAddsNothing) {
    QApplication::clipboard()->setText(QStringLiteral("文字"));
    board::paste_picture_from_clipboard();
    EXPECT_TRUE(board::owned_shape_state().shape_list.empty());
    QApplication::clipboard()->clear();
    board::paste_picture_from_clipboard();
    EXPECT_TRUE(board::owned_shape_state().shape_list.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ShapeCommands, ClipboardPictureBeyondTheBoardLimitsIsRefusedWithAMessage) {
    QApplication::clipboard()->setImage(solid_picture(16385, 1, blue));
    board::paste_picture_from_clipboard();
    EXPECT_TRUE(board::owned_shape_state().shape_list.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8(board::texts::picture_too_large));
}

TEST_F(ShapeCommands, ShapeAreaAndWholeBoardGoToTheClipboardAtTheirSizes) {
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, Rect{10, 10, 60, 40}, red));
    board::redraw_board(0);
    board::owned_shape_state().selected_shape = 1;
    board::copy_shape_to_clipboard();
    const QImage area = QApplication::clipboard()->image();
    ASSERT_EQ(area.size(), QSize(50, 30));
    EXPECT_EQ(pixel(area, 0, 0), black);  // the outline
    EXPECT_EQ(pixel(area, 20, 15), red);
    board::copy_board_to_clipboard();
    const QImage whole = QApplication::clipboard()->image();
    ASSERT_EQ(whole.size(), QSize(568, 387));
    EXPECT_EQ(pixel(whole, 30, 20), red);
}

// ---- flip and rotate

// 100 x 50: left half red, right half blue.
QImage halves() {
    QImage image = solid_picture(100, 50, red);
    for (int y = 0; y < 50; ++y) {
        for (int x = 50; x < 100; ++x) image.setPixel(x, y, platform::colour_from_bgr(blue).rgb());
    }
    return image;
}

TEST_F(ShapeCommands, FlipWithNothingSelectedFlipsTheBackdropOnTheBoard) {
    ShapeRecord frame = picture_shape(halves(), Rect{0, 0, 100, 50});
    frame.points.front() = board::Point(0, board::FRAME_BACKDROP_MARK);
    board::owned_shape_state().shape_list.append(frame);
    const platform::Picture before = board::owned_shape_state().shape_list.at(1).picture;
    board::flip_picture_shape(1, 0);
    const ShapeRecord& flipped = board::owned_shape_state().shape_list.at(1);
    EXPECT_NE(flipped.picture, before);
    EXPECT_EQ(pixel(*flipped.picture, 0, 0), blue);
    EXPECT_EQ(pixel(*flipped.picture, 99, 0), red);
    EXPECT_EQ(flipped.bounds, (Rect{0, 0, 100, 50}));
    EXPECT_TRUE(flipped.is_frame_backdrop());
    EXPECT_EQ(pixel(boards.main->screen(), 5, 5), blue);
    EXPECT_EQ(pixel(*before, 0, 0), red);  // whoever still holds the old picture keeps it
}

TEST_F(ShapeCommands, FlipAndRotateTellWhatIsMissing) {
    struct Case {
        const char* name;
        bool text_selected;
        std::function<void()> command;
        const char* message;
        int flags;
    };
    const Case cases[] = {
        {"flip, nothing", false, [] { board::flip_picture_shape(0, 1); }, "请先要翻转的图片",
         platform::mb_icon_information},
        {"flip, a text", true, [] { board::flip_picture_shape(0, 1); }, "只能对图片进行翻转",
         platform::mb_icon_warning},
        {"rotate, nothing", false, board::rotate_picture_shape, "请先要旋转的图片",
         platform::mb_icon_information},
        {"rotate, a text", true, board::rotate_picture_shape, "只能对图片进行旋转",
         platform::mb_icon_warning},
    };
    angle = QStringLiteral("90");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boards::reset_state();
        messages.clear();
        ShapeRecord text = shape(board::ShapeKind::text, Rect{0, 0, 40, 20});
        text.text = QStringLiteral("字");
        board::owned_shape_state().shape_list.append(text);
        board::owned_shape_state().selected_shape = c.text_selected ? 1 : 0;
        c.command();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(messages[0].flags, c.flags);
    }
    EXPECT_TRUE(prompts.empty());  // no angle asked for
}

TEST_F(ShapeCommands, RotationKeepsTheCentre) {
    struct Case {
        const char* angle;
        Rect bounds;
        QSize size;
    };
    const Case cases[] = {
        {"90", Rect{25, -25, 75, 75}, QSize(50, 100)},
        {"0", Rect{0, 0, 100, 50}, QSize(100, 50)},
        {"180", Rect{0, 0, 100, 50}, QSize(100, 50)},
        {"-90", Rect{25, -25, 75, 75}, QSize(50, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Boards::reset_state();
        prompts.clear();
        board::owned_shape_state().shape_list.append(picture_shape(halves(), Rect{0, 0, 100, 50}));
        board::owned_shape_state().selected_shape = 1;
        angle = QString::fromUtf8(c.angle);
        board::rotate_picture_shape();
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0], QStringLiteral("输入要旋转的角度："));
        const ShapeRecord& turned = board::owned_shape_state().shape_list.at(1);
        EXPECT_EQ(turned.bounds, c.bounds);
        EXPECT_EQ(turned.picture->size(), c.size);
        EXPECT_EQ(turned.first_point().x(), int(boards.main->background_colour()));
        EXPECT_EQ(board::selection_state().selected_rect, c.bounds);
        EXPECT_TRUE(board::selection_state().handles_shown);
    }
    // A quarter turn to the left puts the right half on top.
    Boards::reset_state();
    board::owned_shape_state().shape_list.append(picture_shape(halves(), Rect{0, 0, 100, 50}));
    board::owned_shape_state().selected_shape = 1;
    angle = QStringLiteral("90");
    board::rotate_picture_shape();
    EXPECT_EQ(pixel(*board::owned_shape_state().shape_list.at(1).picture, 25, 10), blue);
    EXPECT_EQ(pixel(*board::owned_shape_state().shape_list.at(1).picture, 25, 90), red);
}

TEST_F(ShapeCommands, RotationCornersTakeTheBackgroundAndStayTransparent) {
    boards.main->set_background_colour(0x00C0C0C0);
    board::owned_shape_state().shape_list.append(
        picture_shape(solid_picture(40, 40, red), Rect{100, 100, 140, 140}));
    board::owned_shape_state().selected_shape = 1;
    angle = QStringLiteral("45");
    board::rotate_picture_shape();
    const ShapeRecord& turned = board::owned_shape_state().shape_list.at(1);
    EXPECT_EQ(turned.picture->size(), QSize(57, 57));
    EXPECT_EQ(pixel(*turned.picture, 0, 0), 0x00C0C0C0u);
    EXPECT_EQ(pixel(*turned.picture, 28, 28), red);
    EXPECT_EQ(turned.first_point().x(), 0x00C0C0C0);
}

TEST_F(ShapeCommands, RotationTurnsWhatTheShapeShows) {
    // A 10 x 5 picture stretched to 100 x 50, its red half left out, over a green rectangle.
    QImage small = solid_picture(10, 5, red);
    for (int y = 0; y < 5; ++y) {
        for (int x = 5; x < 10; ++x) small.setPixel(x, y, platform::colour_from_bgr(blue).rgb());
    }
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, Rect{0, 0, 200, 200}, green));
    board::owned_shape_state().shape_list.append(
        picture_shape(small, Rect{50, 50, 150, 100}, int(red)));
    board::owned_shape_state().selected_shape = 2;
    angle = QStringLiteral("90");
    board::rotate_picture_shape();
    const ShapeRecord& turned = board::owned_shape_state().shape_list.at(2);
    ASSERT_EQ(turned.picture->size(), QSize(50, 100));
    EXPECT_EQ(turned.bounds, (Rect{75, 25, 125, 125}));
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 50; ++x) {
            const std::uint32_t p = pixel(*turned.picture, x, y);
            ASSERT_TRUE(p == blue || p == white) << x << "," << y;  // nothing of the scratch grey
        }
    }
    const QImage& shown = boards.main->screen();
    EXPECT_EQ(pixel(shown, 100, 50), blue);    // the right half went up
    EXPECT_EQ(pixel(shown, 100, 100), green);  // the left-out half still lets the green through
}

TEST_F(ShapeCommands, FlipKeepsSeeThroughPixels) {
    QImage picture = solid_picture(4, 2, blue).convertToFormat(QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(0, 0, 0, 0));
    board::owned_shape_state().shape_list.append(picture_shape(picture, Rect{0, 0, 4, 2}));
    board::owned_shape_state().selected_shape = 1;
    board::flip_picture_shape(1, 1);
    const QImage& flipped = *board::owned_shape_state().shape_list.at(1).picture;
    EXPECT_EQ(qAlpha(flipped.pixel(3, 1)), 0);
    EXPECT_EQ(qAlpha(flipped.pixel(0, 0)), 255);
}

TEST_F(ShapeCommands, RotationPastTheBoardLimitsIsRefusedAndChangesNothing) {
    // 12000 x 5000 turned by 45 degrees needs about 12021 x 12021 pixels: more than a board holds.
    ShapeRecord record = picture_shape(solid_picture(10, 10, red), Rect{0, 0, 12000, 5000});
    board::owned_shape_state().shape_list.append(record);
    board::owned_shape_state().selected_shape = 1;
    angle = QStringLiteral("45");
    board::rotate_picture_shape();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8(board::texts::rotated_picture_too_large));
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, record.bounds);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).picture, record.picture);
}

TEST_F(ShapeCommands, CancelledAngleChangesNothing) {
    const ShapeRecord record = picture_shape(halves(), Rect{0, 0, 100, 50});
    board::owned_shape_state().shape_list.append(record);
    board::owned_shape_state().selected_shape = 1;
    angle.reset();
    board::rotate_picture_shape();
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).picture, record.picture);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, record.bounds);
}

// ---- delete, clear, undo

TEST_F(ShapeCommands, DeletingOneOfTwoShapesSharingAPictureKeepsTheOthersPicture) {
    board::owned_shape_state().shape_list.append(
        picture_shape(solid_picture(20, 20, blue), Rect{0, 0, 20, 20}));
    board::owned_shape_state().selected_shape = 1;
    board::copy_shape();
    board::owned_shape_state().effect_position = board::Point(50, 50);
    board::paste_shape();
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 2);
    const std::weak_ptr<const QImage> shared = board::owned_shape_state().shape_list.at(1).picture;
    board::delete_shape();
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    EXPECT_EQ(board::owned_shape_state().selected_shape, 0);
    EXPECT_FALSE(board::selection_state().handles_shown);
    EXPECT_FALSE(shared.expired());
    EXPECT_EQ(pixel(boards.main->screen(), 55, 55), blue);
    EXPECT_EQ(pixel(boards.main->screen(), 5, 5), white);
    // The held copy goes on drawing after the last shape went too.
    board::owned_shape_state().selected_shape = 1;
    board::delete_shape();
    EXPECT_FALSE(shared.expired());
    board::paste_shape();
    EXPECT_EQ(pixel(boards.main->screen(), 55, 55), blue);
}

TEST_F(ShapeCommands, ClearTakesEveryShapeAndTheBackdrop) {
    board::owned_shape_state().shape_list.append(backdrop());
    make_named({"A", "B"});
    board::owned_shape_state().selected_shape = 2;
    auto* box = new QLineEdit(boards.window.get());
    board::set_text_box(box);
    box->show();
    board::clear_board_command();
    EXPECT_TRUE(board::owned_shape_state().shape_list.empty());
    EXPECT_EQ(board::owned_shape_state().selected_shape, 0);
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(pixel(boards.main->screen(), 5, 5), white);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ShapeCommands, UndoTakesTheTopShapeWhateverAddedIt) {
    make_named({"A", "B", "C"});
    board::owned_shape_state().selected_shape = 1;
    board::copy_shape();
    board::paste_shape();
    EXPECT_EQ(order(), QStringLiteral("ABCA"));
    board::undo_last_shape();
    EXPECT_EQ(order(), QStringLiteral("ABC"));
    board::owned_shape_state().selected_shape = 2;
    board::delete_shape();
    board::undo_last_shape();  // the shape now last, not the deleted one
    EXPECT_EQ(order(), QStringLiteral("A"));
    board::undo_last_shape();
    board::undo_last_shape();  // an empty list: nothing
    EXPECT_TRUE(board::owned_shape_state().shape_list.empty());
}

TEST_F(ShapeCommands, UndoAfterEveryCommandLeavesAValidSelection) {
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"copy", board::copy_shape},
        {"cut", board::cut_shape},
        {"paste", board::paste_shape},
        {"area to clipboard", board::copy_shape_to_clipboard},
        {"board to clipboard", board::copy_board_to_clipboard},
        {"paste picture", board::paste_picture_from_clipboard},
        {"up", board::shape_bring_forward},
        {"down", board::shape_send_backward},
        {"top", board::shape_to_top},
        {"bottom", board::shape_to_bottom},
        {"clear", board::clear_board_command},
        {"flip", [] { board::flip_picture_shape(1, 1); }},
        {"rotate", board::rotate_picture_shape},
        {"delete", board::delete_shape},
        {"undo", board::undo_last_shape},
        {"font", board::font_command},
    };
    platform::set_font_dialog_answerer([](platform::FontChoice& choice) {
        choice.font.size = 20;
        return true;
    });
    angle = QStringLiteral("30");
    QApplication::clipboard()->setImage(solid_picture(8, 8, red));
    for (const auto& [name, command] : commands) {
        for (int selected = 0; selected <= 3; ++selected) {
            SCOPED_TRACE(std::string(name) + " with shape " + std::to_string(selected));
            Boards::reset_state();
            board::owned_shape_state().shape_list.append(backdrop());
            board::owned_shape_state().shape_list.append(
                picture_shape(solid_picture(10, 10, blue), Rect{5, 5, 15, 15}));
            make_named({"C"});
            board::owned_shape_state().selected_shape = selected;
            board::copy_shape();
            command();
            board::undo_last_shape();
            EXPECT_GE(board::owned_shape_state().selected_shape, 0);
            EXPECT_LE(board::owned_shape_state().selected_shape,
                      board::owned_shape_state().shape_list.count());
            // Every command again on what is left reads nothing beyond the list.
            for (const auto& again : commands) again.second();
        }
    }
    EXPECT_EQ(faults, 0);
}

// ---- font

TEST_F(ShapeCommands, FontOfASelectedTextKeepsItsAngleAndLeavesTheBoard) {
    ShapeRecord text = shape(board::ShapeKind::text, Rect{10, 10, 60, 30});
    text.text = QStringLiteral("字");
    text.style.font.angle = 450;
    board::owned_shape_state().shape_list.append(text);
    board::owned_shape_state().selected_shape = 1;
    const board::FontSpec board_font = boards.main->font();
    const std::uint32_t board_colour = boards.main->text_colour();
    platform::FontChoice offered;
    platform::set_font_dialog_answerer([&offered](platform::FontChoice& choice) {
        offered = choice;
        choice.font.face = QStringLiteral("黑体");
        choice.font.size = 24;
        choice.font.bold = true;
        choice.colour = 0x0000FF;
        return true;
    });
    board::font_command();
    EXPECT_EQ(offered.font.face, board_font.face);
    EXPECT_EQ(offered.font.size, board_font.size);
    const board::FontSpec& changed = board::owned_shape_state().shape_list.at(1).style.font;
    EXPECT_EQ(changed.face, QStringLiteral("黑体"));
    EXPECT_EQ(changed.size, 24);
    EXPECT_TRUE(changed.bold);
    EXPECT_EQ(changed.angle, 450);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).style.text_colour,
              text.style.text_colour);
    EXPECT_EQ(boards.main->font(), board_font);
    EXPECT_EQ(boards.main->text_colour(), board_colour);
}

TEST_F(ShapeCommands, FontWithoutATextSelectedGoesToTheBoardAndTheTextBox) {
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, Rect{0, 0, 10, 10}));
    board::owned_shape_state().selected_shape = 1;
    auto* box = new QLineEdit(boards.window.get());
    board::set_text_box(box);
    board::FontSpec font = boards.main->font();
    font.angle = 900;
    boards.main->set_font(font);
    platform::set_font_dialog_answerer([](platform::FontChoice& choice) {
        choice.font.size = 16;
        choice.font.italic = true;
        choice.colour = 0x00FF00;
        return true;
    });
    board::font_command();
    EXPECT_EQ(boards.main->font().size, 16);
    EXPECT_TRUE(boards.main->font().italic);
    EXPECT_EQ(boards.main->font().angle, 900);  // the dialog has no angle
    EXPECT_EQ(boards.main->text_colour(), 0x00FF00u);
    EXPECT_EQ(box->font(), boards.main->board_font());
    EXPECT_EQ(platform::bgr_from_colour(box->palette().color(QPalette::Text)), 0x00FF00u);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).style.font, board::FontSpec{});

    platform::set_font_dialog_answerer([](platform::FontChoice&) { return false; });
    board::font_command();  // cancelled
    EXPECT_EQ(boards.main->font().size, 16);
}

}  // namespace
