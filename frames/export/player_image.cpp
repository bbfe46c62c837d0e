#include "frames/export/player_image.h"

// Defined by the generated source that includes the stripped player (cmake/EmbedPlayer.cmake).
extern "C" const char welkmoor_player_image_start[];
extern "C" const char welkmoor_player_image_end[];

namespace frames {

QByteArrayView player_image() {
    return QByteArrayView(welkmoor_player_image_start,
                          welkmoor_player_image_end - welkmoor_player_image_start);
}

}  // namespace frames
