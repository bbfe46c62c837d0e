// The full-screen region selector, headless over an injected frozen screen: drawing, handles,
// moving, nudging, confirming and cancelling, pointer shapes, the tip, the panel, the clipboard
// and how little a mouse move repaints.
#include "frames/recording/region_selector.h"
#include "support/waiting.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace frames {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the same namespace as
// RegionRect. Without it a failed comparison prints the raw bytes of the rectangle instead of its
// four sides.
void PrintTo(const RegionRect& r, std::ostream* os) {
    *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
}  // namespace frames

namespace {

using frames::RegionRect;
using frames::RegionSelector;

// Each pixel's colour follows from its position, so a copy taken from a slightly wrong place
// differs from the expected one. The colours repeat: x and x + 256 on the same row look the same,
// so a shift by exactly 256 would go unnoticed.
QImage pattern(int width = 800, int height = 600) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x + 2 * y) % 256));
    }
    return image;
}

// Runs pending events until the condition holds or the test's patience ran out.
bool settle(const std::function<bool()>& done) { return test_support::wait_until(done); }

// Delivers every paint that the updates so far asked for: a widget's update posts a request
// that paints it when delivered, so no paint is left to come after this.
void paint_pending() {
    // Only posted events are delivered here, which keeps the flush short and synchronous: no
    // waiting, and no timers started along the way.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
}

// An event filter that adds up the regions of the paint events sent to the object it is installed
// on. Child widgets get their own paint events, so theirs are not counted here.
class PaintRecorder : public QObject {
public:
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        // False lets the event go on to the widget, which then paints as usual; true would swallow
        // the paint being measured.
        return false;
    }
};

// Holds one selector and feeds it mouse and key events synchronously. The members are public
// because the cancel test's lambdas reach them through a RegionSelectorTest reference, which
// protected access would not allow from the derived test class.
class RegionSelectorTest : public ::testing::Test {
public:
    void SetUp() override { open(pattern()); }

    // Replaces the current selector with a fresh one, so a test can call it once per case. The
    // finished list is not cleared: results of earlier selectors stay in it unless the test clears
    // it. With slide false the panel stands at its place at once.
    void open(const QImage& screen, bool slide = false) {
        selector = std::make_unique<RegionSelector>(frames::RegionSelectorColours{}, screen);
        // Connected before begin, so that even a signal sent from there would be recorded. The
        // connection ends with the selector, which the fixture owns.
        QObject::connect(selector.get(), &RegionSelector::finished,
                         [this](bool result) { finished.push_back(result); });
        selector->begin(slide);
    }

    // The event is built by hand so that it carries the buttons held at the moment: after press()
    // the selector sees a drag, after release() a hover.
    void move(QPoint p) {
        QMouseEvent event(QEvent::MouseMove, p, selector->mapToGlobal(p), Qt::NoButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(selector.get(), &event);
    }
    void press(QPoint p) {
        // Kept for the move() calls that follow; without it they would report no button held and a
        // drag would look like hovering.
        buttons = Qt::LeftButton;
        QTest::mousePress(selector.get(), Qt::LeftButton, {}, p);
    }
    void release(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        buttons = Qt::NoButton;
        QTest::mouseRelease(selector.get(), button, {}, p);
    }
    void right_click(QPoint p) {
        QTest::mousePress(selector.get(), Qt::RightButton, {}, p);
        QTest::mouseRelease(selector.get(), Qt::RightButton, {}, p);
    }
    // Hovers at the start, presses, passes the midpoint and reaches the end before letting go, so
    // the selector gets two moves with the button down. From 100,100 to 300,200 the midpoint is
    // 200,150.
    void drag(QPoint from, QPoint to) {
        move(from);
        press(from);
        move((from + to) / 2);
        move(to);
        release(to);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(selector.get(), k, mods);
    }
    // The usual rectangle, drawn from its top-left to its bottom-right corner.
    void draw_standard() { drag({100, 100}, {300, 200}); }

    std::unique_ptr<RegionSelector> selector;
    // The state of the mouse as move() reports it, kept by press() and release(). right_click()
    // leaves it alone.
    Qt::MouseButtons buttons = Qt::NoButton;
    // The result of each finished signal in the order sent: true for a confirmed rectangle, false
    // for leaving without one.
    std::vector<bool> finished;
};

TEST_F(RegionSelectorTest, DrawingThenEnterConfirmsTheRectangleAndCopiesItsPixels) {
    drag({100, 120}, {300, 250});
    EXPECT_TRUE(selector->has_selection());
    EXPECT_EQ(selector->selection(), (RegionRect{100, 120, 300, 250}));
    key(Qt::Key_Return);
    EXPECT_TRUE(selector->is_finished());
    EXPECT_TRUE(selector->result());
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(selector->selected_region(), (RegionRect{100, 120, 300, 250}));
    EXPECT_FALSE(selector->isVisible());
    // QImage treats images of different formats as unequal, and the clipboard need not hand back
    // the format it was given, so both sides are brought to RGB32.
    const QImage clip = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    // The right and bottom sides belong to the rectangle: 300 - 100 + 1 = 201 wide and 250 - 120 +
    // 1 = 131 high.
    ASSERT_EQ(clip.size(), QSize(201, 131));
    EXPECT_EQ(clip, pattern().copy(100, 120, 201, 131));
}

TEST_F(RegionSelectorTest, DrawingBackwardsGivesTheSameRectangle) {
    // Drawn from the bottom-right corner to the top-left one; the sides must still come out with
    // left below right and top below bottom.
    drag({300, 250}, {100, 120});
    EXPECT_EQ(selector->selection(), (RegionRect{100, 120, 300, 250}));
}

TEST_F(RegionSelectorTest, AClickWithoutMovingDrawsNothing) {
    move({400, 300});
    press({400, 300});
    // The hint changes with the press itself, before any movement, and goes back once the release
    // has drawn nothing.
    EXPECT_EQ(selector->panel_lines().value(1), QStringLiteral("·松开鼠标左键确定截取范围"));
    release({400, 300});
    EXPECT_FALSE(selector->has_selection());
    EXPECT_FALSE(selector->is_finished());
    EXPECT_EQ(selector->panel_lines().value(1), QStringLiteral("·按下鼠标左键不放选择截取范围"));
    key(Qt::Key_Return);  // nothing to confirm
    EXPECT_FALSE(selector->is_finished());
}

TEST_F(RegionSelectorTest, DoubleClickConfirmsOnlyInsideTheSelection) {
    struct Case {
        QPoint at;
        bool confirms;
    };
    // Sides and corners count as inside: 100,100 and 300,200 confirm, while 305,150, five pixels
    // past the right side, does not.
    for (const Case& c : {Case{{200, 150}, true}, Case{{100, 100}, true}, Case{{300, 200}, true},
                          Case{{305, 150}, false}, Case{{500, 500}, false}}) {
        open(pattern());
        draw_standard();
        move(c.at);
        // A real double-click starts with a single click, which must neither finish the selector
        // nor disturb the rectangle that the double-click then confirms.
        QTest::mouseClick(selector.get(), Qt::LeftButton, {}, c.at);
        QTest::mouseDClick(selector.get(), Qt::LeftButton, {}, c.at);
        EXPECT_EQ(selector->is_finished(), c.confirms) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(selector->result(), c.confirms) << c.at.x() << "," << c.at.y();
        if (c.confirms) {
            EXPECT_EQ(selector->selected_region(), (RegionRect{100, 100, 300, 200}));
        }
    }
    // With no selection a double-click does nothing either.
    open(pattern());
    QTest::mouseDClick(selector.get(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_FALSE(selector->is_finished());
}

// Each way of cancelling is used twice on a drawn rectangle. The first time only clears it, even
// for a close request, which must not close the window yet. The second time leaves with false,
// except for Delete, which clears but does not leave.
TEST_F(RegionSelectorTest, CancelClearsTheRectangleFirstAndLeavesOnTheSecondTime) {
    struct Case {
        const char* name;
        std::function<void(RegionSelectorTest&)> cancel;
        bool second_leaves;
    };
    const Case cases[] = {
        {"right click", [](RegionSelectorTest& t) { t.right_click({500, 500}); }, true},
        {"Esc", [](RegionSelectorTest& t) { t.key(Qt::Key_Escape); }, true},
        {"Delete", [](RegionSelectorTest& t) { t.key(Qt::Key_Delete); }, false},
        {"close request", [](RegionSelectorTest& t) { t.selector->close(); }, true},
    };
    for (const Case& c : cases) {
        open(pattern());
        // open() keeps the old results, and the case before this one may have left a false in the
        // list.
        finished.clear();
        draw_standard();
        c.cancel(*this);
        EXPECT_FALSE(selector->has_selection()) << c.name;
        EXPECT_FALSE(selector->is_finished()) << c.name;
        // With the rectangle gone no zone is left under the pointer, so the selector's own pointer
        // is back.
        EXPECT_EQ(selector->cursor().shape(), Qt::BitmapCursor) << c.name;
        c.cancel(*this);
        EXPECT_EQ(selector->is_finished(), c.second_leaves) << c.name;
        EXPECT_FALSE(selector->result()) << c.name;
        // Delete must send no signal at all, hence the empty list; the other ways send exactly one
        // false.
        EXPECT_EQ(finished, c.second_leaves ? std::vector<bool>{false} : std::vector<bool>{})
            << c.name;
    }
}

TEST_F(RegionSelectorTest, EscWithAModifierDoesNothing) {
    // No rectangle is drawn here, so a plain Esc would leave at once, as the last step shows; with
    // Shift or Ctrl held it must not.
    key(Qt::Key_Escape, Qt::ShiftModifier);
    key(Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_FALSE(selector->is_finished());
    key(Qt::Key_Escape);
    EXPECT_TRUE(selector->is_finished());
}

TEST_F(RegionSelectorTest, EscWhileDrawingDropsTheRectangleWhenTheButtonComesUp) {
    move({100, 100});
    press({100, 100});
    move({200, 200});
    // The mouse button is still down here. pressing() turns false with the key, and neither the
    // later move nor the release may bring the rectangle back. As nothing is selected afterwards,
    // the next Esc leaves at once.
    key(Qt::Key_Escape);
    EXPECT_FALSE(selector->pressing());
    EXPECT_FALSE(selector->is_finished());
    move({250, 250});
    release({250, 250});
    EXPECT_FALSE(selector->has_selection());
    EXPECT_FALSE(selector->is_finished());
    key(Qt::Key_Escape);
    EXPECT_TRUE(selector->is_finished());
    EXPECT_FALSE(selector->result());
}

TEST_F(RegionSelectorTest, HandlesAndEdgesResizeTheirSides) {
    struct Case {
        QPoint grab;
        QPoint to;
        int zone;
        RegionRect expected;
    };
    // A corner moves two sides, an edge or its handle just one: from 200,100 to 220,90 only the
    // top changes, to 90. The side goes to the pointer itself and keeps no grab offset: taken at
    // 202 and dropped at 232, the bottom becomes 232, not 230. Dragging the right side from 300 to
    // 50 passes the left one at 100, and the result is put in order as 50 to 100.
    const Case cases[] = {
        {{300, 200}, {350, 260}, frames::zone_bottom_right, {100, 100, 350, 260}},
        {{100, 100}, {80, 70}, frames::zone_top_left, {80, 70, 300, 200}},
        {{200, 100}, {220, 90}, frames::zone_top, {100, 90, 300, 200}},
        {{150, 100}, {150, 80}, frames::zone_top, {100, 80, 300, 200}},  // on the edge
        {{300, 100}, {320, 60}, frames::zone_top_right, {100, 60, 320, 200}},
        {{100, 150}, {60, 170}, frames::zone_left, {60, 100, 300, 200}},
        {{100, 120}, {110, 120}, frames::zone_left, {110, 100, 300, 200}},  // on the edge
        {{300, 150}, {330, 100}, frames::zone_right, {100, 100, 330, 200}},
        {{100, 200}, {90, 240}, frames::zone_bottom_left, {90, 100, 300, 240}},
        {{200, 200}, {180, 230}, frames::zone_bottom, {100, 100, 300, 230}},
        {{201, 202}, {201, 232}, frames::zone_bottom, {100, 100, 300, 232}},  // handle, off centre
        {{300, 150}, {50, 150}, frames::zone_right, {50, 100, 100, 200}},  // past the other side
    };
    for (const Case& c : cases) {
        open(pattern());
        draw_standard();
        move(c.grab);
        press(c.grab);
        // Read between the press and the move, so it is the zone that was grabbed, before the
        // rectangle changes under the pointer.
        EXPECT_EQ(selector->zone(), c.zone) << c.grab.x() << "," << c.grab.y();
        move(c.to);
        release(c.to);
        EXPECT_EQ(selector->selection(), c.expected) << c.grab.x() << "," << c.grab.y();
        EXPECT_TRUE(selector->has_selection());
    }
}

TEST_F(RegionSelectorTest, DraggingInsideMovesTheRectangle) {
    draw_standard();
    // The drag covers 20 across and 30 down, so every side shifts by that much and the size stays:
    // 100,100 becomes 120,130 and 300,200 becomes 320,230.
    drag({150, 150}, {170, 180});
    EXPECT_EQ(selector->selection(), (RegionRect{120, 130, 320, 230}));
}

TEST_F(RegionSelectorTest, PressingOverNoZoneIsIgnored) {
    draw_standard();
    // While a rectangle exists, a press outside it does not start a new one; it has to be
    // cancelled first.
    drag({500, 500}, {550, 560});
    EXPECT_EQ(selector->selection(), (RegionRect{100, 100, 300, 200}));
    EXPECT_FALSE(selector->pressing());
}

TEST_F(RegionSelectorTest, ARectanglePastTheScreenIsClampedWhenConfirmed) {
    draw_standard();
    // The move is 590 across and 480 down. selection() keeps the sides past the screen; only
    // confirming cuts them to the last pixel, 799,599. The picture is then 799 - 690 + 1 = 110 by
    // 599 - 580 + 1 = 20.
    drag({110, 110}, {700, 590});  // moved to 690,580 .. 890,680
    EXPECT_EQ(selector->selection(), (RegionRect{690, 580, 890, 680}));
    key(Qt::Key_Enter);
    EXPECT_EQ(selector->selected_region(), (RegionRect{690, 580, 799, 599}));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(110, 20));

    open(pattern());
    drag({3, 2}, {40, 30});
    // Five steps left take 3 to -2 and 40 to 35; four steps up take 2 to -2 and 30 to 26. Nudging
    // does not stop at the screen's border, so the confirm has to raise the negative sides to 0.
    for (int i = 0; i < 5; ++i) key(Qt::Key_Left);
    for (int i = 0; i < 4; ++i) key(Qt::Key_Up);
    EXPECT_EQ(selector->selection(), (RegionRect{-2, -2, 35, 26}));
    key(Qt::Key_Return);
    EXPECT_EQ(selector->selected_region(), (RegionRect{0, 0, 35, 26}));
}

TEST_F(RegionSelectorTest, ARectanglePushedWhollyOffTheScreenStaysInOrderInsideIt) {
    struct Case {
        QPoint drop;  // where the drag from (110, 110) ends
        RegionRect confirmed;
    };
    // The rectangle 100,100 .. 300,200 on a screen of 800 x 600.
    const Case cases[] = {
        {{-400, 110}, {0, 100, 0, 200}},      // off the left edge
        {{1000, 110}, {799, 100, 799, 200}},  // off the right edge
        {{110, -300}, {100, 0, 300, 0}},      // off the top
        {{110, 900}, {100, 599, 300, 599}},   // off the bottom
        {{-900, -900}, {0, 0, 0, 0}},         // off a corner
    };
    // Each side is clamped by itself. Dropped at -400, the sides 100 and 300 move by -510 to -410
    // and -210, and both end at 0. A rectangle wholly outside thus shrinks to a strip one pixel
    // thick, or to a single pixel off a corner, and the clipboard picture is not empty.
    for (const Case& c : cases) {
        open(pattern());
        draw_standard();
        drag({110, 110}, c.drop);
        key(Qt::Key_Enter);
        ASSERT_TRUE(selector->result());
        const RegionRect r = selector->selected_region();
        EXPECT_EQ(r, c.confirmed) << c.drop.x() << "," << c.drop.y();
        EXPECT_LE(r.left, r.right);
        EXPECT_LE(r.top, r.bottom);
        EXPECT_EQ(QGuiApplication::clipboard()->image().size(),
                  QSize(c.confirmed.right - c.confirmed.left + 1, c.confirmed.bottom - c.confirmed.top + 1));
    }
}

TEST_F(RegionSelectorTest, ArrowKeysNudgeTheWholeRectangle) {
    struct Case {
        Qt::Key key;
        RegionRect expected;
    };
    for (const Case& c : {Case{Qt::Key_Left, {99, 100, 299, 200}},
                          Case{Qt::Key_Right, {101, 100, 301, 200}},
                          Case{Qt::Key_Up, {100, 99, 300, 199}},
                          Case{Qt::Key_Down, {100, 101, 300, 201}}}) {
        open(pattern());
        key(c.key);  // nothing to move yet
        // With nothing drawn, selection() gives -5 for all four sides. A nudge must leave these as
        // they are, or they would drift with each key.
        EXPECT_EQ(selector->selection(), (RegionRect{-5, -5, -5, -5}));
        draw_standard();
        key(c.key);
        EXPECT_EQ(selector->selection(), c.expected) << c.key;
    }
}

TEST_F(RegionSelectorTest, ANudgeUpdatesThePointerShape) {
    draw_standard();
    move({150, 100});
    EXPECT_EQ(selector->cursor().shape(), Qt::SizeVerCursor);
    // The mouse does not move: the top goes from 100 to 101 under a pointer resting at y 100,
    // which is then outside the one-pixel edge. The shape has to be worked out again after the
    // key, not only on the next mouse move.
    key(Qt::Key_Down);
    EXPECT_EQ(selector->cursor().shape(), Qt::BitmapCursor);
}

TEST_F(RegionSelectorTest, PointerShapesFollowTheZones) {
    struct Case {
        QPoint at;
        int zone;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {{300, 200}, frames::zone_bottom_right, Qt::SizeFDiagCursor},
        {{302, 202}, frames::zone_bottom_right, Qt::SizeFDiagCursor},
        {{98, 98}, frames::zone_top_left, Qt::SizeFDiagCursor},
        {{200, 100}, frames::zone_top, Qt::SizeVerCursor},
        {{120, 100}, frames::zone_top, Qt::SizeVerCursor},
        {{300, 100}, frames::zone_top_right, Qt::SizeBDiagCursor},
        {{298, 100}, frames::zone_top_right, Qt::SizeBDiagCursor},  // the edge stops short of it
        {{100, 150}, frames::zone_left, Qt::SizeHorCursor},
        {{100, 130}, frames::zone_left, Qt::SizeHorCursor},
        {{300, 150}, frames::zone_right, Qt::SizeHorCursor},
        {{100, 200}, frames::zone_bottom_left, Qt::SizeBDiagCursor},
        {{200, 200}, frames::zone_bottom, Qt::SizeVerCursor},
        {{150, 150}, frames::zone_inside, Qt::SizeAllCursor},
        {{103, 103}, frames::zone_inside, Qt::SizeAllCursor},
        {{50, 300}, frames::zone_none, Qt::BitmapCursor},
        {{303, 200}, frames::zone_none, Qt::BitmapCursor},
    };
    draw_standard();
    // The handles reach two pixels from their centre: 302,202 still belongs to the corner at
    // 300,200, while 303,200 belongs to nothing and 103,103 is already inside. zone_at is asked
    // before the move, so it answers for a point the pointer has not reached yet.
    for (const Case& c : cases) {
        EXPECT_EQ(selector->zone_at(c.at), c.zone) << c.at.x() << "," << c.at.y();
        move(c.at);
        EXPECT_EQ(selector->cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
    }
}

TEST_F(RegionSelectorTest, TheOwnPointerIs32By32WithItsHotSpotAtTheTopLeft) {
    EXPECT_EQ(selector->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(selector->cursor().pixmap().size(), QSize(32, 32));
    EXPECT_EQ(selector->cursor().hotSpot(), QPoint(0, 0));
    EXPECT_EQ(RegionSelector::panel_picture().size(), QSize(174, 147));
}

TEST_F(RegionSelectorTest, TheDragTipStandsBesideThePointerAndShowsTheRectangle) {
    struct Case {
        QPoint pointer;
        QPoint origin;
    };
    // The tip stands 8 right of the pointer and 80 above it: 400,300 gives 408,220. From x 731 on,
    // on this 800-wide screen, it changes to 64 left of the pointer, 731 - 64 = 667. Where 80
    // above would be too high, as at y 83, it goes 8 below, to 91; at 84 it still fits at 4.
    for (const Case& c : {Case{{400, 300}, {408, 220}}, Case{{731, 300}, {667, 220}},
                          Case{{730, 300}, {738, 220}}, Case{{400, 83}, {408, 91}},
                          Case{{400, 84}, {408, 4}}}) {
        open(pattern());
        move({250, 250});
        press({250, 250});
        move(c.pointer);
        EXPECT_TRUE(selector->drag_tip_visible());
        EXPECT_EQ(selector->drag_tip_origin(), c.origin) << c.pointer.x() << "," << c.pointer.y();
        release(c.pointer);
        // The tip belongs to the drag and goes with the release, although the drawn rectangle
        // stays.
        EXPECT_FALSE(selector->drag_tip_visible());
    }
    open(pattern());
    move({400, 300});
    press({400, 300});
    // Drawn backwards on purpose: the first pair is the top-left corner, not the starting point.
    // The size counts both ends, 400 - 100 + 1 = 301 and 300 - 120 + 1 = 181.
    move({100, 120});
    EXPECT_EQ(selector->drag_tip_lines(),
              (QStringList{QStringLiteral("顶点位置"), QStringLiteral("(100,120)"),
                           QStringLiteral("矩形大小"), QStringLiteral("(301,181)"),
                           QStringLiteral("光标坐标"), QStringLiteral("(100,120)")}));
}

TEST_F(RegionSelectorTest, AThousandPixelsWideDropTheClosingParenthesis) {
    // The usual 800-wide screen cannot give a four-digit width or x, so this test needs a wider
    // one.
    open(pattern(1200, 300));
    move({10, 200});
    press({10, 200});
    move({1009, 250});
    const QStringList lines = selector->drag_tip_lines();
    ASSERT_EQ(lines.size(), 6);
    // The width is 1009 - 10 + 1 = 1000 and the height 250 - 200 + 1 = 51. What matters is the
    // first number reaching four digits, not the length of the text: a nine-character text such as
    // (100,120) keeps its parenthesis elsewhere. One pixel less gives 999, and the parenthesis is
    // back.
    EXPECT_EQ(lines[3], QStringLiteral("(1000,51"));
    EXPECT_EQ(lines[5], QStringLiteral("(1009,250"));
    move({1008, 250});
    EXPECT_EQ(selector->drag_tip_lines()[3], QStringLiteral("(999,51)"));
}

TEST_F(RegionSelectorTest, ThePanelShowsThePixelColourAndTheHintsOfTheStep) {
    // The pattern gives red 50, green 260 % 256 = 4 and blue (50 + 520) % 256 = 58; the panel pads
    // each number to three places.
    move({50, 260});
    EXPECT_EQ(selector->panel_lines(),
              (QStringList{QStringLiteral("·当前像素RGB( 50,  4, 58)"),
                           QStringLiteral("·按下鼠标左键不放选择截取范围"),
                           QStringLiteral("·按'ESC'键或鼠标右键退出")}));
    press({50, 260});
    move({300, 400});
    // The first line, the pixel colour, is left out here; only the hints matter while the button
    // is down.
    EXPECT_EQ(selector->panel_lines().mid(1),
              (QStringList{QStringLiteral("·松开鼠标左键确定截取范围"),
                           QStringLiteral("·按'ESC'键退出")}));
    release({300, 400});
    // The colour follows the pointer to 300,400: 300 % 256 = 44, 400 % 256 = 144 and 1100 % 256 =
    // 76.
    EXPECT_EQ(selector->panel_lines(),
              (QStringList{QStringLiteral("·当前像素RGB( 44,144, 76)"),
                           QStringLiteral("·用鼠标左键调整截取范围的大小和位置"),
                           QStringLiteral("·截取范围内双击鼠标左键保存图像，结束操作"),
                           QStringLiteral("·点击鼠标右键重新选择")}));
}

TEST_F(RegionSelectorTest, ThePanelSlidesInAndDodgesThePointer) {
    QWidget* panel = selector->info_panel();
    EXPECT_EQ(panel->objectName(), QStringLiteral("图片框1"));
    EXPECT_EQ(panel->geometry(), QRect(10, 18, 172, 146));
    EXPECT_TRUE(panel->isVisible());
    move({300, 300});
    EXPECT_EQ(panel->x(), 10);
    move({50, 50});  // onto the panel, left of the middle: it goes to the right side
    EXPECT_EQ(panel->x(), 800 - 172 - 8);
    // On the right side the panel covers x 620 to 791, so this point is on it. It goes back to 8,
    // not to the 10 where it first stood.
    move({700, 100});  // onto it again, right of the middle: back to the left
    EXPECT_EQ(panel->x(), 8);

    open(pattern(), true);
    // Checked before the event loop runs again, so this is the starting place of the slide; the
    // later steps need events to be processed.
    EXPECT_EQ(selector->info_panel()->x(), -160);
    EXPECT_TRUE(settle([&] { return selector->info_panel()->x() == 10; }));
}

TEST_F(RegionSelectorTest, AMouseMoveRepaintsOnlyWhatChanged) {
    drag({100, 100}, {500, 400});
    PaintRecorder recorder;
    // A window that is not exposed yet gets no paints, and the checks below would then measure
    // nothing.
    ASSERT_TRUE(settle([&] {
        QApplication::processEvents();
        return selector->isVisible() && selector->windowHandle()->isExposed();
    }));
    // Delivers what the drag above still had waiting before the recorder is installed; otherwise
    // those paints would be counted as caused by the moves below.
    paint_pending();
    selector->installEventFilter(&recorder);

    // Hovering over the screen changes nothing on it.
    move({600, 500});
    move({610, 510});
    paint_pending();
    EXPECT_TRUE(recorder.painted.isEmpty());

    move({450, 350});
    press({450, 350});
    move({455, 352});
    move({460, 355});
    paint_pending();
    // Without this, a selector that painted nothing would pass the checks for what must stay
    // untouched.
    ASSERT_GT(recorder.paints, 0);
    release({460, 355});
    paint_pending();
    // The grab at 450,350 ended at 460,355, so the rectangle moved by 10 and 5. Its old and new
    // places overlap in all but narrow strips, and 300,250 lies inside both.
    EXPECT_EQ(selector->selection(), (RegionRect{110, 105, 510, 405}));
    const QRegion& painted = recorder.painted;
    EXPECT_FALSE(painted.contains(QPoint(300, 250)));  // the inside of the rectangle
    EXPECT_TRUE(painted.contains(QPoint(110, 300)));   // the new left side
    // The old side has to be painted too, or its line would stay on the screen.
    EXPECT_TRUE(painted.contains(QPoint(100, 300)));   // the old left side
    qint64 area = 0;
    // The rectangles of a QRegion do not overlap, so each pixel counts once. The limit is a tenth
    // of the screen, 48,000 of 480,000 pixels.
    for (const QRect& r : painted) area += qint64(r.width()) * r.height();
    EXPECT_LT(area, 800 * 600 / 10);
    selector->removeEventFilter(&recorder);
}

// ---- the modal opener ----

class RegionSelectorOpenTest : public ::testing::Test {
protected:
    // The injected screen is set outside the fixture and would outlast the test, so TearDown takes
    // it away again with a null image.
    void SetUp() override { frames::set_region_selector_screen_for_tests(pattern()); }
    void TearDown() override { frames::set_region_selector_screen_for_tests(QImage()); }

    // Drives the open selector from the event loop; ends it if the drive left it open.
    static void drive(const std::function<void(RegionSelector*)>& steps) {
        // open_region_selector returns only when the selector is done, so drive() has to be called
        // before it; the timer then fires inside the opener's event loop. The steps are captured
        // by value because drive() has returned by then.
        QTimer::singleShot(0, [steps] {
            RegionSelector* s = frames::active_region_selector();
            ASSERT_NE(s, nullptr);
            // Turns null when the selector is destroyed, so the late timer below can tell whether
            // there is anything left to close, even after this test has ended.
            const QPointer<RegionSelector> opened(s);
            steps(s);
            // Only this selector: a later test's own is none of this one's business.
            QTimer::singleShot(test_support::patience_ms, [opened] {
                // Keeps a test whose steps left the selector open from hanging in the modal call.
                // One Esc may only clear a rectangle, so more are sent, and the condition is
                // checked before each in case the last one already closed it.
                for (int i = 0; i < 3 && opened && frames::active_region_selector() == opened; ++i)
                    QTest::keyClick(opened, Qt::Key_Escape);
            });
        });
    }
    static void draw(RegionSelector* s, QPoint from, QPoint to) {
        // Plain hovering with no button held, so the selector knows the pointer's place before the
        // press.
        QMouseEvent hover(QEvent::MouseMove, from, s->mapToGlobal(from), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(s, &hover);
        QTest::mousePress(s, Qt::LeftButton, {}, from);
        QTest::mouseMove(s, to);
        QTest::mouseRelease(s, Qt::LeftButton, {}, to);
    }
};

TEST_F(RegionSelectorOpenTest, ConfirmingReturnsTrueAndKeepsTheRectangle) {
    // Captured by reference: the steps run while open_region_selector below is still on the stack,
    // so the variable is alive when they write to it.
    bool open_inside = false;
    drive([&open_inside](RegionSelector* s) {
        open_inside = frames::region_selector_open();
        EXPECT_TRUE(s->isVisible());
        EXPECT_TRUE(s->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(s->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(s->size(), QSize(800, 600));
        draw(s, {210, 220}, {420, 330});
        QTest::keyClick(s, Qt::Key_Return);
    });
    EXPECT_TRUE(frames::open_region_selector(0x000000FF, 0x00000000, 0x0000FF00));
    EXPECT_TRUE(open_inside);
    EXPECT_FALSE(frames::region_selector_open());
    int left = 0, top = 0, right = 0, bottom = 0;
    frames::take_selected_region(left, top, right, bottom);
    EXPECT_EQ((RegionRect{left, top, right, bottom}), (RegionRect{210, 220, 420, 330}));
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              pattern().copy(210, 220, 211, 111));
}

TEST_F(RegionSelectorOpenTest, LeavingWithoutARectangleChangesNothing) {
    drive([](RegionSelector* s) {
        draw(s, {10, 220}, {420, 330});
        QTest::keyClick(s, Qt::Key_Return);
    });
    ASSERT_TRUE(frames::open_region_selector(0x000000FF, 0, 0x0000FF00));
    // The first, confirmed selection gives a known rectangle to compare with. Reading it here must
    // not reset it, since the second read has to give the same one.
    const RegionRect before = frames::take_selected_region();
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    drive([](RegionSelector* s) {
        draw(s, {50, 60}, {70, 80});
        // The first right click clears the rectangle, the second leaves. Neither may touch the
        // stored rectangle or the text on the clipboard.
        QTest::mouseClick(s, Qt::RightButton, {}, QPoint(5, 5));
        QTest::mouseClick(s, Qt::RightButton, {}, QPoint(5, 5));
    });
    EXPECT_FALSE(frames::open_region_selector(0x000000FF, 0, 0x0000FF00));
    EXPECT_EQ(frames::take_selected_region(), before);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(RegionSelectorOpenTest, WithoutAScreenItReturnsFalse) {
    // The null image means no screen only where no X display could supply one. No steps are queued
    // in this test, so a selector that did open would have nothing to close it.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "an X display is present";
    frames::set_region_selector_screen_for_tests(QImage());
    EXPECT_FALSE(frames::open_region_selector(0x000000FF, 0, 0x0000FF00));
    EXPECT_FALSE(frames::region_selector_open());
}

}  // namespace
