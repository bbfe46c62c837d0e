#include "platform/ini/ini_file.h"

#include "platform/sys/file_beside.h"

#include "platform/text/gbk.h"

#include <QFile>

#include <optional>
#include <vector>

namespace platform {

namespace {

bool is_blank(QChar c) {
    const char16_t code = c.unicode();
    return code == u' ' || code == u'\t' || code == u'\v' || code == u'\f';
}

// Only ASCII blanks: a full-width space is part of a Chinese value.
QStringView trim_blanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_blank(text[begin])) ++begin;
    while (end > begin && is_blank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

// A name as it compares: ASCII letters in lower case.
QString folded(QStringView name) {
    QString result = name.toString();
    for (QChar& c : result) c = QChar(fold(c.unicode()));
    return result;
}

// Section and key names compare without regard to ASCII case; other characters exactly.
bool same_name(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (fold(a[i].unicode()) != fold(b[i].unicode())) return false;
    }
    return true;
}

// One line of the file. The raw bytes are kept so that a write gives back every line it does
// not change exactly as it was, damaged bytes included.
struct Line {
    enum class Kind { other, section, key };
    QByteArray raw;
    Kind kind = Kind::other;
    QString name;   // section or key name, trimmed
    QString value;  // key lines: the value, trimmed
    bool blank = false;
};

Line parse_line(QByteArray raw) {
    Line line;
    const QString text = from_gbk(raw);
    const QStringView trimmed = trim_blanks(text);
    line.raw = std::move(raw);
    line.blank = trimmed.isEmpty();
    if (line.blank || trimmed.front() == u';') return line;
    if (trimmed.front() == u'[') {
        const qsizetype close = trimmed.lastIndexOf(u']');
        if (close > 0) {
            line.kind = Line::Kind::section;
            line.name = trim_blanks(trimmed.mid(1, close - 1)).toString();
            return line;
        }
        // "[" without "]" is no section header; it may still be a key line.
    }
    const qsizetype equals = trimmed.indexOf(u'=');
    if (equals < 0) return line;
    line.kind = Line::Kind::key;
    line.name = trim_blanks(trimmed.left(equals)).toString();
    line.value = trim_blanks(trimmed.mid(equals + 1)).toString();
    return line;
}

// Lines end in CR LF, LF or a lone CR.
std::vector<Line> parse(const QByteArray& bytes) {
    std::vector<Line> lines;
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        lines.push_back(parse_line(bytes.mid(start, end - start)));
        if (end < size && bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

enum class Load { ok, missing, failed };

Load load(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.exists()) return Load::missing;
    if (!file.open(QIODevice::ReadOnly)) return Load::failed;
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return Load::failed;
    return Load::ok;
}

// Index of the header of the first section with that name.
std::optional<std::size_t> find_section(const std::vector<Line>& lines, QStringView section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Kind::section && same_name(lines[i].name, section)) return i;
    }
    return std::nullopt;
}

// One past the last line of the section whose header is at index header.
std::size_t section_end(const std::vector<Line>& lines, std::size_t header) {
    std::size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != Line::Kind::section) ++i;
    return i;
}

// A matching pair of quotes around a value is not part of it.
QString unquote(const QString& value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

bool has_line_break(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

}  // namespace

QString IniSection::value(QStringView key, const QString& default_value) const {
    const auto found = values_.constFind(folded(trim_blanks(key)));
    return found == values_.constEnd() ? default_value : *found;
}

IniSection ini_read_section(const QString& path, const QString& section) {
    IniSection result;
    QByteArray bytes;
    if (load(path, bytes) != Load::ok) return result;
    const std::vector<Line> lines = parse(bytes);
    const auto header = find_section(lines, trim_blanks(section));
    if (!header) return result;
    const std::size_t end = section_end(lines, *header);
    result.values_.reserve(static_cast<qsizetype>(end - *header));
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (lines[i].kind != Line::Kind::key) continue;
        // The first key of a name wins.
        const QString name = folded(lines[i].name);
        if (!result.values_.contains(name)) result.values_.insert(name, unquote(lines[i].value));
    }
    return result;
}

QString ini_read(const QString& path, const QString& section, const QString& key,
                 const QString& default_value) {
    return ini_read_section(path, section).value(key, default_value);
}

bool ini_write(const QString& path, const QString& section, const QString& key,
               const QString& value) {
    const QString section_name = trim_blanks(section).toString();
    const QString key_name = trim_blanks(key).toString();
    // Names and values that the file could not give back as written are refused rather than
    // written into lines that would read as something else.
    if (section_name.isEmpty() || key_name.isEmpty() || has_line_break(section_name) ||
        has_line_break(key_name) || has_line_break(value) || key_name.contains(u'=') ||
        key_name.front() == u'[' || key_name.front() == u';') {
        return false;
    }

    QByteArray bytes;
    const Load loaded = load(path, bytes);
    // An existing file we cannot read is not replaced: that would lose its other lines.
    if (loaded == Load::failed) return false;
    std::vector<Line> lines = parse(bytes);

    const QByteArray key_line = to_gbk(key_name + u'=' + value);
    const auto header = find_section(lines, section_name);
    if (header) {
        const std::size_t end = section_end(lines, *header);
        std::optional<std::size_t> last_key;
        bool replaced = false;
        for (std::size_t i = *header + 1; i < end; ++i) {
            if (lines[i].kind != Line::Kind::key) continue;
            if (same_name(lines[i].name, key_name)) {
                // Keep the key as the file spells it.
                lines[i].raw = to_gbk(lines[i].name + u'=' + value);
                replaced = true;
                break;
            }
            last_key = i;
        }
        if (!replaced) {
            const std::size_t at = last_key ? *last_key + 1 : *header + 1;
            Line added;
            added.raw = key_line;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
        }
    } else {
        if (!lines.empty() && !lines.back().blank) lines.push_back(Line{});
        Line added_header;
        added_header.raw = to_gbk(u'[' + section_name + u']');
        lines.push_back(std::move(added_header));
        Line added;
        added.raw = key_line;
        lines.push_back(std::move(added));
    }

    QByteArray out;
    qsizetype total = 0;
    for (const Line& line : lines) total += line.raw.size() + 2;
    out.reserve(total);
    for (const Line& line : lines) {
        out += line.raw;
        out += "\r\n";
    }

    // Flushed and checked before it replaces the old file: a full disk leaves that whole.
    return replace_file(path, out);
}

}  // namespace platform
