#pragma once
// Windows ini semantics (GetPrivateProfileString / WritePrivateProfileString) on a GBK file:
// sections and keys compare case-insensitively, lines we do not understand are kept, the file
// is created on the first write, and every write replaces the file atomically (temporary file,
// then rename) so that a crash never leaves half a file. Thread: any, one writer at a time.
#include <QHash>
#include <QString>

namespace platform {

// The value of key in section, or default_value when the file, section or key is missing.
// Surrounding blanks of the value are trimmed; a damaged file never throws or crashes.
QString ini_read(const QString& path, const QString& section, const QString& key,
                 const QString& default_value = QString());

// Every key of one section, read from the file once: the lookups of a long section (an
// installation record of thousands of entries) then cost nothing each. Answers as ini_read
// does: the first section of that name, the first key of each name, blanks trimmed, a pair of
// quotes dropped.
class IniSection {
public:
    // The value of key, or default_value when the section has no such key.
    QString value(QStringView key, const QString& default_value = QString()) const;
    // The number of different keys.
    qsizetype size() const { return values_.size(); }

private:
    friend IniSection ini_read_section(const QString& path, const QString& section);
    QHash<QString, QString> values_;  // by the key's name with ASCII letters in lower case
};

// The section of the file; empty when the file or the section is missing.
IniSection ini_read_section(const QString& path, const QString& section);

// Sets key in section to value, adding the section and key when missing; CRLF line ends.
// Returns false when the file could not be written (then it is left as it was).
bool ini_write(const QString& path, const QString& section, const QString& key,
               const QString& value);

}  // namespace platform
