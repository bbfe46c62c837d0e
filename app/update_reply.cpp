/*
 * Decides whether a reply from the update service is an offer worth showing. offered_update drives
 * the rest: it parses the body, compares the version with the program's own, picks the files to
 * fetch and checks their names, and gives nothing as soon as one step fails. The functions keep no
 * state between calls beyond constant patterns, and is_plain_update_entry applies the same name
 * rule to each part of an archive path.
 */
#include "app/update_reply.h"

#include "platform/text/gbk.h"

#include <QRegularExpression>

#include <algorithm>

namespace app {

std::optional<UpdateReply> parse_update_reply(QByteArrayView body) {
    const QStringList fields = platform::from_gbk(body).split(u'|');
    if (body.isEmpty() || fields.size() < 2) return std::nullopt;
    UpdateReply reply;
    reply.version = fields[0].trimmed();
    // Empty parts are kept: "a.zip,b," gives "a.zip", "b" and "", and files_to_fetch relies on
    // that last one.
    reply.files = fields[1].split(u',');
    for (QString& name : reply.files) name = name.trimmed();
    // Later fields are optional, and the flags tell a field that was sent empty from one that was
    // not sent. Notes are the one field left untrimmed.
    if (fields.size() >= 3) {
        reply.notes = fields[2];
        reply.has_notes = true;
    }
    if (fields.size() >= 4) {
        reply.automatic = fields[3].trimmed();
        reply.has_automatic = true;
    }
    if (fields.size() >= 5) {
        reply.server_code = fields[4].trimmed();
        reply.has_server_code = true;
    }
    return reply;
}

std::optional<int> compare_versions(const QString& a, const QString& b) {
    static const QRegularExpression form(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    if (!form.match(a).hasMatch() || !form.match(b).hasMatch()) return std::nullopt;
    const QStringList left = a.split(u'.');
    const QStringList right = b.split(u'.');
    // Running to the longer length with "0" for missing parts makes "3.1" equal to "3.1.0".
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        // Leading zeros do not count, and no part is too long to compare.
        QString x = i < left.size() ? left[i] : QStringLiteral("0");
        QString y = i < right.size() ? right[i] : QStringLiteral("0");
        while (x.size() > 1 && x.startsWith(u'0')) x.remove(0, 1);
        while (y.size() > 1 && y.startsWith(u'0')) y.remove(0, 1);
        // Without leading zeros the longer number is the larger, so 10 beats 7 by length. At equal
        // length, text order of digits is number order, and no conversion can overflow.
        if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
        if (const int order = x.compare(y); order != 0) return order < 0 ? -1 : 1;
    }
    return 0;
}

QStringList files_to_fetch(const QStringList& parts) {
    // A single part is returned even when it is empty; offered_update then turns it down by its
    // name.
    if (parts.size() <= 1) return parts;
    return parts.mid(0, parts.size() - 1);
}

bool is_plain_update_name(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    // Case is ignored, so "DOVAD12.LZ" counts as a frame file too.
    static const QRegularExpression frame_file(QStringLiteral("^dovad[0-9]*\\.lz$"),
                                               QRegularExpression::CaseInsensitiveOption);
    // The leading-dot test also covers "." and "..", which the pattern alone would let through.
    if (!plain.match(name).hasMatch() || name.startsWith(u'.')) return false;
    if (name.compare(QStringLiteral("vizar.ini"), Qt::CaseInsensitive) == 0) return false;
    return !frame_file.match(name).hasMatch();
}

bool is_plain_update_entry(const QString& entry) {
    // Just one closing slash is taken off, so "a/b/" passes, while "/a", "a//b" and "a/../b" leave
    // an empty or ".." component and fail.
    const QString path = entry.endsWith(u'/') ? entry.chopped(1) : entry;
    const QStringList components = path.split(u'/');
    return std::all_of(components.begin(), components.end(), is_plain_update_name);
}

std::optional<UpdateReply> offered_update(QByteArrayView body, const QString& own) {
    std::optional<UpdateReply> reply = parse_update_reply(body);
    if (!reply) return std::nullopt;
    const std::optional<int> order = compare_versions(reply->version, own);
    // An equal or older version, or one that cannot be compared, is no offer.
    if (!order || *order <= 0) return std::nullopt;
    const QStringList fetched = files_to_fetch(reply->files);
    if (fetched.isEmpty()) return std::nullopt;
    // One unfit name rejects the whole reply, so an update is never offered with part of its
    // files.
    for (const QString& name : fetched) {
        if (!is_plain_update_name(name)) return std::nullopt;
    }
    return reply;
}

QString notes_with_line_breaks(const QString& notes) {
    QString shown = notes;
    // The search text is two characters, a backslash and an n; real line breaks already in the
    // notes stay as they are.
    return shown.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
}

}  // namespace app
