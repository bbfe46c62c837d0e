/*
 * Downloads one http or https address into memory or a file, under a size cap and a minimum
 * transfer rate. The factory functions create the object and call start(), which connects the
 * reply's signals and a repeating timer; arriving bytes go through take_data(), and the timer
 * checks each window's share. Failures set failed_, and every outcome that is reported meets in
 * end(), which emits finished once and schedules the object's own deletion.
 */
#include "platform/net/http_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {

namespace {

int rate_window_ms = 20000;
qint64 minimum_bytes_per_second = 1024;

// Created on first use, shared by the fetches and never deleted, so no destructor of it runs
// during static destruction at exit.
QNetworkAccessManager& network() {
    static QNetworkAccessManager* manager = [] {
        auto* made = new QNetworkAccessManager;
        // Never a redirect from https to http.
        made->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return made;
    }();
    return *manager;
}

}  // namespace

bool is_web_address(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// start() copies both values, so a change reaches only fetches started later. The defaults demand
// 1024 * 20000 / 1000 = 20480 bytes in each 20-second window.
void set_minimum_transfer_rate(int window_ms, qint64 bytes_per_second) {
    rate_window_ms = window_ms;
    minimum_bytes_per_second = bytes_per_second;
}

HttpFetch::HttpFetch(const QUrl& url, qint64 max_bytes, QObject* context)
    : QObject(context), url_(url), max_bytes_(max_bytes) {}

HttpFetch::~HttpFetch() {
    if (reply_) {
        // Disconnected first, because abort() emits finished at once and would run end() on an
        // object being destroyed.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    if (to_file_ && file_.isOpen() && !ended_) {
        file_.close();
        file_.remove();
    }
}

HttpFetch* HttpFetch::to_memory(const QUrl& url, qint64 max_bytes, QObject* context) {
    auto* fetch = new HttpFetch(url, max_bytes, context);
    fetch->start();
    return fetch;
}

HttpFetch* HttpFetch::to_file(const QUrl& url, const QString& path, qint64 max_bytes,
                              QObject* context) {
    auto* fetch = new HttpFetch(url, max_bytes, context);
    fetch->to_file_ = true;
    fetch->file_.setFileName(path);
    // A leftover of an earlier attempt, or a link someone put there, goes; the new file is
    // created exclusively.
    QFile::remove(path);
    if (!fetch->file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) fetch->failed_ = true;
    fetch->start();
    return fetch;
}

void HttpFetch::start() {
    if (failed_ || !is_web_address(url_)) {
        failed_ = true;
        // Always asynchronously, like a fetch that failed on the network.
        QMetaObject::invokeMethod(this, [this] { end(false); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url_);
    reply_ = network().get(request);
    // Not a timeout that any byte restarts: every window must bring its share.
    window_minimum_ = minimum_bytes_per_second * rate_window_ms / 1000;
    rate_window_.setInterval(rate_window_ms);
    connect(&rate_window_, &QTimer::timeout, this, &HttpFetch::check_rate);
    rate_window_.start();
    connect(reply_, &QNetworkReply::readyRead, this, &HttpFetch::take_data);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64, qint64 total) {
        if (total >= 0 && total != total_) {
            total_ = total;
            if (total_ > max_bytes_) abort();
            else emit size_known(total_);
        }
    });
    connect(reply_, &QNetworkReply::finished, this, [this] {
        // Drains the last bytes before judging: if they pass the cap, failed_ is set in time for
        // the check below.
        take_data();
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        end(!failed_ && reply_->error() == QNetworkReply::NoError && status == 200);
    });
}

void HttpFetch::take_data() {
    if (!reply_ || failed_) return;
    const QByteArray chunk = reply_->readAll();
    received_ += chunk.size();
    // Exactly max_bytes_ is still accepted; this also covers replies that announce no size.
    if (received_ > max_bytes_) {
        abort();
        return;
    }
    if (to_file_) {
        if (file_.write(chunk) != chunk.size()) abort();
    } else {
        body_ += chunk;
    }
}

void HttpFetch::check_rate() {
    // Counts bytes already waiting in the reply towards this window.
    take_data();
    if (failed_) return;
    if (received_ - received_at_window_start_ < window_minimum_) {
        rate_window_.stop();
        abort();
        return;
    }
    received_at_window_start_ = received_;
}

void HttpFetch::abort() {
    // Set before the reply is aborted, since its finished handler runs inside that call and must
    // see the failure.
    failed_ = true;
    if (reply_) reply_->abort();  // its finished signal ends the fetch
    else QMetaObject::invokeMethod(this, [this] { end(false); }, Qt::QueuedConnection);
}

void HttpFetch::end(bool ok) {
    if (ended_) return;
    rate_window_.stop();
    if (to_file_ && file_.isOpen()) {
        // flush() comes first so that it runs even after a failure; a failed flush turns success
        // into failure and the file is removed.
        ok = file_.flush() && ok;
        file_.close();
        if (!ok) file_.remove();
    }
    ended_ = true;
    if (reply_) {
        reply_->disconnect(this);
        reply_->deleteLater();
        reply_ = nullptr;
    }
    emit finished(ok, ok ? body_ : QByteArray());
    // Deferred because end() can be running inside a signal or a member function of this object.
    deleteLater();
}

}  // namespace platform
