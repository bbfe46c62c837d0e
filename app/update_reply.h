#pragma once
// The update service's reply and the checks every name and version from it passes before it
// reaches a path. Thread: any.
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// The program's own version.
inline constexpr const char* own_version = "3.1.7.0";

// The body of the check, GBK text, fields separated by "|".
struct UpdateReply {
    QString version;        // field 1
    QStringList files;      // field 2 split at ","
    QString notes;          // field 3, as sent ("\n" not yet a line break)
    QString automatic;      // field 4
    QString server_code;    // field 5
    bool has_notes = false, has_automatic = false, has_server_code = false;
};

// The fields of a reply; nothing with fewer than two fields.
std::optional<UpdateReply> parse_update_reply(QByteArrayView body);

// Versions as numbers separated by dots ("3.1.10.0" is newer than "3.1.7.0"; a missing part is
// 0). Nothing when a version is empty or holds anything but digits and dots.
std::optional<int> compare_versions(const QString& a, const QString& b);

// The files fetched from the list: with one part that part, with more every part but the last
// (the service ends every name with a comma). The last of them is the new main program.
QStringList files_to_fetch(const QStringList& parts);

// A name fit to become a file of the program folder: [A-Za-z0-9._-] only, not "", "." or "..",
// not hidden, and none of the program's own data files ("vizar.ini", "DOvad*.lz").
bool is_plain_update_name(const QString& name);

// A ZIP archive's entry fit to be unpacked into the program folder: every component of its
// path ("folder/" for a folder) passes is_plain_update_name, so that an archive can no more
// replace the program's own data files, at any depth, than a fetched name can.
bool is_plain_update_entry(const QString& entry);

// What the check offers: the reply when its version is newer than own and every file it
// fetches has a plain name; nothing otherwise.
std::optional<UpdateReply> offered_update(QByteArrayView body, const QString& own);

// The notes as shown: every "\n" (backslash, n) becomes a line break.
QString notes_with_line_breaks(const QString& notes);

}  // namespace app
