#include "platform/ui/arrow_edit.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <cstdlib>

namespace platform {

ArrowEdit::ArrowEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    connect(lineEdit(), &QLineEdit::textChanged, this, &ArrowEdit::text_changed);
}

QString ArrowEdit::text() const { return lineEdit()->text(); }

void ArrowEdit::set_text(const QString& text) { lineEdit()->setText(text); }

void ArrowEdit::stepBy(int steps) {
    const int direction = steps > 0 ? 1 : -1;
    for (int i = 0; i < std::abs(steps); ++i) emit stepped(direction);
}

QAbstractSpinBox::StepEnabled ArrowEdit::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

void ArrowEdit::focusInEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusInEvent(event);
    emit focus_gained();
}

void ArrowEdit::focusOutEvent(QFocusEvent* event) {
    // The base class would "correct" the text; the text stays as typed.
    const QString kept = text();
    QAbstractSpinBox::focusOutEvent(event);
    if (text() != kept) set_text(kept);
    emit focus_lost();
}

void ArrowEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enter_pressed();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

}  // namespace platform
