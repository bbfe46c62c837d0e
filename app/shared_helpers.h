#pragma once
// Routines several windows share: the open/save dialog that remembers the last folder, path and
// text helpers, and the report of run-time faults.
#include <QByteArray>
#include <QString>

namespace app {

// kind 0: open, any other: save. An empty filter gives the picture filter; an empty default
// extension gives none (each dialog sets its own); an empty title gives "打开" or "保存".
// On confirm: result_path receives the file, "最近目录" its folder, and the result is true.
bool file_dialog(int kind, QString& result_path, const QString& filter = QString(),
                 const QString& default_extension = QString(), const QString& title = QString());

// The path up to and including its last "/"; empty when it has none.
QString directory_of_path(const QString& path);

// The text as UTF-16LE followed by one zero character.
QByteArray text_to_utf16(const QString& text);

// Makes error_report the handler of run-time faults.
void install_error_report();
// Shows "应用程序错误：" with the code and message, then ends the program (exit routine run,
// working frame file deleted, exit code 1). Returns only in tests that replace the ending.
bool error_report(int code, const QString& message);
// The text of the fault box.
QString error_report_text(int code, const QString& message);

}  // namespace app
