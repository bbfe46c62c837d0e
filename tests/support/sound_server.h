#pragma once
// A PulseAudio server of the test's own, with a null sink and a sine-wave source as the
// defaults, on a socket in a folder the test gives (its home and runtime folders go there too).
// Start it before the first multimedia object of the process: the audio layer connects once.
// Without the pulseaudio program, or when the server does not come up, it is not ready and the
// tests that need it skip.
#include "platform/media/media_backend.h"
#include "support/waiting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <algorithm>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace test_support {

class SoundServer {
public:
    explicit SoundServer(const QString& folder) { ready_ = start(folder); }
    ~SoundServer() {
        if (!server_) return;
        server_->terminate();
        if (!server_->waitForFinished(3000)) server_->kill();
        server_->waitForFinished(3000);
    }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    bool ready() const { return ready_; }

private:
    bool start(const QString& folder) {
        const QString program = QStandardPaths::findExecutable("pulseaudio");
        if (program.isEmpty()) return false;
        const QDir dir(folder);
        const QString socket = dir.filePath("native");
        dir.mkpath("home");
        dir.mkpath("runtime");
        QFile::setPermissions(dir.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile script(dir.filePath("test.pa"));
        if (!script.open(QIODevice::WriteOnly)) return false;
        script.write("load-module module-null-sink sink_name=test_sink\n"
                     "load-module module-sine-source source_name=test_sine\n");
        script.write(("load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket + "\n").toUtf8());
        script.write("set-default-source test_sine\nset-default-sink test_sink\n");
        script.close();

        server_ = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", dir.filePath("home"));
        environment.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
        environment.remove("DISPLAY");  // keeps it from starting a D-Bus of its own for X11
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        server_->setProcessEnvironment(environment);
        server_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_->start(program, {"--daemonize=no", "--exit-idle-time=-1", "-n", "-F", script.fileName(),
                                 "--use-pid-file=no", "--log-target=stderr", "--log-level=error"});
        if (!server_->waitForStarted(patience_ms)) return false;
        // The socket's file is there from its bind, before the server listens: a client that
        // connects in between is refused, and the media library does not try again. Ready is
        // when a connection is taken.
        QElapsedTimer clock;
        clock.start();
        while (!accepts(socket) && clock.elapsed() < patience_ms) QThread::msleep(20);
        if (!accepts(socket)) return false;
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        platform::prefer_gstreamer_media_backend();
        return true;
    }

    static bool accepts(const QString& socket) {
        const QByteArray path = socket.toLocal8Bit();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) return false;
        std::copy(path.begin(), path.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        return connected;
    }

    std::unique_ptr<QProcess> server_;
    bool ready_ = false;
};

}  // namespace test_support
