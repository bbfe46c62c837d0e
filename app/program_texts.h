#pragma once
// The program's own texts that have no other home: messages for failures the original never
// reported, in its style. Every such text is defined here once.
namespace texts {

inline constexpr const char* hint_title = "提示信息";
inline constexpr const char* error_title = "错误：";
inline constexpr const char* frame_file_write_failed = "写入帧文件失败，磁盘可能已满。";
inline constexpr const char* no_x_display = "没有找到可用的X显示，录制、截图和热键功能无法使用。";
inline constexpr const char* no_sound_server = "没有找到声音服务，无法录制声音。";
inline constexpr const char* hotkey_taken = "以下快捷键已被其他程序占用，注册失败：";
inline constexpr const char* hotkey_own = "以下快捷键已被本程序的其他快捷键使用，注册失败：";
inline constexpr const char* hotkey_no_such_key = "以下快捷键在本键盘上没有对应的按键，注册失败：";
inline constexpr const char* hotkey_refused = "以下快捷键注册失败：";

// The run-time fault report.
inline constexpr const char* fault_title = "应用程序错误：";
inline constexpr const char* fault_code_label = "错误代码：";
inline constexpr const char* fault_message_label = "\r\n错误信息：";

}  // namespace texts
