#pragma once
// SIGTERM, SIGINT and SIGHUP delivered as a call on the UI thread's event loop, so that the
// program can close its windows the normal way instead of dying mid-write.
#include <functional>

namespace platform {

// Installs the signal handlers (once) and makes handler the action; call after the
// QCoreApplication exists, from the UI thread.
void on_termination_signal(std::function<void()> handler);

}  // namespace platform
