/*
 * Re-encodes stored picture bytes in memory and writes them to disk as whole files, for the main
 * board, one selected frame or the full frame list. The three save commands pass the frame command
 * check before they ask for a path, and the ending of that path picks the encoder. An encoder
 * signals failure with an empty array, which leaves the bytes as they were. Boards and frames
 * share the same file writer, so a target changes only when its write commits.
 */
#include "frames/export/picture_export.h"

#include "board/main_board.h"
#include "frames/dialog_hooks.h"
#include "frames/editing/frame_panel.h"
#include "frames/main_window_parts.h"
#include "frames/store/busy_guard.h"
#include "frames/store/frame_store.h"
#include "platform/codecs/bmp.h"
#include "platform/codecs/gif_encoder.h"
#include "platform/sys/termination_signals.h"
#include "platform/ui/message_box.h"

#include "ui_frame_panel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace frames {

namespace {

const QString save_failed_text = QStringLiteral("保存失败");
const QString save_failed_title = QStringLiteral("提示信息");

// A single-picture GIF through our encoder (Qt has no GIF writer): no loop extension.
QByteArray encode_single_gif(const QImage& image) {
    // The encoder's callback appends to this array by reference, so it is declared first and
    // outlives the encoder.
    QByteArray bytes;
    platform::GifEncoder encoder;
    platform::GifSettings settings;
    settings.width = image.width();
    settings.height = image.height();
    settings.loop = false;
    if (!encoder.begin(settings, [&bytes](const char* data, qsizetype size) {
            bytes.append(data, size);
            return true;
        })) {
        return {};
    }
    platform::GifFrame frame;
    frame.image = image;
    // Bytes gathered before a failed step are dropped, so a caller gets a finished GIF or an empty
    // array.
    if (!encoder.add_frame(frame) || !encoder.finish()) return {};
    return bytes;
}

// Encodes into a memory buffer, so a picture the writer refuses is known before any file is
// opened.
QByteArray encode_with_qt(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) return {};
    buffer.close();
    return bytes;
}

// The row of the frame list that "保存当前帧" saves: the current row when it is selected,
// else the first selected row; -1 when no row is selected (or the panel was never made).
int selected_frame_row() {
    frame_panel();  // made on first use
    const int current = frame_list_current_row();
    const std::vector<int> selected = frame_list_selected_rows();
    // The binary search needs the selected rows in ascending order. With rows 2 and 5 selected and
    // row 4 current, 4 is not found and row 2 is returned.
    if (current >= 0 && std::binary_search(selected.begin(), selected.end(), current)) return current;
    return selected.empty() ? -1 : selected.front();
}

void report_save_failure() {
    platform::message_box(save_failed_text, platform::mb_ok, save_failed_title);
}

}  // namespace

bool convert_image_format(const QByteArray& source, int format, QByteArray& destination) {
    // The bounds rely on the codes running without gaps from image_bmp to image_png; the 0 of an
    // unrecognised ending is refused here.
    if (format < image_bmp || format > image_png) return false;
    const QImage image = platform::decode_picture(source);
    if (image.isNull()) return false;
    QByteArray encoded;
    switch (format) {
    case image_bmp:
        encoded = platform::encode_bmp24(image);
        break;
    case image_jpeg:
        // JPEG has no alpha channel, so the image is brought to plain RGB first.
        encoded = encode_with_qt(image.convertToFormat(QImage::Format_RGB32), "jpeg");
        break;
    case image_gif:
        encoded = encode_single_gif(image);
        break;
    case image_tiff:
        encoded = encode_with_qt(image, "tiff");
        break;
    case image_png:
        encoded = encode_with_qt(image, "png");
        break;
    }
    if (encoded.isEmpty()) return false;
    // Assigned only after the source is decoded and encoded, which is what lets both parameters
    // name the same array.
    destination = std::move(encoded);
    return true;
}

// The dot plays no part: "pic.TIFF" is matched by its lowered tail "iff".
int image_format_for_path(const QString& path) {
    const QString tail = path.right(3).toLower();
    if (tail == QLatin1String("jpg")) return image_jpeg;
    if (tail == QLatin1String("gif")) return image_gif;
    if (tail == QLatin1String("iff")) return image_tiff;
    if (tail == QLatin1String("png")) return image_png;
    return 0;
}

bool write_export_file(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A buffered write that failed shows only at the flush, so check it before committing.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool write_picture_for_path(const QString& path, const QByteArray& bmp_bytes) {
    QByteArray bytes = bmp_bytes;
    const int format = image_format_for_path(path);
    // A failed conversion keeps the BMP bytes, written under the chosen name.
    if (format != 0) convert_image_format(bytes, format, bytes);
    return write_export_file(path, bytes);
}

// The folder is split off first, so a dot in it is never taken for an extension: "/my.dir/pic"
// with 3 gives "/my.dir/pic3". Only the last dot of the name counts: "a.b.png" gives "a.b3.png".
QString numbered_picture_path(const QString& path, int n) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // Without a slash the index is -1, so the folder is empty and the name is the whole path.
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    return folder + base + QString::number(n) + extension;
}

void save_board_picture() {
    if (!frame_command_allowed()) return;
    QString path;
    if (!choose_file(1, path, QString(), QStringLiteral("bmp"), QString())) return;
    // Fetched after the dialog closes, so no board pointer is held while the dialog runs.
    platform::DrawingBoard* board = board::main_board();
    const QByteArray bytes = board ? board->screen_bmp() : QByteArray();
    if (!write_picture_for_path(path, bytes)) report_save_failure();
}

void save_current_frame() {
    if (!frame_command_allowed()) return;
    const int row = selected_frame_row();
    if (row < 0 || row >= frame_table.count()) {
        platform::message_box(QStringLiteral("请选择要保存的帧"), platform::mb_icon_information);
        return;
    }
    QString path;
    if (!choose_file(1, path, QString(), QStringLiteral("bmp"), QString())) return;
    // List rows count from 0 and stored frames from 1, so row 0 reads frame 1.
    if (!write_picture_for_path(path, read_frame_picture(row + 1))) report_save_failure();
}

void save_all_frames() {
    if (!frame_command_allowed()) return;
    if (frame_table.empty()) {
        platform::message_box(QStringLiteral("没有可保存的帧"));
        return;
    }
    QString path;
    if (!choose_file(1, path, QString(), QString(), QString())) return;
    // The format comes from the whole chosen path, whatever the numbered names end in.
    const int format = image_format_for_path(path);
    const int count = frame_table.count();
    bool written = true;
    {
        // As the other saves: the bar counts the frames written, the windows repaint, and every
        // frame command waits until the last one is.
        BusyScope busy(recording_parts().main_window);
        set_progress_maximum(count);
        // The first failed write ends the loop; files already committed stay on disk.
        for (int i = 1; i <= count && written; ++i) {
            QCoreApplication::processEvents();
            // Checked after the events have run, since they can bring the program's end. Leaving
            // here keeps written true, so no failure is reported.
            if (platform::program_ending() || i > frame_table.count()) break;
            QByteArray bytes = read_frame_picture(i);
            if (format != 0) convert_image_format(bytes, format, bytes);
            written = write_export_file(numbered_picture_path(path, i), bytes);
            set_progress_value(i);
        }
        set_progress_value(0);
    }
    if (!written) report_save_failure();
}

}  // namespace frames
