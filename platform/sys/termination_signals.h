#pragma once
// SIGTERM, SIGINT and SIGHUP delivered as a call on the UI thread's event loop, so that the
// program can close its windows the normal way instead of dying mid-write.
#include <functional>

namespace platform {

// Installs the signal handlers (once) and makes handler the action; call after the
// QCoreApplication exists, from the UI thread.
void on_termination_signal(std::function<void()> handler);

// Set once the program has been asked to end (a termination signal, the main window closed).
// Long operations that let events run once per frame check it and stop at the next frame,
// leaving what they would have replaced as it was.
bool program_ending();
void set_program_ending();
// For in-process tests only: the program goes on after all.
void clear_program_ending_for_tests();

}  // namespace platform
