#include "platform/ui/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include <utility>

namespace platform {

namespace {

FileDialogAnswerer& answerer() {
    static FileDialogAnswerer instance;
    return instance;
}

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
