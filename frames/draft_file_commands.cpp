/*
 * Saves the recorded frames and the board's shapes as one draft file and opens such a file again.
 * Saving goes from save_draft to write_draft, which writes the working frame file's bytes first
 * and then a tail with the frame index and the shapes. Opening checks the draft's structure,
 * shapes and first frame up front, then builds and commits the new frames, and replaces the shapes
 * last. The two shape conversions share one fixed order of style fields and have to change
 * together.
 */
#include "frames/draft_file_commands.h"

#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/panel_hooks.h"
#include "board/shape_rendering.h"
#include "board/work_boards.h"
#include "frames/busy_guard.h"
#include "frames/dialog_hooks.h"
#include "frames/frame_panel.h"
#include "frames/frame_store.h"
#include "frames/frame_store_replacement.h"
#include "frames/frames_texts.h"
#include "frames/main_window_parts.h"
#include "platform/board/drawing_board.h"
#include "platform/codecs/bmp.h"
#include "platform/text/gbk.h"
#include "platform/ui/message_box.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <unistd.h>

namespace frames {

namespace {

const QString open_failed = QStringLiteral("打开失败！请确定文件是否正确。");
// Pictures and boards larger than this in all are refused, as everywhere else.
constexpr std::int64_t max_board_pixels = std::int64_t{64} << 20;
// The working file goes into the draft through a buffer of this size.
constexpr std::int64_t copy_chunk = std::int64_t{4} << 20;

// The view does not copy, so the text must outlive it.
QByteArrayView view_of(std::string_view text) {
    return QByteArrayView(text.data(), static_cast<qsizetype>(text.size()));
}

void warn(const char* text) { platform::message_box(QString::fromUtf8(text), platform::mb_icon_warning); }

QWidget* main_window() { return recording_parts().main_window.data(); }

// The product is worked out in 64 bits, so large sides cannot overflow it. By area alone 8192 by
// 8192 is exactly the limit and passes, while 8193 by 8192 is refused.
bool board_size_allowed(int width, int height) {
    return width >= 1 && height >= 1 && width <= platform::kMaxPictureSide &&
           height <= platform::kMaxPictureSide &&
           std::int64_t{width} * height <= max_board_pixels;
}

// A picture's size from its header, without decoding it; invalid when the bytes are no picture.
QSize picture_size(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    // Invalid when the reader finds no picture header it knows, so callers test isValid.
    return reader.size();
}

// Reads exactly length bytes at offset of the working file's open handle.
bool read_working_file(int fd, std::int64_t offset, char* data, std::int64_t length) {
    // pread may deliver less than asked, so the loop goes on from where it stopped. An interrupted
    // call is repeated; an end of file before length bytes counts as a failure. The offset is
    // passed with each call, so the handle's own position does not move.
    while (length > 0) {
        const ssize_t got = pread(fd, data, static_cast<std::size_t>(length), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        data += got;
        offset += got;
        length -= got;
    }
    return true;
}

// The whole working file into out, from its open handle, in chunks; events run once per chunk
// and the progress bar follows the bytes, counted in frames.
bool copy_frames_part(QIODevice& out, int frames) {
    const int fd = frame_file_no();
    const std::int64_t length = frame_file_length();
    if (fd <= 0 || length < 0) return false;
    // At least one byte, so an empty working file still gets a valid buffer. A file of 10 MiB goes
    // out in chunks of 4, 4 and 2 MiB.
    const std::int64_t buffer_length = std::max<std::int64_t>(1, std::min(length, copy_chunk));
    const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(buffer_length)]);
    for (std::int64_t done = 0; done < length;) {
        const std::int64_t n = std::min(buffer_length, length - done);
        // A short write fails the copy as well as a short read does.
        if (!read_working_file(fd, done, buffer.get(), n) || out.write(buffer.get(), n) != n) {
            return false;
        }
        done += n;
        // Multiplied before dividing, in 64 bits: for 5 frames in 10 MiB the bar shows 2, 4 and 5
        // after the three chunks.
        set_progress_value(static_cast<int>(done * frames / std::max<std::int64_t>(1, length)));
        QCoreApplication::processEvents();
    }
    return true;
}

// Null means that the fault has no text of its own; report_open_fault then shows the general
// message.
const char* fault_text(DraftFault fault) {
    switch (fault) {
    case DraftFault::unreadable:
        return texts::draft_unreadable;
    case DraftFault::damaged_index:
        return texts::draft_damaged_index;
    case DraftFault::damaged_shapes:
        return texts::draft_damaged_shapes;
    case DraftFault::damaged_pictures:
        return texts::draft_damaged_pictures;
    case DraftFault::none:
    case DraftFault::no_separator:
        break;
    }
    return nullptr;
}

void report_open_fault(DraftFault fault) {
    if (const char* text = fault_text(fault)) {
        warn(text);
    } else {
        platform::message_box(open_failed, platform::mb_icon_warning);
    }
}

// Sizes the main board and its canvases to a draft's first frame.
void size_board(const QSize& size) {
    platform::DrawingBoard* board = board::main_board();
    if (!board || !size.isValid()) return;
    // Canvases, grips and the displayed size follow only once the board has taken the size, so
    // they cannot get ahead of it.
    if (!board->set_board_size(size.width(), size.height())) return;
    board::resize_board_canvases();
    board::place_board_grips();
    board::call_show_board_size(board->width(), board->height());
}

}  // namespace

// The picture itself is not converted here: write_draft_shapes stores it separately and sets
// picno.
DraftShape draft_shape_of(const board::ShapeRecord& shape) {
    DraftShape draft;
    draft.kind = shape.kind;
    draft.points.assign(shape.points.begin(), shape.points.end());
    draft.left = shape.bounds.left;
    draft.top = shape.bounds.top;
    draft.right = shape.bounds.right;
    draft.bottom = shape.bounds.bottom;
    draft.text = shape.text;
    const board::ShapeStyle& style = shape.style;
    // shape_of_draft reads these nine values back by position, 0 for draw_unit to 8 for
    // text_back_colour, so the order must match there. Colours are stored signed, and the cast
    // back restores the same 32 bits: 0xFFFFFFFF is stored as -1.
    draft.style = {style.draw_unit,
                   style.pen_type,
                   style.draw_mode,
                   style.pen_width,
                   static_cast<std::int32_t>(style.pen_colour),
                   style.brush_type,
                   static_cast<std::int32_t>(style.brush_colour),
                   static_cast<std::int32_t>(style.text_colour),
                   static_cast<std::int32_t>(style.text_back_colour)};
    draft.font_angle = style.font.angle;
    draft.bold = style.font.bold;
    draft.italic = style.font.italic;
    draft.underline = style.font.underline;
    draft.strike_out = style.font.strike_out;
    draft.font_size = style.font.size;
    draft.face = style.font.face;
    return draft;
}

// The reverse of draft_shape_of. The picture stays unset; read_draft_shapes adds it for picture
// shapes.
board::ShapeRecord shape_of_draft(const DraftShape& draft) {
    board::ShapeRecord shape;
    shape.kind = draft.kind;
    // A record without points keeps the default point: a shape always has one.
    if (!draft.points.empty()) shape.points.assign(draft.points.begin(), draft.points.end());
    shape.bounds = board::Rect{draft.left, draft.top, draft.right, draft.bottom};
    shape.text = draft.text;
    board::ShapeStyle& style = shape.style;
    style.draw_unit = draft.style[0];
    style.pen_type = draft.style[1];
    style.draw_mode = draft.style[2];
    style.pen_width = draft.style[3];
    style.pen_colour = static_cast<std::uint32_t>(draft.style[4]);
    style.brush_type = draft.style[5];
    style.brush_colour = static_cast<std::uint32_t>(draft.style[6]);
    style.text_colour = static_cast<std::uint32_t>(draft.style[7]);
    style.text_back_colour = static_cast<std::uint32_t>(draft.style[8]);
    style.font.angle = draft.font_angle;
    style.font.bold = draft.bold;
    style.font.italic = draft.italic;
    style.font.underline = draft.underline;
    style.font.strike_out = draft.strike_out;
    style.font.size = draft.font_size;
    style.font.face = draft.face;
    return shape;
}

std::optional<QByteArray> write_draft_shapes() {
    platform::DrawingBoard* scratch = board::scratch_board.data();
    std::vector<DraftShape> shapes;
    std::vector<QByteArray> pictures;
    // The scratch board is shared, so its size is remembered and given back at the end.
    const int old_width = scratch ? scratch->width() : 0;
    const int old_height = scratch ? scratch->height() : 0;
    bool ok = true;
    for (const board::ShapeRecord& shape : board::shape_list) {
        DraftShape draft = draft_shape_of(shape);
        if (shape.kind == board::kind_picture) {
            const int width = shape.bounds.width();
            const int height = shape.bounds.height();
            // The scratch board refuses such a size and would hand back its old image.
            if (!scratch || !board_size_allowed(width, height) ||
                !scratch->set_board_size(width, height)) {
                // Leaves the loop instead of returning, so that the scratch board still gets its
                // old size back below.
                ok = false;
                break;
            }
            // Without this the previous picture would show through wherever this one is missing or
            // smaller than its bounds.
            scratch->clear();
            if (shape.picture) {
                // Drawn at its own size from the corner, not stretched to the bounds.
                scratch->draw_picture(*shape.picture, 0, 0, shape.picture->width(),
                                      shape.picture->height());
            }
            pictures.push_back(scratch->image_bmp());
            // Numbers start at 1, so the size after the push is the number of the picture just
            // added.
            draft.picno = static_cast<int>(pictures.size());
        }
        shapes.push_back(std::move(draft));
    }
    if (scratch) scratch->set_board_size(old_width, old_height);
    if (!ok) return std::nullopt;
    return draft_shape_part(shapes, std::move(pictures));
}

DraftSaveResult write_draft(const QString& path) {
    const int count = frame_table.count();
    // A maximum of 0 would leave the bar showing "busy" after a draft of shapes only.
    set_progress_maximum(std::max(1, count));
    // The handle may still be open after the file has gone from the disk, so the path is checked
    // as well.
    if (!frame_file_open() || frame_file_path.isEmpty() || !QFile::exists(frame_file_path)) {
        return DraftSaveResult::no_working_file;
    }
    if (frame_store_broken()) return DraftSaveResult::write_failed;
    QByteArray tail;
    for (int i = 1; i <= count; ++i) {
        QCoreApplication::processEvents();
        // Events handled just above may add or remove frames. The check must stand between them
        // and at(i), which could otherwise run past the end, and the index has to describe one
        // unchanged list.
        if (frame_table.count() != count) return DraftSaveResult::write_failed;
        const FrameRecord& record = frame_table.at(i);
        // Larger values do not fit the index fields, so the draft is refused instead of being
        // written with wrong offsets.
        if (record.file_offset > DRAFT_MAX_FIELD || record.picture_length > DRAFT_MAX_FIELD) {
            return DraftSaveResult::too_large;
        }
        // The working file's offsets can be used unchanged, because the whole file is copied to
        // the very start of the draft.
        tail += draft_index_entry(record.file_offset, record.picture_length, record.delay_ms,
                                  platform::to_gbk(record.picture_key));
        set_progress_value(i);
    }
    // Without frames there are no index entries, so the separator is written alone.
    if (count == 0) tail = view_of(DRAFT_FRAME_SEPARATOR).toByteArray();
    if (!board::shape_list.empty()) {
        // The shapes are converted before the output file is opened, so a bad picture shape ends
        // the save with nothing written.
        const std::optional<QByteArray> shapes = write_draft_shapes();
        if (!shapes) return DraftSaveResult::bad_picture_shape;
        tail += view_of(DRAFT_SHAPES_MARKER);
        tail += *shapes;
    }

    // Beside the target until every byte is out; the old draft stays whole otherwise.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    // Has to be the first write, since the index offsets count from the start of the file. A draft
    // of shapes only skips it.
    if (ok && count > 0) ok = copy_frames_part(file, count);
    // On the disk before it takes the old draft's name, so a crash cannot leave neither.
    ok = ok && file.write(tail) == tail.size() && file.flush() &&
         file.error() == QFileDevice::NoError && ::fsync(file.handle()) == 0 && file.commit();
    if (!ok) file.cancelWriting();
    return ok ? DraftSaveResult::saved : DraftSaveResult::write_failed;
}

void save_draft() {
    if (!frame_command_allowed()) return;
    // Frames or shapes alone are enough to save; only when both are missing is there nothing to
    // do.
    if (frame_table.empty() && board::shape_list.empty()) {
        platform::message_box(QStringLiteral("没有可保存的图形或帧"), platform::mb_icon_error,
                              QStringLiteral("错误："));
        return;
    }
    QString path;
    if (!choose_file(1, path, QStringLiteral("动画格式(*.cg)|*.cg"), QStringLiteral("cg"))) return;
    DraftSaveResult result;
    {
        // The inner block ends the busy state and resets the bar before a result message is shown.
        BusyScope busy(main_window());
        result = write_draft(path);
        set_progress_value(0);
    }
    switch (result) {
    case DraftSaveResult::saved:
        platform::message_box(QStringLiteral("保存完毕！"), platform::mb_icon_information);
        break;
    case DraftSaveResult::no_working_file:
        platform::message_box(QStringLiteral("没有制作的动画可保存"), platform::mb_icon_warning);
        break;
    case DraftSaveResult::too_large:
        warn(texts::draft_too_large);
        break;
    case DraftSaveResult::bad_picture_shape:
        warn(texts::draft_bad_picture_shape);
        break;
    case DraftSaveResult::write_failed:
        warn(texts::draft_save_failed);
        break;
    }
}

// All or nothing: one picture that cannot be used makes the whole result empty, so the caller
// never gets part of the shapes.
std::optional<std::vector<board::ShapeRecord>> read_draft_shapes(const DraftContents& contents) {
    std::vector<board::ShapeRecord> shapes;
    shapes.reserve(contents.shapes.size());
    // Decoded pictures by picno, so shapes that share a number load their picture once.
    std::map<int, platform::Picture> loaded;
    for (const DraftShape& draft : contents.shapes) {
        board::ShapeRecord shape = shape_of_draft(draft);
        if (shape.kind == board::kind_picture) {
            // The reader has checked that every picture shape's picno has its picture.
            const auto index = static_cast<std::size_t>(draft.picno - 1);
            // A picno of 0 turns into the largest size_t above and is refused here too.
            if (index >= contents.pictures.size()) return std::nullopt;
            // The lookup inserts an empty picture for a new number; the test below takes that as
            // not yet loaded.
            platform::Picture& picture = loaded[draft.picno];
            if (!picture) {
                const QByteArray& bytes = contents.pictures[index];
                const QSize size = picture_size(bytes);
                // The size comes from the header, so an oversized picture is refused before memory
                // is spent on decoding it.
                if (!size.isValid() || !board_size_allowed(size.width(), size.height())) {
                    return std::nullopt;
                }
                picture = platform::load_picture(bytes);
                if (!picture) return std::nullopt;
            }
            shape.picture = picture;
        }
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

// Returns true only when the draft was taken over in full; each failure shows its own message
// before returning false.
bool open_draft_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        warn(texts::draft_unreadable);
        return false;
    }
    BusyScope busy(main_window());
    // Everything is checked before anything changes.
    DraftFault fault = DraftFault::none;
    // fault is filled in for the message when the result is empty.
    const std::optional<DraftContents> contents = read_draft(file, &fault);
    if (!contents) {
        report_open_fault(fault);
        return false;
    }
    std::optional<std::vector<board::ShapeRecord>> shapes = read_draft_shapes(*contents);
    if (!shapes) {
        warn(texts::draft_damaged_pictures);
        return false;
    }
    // The board takes the first frame's size; an empty first frame leaves it as it is.
    QSize board_size;
    if (!contents->frames.empty() && contents->frames.front().length > 0) {
        QByteArray first;
        if (!read_draft_picture(file, contents->frames.front(), first)) {
            warn(texts::draft_unreadable);
            return false;
        }
        board_size = picture_size(first);
        // An invalid size is let through, since size_board ignores it and the board then keeps its
        // size.
        if (board_size.isValid() && !board_size_allowed(board_size.width(), board_size.height())) {
            warn(texts::draft_board_too_large);
            return false;
        }
    }

    // A draft without frames skips this block: the frames already recorded stay and only the
    // shapes are replaced.
    if (!contents->frames.empty()) {
        const int count = static_cast<int>(contents->frames.size());
        set_progress_maximum(count);
        // Collects the new frames. commit is reached only after every picture was added, so the
        // early return below leaves without it.
        FrameStoreReplacement replacement;
        bool ok = replacement.ok();
        QByteArray picture;
        // ok ends the loop at the first failed add, and the one report after the loop covers a
        // failed start, add or commit.
        for (int i = 0; ok && i < count; ++i) {
            const DraftFrame& frame = contents->frames[static_cast<std::size_t>(i)];
            if (!read_draft_picture(file, frame, picture)) {
                set_progress_value(0);
                warn(texts::draft_unreadable);
                return false;
            }
            ok = replacement.add(picture, frame.delay_ms);
            set_progress_value(i + 1);
            QCoreApplication::processEvents();
        }
        ok = ok && replacement.commit();
        set_progress_value(0);
        if (!ok) {
            report_frame_write_failure();
            return false;
        }
        // The order matters: the list is refreshed once the new frames are committed, and the
        // board gets its size before frame 1 is loaded into it. Frames count from 1.
        refresh_frame_list(true);
        size_board(board_size);
        frame_load_into_board(1);
    }
    // Done last, so every failure above leaves the board's shapes alone.
    board::shape_list.assign(std::move(*shapes));
    // The old index belonged to the replaced list and could point at another shape or past the
    // end.
    board::selected_shape = 0;
    if (!board::shape_list.empty()) board::redraw_board(0);
    return true;
}

void open_draft() {
    if (!frame_command_allowed()) return;
    QString path;
    if (!choose_file(0, path, QStringLiteral("草稿文件(*.cg)|*.cg"), QStringLiteral("cg"),
                     QStringLiteral("打开草稿"))) {
        return;
    }
    // The result is not needed, because open_draft_file has already told the user of any failure.
    open_draft_file(path);
}

}  // namespace frames
