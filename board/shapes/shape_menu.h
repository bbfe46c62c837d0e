#pragma once
// Connects the main window's shape commands to their menu items, found by name in the window:
// "编辑(&B)", "图像(&T)", "格式(&O)" → "字体(&B)", "文件(&F)" → "导入图片(&B)", and the board's
// popup items, which run their main-menu twins. Thread: the user-interface thread only.
class QWidget;

namespace board {

void connect_shape_menu(QWidget* main_window);

}  // namespace board
