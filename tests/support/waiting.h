#pragma once
// Waiting in tests for what they check, never for a time: a loaded machine may take seconds for
// what takes a millisecond here, so the limit is long and a passing test never reaches it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace test_support {

// How long a test waits for a condition before it gives up.
inline constexpr int patience_ms = 60000;

// Runs Qt's event loop until condition holds or timeout_ms passed; returns the condition.
inline bool wait_until(const std::function<bool()>& condition, int timeout_ms = patience_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeout_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace test_support
