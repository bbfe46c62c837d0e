#pragma once
// Windows virtual-key codes, the codes hot keys are written in, as X keysyms. Thread: any.
#include <cstdint>

namespace platform {

// The X keysym of a Windows virtual-key code on a US layout; 0 when no key has that code.
std::uint32_t keysym_for_virtual_key(int virtual_key);

}  // namespace platform
