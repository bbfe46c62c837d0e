#include "platform/ui/timer.h"

#include <algorithm>

namespace platform {

RuntimeTimer::RuntimeTimer(QObject* parent) : QObject(parent) {
    // Playback delays are counted in these ticks, so coarse timer slack would drift them.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &RuntimeTimer::tick);
}

void RuntimeTimer::set_interval(int ms) {
    if (ms <= 0) {
        interval_ = 0;
        timer_.stop();
        return;
    }
    interval_ = ms;
    // Setting an interval always starts the wait anew, even when it is unchanged.
    timer_.start(effective_interval());
}

int RuntimeTimer::effective_interval() const {
    return interval_ > 0 ? std::max(interval_, floor_ms) : 0;
}

}  // namespace platform
