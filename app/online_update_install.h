#pragma once
// What the update leaves in the program folder while it runs, and putting its files in place as
// one step. Thread: the UI thread only.
#include "platform/sys/exclusive_file.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace app {

// The hidden folder ".update-XXXXXX" beside the program that one update works in: archives are
// unpacked into it while they are checked and the files an install replaces wait in it until the
// install is through. Its list ".downloads" names the files downloaded beside the program (each
// name + ".tmp") and stays locked while the update runs: the next start removes a folder whose
// list nobody holds (a killed run), together with the downloads it names, and leaves a running
// update's alone. Gone, it takes its downloads and its content with it.
class UpdateWorkFolder {
public:
    explicit UpdateWorkFolder(const QString& program_folder);
    ~UpdateWorkFolder();
    UpdateWorkFolder(const UpdateWorkFolder&) = delete;
    UpdateWorkFolder& operator=(const UpdateWorkFolder&) = delete;

    // False when the folder or its list could not be made.
    bool valid() const { return list_.is_open(); }
    QString path() const { return folder_.path(); }
    // Notes the download of name before its file exists; false when it could not be noted.
    bool note_download(const QString& name);
    // The downloads beside the program, as noted.
    QString download_path(const QString& name) const;
    // Removes every noted download.
    void remove_downloads();
    // The downloads were installed: none is removed any more.
    void forget_downloads() { downloads_.clear(); }

private:
    QString program_folder_;
    QTemporaryDir folder_;
    platform::ExclusiveFile list_;
    QStringList downloads_;
};

// Removes what killed updates left in program_folder: their work folders and the downloads
// they list. Folders of updates still running are left alone.
void remove_update_leftovers(const QString& program_folder);

// Puts files in place of others below one folder, all or nothing: each file replaced is kept
// aside until commit; roll_back (also on destruction without commit) puts every one back,
// removes what was put where nothing was and the folders made for it. A folder is never
// replaced by a file, and nothing is put where a link would lead it out of the folder.
class UpdateInstallation {
public:
    // aside: where replaced files wait (made when needed).
    UpdateInstallation(QString folder, QString aside);
    ~UpdateInstallation();
    UpdateInstallation(const UpdateInstallation&) = delete;
    UpdateInstallation& operator=(const UpdateInstallation&) = delete;

    // Renames from to to (a path inside the folder). False, and nothing changed, on failure.
    bool place(const QString& from, const QString& to);
    // Every file below the folder from goes to the same place below the folder; folders are
    // merged, made where missing.
    bool place_entries(const QString& from);
    void commit();
    void roll_back();

private:
    // The folders from the folder down to path (inside it), made where missing.
    bool make_folders(const QString& path);

    struct Placed {
        QString target;
        QString kept;  // where the replaced file waits; empty when there was none
    };
    QString folder_;
    QString aside_;
    std::vector<Placed> placed_;
    QStringList made_folders_;
};

}  // namespace app
