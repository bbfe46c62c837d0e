#pragma once
// The player's global state: the frames read from its own file and where playback stands.
// Thread: the user-interface thread only.
#include <QByteArray>
#include <QDateTime>

#include <vector>

namespace player {

// One frame: its picture is a view into player_frame_data (no copy), its delay in milliseconds.
struct PlayerFrame {
    QByteArray picture;
    int delay = 0;
};

// The inflated frame data that every picture of player_frames points into.
extern QByteArray player_frame_data;
// The frames in file order.
extern std::vector<PlayerFrame> player_frames;
// 1-based frame number used by the timer and the controller; 0 until start-up has read the file.
extern int player_current;
// The sound without its 3-byte tag; empty when the file has none. It plays from memory, MP3 and
// WAV alike, so no file is written for it.
extern QByteArray player_sound;
// The sound's tag, "MP3" or "WAV".
extern QByteArray player_sound_kind;
// When playback last started.
extern QDateTime player_start_time;

// Forgets the frames and the sound (start-up and tests).
void reset_player_state();

// The number of frames.
inline int player_frame_count() { return static_cast<int>(player_frames.size()); }

}  // namespace player
