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

// After the fault report: the exit routine runs, the working frame file is deleted and the
// process ends with code 1.
[[noreturn]] void end_program_after_fault();

}  // namespace app
