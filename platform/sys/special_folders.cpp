#include "platform/sys/special_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

QString without_trailing_slash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// The value of one entry of user-dirs.dirs ("$HOME/Public" style), empty when it is missing.
QString user_dir_entry(const QString& key) {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    const QRegularExpression line(QStringLiteral("^\\s*") + key + QStringLiteral("\\s*=\\s*\"(.*)\"\\s*$"));
    while (!file.atEnd()) {
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch()) continue;
        QString value = match.captured(1);
        if (value.startsWith(QStringLiteral("$HOME"))) value = QDir::homePath() + value.mid(5);
        return value.startsWith(QLatin1Char('/')) ? without_trailing_slash(value) : QString();
    }
    return {};
}

}  // namespace

QString documents_folder() {
    return without_trailing_slash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString desktop_folder() {
    return without_trailing_slash(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString public_share_folder() {
    const QString entry = user_dir_entry(QStringLiteral("XDG_PUBLICSHARE_DIR"));
    return entry.isEmpty() ? QDir::homePath() + QStringLiteral("/Public") : entry;
}

QStringList mounted_volumes() {
    static const QStringList pseudo = {
        QStringLiteral("proc"),     QStringLiteral("sysfs"),     QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),   QStringLiteral("cgroup"),    QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"), QStringLiteral("debugfs"), QStringLiteral("tracefs"),
        QStringLiteral("pstore"),   QStringLiteral("bpf"),       QStringLiteral("mqueue"),
        QStringLiteral("hugetlbfs"), QStringLiteral("configfs"), QStringLiteral("fusectl"),
        QStringLiteral("binfmt_misc"), QStringLiteral("autofs"), QStringLiteral("overlay"),
        QStringLiteral("nsfs"),     QStringLiteral("squashfs"),
    };
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady()) continue;
        const QString type = QString::fromUtf8(volume.fileSystemType());
        if (pseudo.contains(type)) continue;
        const QString root = volume.rootPath();
        if (root.startsWith(QStringLiteral("/proc")) || root.startsWith(QStringLiteral("/sys")) ||
            root.startsWith(QStringLiteral("/dev")) || root.startsWith(QStringLiteral("/run/user/"))) {
            continue;
        }
        if (!roots.contains(root)) roots.push_back(root);
    }
    std::sort(roots.begin(), roots.end());
    if (roots.removeAll(QStringLiteral("/")) > 0 || roots.isEmpty()) roots.prepend(QStringLiteral("/"));
    return roots;
}

QStringList recently_used_files() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    QFile file(data + QStringLiteral("/recently-used.xbel"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::vector<std::pair<QString, QString>> entries;  // (modified, path)
    QXmlStreamReader xml(&file);
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QStringLiteral("bookmark")) continue;
        const QUrl url(xml.attributes().value(QStringLiteral("href")).toString());
        QString stamp = xml.attributes().value(QStringLiteral("modified")).toString();
        if (stamp.isEmpty()) stamp = xml.attributes().value(QStringLiteral("visited")).toString();
        if (url.isLocalFile() && QFileInfo::exists(url.toLocalFile())) {
            entries.emplace_back(stamp, url.toLocalFile());
        }
    }
    // ISO 8601 stamps sort as text.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList paths;
    for (const auto& entry : entries) {
        if (!paths.contains(entry.second)) paths.push_back(entry.second);
    }
    return paths;
}

}  // namespace platform
