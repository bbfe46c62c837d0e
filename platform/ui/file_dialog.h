#pragma once
// The common dialog: one open or save dialog with a run-time filter text
// ("说明|*.a;*.b|说明2|*.c"). Thread: the UI thread only.
#include <QString>
#include <functional>

class QWidget;

namespace platform {

struct FileDialogRequest {
    bool save = false;
    QString filter;             // run-time form: pairs of description and patterns, "|"-separated
    QString default_extension;  // without the dot; empty: none is added
    QString title;
    QString initial_folder;
};

// Shows the dialog; returns the chosen path, or an empty text when cancelled. A save dialog whose
// name has no extension gets the default extension, when one is given.
QString show_file_dialog(const FileDialogRequest& request, QWidget* parent = nullptr);

// Converts the run-time filter text to Qt's form ("说明 (*.a *.b);;说明2 (*.c)").
QString qt_filter_from_runtime_filter(const QString& filter);

// For tests: the function answers every dialog instead of showing one.
using FileDialogAnswerer = std::function<QString(const FileDialogRequest& request)>;
void set_file_dialog_answerer(FileDialogAnswerer answerer);

}  // namespace platform
