/*
 * Passes each read and write of a setting to the platform's ini functions, one key per call and
 * with no copy kept here. A read supplies the key's default for a missing entry. Both write paths
 * end in checked(), where one shared flag decides whether a failure is reported.
 */
#include "board/panel/settings_file.h"

#include "platform/ini/ini_file.h"
#include "platform/sys/paths.h"

namespace settings {

std::function<void()> write_failure_hook;

namespace {
const QString drawing_section = QStringLiteral("绘图");

// Set once a failed write has been reported: some boxes write on every keystroke, so a full
// disk is reported once, and again only after a write has succeeded in between.
bool failure_reported = false;

// Hands the result back unchanged so that write can return it. For writes that fail, fail, succeed
// and fail, the hook runs at the first and the last.
bool checked(bool written) {
    if (written) {
        failure_reported = false;
    } else if (!failure_reported) {
        // Set before the hook runs, so that a failing write made from inside the hook does not
        // call it again.
        failure_reported = true;
        if (write_failure_hook) write_failure_hook();
    }
    return written;
}

QString default_of(const Key& key) {
    if (key.default_value) return QString::fromUtf8(key.default_value);
    return platform::program_folder() + QLatin1Char('/');
}
}  // namespace

QString settings_file_path() { return platform::program_folder() + QStringLiteral("/vizar.ini"); }

QString read(const Key& key) {
    return platform::ini_read(settings_file_path(), QString::fromUtf8(key.section),
                              QString::fromUtf8(key.key), default_of(key));
}

bool read_flag(const Key& key) { return read(key) == QString::fromUtf8(true_text); }

bool write(const Key& key, const QString& value) {
    return checked(platform::ini_write(settings_file_path(), QString::fromUtf8(key.section),
                                       QString::fromUtf8(key.key), value));
}

bool write_flag(const Key& key, bool on) {
    return write(key, QString::fromUtf8(on ? true_text : false_text));
}

QString read_drawing_setting(const QString& key, const QString& default_value) {
    return platform::ini_read(settings_file_path(), drawing_section, key, default_value);
}

// The caller gets no result: a failure shows only through the hook.
void write_drawing_setting(const QString& key, const QString& value) {
    checked(platform::ini_write(settings_file_path(), drawing_section, key, value));
}

}  // namespace settings
