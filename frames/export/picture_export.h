#pragma once
// Single pictures out of the program: the board, the current frame, or every frame as a
// numbered series. The format follows the chosen name. Thread: the user-interface thread only.
#include <QByteArray>
#include <QString>

namespace frames {

// Format codes of convert_image_format.
enum ImageFormat : int {
    image_bmp = 1,
    image_jpeg = 2,
    image_gif = 3,
    image_tiff = 4,
    image_png = 5,
};

// Re-encodes picture bytes (BMP or any picture the program reads) in format (1 to 5). On
// success destination holds the encoded picture and the result is true; otherwise destination
// is left alone. source and destination may be the same object.
bool convert_image_format(const QByteArray& source, int format, QByteArray& destination);

// The format a chosen path asks for, from its last three characters regardless of case: "jpg"
// JPEG, "gif" GIF, "iff" TIFF, "png" PNG; 0 for anything else (".bmp", ".tif", ".jpeg"),
// which keeps the BMP bytes.
int image_format_for_path(const QString& path);

// Writes bytes to path through a temporary file beside it, renamed into place once every byte
// is written; false when anything failed, and then no partial or temporary file is left and
// the target is as it was. Every export writes this way.
bool write_export_file(const QString& path, const QByteArray& bytes);

// Converts picture bytes for path (kept when the path asks for no format or conversion fails)
// and writes them there through a temporary file beside it. False when the write failed; the
// target is then as it was.
bool write_picture_for_path(const QString& path, const QByteArray& bmp_bytes);

// The name of frame number n of "保存所有帧" for the chosen path: folder + base name + n +
// extension ("/out/pic.png" gives "/out/pic3.png"; a name without "." gets no extension).
QString numbered_picture_path(const QString& path, int n);

// "保存图片(&C)": the main board as it shows, as one picture file.
void save_board_picture();
// "保存当前帧(&N)" and the frame list's "保存当前帧": the selected frame's picture.
void save_current_frame();
// "保存所有帧(&O)" and the frame list's "保存所有帧": every frame as a numbered file.
void save_all_frames();

}  // namespace frames
