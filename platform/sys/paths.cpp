#include "platform/sys/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <unistd.h>

namespace platform {

namespace {

QMutex override_mutex;
QString override_folder;

// Stops at one character, so the root "/" survives while "/data//" becomes "/data".
QString without_trailing_slash(QString folder) {
    while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
    return folder;
}

bool is_writable(const QString& folder) {
    return !folder.isEmpty() && ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

QString data_folder() {
    const QString folder = xdg_data_home() + QStringLiteral("/Welkmoor");
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

QString executable_path() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    // Without the application object, read the link ourselves.
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QString executable_folder() {
    return without_trailing_slash(QFileInfo(executable_path()).absolutePath());
}

QString program_folder() {
    {
        QMutexLocker lock(&override_mutex);
        if (!override_folder.isEmpty()) return override_folder;
    }
    const QString folder = executable_folder();
    if (is_writable(folder)) return folder;
    return data_folder();
}

void set_program_folder_for_tests(const QString& folder) {
    QMutexLocker lock(&override_mutex);
    override_folder = folder.isEmpty() ? QString() : without_trailing_slash(folder);
}

QString xdg_data_home() {
    // XDG says a relative $XDG_DATA_HOME is invalid and must be ignored.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return without_trailing_slash(QDir::cleanPath(base));
}

QString temp_folder() { return without_trailing_slash(QDir::tempPath()); }

}  // namespace platform
