#pragma once
// An HTTP server of the test's own on 127.0.0.1: it answers GET requests from a table of paths,
// 404 for the rest, and remembers what was asked. It runs on the test's event loop.
#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace update_test {

class LoopbackHttpServer : public QObject {
public:
    LoopbackHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    bool listening() const { return server_.isListening(); }
    // "http://127.0.0.1:port/"
    QString base() const {
        return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort());
    }
    // The body served at path ("/xiaz/lib.so").
    void serve(const QString& path, const QByteArray& body) { bodies_[path] = body; }
    // path answers 404 again.
    void forget(const QString& path) { bodies_.remove(path); }
    // A request for path is taken but never answered.
    void hold(const QString& path) { held_.append(path); }
    // body is served at path a byte at a time, one every interval_ms, after the headers that
    // announce all of it.
    void trickle(const QString& path, const QByteArray& body, int interval_ms) {
        bodies_[path] = body;
        trickled_[path] = interval_ms;
    }
    // Paths asked for, in order.
    QStringList requests;

private:
    void answer(QTcpSocket* socket) {
        QByteArray& buffer = pending_[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QList<QByteArray> request_line = buffer.left(buffer.indexOf("\r\n")).split(' ');
        pending_.remove(socket);
        const QString path = request_line.size() >= 2 ? QString::fromLatin1(request_line[1]) : QString();
        requests.append(path);
        if (held_.contains(path)) return;
        QByteArray response;
        if (trickled_.contains(path)) {
            start_trickle(socket, bodies_[path], trickled_[path]);
            return;
        }
        if (bodies_.contains(path)) {
            const QByteArray& body = bodies_[path];
            response = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                       QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        } else {
            response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        socket->write(response);
        socket->disconnectFromHost();
    }

    static void start_trickle(QTcpSocket* socket, const QByteArray& body, int interval_ms) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
        auto* timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent = qsizetype(0)]() mutable {
            if (sent < body.size()) socket->write(body.mid(sent++, 1));
            if (sent == body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(interval_ms);
    }

    QTcpServer server_;
    QMap<QString, int> trickled_;
    QMap<QString, QByteArray> bodies_;
    QStringList held_;
    QMap<QTcpSocket*, QByteArray> pending_;
};

}  // namespace update_test
