#include "platform/ui/file_dialog.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStringList>

#include <utility>

namespace platform {

namespace {

FileDialogAnswerer& answerer() {
    static FileDialogAnswerer instance;
    return instance;
}

// The size and date columns in the program's own locale: Qt's file model writes them in the
// system's ("4.88 KiB", "4 Jan 2027 03:14"), whatever the program speaks.
class LocaleColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        constexpr int size_column = 1;
        constexpr int date_column = 3;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role == Qt::DisplayRole && files && (index.column() == size_column || index.column() == date_column)) {
            const QModelIndex source = mapToSource(index);
            const QLocale locale;
            if (index.column() == date_column) {
                return locale.toString(files->lastModified(source), QLocale::ShortFormat);
            }
            if (!files->isDir(source)) {
                return locale.formattedDataSize(files->size(source), 2, QLocale::DataSizeTraditionalFormat);
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

QString qt_filter_from_runtime_filter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts pair up as (description, patterns); a description left without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'))) {
            const QString trimmed = pattern.trimmed();
            if (!trimmed.isEmpty()) patterns.append(trimmed);
        }
        if (patterns.isEmpty()) continue;
        QString description = parts[i].trimmed();
        if (description.isEmpty()) description = patterns.join(QLatin1Char(' '));
        entries.append(description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')'));
    }
    return entries.join(QStringLiteral(";;"));
}

QString show_file_dialog(const FileDialogRequest& request, QWidget* parent) {
    if (answerer()) return answerer()(request);

    // Qt's own dialog, so it behaves the same on every desktop.
    QFileDialog dialog(parent, request.title, request.initial_folder,
                       qt_filter_from_runtime_filter(request.filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setProxyModel(new LocaleColumns(&dialog));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Set every time (also to nothing): one dialog's extension must not carry over to the next.
    dialog.setDefaultSuffix(request.default_extension);
    if (dialog.exec() != QDialog::Accepted) return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : QDir::fromNativeSeparators(chosen.front());
}

void set_file_dialog_answerer(FileDialogAnswerer answerer_function) {
    answerer() = std::move(answerer_function);
}

}  // namespace platform
