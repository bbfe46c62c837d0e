#pragma once
// The online update: at start the service is asked whether a newer version exists; if so the
// update window offers it, downloads every file with its signature, verifies all of them, and
// only then puts them in place and restarts the program through the main window's normal close.
// The service's address and the public key are settings ("更新": "地址", "公钥"); while either is
// empty, or the executable's own folder is not writable, nothing is asked.
// Thread: the UI thread only (network replies arrive on its event loop).
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

namespace app {

// The update's state, as the service sent it and as the download goes.
extern QString update_version;
extern QStringList update_files;  // field 2 split at ","
extern QString update_notes;
extern QString update_auto;
extern QString update_base_url;   // the download folder
extern QString update_title;
extern QString server_code;
extern int update_done;           // 1 once the new files are in place and the restart is asked
extern int download_index;        // 1-based, into the files fetched
extern int download_last;         // how many files are fetched
extern QString download_file;
extern double download_size;      // the size the server announced for the current file

// The check at start (main_window_created). Nothing without the two settings or a writable
// executable folder. What a killed update left beside the executable is removed first.
void start_update_check(QWidget* main_window);

// Asks check_address; a newer version with plain file names opens the update window.
void check_update(const QString& own, const QUrl& check_address, const QString& download_folder,
                  const QString& title);

// After the main window went and the exit steps ran: starts the updated program by its path,
// with no shell, when an update asked for it.
void restart_after_update();

// The executable that the update replaces and restarts, and its folder.
QString update_executable();
// For tests: the update acts on path as the program's executable. Empty undoes it.
void set_update_executable_for_tests(const QString& path);
// The program that restart_after_update would start; empty when none.
QString pending_restart();
// For tests: forget every update state (globals, key, pending restart).
void reset_update_state();
// For tests: runs when the check's reply has been handled (whether or not it offered one).
extern std::function<void()> update_check_done_for_tests;

// Used by the update window.
QByteArray update_public_key();
QWidget* update_main_window();
void request_restart(const QString& executable);

}  // namespace app
