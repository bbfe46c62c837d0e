/*
 * Keeps an update recoverable at every step by noting downloads before they exist and undoing file
 * moves that were not committed. One class holds a locked work folder whose list names the
 * downloads, and the cleanup at the next start reads that list once nobody holds it. The other
 * class renames files into the program folder and records each finished step, so that a roll-back
 * can walk the record backwards. Where replaced files wait inside the work folder, the
 * installation must be committed or destroyed before that folder goes.
 */
#include "app/online_update_install.h"

#include "app/update_reply.h"
#include "platform/sys/file_removal.h"
#include "platform/sys/replace_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace app {

namespace {

constexpr const char* work_folder_pattern = "/.update-XXXXXX";
constexpr const char* list_name = "/.downloads";

QString download_beside(const QString& program_folder, const QString& name) {
    return program_folder + u'/' + name + QStringLiteral(".tmp");
}

}  // namespace

UpdateWorkFolder::UpdateWorkFolder(const QString& program_folder)
    : program_folder_(program_folder), folder_(program_folder + QLatin1String(work_folder_pattern)) {
    // A folder without an opened list counts as a failure too: the list is closed, so valid()
    // gives false.
    if (folder_.isValid() &&
        list_.open(folder_.path() + QLatin1String(list_name)) != platform::ExclusiveFile::Result::opened)
        list_.close();
}

UpdateWorkFolder::~UpdateWorkFolder() {
    remove_downloads();
    // The folder goes before its lock, so that no start takes it for a killed run's.
    if (folder_.isValid()) folder_.remove();
    list_.close();
}

// Call this before the download starts. The name is synced to disk first, so a run killed at any
// later moment leaves a list that covers the file. A short write counts as failure.
bool UpdateWorkFolder::note_download(const QString& name) {
    if (!valid() || !is_plain_update_name(name)) return false;
    downloads_.append(name);
    const QByteArray line = name.toUtf8() + '\n';
    return ::write(list_.fd(), line.constData(), size_t(line.size())) == line.size() &&
           ::fdatasync(list_.fd()) == 0;
}

QString UpdateWorkFolder::download_path(const QString& name) const {
    return download_beside(program_folder_, name);
}

void UpdateWorkFolder::remove_downloads() {
    for (const QString& name : downloads_) QFile::remove(download_path(name));
    downloads_.clear();
}

void remove_update_leftovers(const QString& program_folder) {
    // Six letters or digits, as QTemporaryDir puts them for the X's of work_folder_pattern; change
    // both together.
    static const QRegularExpression work_folder(QStringLiteral("^\\.update-[A-Za-z0-9]{6}$"));
    const QStringList names =
        QDir(program_folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!work_folder.match(name).hasMatch()) continue;
        const QString path = program_folder + u'/' + name;
        if (platform::entry_kind(path) != platform::EntryKind::folder) continue;
        platform::ExclusiveFile list;
        // Held: an update of a running copy. Failed: not ours to judge.
        if (list.open(path + QLatin1String(list_name)) != platform::ExclusiveFile::Result::opened) continue;
        QFile file;
        // QFile does not own a descriptor opened this way, so closing it leaves the list open
        // until the folder is removed.
        if (file.open(list.fd(), QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                const QString download = QString::fromUtf8(line);
                // The list decides what is deleted, so each line passes the same name check as
                // when it was written. "a\nb\n" splits into "a", "b" and an empty piece.
                if (is_plain_update_name(download)) QFile::remove(download_beside(program_folder, download));
            }
            file.close();
        }
        platform::remove_entry(path);
    }
}

UpdateInstallation::UpdateInstallation(QString folder, QString aside)
    : folder_(std::move(folder)), aside_(std::move(aside)) {}

UpdateInstallation::~UpdateInstallation() { roll_back(); }

// Two renames: the old file goes aside, then the new one takes its place. If the second fails, the
// first is undone at once.
bool UpdateInstallation::place(const QString& from, const QString& to) {
    using platform::EntryKind;
    if (!platform::entry_inside(to, folder_)) return false;
    const EntryKind kind = platform::entry_kind(to);
    if (kind == EntryKind::folder) return false;
    Placed placed{to, QString()};
    if (kind != EntryKind::missing) {
        if (!QDir().mkpath(aside_)) return false;
        // The count of finished placements names the kept file: "0" for the first, "1" if one was
        // placed before it.
        placed.kept = aside_ + u'/' + QString::number(placed_.size());
        if (!platform::replace_file(to, placed.kept)) return false;
    }
    if (!platform::replace_file(from, to)) {
        if (!placed.kept.isEmpty()) platform::replace_file(placed.kept, to);
        return false;
    }
    // Recorded only after both renames, so roll_back meets finished placements only.
    placed_.push_back(placed);
    return true;
}

// The path must start with folder_ as text. For folder_ itself no parts remain and nothing is
// made.
bool UpdateInstallation::make_folders(const QString& path) {
    using platform::EntryKind;
    QString made = folder_;
    for (const QString& part : path.mid(folder_.size() + 1).split(u'/', Qt::SkipEmptyParts)) {
        made += u'/' + part;
        const EntryKind kind = platform::entry_kind(made);
        if (kind == EntryKind::missing) {
            if (!QDir().mkdir(made)) return false;
            // Noted parent before child, which roll_back relies on when it removes them in
            // reverse.
            made_folders_.append(made);
        } else if (kind != EntryKind::folder && kind != EntryKind::link) {
            return false;
        }
    }
    // A link on the way may lead anywhere: the folder reached must still be inside.
    return path == folder_ || platform::entry_inside(path, folder_);
}

// False may leave earlier entries in place; they stay until roll_back or the destructor undoes
// them.
bool UpdateInstallation::place_entries(const QString& from) {
    const QString source = QFileInfo(from).canonicalFilePath();
    if (source.isEmpty()) return false;
    // Listed first: the walk does not see its own moves.
    QStringList entries;
    QDirIterator walk(source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) entries.append(walk.next());
    for (const QString& entry : entries) {
        // With source "/p/w" the entry "/p/w/lib/a" gives "lib/a" below folder_.
        const QString target = folder_ + u'/' + entry.mid(source.size() + 1);
        switch (platform::entry_kind(entry)) {
            case platform::EntryKind::folder:
                if (!make_folders(target)) return false;
                break;
            case platform::EntryKind::file:
                if (!make_folders(QFileInfo(target).path()) || !place(entry, target)) return false;
                break;
            // Links and other special entries are refused, which fails the whole call.
            default:
                return false;
        }
    }
    return true;
}

// With the records gone, the destructor has nothing to undo.
void UpdateInstallation::commit() {
    placed_.clear();
    made_folders_.clear();
}

void UpdateInstallation::roll_back() {
    // Newest first: if one target was placed twice, the second kept file is the first new one, and
    // the original must come back last.
    for (auto placed = placed_.rbegin(); placed != placed_.rend(); ++placed) {
        if (placed->kept.isEmpty()) QFile::remove(placed->target);
        else platform::replace_file(placed->kept, placed->target);
    }
    placed_.clear();
    // Deepest first, because rmdir removes only empty folders.
    for (auto made = made_folders_.crbegin(); made != made_folders_.crend(); ++made) QDir().rmdir(*made);
    made_folders_.clear();
}

}  // namespace app
