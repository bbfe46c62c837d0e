// The player of self-playing files: it reads the animation from behind its own image.
#include "platform/media/media_backend.h"
#include "platform/sys/diagnostics.h"
#include "platform/ui/qt_translations.h"
#include "player/player_run.h"

#include <QApplication>
#include <QFile>

int main(int argc, char** argv) {
    platform::prefer_gstreamer_media_backend();
    platform::install_diagnostics_filter();
    QApplication app(argc, argv);
    platform::install_qt_translations();
    QApplication::setApplicationName(QStringLiteral("播放器"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));

    // The running file itself, wherever it was started from and whatever it is called.
    QFile own(QStringLiteral("/proc/self/exe"));
    QByteArray bytes;
    if (own.open(QIODevice::ReadOnly)) bytes = own.readAll();
    return player::run_player(bytes);
}
