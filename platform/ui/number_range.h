#pragma once
// Whole numbers typed into edit boxes, each with the range it may take: checked before the work
// that reads them starts, so that a number past its range is refused with a message rather than
// taken for a count, size or time nobody meant. Thread: the UI thread only.
#include <QString>

#include <span>

class QWidget;

namespace platform {

struct NumberRange {
    const char* box;   // the edit box's object name
    const char* what;  // the number, as the message names it
    int minimum;
    int maximum;
};

// The message for a number outside range: "数量应在 0 到 1000 之间。".
QString number_range_message(const NumberRange& range);

// True when the integer value of every box (a text that is no number counts as 0) lies in its
// range. Otherwise says so for the first one that does not, over window, gives that box the
// focus with its text selected, and returns false. A box window does not hold is skipped.
bool typed_numbers_in_range(QWidget* window, std::span<const NumberRange> ranges);

}  // namespace platform
