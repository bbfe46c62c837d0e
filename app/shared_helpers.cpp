/*
 * Serves several windows with a file dialog that starts in the last used folder, small path and
 * text conversions, and the fault report. The dialog and directory_of_path work together through
 * the recent-folder setting, read before the dialog and written after a confirmed choice. A
 * run-time fault reaches error_report through the installed handler, which shows the box first and
 * then ends the program.
 */
#include "app/shared_helpers.h"

#include "app/program_start.h"
#include "app/program_texts.h"
#include "board/panel/settings_file.h"
#include "platform/sys/fault.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

#include <QApplication>

namespace app {

namespace {
// Labels and patterns alternate between the bars; the last pair covers all four formats at once.
const char* const picture_filter =
    "*.BMP|*.bmp|*.GIF|*.gif|*.JPG|*.jpg|*.PNG|*.png|所有图片|*.jpg;*.bmp;*.gif;*.png";
}

bool file_dialog(int kind, QString& result_path, const QString& filter,
                 const QString& default_extension, const QString& title) {
    platform::FileDialogRequest request;
    request.save = kind != 0;
    request.filter = filter.isEmpty() ? QString::fromUtf8(picture_filter) : filter;
    request.default_extension = default_extension;
    request.title = !title.isEmpty() ? title
                                     : QString::fromUtf8(request.save ? "保存" : "打开");
    request.initial_folder = settings::read(settings::recent_folder);
    const QString chosen = platform::show_file_dialog(request, QApplication::activeWindow());
    // On cancel neither result_path nor the stored folder has been touched.
    if (chosen.isEmpty()) return false;
    result_path = chosen;
    settings::write(settings::recent_folder, directory_of_path(chosen));
    return true;
}

QString directory_of_path(const QString& path) {
    // The slash is kept, so "/a/b.png" gives "/a/" and "/b.png" gives "/"; a bare "b.png" gives an
    // empty string.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QByteArray text_to_utf16(const QString& text) {
    // The zero fill supplies the terminator: the loop never writes the last two bytes, and an
    // empty text gives just those two.
    QByteArray bytes(static_cast<qsizetype>((text.size() + 1) * 2), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // Writing the low byte first by hand fixes the order on any host: U+4E2D becomes 2D 4E. A
        // character outside the basic plane takes two units, four bytes.
        bytes[2 * i] = static_cast<char>(unit & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Code 5 with message "x" gives "错误代码：5", a line break, then "错误信息：x".
QString error_report_text(int code, const QString& message) {
    return QString::fromUtf8(texts::fault_code_label) + QString::number(code) +
           QString::fromUtf8(texts::fault_message_label) + message;
}

bool error_report(int code, const QString& message) {
    platform::message_box(error_report_text(code, message), platform::mb_icon_error,
                          QString::fromUtf8(texts::fault_title));
    end_program_after_fault();
    return true;
}

void install_error_report() {
    platform::set_fault_handler([](int code, const QString& message) { error_report(code, message); });
}

}  // namespace app
