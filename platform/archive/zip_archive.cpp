/*
 * Lists and unpacks ZIP archives through minizip. Both archive calls open the file into an owning
 * handle and walk the whole directory, checking each name, before a list is returned or a file is
 * written. Unpacking then walks the entries a second time in the same order. The handle carries
 * minizip's current entry, so the order of calls on it matters.
 */
#include "platform/archive/zip_archive.h"

#include "platform/sys/replace_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <minizip/unzip.h>

#include <memory>
#include <vector>

namespace platform {

namespace {

struct UnzipCloser {
    void operator()(void* handle) const {
        if (handle) unzClose(handle);
    }
};
using UnzipHandle = std::unique_ptr<void, UnzipCloser>;

// A file that is missing or no ZIP archive gives a null handle, which both callers test before
// use.
UnzipHandle open_archive(const QString& archive) {
    return UnzipHandle(unzOpen64(QFile::encodeName(archive).constData()));
}

// The current entry's name, as UTF-8 when the archive says so, else as the local encoding.
bool current_name(void* zip, QString& name, unz_file_info64& info) {
    char buffer[4096];
    if (unzGetCurrentFileInfo64(zip, &info, buffer, sizeof buffer, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    // minizip cuts a longer name to fit the buffer, so a name of 4096 bytes or more is refused
    // rather than judged by its first part.
    if (info.size_filename >= sizeof buffer) return false;
    // The length comes from the entry, not from a terminator, so a zero byte inside the name
    // survives to be refused by the name check.
    const QByteArray bytes(buffer, qsizetype(info.size_filename));
    constexpr uLong utf8_flag = 1u << 11;
    name = (info.flag & utf8_flag) ? QString::fromUtf8(bytes) : QFile::decodeName(bytes);
    return true;
}

// Every entry's name, or nothing when the archive cannot be read or a name is refused.
bool read_names(void* zip, QStringList& names) {
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        QString name;
        unz_file_info64 info{};
        if (!current_name(zip, name, info) || !is_safe_zip_entry_name(name)) return false;
        names.append(name);
        status = unzGoToNextFile(zip);
    }
    // Any other status means the walk broke off early, and a partial list must not pass for a
    // whole one.
    return status == UNZ_END_OF_LIST_OF_FILE;
}

bool extract_current(void* zip, const QString& target) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    QFile out(partial);
    // NewOnly fails if something still stands at the partial name, such as a leftover that could
    // not be removed.
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const int read = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()));
        if (read < 0) ok = false;
        if (read <= 0) break;
        ok = out.write(buffer.data(), read) == read;
    }
    // Closing checks the entry's CRC once it was read to the end.
    ok = unzCloseCurrentFile(zip) == UNZ_OK && ok;
    // Buffered bytes may fail to reach the file only now, so this comes before the rename;
    // standing left of && it runs after a failure too.
    ok = out.flush() && ok;
    out.close();
    if (ok) ok = replace_file(partial, target);
    if (!ok) QFile::remove(partial);
    return ok;
}

}  // namespace

bool is_safe_zip_entry_name(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(u':') ||
        name.contains(QChar(0)))
        return false;
    QString path = name;
    if (path.endsWith(u'/')) path.chop(1);  // a folder entry
    // Empty parts are kept by split: "a//b" gives "a", "" and "b" and is refused, while "docs/"
    // was cut to "docs" and passes.
    for (const QString& part : path.split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..") return false;
    }
    return true;
}

QStringList zip_entry_names(const QString& archive, bool* ok) {
    QStringList names;
    UnzipHandle zip = open_archive(archive);
    const bool read = zip && read_names(zip.get(), names);
    if (ok) *ok = read;
    return read ? names : QStringList();
}

bool unzip_into(const QString& archive, const QString& folder) {
    UnzipHandle zip = open_archive(archive);
    QStringList names;
    if (!zip || !read_names(zip.get(), names)) return false;
    if (!QDir().mkpath(folder)) return false;
    // The folder must exist by now, since the canonical path of a missing one is empty.
    const QString root = QFileInfo(folder).canonicalFilePath();
    int status = unzGoToFirstFile(zip.get());
    for (const QString& name : names) {
        // Name i belongs to entry i of this second walk, so the list and minizip's position must
        // advance together.
        if (status != UNZ_OK) return false;
        const QString target = root + u'/' + (name.endsWith(u'/') ? name.chopped(1) : name);
        // A folder of the archive's own, made here; a link already in the folder is not followed
        // out of it.
        const QString parent = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(parent)) return false;
        const QString real_parent = QFileInfo(parent).canonicalFilePath();
        // The added slash keeps a sibling out: with root /a/b, a parent /a/bc shares the prefix
        // "/a/b" but not "/a/b/".
        if (real_parent != root && !real_parent.startsWith(root + u'/')) return false;
        if (name.endsWith(u'/')) {
            if (!QDir().mkpath(target)) return false;
        } else if (!extract_current(zip.get(), target)) {
            return false;
        }
        status = unzGoToNextFile(zip.get());
    }
    return true;
}

}  // namespace platform
