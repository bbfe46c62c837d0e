#include "platform/sys/diagnostics.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace platform {

namespace {

// -1 not read yet, 0 off, 1 on.
std::atomic<int> enabled_state{-1};
QtMessageHandler previous_handler = nullptr;

bool read_variable() {
    const QByteArray value = qgetenv(diagnostics_variable);
    return !value.isEmpty() && value != "0";
}

void filtered_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool always = type == QtCriticalMsg || type == QtFatalMsg;
    if (!always && !diagnostics_enabled()) return;
    if (previous_handler) {
        previous_handler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

}  // namespace

bool diagnostics_enabled() {
    int state = enabled_state.load(std::memory_order_relaxed);
    if (state < 0) {
        state = read_variable() ? 1 : 0;
        enabled_state.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}

void diagnostic(const char* format, ...) {
    if (!diagnostics_enabled()) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void install_diagnostics_filter() {
    const QtMessageHandler before = qInstallMessageHandler(filtered_message);
    // Installing twice must not chain the filter to itself.
    if (before != filtered_message) previous_handler = before;
}

void reread_diagnostics_variable_for_tests() { enabled_state.store(-1, std::memory_order_relaxed); }

}  // namespace platform
