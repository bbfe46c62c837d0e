#pragma once
// Qt's own texts (standard buttons, the file dialog, context menus of edit boxes) in Simplified
// Chinese, from the translations the system installs for Qt (package qt6-translations-l10n).
// Thread: the UI thread, after the QApplication exists.
namespace platform {

// Loads "qtbase_zh_CN" from Qt's translations folder into the application; true when it was
// found and installed. Calling it again installs nothing more.
bool install_qt_translations();

}  // namespace platform
