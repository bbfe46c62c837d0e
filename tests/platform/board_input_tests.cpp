// The drawing board's pointer input: the four signals with board pixels and the key state, and
// moves within the same pixel dropped.
#include "platform/board/drawing_board.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// sendEvent delivers the event before it returns, so the spies already hold any signal it caused.
// `button` is the one that changed and `buttons` those held afterwards, which is why a release
// passes NoButton for the second.
void send(QWidget& target, QEvent::Type type, QPointF at, Qt::MouseButton button,
          Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, at, target.mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(&target, &event);
}

// Turns one recorded signal into {x, y, key state}. The signal must carry at least three
// arguments, since at() does not allow an index past the end.
QList<int> args(const QList<QVariant>& call) {
    return {call.at(0).toInt(), call.at(1).toInt(), call.at(2).toInt()};
}

TEST(BoardInput, SignalsCarryPixelsAndTheKeyState) {
    platform::DrawingBoard board;
    board.set_board_size(100, 80);
    EXPECT_TRUE(board.hasMouseTracking());
    QSignalSpy pressed(&board, &platform::DrawingBoard::left_pressed);
    QSignalSpy moved(&board, &platform::DrawingBoard::mouse_moved);
    QSignalSpy released(&board, &platform::DrawingBoard::left_released);
    QSignalSpy right(&board, &platform::DrawingBoard::right_pressed);

    send(board, QEvent::MouseMove, {10.2, 5.7}, Qt::NoButton, Qt::NoButton);
    send(board, QEvent::MouseMove, {10.8, 5.1}, Qt::NoButton, Qt::NoButton);  // same pixel
    // x = 11.0 is the first position in the next pixel, so this move is reported, while 10.2 to
    // 10.8 was not.
    send(board, QEvent::MouseMove, {11.0, 5.1}, Qt::NoButton, Qt::NoButton,
         Qt::ShiftModifier | Qt::ControlModifier);
    send(board, QEvent::MouseButtonPress, {11.5, 5.5}, Qt::LeftButton, Qt::LeftButton,
         Qt::AltModifier);
    // The press at (11.5, 5.5) and this move both lie in pixel (11, 5), where the last reported
    // move was too. It adds no signal, so the count stays at 2.
    send(board, QEvent::MouseMove, {11.9, 5.9}, Qt::NoButton, Qt::LeftButton);  // the press pixel
    send(board, QEvent::MouseButtonRelease, {30.0, 40.0}, Qt::LeftButton, Qt::NoButton);
    send(board, QEvent::MouseButtonPress, {-3.5, 2.0}, Qt::RightButton, Qt::RightButton);

    ASSERT_EQ(moved.count(), 2);
    EXPECT_EQ(args(moved.at(0)), (QList<int>{10, 5, 0}));
    // The key state adds up: Shift with Ctrl gives 3, Alt alone gives 4 below, and no key gives 0.
    EXPECT_EQ(args(moved.at(1)), (QList<int>{11, 5, 3}));
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(args(pressed.at(0)), (QList<int>{11, 5, 4}));
    ASSERT_EQ(released.count(), 1);
    EXPECT_EQ(args(released.at(0)), (QList<int>{30, 40, 0}));
    ASSERT_EQ(right.count(), 1);
    // Positions are rounded down, not towards zero: -3.5 becomes -4. A position off the board is
    // still reported.
    EXPECT_EQ(args(right.at(0)), (QList<int>{-4, 2, 0}));
}

TEST(BoardInput, SetPixelPaintsBothLayersAndIgnoresPixelsOffTheBoard) {
    platform::DrawingBoard board;
    board.set_board_size(10, 10);
    board.clear();
    board.set_draw_mode(6);  // XOR: a pixel is set whatever the mode
    board.set_pixel(3, 4, 0x0000FF);
    // On a board 10 wide, x runs from 0 to 9, so -1 and 10 are the nearest positions outside it.
    board.set_pixel(-1, 4, 0x0000FF);
    board.set_pixel(10, 4, 0x0000FF);
    // XOR of red onto the white board would give cyan, so plain red shows that the mode was not
    // applied. The screen has it without an invalidate().
    EXPECT_EQ(board.image().pixel(3, 4), qRgb(255, 0, 0));
    EXPECT_EQ(board.screen().pixel(3, 4), qRgb(255, 0, 0));
    // Pixel (0, 4) would be red if x = -1 had been clamped to the edge.
    EXPECT_EQ(board.image().pixel(0, 4), qRgb(255, 255, 255));
}

}  // namespace
