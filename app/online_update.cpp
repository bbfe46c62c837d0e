#include "app/online_update.h"

#include "app/online_update_install.h"
#include "app/update_reply.h"
#include "app/update_window.h"
#include "board/panel/settings_file.h"
#include "platform/crypto/signature.h"
#include "platform/net/http_fetch.h"
#include "platform/sys/paths.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QWidget>

#include <unistd.h>

namespace app {

std::function<void()> update_check_done_for_tests;

namespace {

// The check owns the offer.
UpdateOffer offer;

// A reply is a line of text; anything longer is no reply of the service.
constexpr qint64 max_reply_bytes = 64 * 1024;

QString executable_override;
QByteArray public_key;
QPointer<QWidget> main_window;
QString restart_executable;

bool folder_writable(const QString& folder) {
    return !folder.isEmpty() && ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

}  // namespace

QString update_executable() {
    return executable_override.isEmpty() ? platform::executable_path() : executable_override;
}

void set_update_executable_for_tests(const QString& path) { executable_override = path; }

QString pending_restart() { return restart_executable; }

void reset_update_state() {
    offer = UpdateOffer{};
    reset_update_progress();
    public_key.clear();
    restart_executable.clear();
}

const UpdateOffer& update_offer() { return offer; }

QByteArray update_public_key() { return public_key; }

QWidget* update_main_window() { return main_window; }

void request_restart(const QString& executable) { restart_executable = executable; }

void start_update_check(QWidget* window) {
    // What a killed update left goes first, whether or not updates are still asked for.
    remove_update_leftovers(QFileInfo(update_executable()).absolutePath());
    QString base = settings::read(settings::update_address).trimmed();
    const std::optional<QByteArray> key =
        platform::ed25519_public_key_from_hex(settings::read(settings::update_public_key));
    if (base.isEmpty() || !key) return;
    // The executable is replaced where it lies: never from the fallback data folder.
    if (!folder_writable(QFileInfo(update_executable()).absolutePath())) return;
    if (!base.endsWith(u'/')) base += u'/';
    const QUrl check_address(base + QStringLiteral("gxxt/Dgxsj.asp?id=1002"));
    if (!platform::is_web_address(check_address)) return;
    public_key = *key;
    main_window = window;
    check_update(QString::fromLatin1(own_version), check_address, base + QStringLiteral("xiaz/"),
                 QStringLiteral("Welkmoor——自动更新"));
}

namespace {

// The check's reply: the update window when it offers a newer version.
void take_check_reply(const QString& own, const QString& download_folder, const QString& title,
                      bool ok, const QByteArray& body) {
    const auto done = qScopeGuard([] {
        if (update_check_done_for_tests) update_check_done_for_tests();
    });
    if (!ok || body.isEmpty()) return;
    const std::optional<UpdateReply> reply = parse_update_reply(body);
    if (!reply) return;
    offer.update_version = reply->version;
    if (reply->has_server_code) offer.server_code = reply->server_code;
    if (!offered_update(body, own)) return;
    offer.update_files = reply->files;
    if (reply->has_automatic) offer.update_auto = reply->automatic;
    if (reply->has_notes) offer.update_notes = reply->notes;
    offer.update_base_url = download_folder;
    offer.update_title = title;
    // Modal and without a parent, but no nested event loop: show, not exec.
    auto* window = new UpdateWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

}  // namespace

void check_update(const QString& own, const QUrl& check_address, const QString& download_folder,
                  const QString& title) {
    QObject* context = main_window ? static_cast<QObject*>(main_window.data()) : qApp;
    platform::HttpFetch* fetch = platform::HttpFetch::to_memory(check_address, max_reply_bytes, context);
    // Queued, so that the window opens from the event loop, not inside the reply's signal.
    QObject::connect(
        fetch, &platform::HttpFetch::finished, context,
        [own, download_folder, title](bool ok, const QByteArray& body) {
            take_check_reply(own, download_folder, title, ok, body);
        },
        Qt::QueuedConnection);
}

void restart_after_update() {
    if (restart_executable.isEmpty()) return;
    const QString program = restart_executable;
    restart_executable.clear();
    QProcess::startDetached(program, {}, QFileInfo(program).absolutePath());
}

}  // namespace app
