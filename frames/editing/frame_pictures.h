#pragma once
// Pictures and the board's content as frames: picture files stored as new frames (fitted to the
// board or byte for byte), every frame cropped to the crop tool's rectangle, and the selected
// shape stamped onto the selected frames. All three run behind the busy guard with the main
// window's progress bar; a failed write is reported and leaves the frames as they were.
// Thread: the user-interface thread only.
#include "platform/board/drawing_board.h"

#include <QByteArray>
#include <QWidget>

namespace frames {

// "插入图片" (insert true: before the current row's frame) and "添加图片" (appended). Asks
// whether to fit the pictures to the board, then opens the program's file chooser. The last
// picture stored becomes the current row and is shown on the board.
void insert_pictures_as_frames(bool insert);
void frames_append_pictures();

// The picture scaled down, both sides in proportion, to fit board_canvas, drawn at (x, y) on
// the cleared canvas: the canvas's image as BMP bytes (a blank one when picture is no picture).
// The canvas's content is put back afterwards. Pictures are never enlarged.
QByteArray fit_picture_to_board(const QByteArray& picture, int x = 0, int y = 0);
// The same for a picture already decoded (null: no picture).
QByteArray fit_picture_to_board(const platform::Picture& picture, int x = 0, int y = 0);

// Every frame becomes what board_canvas shows of it drawn at (-left, -top) of rubber_band; the
// caller (the crop tool) has sized the canvas to the rectangle. Empty frames stay empty. The
// current frame is then shown again from its row.
void crop_all_frames();

// Draws the selected shape, in its own style, onto every selected frame.
void stamp_shape_on_frames();

// Points the board's crop hook at crop_all_frames: the crop tool crops every frame too.
void install_crop_hook();

// Connects "菜单_插入图片", "菜单_添加图片", "菜单_选中图形添加至选中帧" and the board popup's
// "弹出_选中图形添加至选中帧" among window's children, and installs the crop hook (main window
// start-up).
void connect_picture_commands(QWidget* window);

}  // namespace frames
