#include "player/player_state.h"

namespace player {

QByteArray player_frame_data;
std::vector<PlayerFrame> player_frames;
int player_current = 0;
QByteArray player_sound;
QByteArray player_sound_kind;
QDateTime player_start_time;

void reset_player_state() {
    // The views go before the buffer they point into.
    player_frames.clear();
    player_frame_data.clear();
    player_current = 0;
    player_sound.clear();
    player_sound_kind.clear();
    player_start_time = QDateTime();
}

}  // namespace player
