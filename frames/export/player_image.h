#pragma once
// The player program's stripped executable image, built into the main program: every
// self-playing file starts with it. The build checks that it never holds the container's
// marker. Thread: any.
#include <QByteArrayView>

namespace frames {

QByteArrayView player_image();

}  // namespace frames
