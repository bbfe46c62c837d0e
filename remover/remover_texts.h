#pragma once
// The remover's messages that have no text of their own elsewhere, in the program's style.
namespace remover::texts {

// "删除所有文件" asked for where it would empty a folder other than the installation's own, or
// one of the system's or the user's own folders.
inline constexpr const char* delete_all_refused =
    "卸载程序不在安装目录中，或该目录是系统目录，不能删除此目录下所有文件。";

}  // namespace remover::texts
