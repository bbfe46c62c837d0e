#pragma once
// Run-time faults (an index out of range, a bad array dimension) are not survived. The checked
// accessors call runtime_fault directly; the program installs its error report as the handler,
// which shows its box and ends the program. Nothing is thrown through Qt's event handlers.
#include <QString>
#include <functional>

namespace platform {

// Fault codes, as the run time numbered them.
enum FaultCode : int {
    fault_index_out_of_range = 1,
    fault_bad_dimension = 2,
    fault_bad_call = 3,
};

using FaultHandler = std::function<void(int code, const QString& message)>;

// The handler must not return normally in a real program; if it does (a second fault while the
// first one's box is shown, or a test handler), runtime_fault returns and the caller carries on
// with a safe value.
void set_fault_handler(FaultHandler handler);
// Calls the handler; a fault raised while the handler runs is ignored. Without a handler the
// fault is printed to stderr and the process aborts.
void runtime_fault(int code, const QString& message);

}  // namespace platform
