#include "platform/sys/fault.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

std::mutex handler_mutex;
FaultHandler current_handler;
// Set while the handler runs, on any thread: a second fault then is ignored.
std::atomic<bool> handling{false};

}  // namespace

void set_fault_handler(FaultHandler handler) {
    std::lock_guard lock(handler_mutex);
    current_handler = std::move(handler);
}

void runtime_fault(int code, const QString& message) {
    FaultHandler handler;
    {
        std::lock_guard lock(handler_mutex);
        handler = current_handler;  // a copy, so the handler may replace itself while it runs
    }
    if (!handler) {
        std::fprintf(stderr, "fault %d: %s\n", code, message.toLocal8Bit().constData());
        std::fflush(stderr);
        std::abort();
    }
    if (handling.exchange(true)) return;
    struct Reset {
        ~Reset() { handling = false; }
    } reset;
    handler(code, message);
}

}  // namespace platform
