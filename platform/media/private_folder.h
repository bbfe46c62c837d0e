#pragma once
// The user's private scratch folder under the system's temporary folder, where files with fixed
// names (the recorded sound) live without being open to other users. Thread: any.
#include <QString>

namespace platform {

// "<temp>/welkmoor-<uid>", created with mode 0700 when missing. A thing already there that is
// not a real folder of ours closed to others (a symlink, someone else's folder, a folder others
// can enter) is never used: the process then gets a fresh private folder of its own
// ("<temp>/welkmoor-<uid>-XXXXXX") for its whole life. Empty when neither can be made.
// Without a trailing "/".
QString private_temp_folder();

// The recorded sound, "录制文件.wav" in the private folder; empty without a folder.
QString recorded_sound_path();

}  // namespace platform
