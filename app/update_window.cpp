#include "app/update_window.h"

#include "app/online_update.h"
#include "app/program_texts.h"
#include "app/update_reply.h"
#include "frames/busy_guard.h"
#include "frames/frame_table.h"
#include "frames/recording.h"
#include "platform/archive/zip_archive.h"
#include "platform/crypto/signature.h"
#include "platform/net/http_fetch.h"
#include "platform/sys/replace_file.h"
#include "platform/text/gbk.h"
#include "platform/ui/message_box.h"
#include "ui_update_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>

namespace app {

namespace {

constexpr int progress_interval_ms = 1000;
// Larger downloads are no update of this program.
constexpr qint64 max_file_bytes = 512LL * 1024 * 1024;
constexpr qint64 max_signature_bytes = 1024;

bool is_zip_name(const QString& name) { return name.right(3).toUpper() == u"ZIP"; }

QString temporary_name(const QString& name) { return name + QStringLiteral(".tmp"); }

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
    update_window_created();
}

UpdateWindow::~UpdateWindow() {
    // Destroyed without a close: nothing of this update stays behind (a fetch still running
    // removes its own partial file as it goes with the window).
    if (!ended_) remove_downloads();
}

QString UpdateWindow::folder() const { return QFileInfo(update_executable()).absolutePath(); }

QString UpdateWindow::staging_folder(const QString& archive_name) {
    if (!staging_) staging_ = std::make_unique<QTemporaryDir>(folder() + QStringLiteral("/.update-XXXXXX"));
    return staging_->isValid() ? staging_->path() + u'/' + archive_name : QString();
}

void UpdateWindow::update_window_created() {
    setWindowTitle(update_title.isEmpty()
                       ? QFileInfo(update_executable()).fileName() + QStringLiteral("——自动更新")
                       : update_title);
    ui_->标签_版本->setText(update_version);
    if (!update_notes.isEmpty()) {
        update_notes = notes_with_line_breaks(update_notes);
        ui_->超级编辑框1->setPlainText(update_notes);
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
    if (update_auto == u"1") update_start();
}

void UpdateWindow::update_start() {
    if (!ui_->按钮_更新->isEnabled()) return;
    ui_->按钮_更新->setEnabled(false);
    ui_->进度条1->setVisible(true);
    fetched_ = files_to_fetch(update_files);
    downloaded_.clear();
    download_index = 1;
    download_last = int(fetched_.size());
    时钟1.set_interval(progress_interval_ms);
    start_download();
}

void UpdateWindow::update_cancel() { close(); }

void UpdateWindow::closeEvent(QCloseEvent* event) {
    if (!ended_) {
        ended_ = true;
        if (fetch_) {
            // Quietly: its end is no failure to report. Going, it removes its partial file.
            fetch_->disconnect(this);
            fetch_->deleteLater();
        }
        remove_downloads();
        emit update_ended(false);
    }
    event->accept();
}

void UpdateWindow::update_progress_tick() {
    if (download_size == 0 || !fetch_) return;
    const double percent = double(fetch_->received()) / download_size * 100.0;
    ui_->进度条1->setValue(int(std::lround(std::min(percent, 100.0))));
}

void UpdateWindow::start_download() {
    download_file = fetched_.value(download_index - 1);
    download_size = 0;
    const QString target = folder() + u'/' + temporary_name(download_file);
    downloaded_.append(target);
    fetch_ = platform::HttpFetch::to_file(QUrl(update_base_url + download_file), target,
                                          max_file_bytes, this);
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
    fetch_ = platform::HttpFetch::to_memory(QUrl(update_base_url + download_file + QStringLiteral(".sig")),
                                            max_signature_bytes, this);
    connect(
        fetch_, &platform::HttpFetch::finished, this,
        [this](bool ok, const QByteArray& signature) {
            if (!ok) {
                stop_update(QString::fromUtf8(texts::update_download_failed));
                return;
            }
            // A file that fails goes at once: it is never moved into place, unpacked or started.
            if (!verify_download(download_file, signature)) {
                stop_update(QString::fromUtf8(texts::update_check_failed).arg(download_file));
                return;
            }
            download_event(4, 0);
        },
        Qt::QueuedConnection);
}

void UpdateWindow::download_event(int kind, double value) {
    if (kind == 3) {
        download_size = value;
    } else if (kind == 4) {
        if (download_index < download_last) {
            ++download_index;
            start_download();
        } else {
            finish_update();
        }
    }
}

bool UpdateWindow::verify_download(const QString& name, const QByteArray& signature) {
    const QString path = folder() + u'/' + temporary_name(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > max_file_bytes) return false;
    // The name and the version are signed with the bytes: a signed file cannot take another
    // file's role or come back from an older version.
    QByteArray message = platform::to_gbk(name);
    message += '\0';
    message += platform::to_gbk(update_version);
    message += '\0';
    message += file.readAll();
    if (!platform::ed25519_verify(message, signature, update_public_key())) return false;
    if (!is_zip_name(name)) return true;
    // Unpacked in full now, so that a damaged archive or one that would leave the folder
    // changes nothing.
    const QString staged = staging_folder(name);
    if (staged.isEmpty() || !platform::unzip_into(path, staged)) return false;
    // An archive that delivers the main program must hold it under the program's own name.
    if (name == fetched_.last())
        return QFileInfo(staged + u'/' + QFileInfo(update_executable()).fileName()).isFile();
    return true;
}

bool UpdateWindow::install_update_file(const QString& name) {
    const QString downloaded = folder() + u'/' + temporary_name(name);
    const QString target = folder() + u'/' + name;
    if (!platform::replace_file(downloaded, target)) return false;
    // The archive stays in the folder beside what it held.
    if (is_zip_name(name)) return platform::move_entries_into(staging_folder(name), folder());
    return true;
}

void UpdateWindow::finish_update() {
    时钟1.set_interval(0);
    const bool work_at_stake = frames::mode == 1 || !frames::frame_table.empty();
    if (work_at_stake &&
        platform::message_box(QString::fromUtf8(texts::update_restart_question),
                              platform::mb_yes_no | platform::mb_icon_question, QString(),
                              this) != platform::answer_yes) {
        close();
        return;
    }
    frames::BusyScope busy;
    const QString program = fetched_.last();
    for (const QString& name : fetched_) {
        if (name != program && !install_update_file(name)) {
            stop_update(QString::fromUtf8(texts::update_install_failed));
            return;
        }
    }
    // The new main program takes the program's own name; the running one may be replaced.
    const QString executable = update_executable();
    const bool installed = is_zip_name(program)
                               ? install_update_file(program)
                               : platform::replace_file(folder() + u'/' + temporary_name(program),
                                                        executable);
    if (!installed) {
        stop_update(QString::fromUtf8(texts::update_install_failed));
        return;
    }
    QFile::setPermissions(executable, QFile::permissions(executable) | QFile::ExeOwner |
                                          QFile::ExeGroup | QFile::ExeOther | QFile::ReadOwner);
    update_done = 1;
    ended_ = true;
    request_restart(executable);
    emit update_ended(true);
    close();
    // The restart goes through the main window's own close, from the event loop.
    if (QWidget* main = update_main_window()) QTimer::singleShot(0, main, &QWidget::close);
}

void UpdateWindow::stop_update(const QString& message) {
    时钟1.set_interval(0);
    remove_downloads();
    platform::message_box(message, platform::mb_icon_error, QString(), this);
    close();
}

void UpdateWindow::remove_downloads() {
    for (const QString& path : downloaded_) QFile::remove(path);
    downloaded_.clear();
}

}  // namespace app
