#pragma once
// The settings file "vizar.ini" in the program folder, and the one table of its keys with their
// defaults: a key's default lives here and nowhere else. Values are texts; logical options are
// "真" and "假", and only exactly "真" reads as true. Keys are written one at a time, when the
// option changes; nothing is written at exit. Thread: the UI thread.
#include <QString>

#include <functional>

namespace settings {

struct Key {
    const char* section;
    const char* key;
    const char* default_value;  // nullptr: the default is computed (see read)
};

// 快捷键: the four global hot keys.
inline constexpr Key hotkey_record{"快捷键", "录制", "F2"};
inline constexpr Key hotkey_pause{"快捷键", "暂停", "F3"};
inline constexpr Key hotkey_screenshot{"快捷键", "截图", "F4"};
inline constexpr Key hotkey_region{"快捷键", "圈选", "Ctrl+Q"};

// 录制设置: recording and save options.
inline constexpr Key minimise_on_record{"录制设置", "最小化", "真"};
inline constexpr Key preview_on_record{"录制设置", "预览", ""};
inline constexpr Key record_cursor{"录制设置", "记光标", "假"};
inline constexpr Key loop_playback{"录制设置", "循环播放", "假"};
inline constexpr Key frames_per_second{"录制设置", "每秒帧数", "3"};
inline constexpr Key frame_limit{"录制设置", "录制帧数", "不限"};
inline constexpr Key size_limit{"录制设置", "限定大小", "512"};
inline constexpr Key frame_format{"录制设置", "帧格式", "无"};
inline constexpr Key dithering{"录制设置", "抖动算法", "真"};
inline constexpr Key interlace{"录制设置", "IL交错方式", "假"};

// 绘图: drawing properties, colours (decimal 0x00BBGGRR) and the last folder of the file dialog.
inline constexpr Key pen_width{"绘图", "画笔粗细", "1"};
inline constexpr Key pen_colour{"绘图", "画笔颜色", "0"};
inline constexpr Key brush_colour{"绘图", "刷子颜色", "16777215"};
inline constexpr Key text_colour{"绘图", "文本颜色", "0"};
inline constexpr Key font_size{"绘图", "字体大小", "9"};
inline constexpr Key board_background{"绘图", "画板背景色", "16777215"};
inline constexpr Key spray_colour{"绘图", "喷枪颜色", ""};
inline constexpr Key spray_speed{"绘图", "喷射速度", "50"};
inline constexpr Key spray_range{"绘图", "喷射范围", "10"};
inline constexpr Key recent_folder{"绘图", "最近目录", nullptr};  // default: the program folder

// 更新: the online update's service address and the public key its files are signed with (64
// hexadecimal digits). Empty, as they start, means no check.
inline constexpr Key update_address{"更新", "地址", ""};
inline constexpr Key update_public_key{"更新", "公钥", ""};

inline constexpr const char* true_text = "真";
inline constexpr const char* false_text = "假";

// The settings file's path: the program folder followed by "/vizar.ini".
QString settings_file_path();

// The key's value, or its default when the file, section or key is missing.
QString read(const Key& key);
// Exactly "真" is true.
bool read_flag(const Key& key);
// Writes one key; false when the file could not be written (it is then as it was).
bool write(const Key& key, const QString& value);
bool write_flag(const Key& key, bool on);

// The drawing section's accessors, by key name, with the default given by the caller.
QString read_drawing_setting(const QString& key, const QString& default_value);
void write_drawing_setting(const QString& key, const QString& value);

// Tells the user that a settings write failed. Called by the writes above at the first failure,
// and then not again until a write has succeeded. Installed by the main program.
extern std::function<void()> write_failure_hook;

}  // namespace settings
