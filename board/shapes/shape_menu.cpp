/*
 * Wires the window's menu actions to the shape commands. A table pairs each action's object name
 * with a handler, and a second table chains popup actions to main-menu actions, so a popup click
 * runs the same handler. A name that finds no action is skipped silently, so a renamed menu item
 * simply stops working.
 */
#include "board/shapes/shape_menu.h"

#include "board/panel/insert_picture_window.h"
#include "board/shapes/shape_clipboard_commands.h"
#include "board/shapes/shape_commands.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace board {

namespace {

struct MenuCommand {
    const char* item;
    std::function<void()> handler;
};

QAction* item_named(QWidget* window, const QString& name) {
    return window->findChild<QAction*>(name);
}

}  // namespace

// Call once per window: a second call would add a second set of connections, and one click would
// run its command more than once.
void connect_shape_menu(QWidget* main_window) {
    // The import handler keeps a copy of this pointer, which reads null once the window is
    // destroyed.
    const QPointer<QWidget> owner(main_window);
    const MenuCommand commands[] = {
        {"菜单_复制", copy_shape},
        {"菜单_剪切", cut_shape},
        {"菜单_粘贴", paste_shape},
        {"菜单_复制到剪贴板", copy_shape_to_clipboard},
        {"菜单_从剪贴板粘贴", paste_picture_from_clipboard},
        {"菜单_复制画板", copy_board_to_clipboard},
        {"菜单_上移一层", shape_bring_forward},
        {"菜单_下移一层", shape_send_backward},
        {"菜单_移至顶层", shape_to_top},
        {"菜单_移至底层", shape_to_bottom},
        {"菜单_清空画板", clear_board_command},
        {"菜单_垂直翻转", [] { flip_picture_shape(0, 1); }},
        {"菜单_水平翻转", [] { flip_picture_shape(1, 0); }},
        {"菜单_旋转", rotate_picture_shape},
        {"菜单_删除", delete_shape},
        {"菜单_撤消", undo_last_shape},
        {"菜单_字体", font_command},
        {"菜单_导入图片", [owner] { open_insert_picture_window(owner.data()); }},
    };
    for (const MenuCommand& command : commands) {
        if (QAction* item = item_named(main_window, QString::fromUtf8(command.item))) {
            // The window is the connection's context object, so the connection ends when the
            // window is destroyed.
            QObject::connect(item, &QAction::triggered, main_window, command.handler);
        }
    }
    // The popup's items and the main-menu items they run.
    static const char* const popup_twins[][2] = {
        {"弹出_复制", "菜单_复制"},         {"弹出_剪切", "菜单_剪切"},
        {"弹出_粘贴", "菜单_粘贴"},         {"弹出_删除", "菜单_删除"},
        {"弹出_上移一层", "菜单_上移一层"}, {"弹出_下移一层", "菜单_下移一层"},
        {"弹出_移至顶层", "菜单_移至顶层"}, {"弹出_移至底层", "菜单_移至底层"},
    };
    for (const auto& twin : popup_twins) {
        QAction* popup = item_named(main_window, QString::fromUtf8(twin[0]));
        QAction* menu = item_named(main_window, QString::fromUtf8(twin[1]));
        if (popup && menu) QObject::connect(popup, &QAction::triggered, menu, &QAction::trigger);
    }
}

}  // namespace board
