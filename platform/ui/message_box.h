#pragma once
// Message boxes and input boxes with the run time's conventions. Thread: the UI thread only.
#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Icon and button flags as the programs pass them (they may be added together).
enum MessageBoxFlags : int {
    mb_ok = 0x00,
    mb_ok_cancel = 0x01,
    mb_yes_no_cancel = 0x03,
    mb_yes_no = 0x04,
    mb_icon_error = 0x10,
    mb_icon_question = 0x20,
    mb_icon_warning = 0x30,
    mb_icon_information = 0x40,
};
// What a box returns: the button pressed.
enum MessageBoxAnswer : int { answer_ok = 1, answer_cancel = 2, answer_yes = 6, answer_no = 7 };

// Shows a modal box and returns the button pressed. An empty title shows the program's name.
// The box stands over parent, or without one over the program's modal or active window.
// Closing a box without a button counts as its last choice (No, Cancel, or OK).
int message_box(const QString& text, int flags = mb_ok, const QString& title = QString(),
                QWidget* parent = nullptr);

// True while one of these boxes (or input boxes) is open, also one a test answers: keys that
// arrive meanwhile from outside the box's own event loop are for nobody.
bool message_box_open();

// The title a box shows: the given one, or the program's name when it is empty.
QString message_box_title(const QString& title);

// Asks for one line of text, starting from value; false when cancelled (value is then unchanged).
bool input_box(const QString& prompt, const QString& title, QString& value,
               QWidget* parent = nullptr);

// For tests: every box is answered by the function instead of being shown (text, flags, title →
// answer; the title is the one the box would show). An empty function restores the real boxes.
using MessageBoxAnswerer = std::function<int(const QString& text, int flags, const QString& title)>;
void set_message_box_answerer(MessageBoxAnswerer answerer);

// For tests: every input box is answered by the function (prompt, shown title, value in and
// out → accepted). An empty function restores the real boxes.
using InputBoxAnswerer = std::function<bool(const QString& prompt, const QString& title, QString& value)>;
void set_input_box_answerer(InputBoxAnswerer answerer);

}  // namespace platform
