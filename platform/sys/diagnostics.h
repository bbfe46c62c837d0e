#pragma once
// Diagnostic output. A normal run prints nothing on stderr: the programs' own diagnostics and
// Qt's debug, info and warning messages show only when the environment variable
// WELKMOOR_DIAGNOSTICS is set to a value other than "0" or empty. Critical and fatal messages
// always pass.
//
// Thread: diagnostic() and diagnostics_enabled() are safe from any thread; call
// install_diagnostics_filter() once at start, before threads are started.
#include <QtGlobal>

namespace platform {

inline constexpr const char* diagnostics_variable = "WELKMOOR_DIAGNOSTICS";

// True when WELKMOOR_DIAGNOSTICS asks for diagnostics (read once, at the first call).
bool diagnostics_enabled();
// A printf-style line on stderr, only when diagnostics are enabled.
void diagnostic(const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);
// Routes Qt's messages through the filter above.
void install_diagnostics_filter();

// For tests: reads the variable again at the next diagnostics_enabled().
void reread_diagnostics_variable_for_tests();

}  // namespace platform
