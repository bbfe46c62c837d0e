#pragma once
// The player's life: start-up from its own file, then the event loop.
#include <QByteArrayView>

namespace player {

// Reads the animation from the whole own file and plays it until the player window goes.
// Returns the exit code: 0 also when start-up ends at a message about the file.
int run_player(QByteArrayView own_file);

}  // namespace player
