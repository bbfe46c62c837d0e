#include "platform/sys/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
int signal_pipe[2] = {-1, -1};
bool ending = false;
std::function<void()> current_handler;

void on_signal(int) {
    const char byte = 1;
    // Only async-signal-safe work here: wake the event loop.
    [[maybe_unused]] ssize_t written = ::write(signal_pipe[0], &byte, 1);
}
}  // namespace

bool program_ending() { return ending; }

void set_program_ending() { ending = true; }

void clear_program_ending_for_tests() { ending = false; }

void on_termination_signal(std::function<void()> handler) {
    current_handler = std::move(handler);
    // Later calls only swap the handler.
    if (signal_pipe[0] >= 0) return;
    // Non-blocking, so a full buffer cannot stall the signal handler and the draining loop ends
    // once empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signal_pipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signal_pipe[1], QSocketNotifier::Read,
                                         QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char buffer[16];
        // Several signals waiting together result in one call.
        while (::read(signal_pipe[1], buffer, sizeof buffer) > 0) {
        }
        if (current_handler) current_handler();
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Installed last, when the socket pair and notifier are ready.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

}  // namespace platform
