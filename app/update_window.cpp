#include "app/update_window.h"

#include "app/online_update.h"
#include "app/online_update_install.h"
#include "app/program_texts.h"
#include "app/update_reply.h"
#include "frames/recording/recording.h"
#include "frames/store/busy_guard.h"
#include "frames/store/frame_table.h"
#include "platform/archive/zip_archive.h"
#include "platform/crypto/signature.h"
#include "platform/net/http_fetch.h"
#include "platform/text/gbk.h"
#include "platform/ui/message_box.h"
#include "ui_update_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// The window owns the download's progress.
UpdateProgress progress;

constexpr int progress_interval_ms = 1000;
// Larger downloads are no update of this program.
constexpr qint64 max_file_bytes = 512LL * 1024 * 1024;
constexpr qint64 max_signature_bytes = 1024;

bool is_zip_name(const QString& name) { return name.right(3).toUpper() == u"ZIP"; }

}  // namespace

UpdateWindow::UpdateWindow(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::UpdateWindow>()) {
    ui_->setupUi(this);
    setFixedSize(363, 230);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xEC, 0xEC, 0xEC));
    setPalette(palette);
    setAutoFillBackground(true);
    QFont font = ui_->透明标签1->font();
    font.setPixelSize(16);
    ui_->透明标签1->setFont(font);
    ui_->标签_版本->setFont(font);
    connect(ui_->按钮_更新, &QPushButton::clicked, this, &UpdateWindow::update_start);
    connect(ui_->按钮2, &QPushButton::clicked, this, &UpdateWindow::update_cancel);
    connect(&时钟1, &platform::RuntimeTimer::tick, this, &UpdateWindow::update_progress_tick);
    // The program ends (a termination signal too) with this window merely hidden and never
    // destroyed: the update goes with the event loop.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &UpdateWindow::give_up);
    update_window_created();
}

UpdateWindow::~UpdateWindow() { discard(); }

QString UpdateWindow::folder() const { return QFileInfo(update_executable()).absolutePath(); }

QString UpdateWindow::staging_folder(const QString& archive_name) const {
    return work_ ? work_->path() + u'/' + archive_name : QString();
}

void UpdateWindow::update_window_created() {
    setWindowTitle(update_offer().update_title.isEmpty()
                       ? QFileInfo(update_executable()).fileName() + QStringLiteral("——自动更新")
                       : update_offer().update_title);
    ui_->标签_版本->setText(update_offer().update_version);
    if (!update_offer().update_notes.isEmpty()) {
        ui_->超级编辑框1->setPlainText(notes_with_line_breaks(update_offer().update_notes));
    }
}

bool UpdateWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !activated_once_) {
        activated_once_ = true;
        // After the activation is handled, so that the window shows first.
        QTimer::singleShot(0, this, &UpdateWindow::update_first_activated);
    }
    return QWidget::event(event);
}

void UpdateWindow::update_first_activated() {
    if (update_offer().update_auto == u"1") update_start();
}

void UpdateWindow::update_start() {
    if (!ui_->按钮_更新->isEnabled()) return;
    ui_->按钮_更新->setEnabled(false);
    ui_->进度条1->setVisible(true);
    fetched_ = files_to_fetch(update_offer().update_files);
    progress.download_index = 1;
    progress.download_last = int(fetched_.size());
    时钟1.set_interval(progress_interval_ms);
    work_ = std::make_unique<UpdateWorkFolder>(folder());
    start_download();
}

void UpdateWindow::update_cancel() { close(); }

void UpdateWindow::closeEvent(QCloseEvent* event) {
    give_up();
    event->accept();
}

void UpdateWindow::give_up() {
    if (ended_) return;
    ended_ = true;
    discard();
    emit update_ended(false);
}

void UpdateWindow::update_progress_tick() {
    if (progress.download_size == 0 || !fetch_) return;
    const double percent = double(fetch_->received()) / progress.download_size * 100.0;
    ui_->进度条1->setValue(int(std::lround(std::min(percent, 100.0))));
}

void UpdateWindow::start_download() {
    progress.download_file = fetched_.value(progress.download_index - 1);
    progress.download_size = 0;
    // Noted before the file exists, so that a kill leaves nothing the next start misses.
    if (!work_ || !work_->note_download(progress.download_file)) {
        stop_update(QString::fromUtf8(texts::update_download_failed));
        return;
    }
    fetch_ = platform::HttpFetch::to_file(QUrl(update_offer().update_base_url + progress.download_file),
                                          work_->download_path(progress.download_file), max_file_bytes, this);
    connect(fetch_, &platform::HttpFetch::size_known, this,
            [this](qint64 total) { download_event(3, double(total)); });
    // Queued: what follows (boxes, the next fetch) runs from the event loop, not inside the
    // fetch's own signal.
    connect(
        fetch_, &platform::HttpFetch::finished, this,
        [this](bool ok, const QByteArray&) {
            if (!ok) {
                stop_update(QString::fromUtf8(texts::update_download_failed));
                return;
            }
            fetch_signature();
        },
        Qt::QueuedConnection);
}

void UpdateWindow::fetch_signature() {
    const QUrl signature_url(update_offer().update_base_url + progress.download_file + QStringLiteral(".sig"));
    fetch_ = platform::HttpFetch::to_memory(signature_url, max_signature_bytes, this);
    connect(
        fetch_, &platform::HttpFetch::finished, this,
        [this](bool ok, const QByteArray& signature) {
            if (!ok) {
                stop_update(QString::fromUtf8(texts::update_download_failed));
                return;
            }
            // A file that fails goes at once: it is never moved into place, unpacked or started.
            if (!verify_download(progress.download_file, signature)) {
                stop_update(QString::fromUtf8(texts::update_check_failed).arg(progress.download_file));
                return;
            }
            download_event(4, 0);
        },
        Qt::QueuedConnection);
}

void UpdateWindow::download_event(int kind, double value) {
    if (kind == 3) {
        progress.download_size = value;
    } else if (kind == 4) {
        if (progress.download_index < progress.download_last) {
            ++progress.download_index;
            start_download();
        } else {
            finish_update();
        }
    }
}

bool UpdateWindow::verify_download(const QString& name, const QByteArray& signature) {
    const QString path = work_->download_path(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > max_file_bytes) return false;
    // The name and the version are signed with the bytes: a signed file cannot take another
    // file's role or come back from an older version.
    QByteArray message = platform::to_gbk(name);
    message += '\0';
    message += platform::to_gbk(update_offer().update_version);
    message += '\0';
    message += file.readAll();
    if (!platform::ed25519_verify(message, signature, update_public_key())) return false;
    if (!is_zip_name(name)) return true;
    // An entry's every folder and name is held to the rules of a fetched name: a signed archive
    // replaces none of the program's own files either.
    bool listed = false;
    const QStringList entries = platform::zip_entry_names(path, &listed);
    if (!listed || !std::all_of(entries.begin(), entries.end(), is_plain_update_entry)) return false;
    // Unpacked in full now, so that a damaged archive or one that would leave the folder
    // changes nothing.
    const QString staged = staging_folder(name);
    if (staged.isEmpty() || !platform::unzip_into(path, staged)) return false;
    // An archive that delivers the main program must hold it under the program's own name.
    if (name == fetched_.last())
        return QFileInfo(staged + u'/' + QFileInfo(update_executable()).fileName()).isFile();
    return true;
}

bool UpdateWindow::install_update_file(UpdateInstallation& install, const QString& name) {
    if (!install.place(work_->download_path(name), folder() + u'/' + name)) return false;
    // The archive stays in the folder beside what it held.
    return !is_zip_name(name) || install.place_entries(staging_folder(name));
}

void UpdateWindow::finish_update() {
    时钟1.set_interval(0);
    const bool work_at_stake = frames::mode() == frames::mode_recording || !frames::frame_table.empty();
    if (work_at_stake &&
        platform::message_box(QString::fromUtf8(texts::update_restart_question),
                              platform::mb_yes_no | platform::mb_icon_question, QString(),
                              this) != platform::answer_yes) {
        close();
        return;
    }
    frames::BusyScope busy;
    const QString program = fetched_.last();
    const QString executable = update_executable();
    {
        // All or nothing: a step that fails puts back every file replaced before it.
        UpdateInstallation install(folder(), work_->path() + QStringLiteral("/.replaced"));
        bool installed = true;
        for (const QString& name : fetched_) {
            if (name != program && !(installed = install_update_file(install, name))) break;
        }
        // The new main program takes the program's own name; the running one may be replaced.
        if (installed)
            installed = is_zip_name(program) ? install_update_file(install, program)
                                             : install.place(work_->download_path(program), executable);
        if (!installed) {
            install.roll_back();
            stop_update(QString::fromUtf8(texts::update_install_failed));
            return;
        }
        install.commit();
        work_->forget_downloads();
    }
    discard();
    QFile::setPermissions(executable, QFile::permissions(executable) | QFile::ExeOwner |
                                          QFile::ExeGroup | QFile::ExeOther | QFile::ReadOwner);
    progress.update_done = true;
    ended_ = true;
    request_restart(executable);
    emit update_ended(true);
    close();
    // The restart goes through the main window's own close, from the event loop.
    if (QWidget* main = update_main_window()) QTimer::singleShot(0, main, &QWidget::close);
}

void UpdateWindow::stop_update(const QString& message) {
    时钟1.set_interval(0);
    discard();
    platform::message_box(message, platform::mb_icon_error, QString(), this);
    close();
}

void UpdateWindow::discard() {
    if (fetch_) {
        // Quietly: its end is no failure to report. Going, it removes its partial file.
        fetch_->disconnect(this);
        delete fetch_;
    }
    work_.reset();
}

const UpdateProgress& update_progress() { return progress; }

void reset_update_progress() { progress = UpdateProgress{}; }

}  // namespace app
