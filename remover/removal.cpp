#include "remover/removal.h"

#include "platform/ini/ini_file.h"
#include "platform/sys/file_removal.h"
#include "platform/sys/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace remover {

QString install_record_path;

namespace {

QString executable_override;
std::function<void(int)> step_hook;

QString info(const QString& record_path, const char* key) {
    return platform::ini_read(record_path, QStringLiteral("Info"), QString::fromLatin1(key));
}

// One more installed entry dealt with.
void step_done(RemovalProgress* progress, int done) {
    if (progress) progress->done.store(done, std::memory_order_relaxed);
    if (step_hook) step_hook(done);
}

// A program group is one folder of the program menu: one plain path component.
bool is_single_component(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\');
}

void remove_menu_group(const QString& name) {
    if (!is_single_component(name)) return;
    const QString menu = platform::applications_folder();
    const QString group = menu + u'/' + name;
    if (!platform::entry_inside(group, menu)) return;
    const platform::EntryKind kind = platform::entry_kind(group);
    if (kind == platform::EntryKind::folder || kind == platform::EntryKind::link)
        platform::remove_entry(platform::resolved_entry_path(group));
}

// The desktop entry: a file (or a link) named "*.desktop", nothing else.
void remove_desktop_entry(const QString& path) {
    if (!QDir::isAbsolutePath(path) || !path.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive))
        return;
    const platform::EntryKind kind = platform::entry_kind(path);
    if (kind == platform::EntryKind::file || kind == platform::EntryKind::link)
        QFile::remove(platform::resolved_entry_path(path));
}

// Deletes an entry of the installation by its own type, only when it lies inside the folder
// and is none of the protected folders.
void remove_installed_entry(const QString& path, const QString& folder) {
    if (platform::entry_kind(path) == platform::EntryKind::missing) return;
    if (!platform::entry_inside(path, folder)) return;
    const QString resolved = platform::resolved_entry_path(path);
    if (platform::entry_kind(resolved) == platform::EntryKind::folder &&
        platform::is_protected_folder(resolved))
        return;
    platform::remove_entry(resolved);
}

// The folder's entries as a listing that leaves hidden names out shows them.
QStringList visible_entries(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    names.removeIf([](const QString& name) { return name.startsWith(u'.'); });
    return names;
}

}  // namespace

QString remover_executable() {
    return executable_override.isEmpty() ? platform::executable_path() : executable_override;
}

QString remover_folder() { return QFileInfo(remover_executable()).absolutePath(); }

void set_remover_executable_for_tests(const QString& path) { executable_override = path; }

void set_removal_step_hook_for_tests(std::function<void(int)> hook) { step_hook = std::move(hook); }

QString record_path_beside_remover() { return remover_folder() + QStringLiteral("/Rovelt.ini"); }

bool delete_all_allowed(const QString& record_path) {
    const QString own = QFileInfo(remover_folder()).canonicalFilePath();
    const QString recorded = QFileInfo(info(record_path, "InstallDir")).canonicalFilePath();
    return !own.isEmpty() && own == recorded && !platform::is_protected_folder(own);
}

RemovalResult remove_installation(const QString& record_path, bool delete_all,
                                  RemovalProgress* progress) {
    if (delete_all && !delete_all_allowed(record_path)) return {};
    const platform::IniSection record_info = platform::ini_read_section(record_path, QStringLiteral("Info"));
    const QString folder = remover_folder();
    const QString own_name = QFileInfo(remover_executable()).fileName();

    remove_menu_group(record_info.value(u"MenuGroupName"));
    remove_desktop_entry(record_info.value(u"LinkFileName"));
    // "unreg": a registry item has no meaning here.

    // The whole list first: the record itself may be one of the entries.
    QStringList entries;
    if (delete_all) {
        for (const QString& name : visible_entries(folder)) {
            if (name != own_name) entries.append(folder + u'/' + name);
        }
    } else {
        const platform::IniSection list = platform::ini_read_section(record_path, QStringLiteral("Rovelt"));
        for (int n = 1;; ++n) {
            const QString path = list.value(QString::number(n));
            if (path.isEmpty()) break;
            entries.append(path);
        }
    }
    if (progress) progress->total.store(static_cast<int>(entries.size()));
    int done = 0;
    for (const QString& path : entries) {
        remove_installed_entry(path, folder);
        step_done(progress, ++done);
    }
    QFile::remove(record_path);

    const QStringList left = visible_entries(folder);
    const bool remove_itself = delete_all || left.isEmpty() || left == QStringList{own_name};
    RemovalResult result;
    if (!remove_itself) return result;
    // A running program may delete its own file; the folder goes when nothing is left in it.
    result.remover_deleted = QFile::remove(remover_executable()) ||
                             !QFileInfo::exists(remover_executable());
    if (result.remover_deleted && !platform::is_protected_folder(folder))
        result.folder_deleted = QDir().rmdir(folder);
    return result;
}

}  // namespace remover
