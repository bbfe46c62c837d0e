/*
 * Builds the pointer for each BoardCursor and puts it on the main board. The kind last set is kept
 * as a property on the board widget itself, so it goes away with that widget and a new board
 * starts at none. board_set_cursor compares with that record and hands over to board_force_cursor,
 * which writes pointer and record together. A pointer set on the widget by other means bypasses
 * the record, and board_set_cursor may then see no difference.
 */
#include "board/tools/board_cursors.h"

#include "board/main_board.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace board {

namespace {

// Read and written under this one key; the two uses must stay the same.
constexpr const char* cursor_property = "board_cursor";

// The fill is needed because a new QPixmap starts with undefined contents.
QPixmap blank_pixmap(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A pencil lying from its tip at (4, 4) towards the bottom right.
QCursor drawing_cursor() {
    QPixmap pixmap = blank_pixmap(32);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor(0xF0, 0xC8, 0x30));
    painter.drawPolygon(QPolygon({{9, 6}, {27, 24}, {24, 27}, {6, 9}}));
    painter.setBrush(QColor(0xF0, 0xD8, 0xB0));
    painter.drawPolygon(QPolygon({{4, 4}, {9, 6}, {6, 9}}));
    painter.setBrush(QColor(0xE0, 0x70, 0x90));
    painter.drawPolygon(QPolygon({{27, 24}, {29, 26}, {26, 29}, {24, 27}}));
    // The painter must let go of the pixmap before the cursor is made from it.
    painter.end();
    return QCursor(pixmap, 4, 4);
}

// An eyedropper with its tip at (2, 14).
QCursor picker_cursor() {
    QPixmap pixmap = blank_pixmap(16);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygon({{2, 14}, {2, 12}, {9, 5}, {11, 7}, {4, 14}}));
    painter.setBrush(Qt::black);
    painter.drawPolygon(QPolygon({{9, 3}, {12, 1}, {15, 4}, {13, 7}}));
    painter.end();
    return QCursor(pixmap, 2, 14);
}

// An arrow whose point is the hot spot (0, 0), with an eraser block beside it.
QCursor eraser_cursor() {
    QPixmap pixmap = blank_pixmap(32);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygon({{0, 0}, {0, 15}, {4, 11}, {7, 17}, {9, 16}, {6, 10}, {11, 10}}));
    painter.setBrush(QColor(0xF0, 0x90, 0xA0));
    painter.drawRect(14, 14, 14, 10);
    painter.end();
    return QCursor(pixmap, 0, 0);
}

}  // namespace

QCursor board_cursor_shape(BoardCursor cursor) {
    switch (cursor) {
    case BoardCursor::none: return QCursor(Qt::ArrowCursor);
    case BoardCursor::cross: return QCursor(Qt::CrossCursor);
    case BoardCursor::move: return QCursor(Qt::SizeAllCursor);
    case BoardCursor::size_ver: return QCursor(Qt::SizeVerCursor);
    case BoardCursor::size_bdiag: return QCursor(Qt::SizeBDiagCursor);
    case BoardCursor::size_hor: return QCursor(Qt::SizeHorCursor);
    case BoardCursor::size_fdiag: return QCursor(Qt::SizeFDiagCursor);
    case BoardCursor::drawing: {
        // Drawn once, on first use. A static at file level would be built before the application
        // object exists, which QPixmap does not allow.
        static const QCursor made = drawing_cursor();
        return made;
    }
    case BoardCursor::picker: {
        static const QCursor made = picker_cursor();
        return made;
    }
    case BoardCursor::eraser: {
        static const QCursor made = eraser_cursor();
        return made;
    }
    }
    // Reached only by a value outside the enumeration, which the cast from a stored integer in
    // board_cursor could yield.
    return QCursor(Qt::ArrowCursor);
}

BoardCursor board_cursor() {
    const QWidget* board = main_board();
    if (!board) return BoardCursor::none;
    const QVariant value = board->property(cursor_property);
    // The property is missing until the first pointer is set, which reads as none.
    return value.isValid() ? static_cast<BoardCursor>(value.toInt()) : BoardCursor::none;
}

void board_force_cursor(BoardCursor cursor) {
    QWidget* board = main_board();
    if (!board) return;
    board->setCursor(board_cursor_shape(cursor));
    board->setProperty(cursor_property, static_cast<int>(cursor));
}

void board_set_cursor(BoardCursor cursor) {
    // On a board never given a pointer, asking for none changes nothing.
    if (board_cursor() != cursor) board_force_cursor(cursor);
}

}  // namespace board
