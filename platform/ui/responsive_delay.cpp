/*
 * Waits in a local event loop that a precise single-shot timer quits after the delay.
 */
#include "platform/ui/responsive_delay.h"

#include <QEventLoop>
#include <QTimer>

namespace platform {

void responsive_delay(int ms) {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace platform
