/*
 * Checks the numbers typed into a window's edit boxes against their ranges, in the order given,
 * and stops at the first one outside.
 */
#include "platform/ui/number_range.h"

#include "platform/text/number.h"
#include "platform/ui/message_box.h"

#include <QLineEdit>
#include <QWidget>

namespace platform {

QString number_range_message(const NumberRange& range) {
    return QStringLiteral("%1应在 %2 到 %3 之间。")
        .arg(QString::fromUtf8(range.what))
        .arg(range.minimum)
        .arg(range.maximum);
}

bool typed_numbers_in_range(QWidget* window, std::span<const NumberRange> ranges) {
    for (const NumberRange& range : ranges) {
        auto* box = window->findChild<QLineEdit*>(QString::fromUtf8(range.box));
        if (!box) continue;
        // Read wide: a number past the int range must not wrap into the allowed one.
        const std::int64_t value = text_to_int64(box->text());
        // Both ends are allowed: with 0 to 1000, 1000 passes and 1001 does not.
        if (value >= range.minimum && value <= range.maximum) continue;
        message_box(number_range_message(range), mb_icon_warning, QString(), window);
        // Comes after the modal box has closed, so the focus lands in the window again.
        box->setFocus();
        box->selectAll();
        return false;
    }
    return true;
}

}  // namespace platform
