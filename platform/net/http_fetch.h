#pragma once
// HTTP GET on the user-interface thread's event loop (Qt Network): a body into memory, or a
// download into a file with its progress. Only http and https addresses are fetched; a server
// that sends slower than a minimum rate, an error status or a body over the caller's limit is a
// failure. Thread: the UI thread only.
#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkReply;

namespace platform {

// True for an absolute http:// or https:// address with a host.
bool is_web_address(const QUrl& url);

// A fetch that receives fewer than bytes_per_second on average over any window of window_ms
// (counted from the request, window after window) fails: by default 1024 bytes a second over
// 20 s, so a server that trickles a byte now and then cannot hold a fetch open for ever.
// For tests; applies to fetches started afterwards. No argument: the default again.
void set_minimum_transfer_rate(int window_ms = 20000, qint64 bytes_per_second = 1024);

class HttpFetch : public QObject {
    Q_OBJECT
public:
    // Starts fetching url into memory. The object belongs to context (destroying context
    // aborts the fetch) and deletes itself once finished has been emitted.
    static HttpFetch* to_memory(const QUrl& url, qint64 max_bytes, QObject* context);
    // Starts fetching url into a new file at path: a file already there is removed first, the
    // new one is created afresh (never through a link), and it is removed again when the fetch
    // fails.
    static HttpFetch* to_file(const QUrl& url, const QString& path, qint64 max_bytes,
                              QObject* context);
    ~HttpFetch() override;

    qint64 received() const { return received_; }
    // The size the server announced; -1 while unknown.
    qint64 total() const { return total_; }
    // Stops the fetch; finished(false) follows.
    void abort();

signals:
    void size_known(qint64 total);
    // ok: the whole body arrived with status 200. body: the bytes (to_memory only).
    void finished(bool ok, const QByteArray& body);

private:
    HttpFetch(const QUrl& url, qint64 max_bytes, QObject* context);
    void start();
    void take_data();
    void check_rate();
    void end(bool ok);

    QUrl url_;
    qint64 max_bytes_;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    QFile file_;
    bool to_file_ = false;
    bool failed_ = false;
    bool ended_ = false;
    qint64 received_ = 0;
    qint64 total_ = -1;
    QTimer rate_window_;
    qint64 received_at_window_start_ = 0;
    qint64 window_minimum_ = 0;  // bytes a window must bring
};

}  // namespace platform
