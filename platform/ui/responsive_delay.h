#pragma once
// The run time's responsive delay: waits while the user interface keeps handling events.
// Thread: the UI thread only.

namespace platform {

// Returns after ms milliseconds (at once for 0 or less), running the event loop meanwhile. A
// request to quit the application ends the wait early.
void responsive_delay(int ms);

}  // namespace platform
