#pragma once
// The program's entry, its global state's life and its ending.

namespace app {

// Creates every global with its start value (the registry empty, the GDI+ helper started).
void init_globals();
// The exit routine: frees the globals in declaration order, shuts the GDI+ helper down and
// releases every hot key. Runs once, however the program ends.
void release_globals();

// The image entry: globals, the main window, the message loop; the process's exit code.
int program_start(int argc, char** argv);

// Ends the running program the normal way, whatever windows are open: modal windows are
// rejected, other windows hidden, the main window closed and every event loop ended; then
// program_start deletes the window (the working frame file goes) and runs the exit routine.
// Long operations stop at their next frame (platform::program_ending). Only the first call
// counts. The main window's close button, its close event and the termination signals call it.
void end_program();

// The exit routine runs, the working frame file is deleted and the process ends with exit_code
// at once (a second termination signal, a run-time fault).
[[noreturn]] void end_program_at_once(int exit_code);

// After the fault report: the exit routine runs, the working frame file is deleted and the
// process ends with code 1.
[[noreturn]] void end_program_after_fault();

}  // namespace app
