#pragma once
// The frame table as its owners change it: the store's units, the program's start and end
// (which empty it), and tests and benches that set a case up.
#include "frames/store/frame_table.h"

namespace frames {

FrameTable& owned_frame_table();

}  // namespace frames
