#pragma once
// The bitmap helper "位图操作类": operations on bitmap handles. A handle is a 32-bit number
// standing for one picture in the process's table of bitmaps (0 is none); every operation that
// returns a handle makes a new bitmap, and the caller deletes each handle it receives with
// bitmap_delete. A bitmap has a colour depth in bits per pixel: 1, 4 and 8 (with a colour
// table), 16 (5-5-5), 24 or 32. "Compatible with the screen" means 32 bits.
//
// Window handles are X window ids (captures) or the window id of one of the program's own
// widgets (bitmap_draw). Failures are results: handle 0, false, empty bytes.
//
// Thread: the user-interface thread only (the table is not locked; captures and the clipboard
// need that thread anyway).
#include "platform/capture/x11_capturer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace app {

using BitmapHandle = std::uint32_t;

class BitmapHelper {
public:
    // Writes the bytes to "位图操作类_载入位图.bmp" in the folder of temp_folder_path(1), loads
    // that file as bitmap_load_file does and deletes it.
    BitmapHandle bitmap_from_picture_bytes(QByteArrayView bytes);
    // A BMP file as a screen-compatible bitmap; 0 when the file is missing or not a BMP.
    BitmapHandle bitmap_load_file(const QString& file_name);
    // The bytes of a BMP file (headers and pixels) as a screen-compatible bitmap.
    BitmapHandle bitmap_from_file_bytes(QByteArrayView bytes);
    // Without a window: the whole screen. With one: its client area as the screen shows it; 0
    // when the window is minimised or not visible. The depth defaults to the display's; an
    // explicit depth 0 gives the client area one pixel wider and higher, screen-compatible.
    BitmapHandle bitmap_capture(platform::X11Window window = 0, std::optional<int> depth = std::nullopt);
    // A black screen-compatible bitmap; 0 for a side below 1 or above 16384.
    BitmapHandle bitmap_blank(int width, int height);
    // A BMP file: 14-byte file header, 40-byte info header with room for one colour entry (58
    // bytes before the pixels), rows bottom-up padded to 4 bytes. Bitmaps with a colour table
    // come out as 24-bit. Empty for an unknown handle.
    QByteArray bitmap_to_file_bytes(BitmapHandle bitmap);
    // A new bitmap of the same size, depth and pixels.
    BitmapHandle bitmap_copy(BitmapHandle bitmap);
    // Copies width x height pixels from (x, y) of source to (dest_x, dest_y) of target. When
    // target holds no bitmap, one of the source's depth is made first: a width below 1 means
    // the rest of the source from x, a height below 1 likewise. Source pixels outside the source
    // give black. False when source is not a bitmap.
    bool bitmap_copy_part(BitmapHandle source, BitmapHandle& target, int x, int y, int width = 0,
                          int height = 0, int dest_x = 0, int dest_y = 0);
    // Draws the bitmap at (0, 0) into one of the program's windows: a drawing board gets it
    // drawn on, a label shows it. False when the window is none of those.
    bool bitmap_draw(BitmapHandle bitmap, quintptr window);
    void bitmap_to_clipboard(BitmapHandle bitmap);
    // The clipboard's picture, 0 when it holds none.
    BitmapHandle bitmap_from_clipboard();
    int bitmap_width(BitmapHandle bitmap) const;
    int bitmap_height(BitmapHandle bitmap) const;
    int bitmap_depth(BitmapHandle bitmap) const;
    // Colours are 0x00BBGGRR; a point outside the bitmap reads 0xFFFFFFFF and is not written.
    std::uint32_t bitmap_get_pixel(BitmapHandle bitmap, int x, int y) const;
    void bitmap_set_pixel(BitmapHandle bitmap, int x, int y, std::uint32_t colour);
    void bitmap_delete(BitmapHandle bitmap);

    // A special folder with "/" appended: kind 1 (and 0x22, the history folder) is the user's
    // private temporary folder; other kinds are the Windows folder numbers, mapped to the
    // desktop's folders; empty for a kind without a Linux meaning.
    static QString temp_folder_path(int kind);
};

// The spelling of the rest of the program.
using 位图操作类 = BitmapHelper;

// How many bitmaps are alive (tests check that nothing leaks).
int live_bitmap_count();

// The client-area capture done step by step through bitmaps: the whole screen captured into a
// 24-bit bitmap, the client area's part copied out and turned into BMP bytes, both bitmaps
// deleted. Empty when the window is minimised or gone. The recording grabs the client rectangle
// directly (frames::capture_client_area), which gives the same bytes; tests hold it to this.
QByteArray capture_client_area_through_bitmaps(platform::X11Window window);

}  // namespace app
