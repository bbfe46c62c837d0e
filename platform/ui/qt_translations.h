#pragma once
// Qt's own texts (standard buttons, the file dialog, context menus of edit boxes) in Simplified
// Chinese, from the translations the system installs for Qt (package qt6-translations-l10n).
// Thread: the UI thread, after the QApplication exists.
namespace platform {

// Makes Simplified Chinese (China) the default locale, so that what Qt writes by locale (file
// type names, sizes, dates, the file dialog's columns) speaks it too, and loads "qtbase_zh_CN"
// from Qt's translations folder into the application; true when the translations were found
// and installed. Calling it again installs nothing more.
bool install_qt_translations();

}  // namespace platform
