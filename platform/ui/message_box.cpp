/*
 * Translates the programs' integer flags into a Qt message box and the button pressed back into
 * their answer numbers, and asks for a line of text in the same manner. Both kinds of box first
 * settle the title, then count themselves as open, and only then call an installed answerer or
 * show the real box. The count is what message_box_open() reads.
 */
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <utility>

namespace platform {

namespace {

MessageBoxAnswerer& answerer() {
    static MessageBoxAnswerer instance;
    return instance;
}

InputBoxAnswerer& input_answerer() {
    static InputBoxAnswerer instance;
    return instance;
}

// The icon is a number in the second hex digit, not separate bits: 0x30 (warning) equals 0x10 |
// 0x20, so the digit is compared whole. Flags 0x34 give the warning icon here and Yes/No in
// buttons_from_flags().
QMessageBox::Icon icon_from_flags(int flags) {
    switch (flags & 0xF0) {
    case mb_icon_error: return QMessageBox::Critical;
    case mb_icon_question: return QMessageBox::Question;
    case mb_icon_warning: return QMessageBox::Warning;
    case mb_icon_information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The button sets the programs use; an unknown set shows OK alone.
struct ButtonSet {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton escape;  // what closing the box counts as
};

ButtonSet buttons_from_flags(int flags) {
    // The low digit alone chooses the set; 0x02, for example, matches no case and gets OK.
    switch (flags & 0x0F) {
    case mb_ok_cancel: return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel};
    case mb_yes_no_cancel:
        return {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel};
    case mb_yes_no: return {QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
    default: return {QMessageBox::Ok, QMessageBox::Ok};
    }
}

int answer_from_button(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok: return answer_ok;
    case QMessageBox::Cancel: return answer_cancel;
    case QMessageBox::Yes: return answer_yes;
    case QMessageBox::No: return answer_no;
    default: return answer_ok;
    }
}

// A box stands over the window it speaks for: the one given, else the modal window or the
// active window of the program, so that it never opens apart from the program's windows.
QWidget* box_parent(QWidget* parent) {
    // parent may be a control deep inside a window, so its top-level window is taken.
    if (parent) return parent->window();
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

// A count rather than a flag, because a box's event loop can run code that opens another: closing
// the inner one goes from 2 to 1, and the outer still counts as open.
int open_boxes = 0;

// Counts a box as open for as long as it is shown (or answered).
struct OpenBox {
    OpenBox() { ++open_boxes; }
    ~OpenBox() { --open_boxes; }
    // A copy would be decremented without having been incremented.
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
};

}  // namespace

bool message_box_open() { return open_boxes > 0; }

QString message_box_title(const QString& title) {
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

int message_box(const QString& text, int flags, const QString& title, QWidget* parent) {
    const QString shown_title = message_box_title(title);
    const OpenBox open;
    // open is still alive during this call, so an answerer sees message_box_open() as true.
    if (answerer()) return answerer()(text, flags, shown_title);

    const ButtonSet set = buttons_from_flags(flags);
    QMessageBox box(icon_from_flags(flags), shown_title, text, set.buttons, box_parent(parent));
    box.setEscapeButton(set.escape);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // Both a box closed without a clicked button and a button that is no standard one end up as
    // the set's escape choice.
    const QMessageBox::StandardButton button =
        clicked != nullptr ? box.standardButton(clicked) : set.escape;
    return answer_from_button(button == QMessageBox::NoButton ? set.escape : button);
}

bool input_box(const QString& prompt, const QString& title, QString& value, QWidget* parent) {
    const QString shown_title = message_box_title(title);
    const OpenBox open;
    if (input_answerer()) return input_answerer()(prompt, shown_title, value);

    bool accepted = false;
    const QString entered = QInputDialog::getText(box_parent(parent), shown_title, prompt,
                                                  QLineEdit::Normal, value, &accepted);
    // The flag, not the text, tells a cancel from a confirmed empty line.
    if (!accepted) return false;
    value = entered;
    return true;
}

void set_message_box_answerer(MessageBoxAnswerer answerer_function) {
    answerer() = std::move(answerer_function);
}

void set_input_box_answerer(InputBoxAnswerer answerer_function) {
    input_answerer() = std::move(answerer_function);
}

}  // namespace platform
