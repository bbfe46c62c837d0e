#pragma once
// The program's own texts that have no other home: the messages and questions of the cases
// that its own checks find (a full disk, no X display, a taken hot key, a failed update), worded
// as its other messages are. Every such text is defined here once.
namespace texts {

inline constexpr const char* hint_title = "提示信息";
inline constexpr const char* error_title = "错误：";
inline constexpr const char* frame_file_write_failed = "写入帧文件失败，磁盘可能已满。";
inline constexpr const char* no_x_display = "没有找到可用的X显示，录制、截图和热键功能无法使用。";
inline constexpr const char* no_sound_server = "没有找到声音服务，无法录制声音。";
inline constexpr const char* settings_write_failed = "保存设置失败，磁盘可能已满。设置文件保持原样。";
inline constexpr const char* no_frame_file = "无法在程序目录中创建帧文件，不能录制。请确认程序目录可以写入。";
inline constexpr const char* hotkey_taken = "以下快捷键已被其他程序占用，注册失败：";
inline constexpr const char* hotkey_own = "以下快捷键已被本程序的其他快捷键使用，注册失败：";
inline constexpr const char* hotkey_no_such_key = "以下快捷键在本键盘上没有对应的按键，注册失败：";
inline constexpr const char* hotkey_refused = "以下快捷键注册失败：";

// The online update.
inline constexpr const char* update_download_failed = "下载更新文件失败，更新已取消。";
inline constexpr const char* update_check_failed = "更新文件“%1”校验失败，已删除，更新已取消。";
inline constexpr const char* update_install_failed = "安装更新失败，程序没有更新。";
inline constexpr const char* update_restart_question =
    "正在录制或有未保存的帧，确定要更新并重新启动吗？";
// The file chooser: deleting a folder asks first ("%1": the folder's name).
inline constexpr const char* chooser_delete_folder = "确定删除文件夹“%1”及其中的所有文件吗？";

// The run-time fault report.
inline constexpr const char* fault_title = "应用程序错误：";
inline constexpr const char* fault_code_label = "错误代码：";
inline constexpr const char* fault_message_label = "\r\n错误信息：";

}  // namespace texts
