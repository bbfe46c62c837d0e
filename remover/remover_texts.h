#pragma once
// The remover's messages that have no text of their own elsewhere, in the program's style.
namespace remover::texts {

// "删除所有文件" asked for where it would empty a folder other than the installation's own, or
// one of the system's or the user's own folders.
inline constexpr const char* delete_all_refused =
    "卸载程序不在安装目录中，或该目录是系统目录，不能删除此目录下所有文件。";

// The status label while the removal works: the entries dealt with and, once known, of how
// many; then when it is done.
inline constexpr const char* removal_starting = "正在卸载……";
inline constexpr const char* removal_progress = "正在卸载，已处理 %1 / %2 项……";
inline constexpr const char* removal_done = "卸载完毕，共处理 %1 项。";

}  // namespace remover::texts
