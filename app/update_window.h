#pragma once
// The update window "自动更新": the new version, its notes, the buttons "更新" and "暂不更新"
// and the progress of the current download. It downloads each file as name + ".tmp" beside the
// program with its signature name + ".sig", checks every one (archives are unpacked aside as part
// of the check), and installs them only when all passed, all or nothing. Whatever way the
// window ends (closed, cancelled, failed, the program ending), none of its downloads or unpacked
// files stays behind. Thread: the UI thread only.
#include "platform/ui/timer.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>


namespace Ui { class UpdateWindow; }

namespace platform { class HttpFetch; }

namespace app {

// For tests (reset_update_state): the download's progress as before any update.
void reset_update_progress();

class UpdateInstallation;
class UpdateWorkFolder;

class UpdateWindow : public QWidget {
    Q_OBJECT
public:
    explicit UpdateWindow(QWidget* parent = nullptr);
    ~UpdateWindow() override;

    Ui::UpdateWindow* ui() const { return ui_.get(); }

    // Polls the download's progress while downloading.
    platform::RuntimeTimer 时钟1;

    void update_window_created();
    void update_first_activated();
    void update_start();
    void update_cancel();
    void update_progress_tick();

    void start_download();
    // A download ended: kind 3 announced the size (value), kind 4 completed the file.
    void download_event(int kind, double value);
    // Puts one checked file in place as part of install: a ZIP archive is unpacked.
    bool install_update_file(UpdateInstallation& install, const QString& name);
    // Every file is checked: asks when work would be lost, installs, asks for the restart.
    void finish_update();

signals:
    // The update ended: installed, or stopped (cancelled, failed, declined).
    void update_ended(bool installed);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fetch_signature();
    // Signature, version and name of the downloaded file; a ZIP archive's entries.
    bool verify_download(const QString& name, const QByteArray& signature);
    void stop_update(const QString& message);
    // Ends a running update quietly: nothing is installed.
    void give_up();
    // Stops the fetch and removes the downloads and the work folder.
    void discard();
    QString folder() const;
    // Where an archive is unpacked while it is checked.
    QString staging_folder(const QString& archive_name) const;

    std::unique_ptr<Ui::UpdateWindow> ui_;
    QStringList fetched_;      // the files to fetch, the main program last
    QPointer<platform::HttpFetch> fetch_;
    std::unique_ptr<UpdateWorkFolder> work_;  // while downloading and installing
    bool activated_once_ = false;
    bool ended_ = false;
};

}  // namespace app
