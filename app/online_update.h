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

// What the service offered, as it sent it. Changed only by the check (online_update.cpp).
struct UpdateOffer {
    QString update_version;
    QStringList update_files;  // field 2 split at ","
    QString update_notes;
    QString update_auto;
    QString update_base_url;   // the download folder
    QString update_title;
    QString server_code;
};
const UpdateOffer& update_offer();

// How the download goes. Changed only by the update window (update_window.cpp).
struct UpdateProgress {
    bool update_done = false;   // once the new files are in place and the restart is asked
    int download_index = 0;     // 1-based, into the files fetched
    int download_last = 0;      // how many files are fetched
    QString download_file;
    double download_size = 0;   // the size the server announced for the current file
};
const UpdateProgress& update_progress();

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
// For tests: forget every update state (offer, progress, key, pending restart).
void reset_update_state();
// For tests: runs when the check's reply has been handled (whether or not it offered one).
extern std::function<void()> update_check_done_for_tests;

// Used by the update window.
QByteArray update_public_key();
QWidget* update_main_window();
void request_restart(const QString& executable);

}  // namespace app
