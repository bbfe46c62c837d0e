#pragma once
// Messages of the frame commands for failures that have no text of their own elsewhere, in the
// program's style. frames/ cannot see the application's table of texts, so these live here;
// each is defined once.
namespace frames::texts {

inline constexpr const char* hint_title = "提示信息";
// A frames-per-second text that gives no usable rate ("0", "自定", a rate the format cannot hold).
inline constexpr const char* invalid_frame_rate = "每秒帧数无效，请重新输入。";
// A sound file the movie format cannot carry; the movie is then saved without sound.
inline constexpr const char* unsupported_sound = "不支持该声音文件的格式，动画将不带声音保存。";

}  // namespace frames::texts
