#include "frames/drafts/draft_file_commands.h"

#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/panel/panel_hooks.h"
#include "board/shapes/shape_rendering.h"
#include "board/work_boards.h"
#include "frames/dialog_hooks.h"
#include "frames/editing/frame_panel.h"
#include "frames/frames_texts.h"
#include "frames/main_window_parts.h"
#include "frames/store/busy_guard.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_store_replacement.h"
#include "platform/board/drawing_board.h"
#include "platform/codecs/bmp.h"
#include "platform/codecs/digest.h"
#include "platform/text/gbk.h"
#include "platform/ui/message_box.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <unistd.h>

namespace frames {

namespace {

const QString open_failed = QStringLiteral("打开失败！请确定文件是否正确。");
// The first bytes of each frame picture kept for its check while the frames part streams by:
// enough for any BMP's headers and palette.
constexpr qsizetype picture_head = qsizetype{64} << 10;

QByteArrayView view_of(std::string_view text) {
    return QByteArrayView(text.data(), static_cast<qsizetype>(text.size()));
}

void warn(const char* text) { platform::message_box(QString::fromUtf8(text), platform::mb_icon_warning); }

QWidget* main_window() { return recording_parts().main_window.data(); }

// A board or a stored picture of width × height: at least a pixel, within the picture limits.
bool board_size_allowed(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && platform::picture_size_allowed(width, height);
}

// Reads exactly length bytes at offset of fd.
bool read_at(int fd, std::int64_t offset, char* data, std::int64_t length) {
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
    const std::int64_t buffer_length = std::max<std::int64_t>(1, std::min(length, DRAFT_COPY_CHUNK));
    const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(buffer_length)]);
    for (std::int64_t done = 0; done < length;) {
        const std::int64_t n = std::min(buffer_length, length - done);
        if (!read_at(fd, done, buffer.get(), n) || out.write(buffer.get(), n) != n) {
            return false;
        }
        done += n;
        set_progress_value(static_cast<int>(done * frames / std::max<std::int64_t>(1, length)));
        QCoreApplication::processEvents();
    }
    return true;
}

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

// How streaming a draft's frames into the replacement went.
enum class FramesResult { ok, unreadable, damaged_picture, picture_too_large, write_failed };

FramesResult result_of(const platform::PictureCheck& check) {
    switch (check.fault) {
    case platform::PictureFault::none:
        return FramesResult::ok;
    case platform::PictureFault::too_large:
        return FramesResult::picture_too_large;
    case platform::PictureFault::damaged:
        break;
    }
    return FramesResult::damaged_picture;
}

// The check of a frame picture of the draft from its first bytes (all of them when head holds
// the whole picture); the whole picture is read again only when they do not settle it (another
// format than BMP, compressed pixels). An empty frame passes with no size.
FramesResult check_frame(QIODevice& file, const DraftFrame& frame, QByteArrayView head, QSize& size) {
    size = QSize();
    if (frame.length == 0) return FramesResult::ok;
    std::optional<platform::PictureCheck> check;
    if (head.size() == frame.length) {
        check = platform::check_picture(head);
    } else {
        check = platform::check_picture_head(head, frame.length);
    }
    if (!check) {
        QByteArray picture;
        if (!read_draft_picture(file, frame, picture)) return FramesResult::unreadable;
        check = platform::check_picture(picture);
    }
    size = check->size;
    return result_of(*check);
}

// The frames in storage order when their pictures and separators lie end to end over the whole
// frames part, each once, as the working file keeps them; empty otherwise.
std::vector<std::size_t> blocks_in_storage_order(const DraftContents& contents) {
    std::vector<std::size_t> order(contents.frames.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return contents.frames[a].offset < contents.frames[b].offset;
    });
    std::int64_t end = 0;
    for (const std::size_t i : order) {
        const DraftFrame& frame = contents.frames[i];
        if (frame.offset != end) return {};
        end += frame.length + static_cast<std::int64_t>(DRAFT_FRAME_SEPARATOR.size());
    }
    if (end != contents.frames_length) return {};
    return order;
}

// The frames part copied whole into the replacement in DRAFT_COPY_CHUNK pieces, each picture's
// key and check taken from the pieces as they pass; then the frames listed in list order.
// first_size: the size of the first frame in the list.
FramesResult copy_frames_part_into(QFile& file, const DraftContents& contents,
                                   const std::vector<std::size_t>& order,
                                   FrameStoreReplacement& replacement, QSize& first_size) {
    const std::size_t count = contents.frames.size();
    std::vector<QString> keys(count);
    const int fd = file.handle();
    const std::int64_t length = contents.frames_length;
    QByteArray chunk(static_cast<qsizetype>(std::min(length, DRAFT_COPY_CHUNK)), Qt::Uninitialized);
    QByteArray head;
    head.reserve(picture_head);
    platform::DigestStream digest;
    std::size_t next = 0;  // in storage order: the frame whose picture is being read
    for (std::int64_t at = 0; at < length;) {
        const std::int64_t n = std::min(DRAFT_COPY_CHUNK, length - at);
        if (fd < 0 || !read_at(fd, at, chunk.data(), n)) return FramesResult::unreadable;
        const QByteArrayView piece(chunk.constData(), static_cast<qsizetype>(n));
        if (!replacement.append_blocks(piece)) return FramesResult::write_failed;
        const std::int64_t piece_end = at + n;
        while (next < count) {
            const DraftFrame& frame = contents.frames[order[next]];
            const std::int64_t from = std::max(frame.offset, at);
            const std::int64_t to = std::min(frame.offset + frame.length, piece_end);
            if (to > from) {
                const QByteArrayView bytes = piece.sliced(static_cast<qsizetype>(from - at),
                                                          static_cast<qsizetype>(to - from));
                digest.add(bytes);
                if (head.size() < picture_head) {
                    head.append(bytes.first(std::min(bytes.size(), picture_head - head.size())));
                }
            }
            if (frame.offset + frame.length > piece_end) break;  // goes on in the next piece
            keys[order[next]] = digest.take_text();
            QSize size;
            const FramesResult checked = check_frame(file, frame, head, size);
            if (checked != FramesResult::ok) return checked;
            if (order[next] == 0) first_size = size;
            head.resize(0);
            ++next;
        }
        at = piece_end;
        set_progress_value(static_cast<int>(next));
        QCoreApplication::processEvents();
    }
    for (std::size_t i = 0; i < count; ++i) {
        const DraftFrame& frame = contents.frames[i];
        if (!replacement.add_block(frame.offset, frame.length, frame.delay_ms, keys[i])) {
            return FramesResult::write_failed;
        }
    }
    return FramesResult::ok;
}

// The frames read one by one in list order, each checked, into the replacement: for frames
// parts that do not hold their pictures end to end (unlisted bytes, pictures listed twice).
FramesResult add_frames_one_by_one(QFile& file, const DraftContents& contents,
                                   FrameStoreReplacement& replacement, QSize& first_size) {
    QByteArray picture;
    for (std::size_t i = 0; i < contents.frames.size(); ++i) {
        const DraftFrame& frame = contents.frames[i];
        if (!read_draft_picture(file, frame, picture)) return FramesResult::unreadable;
        QSize size;
        const FramesResult checked = check_frame(file, frame, picture, size);
        if (checked != FramesResult::ok) return checked;
        if (i == 0) first_size = size;
        if (!replacement.add(picture, frame.delay_ms)) return FramesResult::write_failed;
        set_progress_value(static_cast<int>(i + 1));
        QCoreApplication::processEvents();
    }
    return FramesResult::ok;
}

// Sizes the main board and its canvases to a draft's first frame.
void size_board(const QSize& size) {
    platform::DrawingBoard* board = board::main_board();
    if (!board || !size.isValid()) return;
    if (!board->set_board_size(size.width(), size.height())) return;
    board::resize_board_canvases();
    board::place_board_grips();
    board::call_show_board_size(board->width(), board->height());
}

}  // namespace

DraftShape draft_shape_of(const board::ShapeRecord& shape) {
    DraftShape draft;
    draft.kind = shape.stored_kind_name();
    draft.points.assign(shape.points.begin(), shape.points.end());
    draft.left = shape.bounds.left;
    draft.top = shape.bounds.top;
    draft.right = shape.bounds.right;
    draft.bottom = shape.bounds.bottom;
    draft.text = shape.text;
    const board::ShapeStyle& style = shape.style;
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

board::ShapeRecord shape_of_draft(const DraftShape& draft) {
    board::ShapeRecord shape;
    shape.set_kind_from_name(draft.kind);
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
    platform::DrawingBoard* scratch = board::work_boards().scratch_board.data();
    if (!scratch) return std::nullopt;
    std::vector<DraftShape> shapes;
    std::vector<QByteArray> pictures;
    const int old_width = scratch->width();
    const int old_height = scratch->height();
    bool ok = true;
    for (const board::ShapeRecord& shape : board::shape_state().shape_list) {
        DraftShape draft = draft_shape_of(shape);
        if (shape.kind == board::ShapeKind::picture) {
            // The picture at its own size on a canvas of its bounds' size. Bounds that make no
            // canvas (a side dragged to 0 or past the other, or beyond the picture limits)
            // keep the picture as it is: the record keeps the bounds either way.
            std::int64_t width = std::int64_t{shape.bounds.right} - shape.bounds.left;
            std::int64_t height = std::int64_t{shape.bounds.bottom} - shape.bounds.top;
            if (!board_size_allowed(width, height)) {
                width = shape.picture ? shape.picture->width() : 1;
                height = shape.picture ? shape.picture->height() : 1;
            }
            if (!board_size_allowed(width, height) ||
                !scratch->set_board_size(static_cast<int>(width), static_cast<int>(height))) {
                ok = false;
                break;
            }
            scratch->clear();
            if (shape.picture) {
                scratch->draw_picture(*shape.picture, 0, 0, shape.picture->width(),
                                      shape.picture->height());
            }
            pictures.push_back(scratch->image_bmp());
            if (pictures.back().isEmpty()) {
                ok = false;
                break;
            }
            draft.picno = static_cast<int>(pictures.size());
        }
        shapes.push_back(std::move(draft));
    }
    scratch->set_board_size(old_width, old_height);
    if (!ok) return std::nullopt;
    return draft_shape_part(shapes, std::move(pictures));
}

DraftSaveResult write_draft(const QString& path) {
    const int count = frame_table.count();
    // A maximum of 0 would leave the bar showing "busy" after a draft of shapes only.
    set_progress_maximum(std::max(1, count));
    if (!frame_file_open() || frame_file_path().isEmpty() || !QFile::exists(frame_file_path())) {
        return DraftSaveResult::no_working_file;
    }
    if (frame_store_broken()) return DraftSaveResult::write_failed;
    QByteArray tail;
    for (int i = 1; i <= count; ++i) {
        QCoreApplication::processEvents();
        if (frame_table.count() != count) return DraftSaveResult::write_failed;
        const FrameRecord& record = frame_table.at(i);
        if (record.file_offset > DRAFT_MAX_FIELD || record.picture_length > DRAFT_MAX_FIELD) {
            return DraftSaveResult::too_large;
        }
        tail += draft_index_entry(record.file_offset, record.picture_length, record.delay_ms,
                                  platform::to_gbk(record.picture_key));
        set_progress_value(i);
    }
    if (count == 0) tail = view_of(DRAFT_FRAME_SEPARATOR).toByteArray();
    if (!board::shape_state().shape_list.empty()) {
        const std::optional<QByteArray> shapes = write_draft_shapes();
        if (!shapes) return DraftSaveResult::write_failed;
        tail += view_of(DRAFT_SHAPES_MARKER);
        tail += *shapes;
    }

    // Beside the target until every byte is out; the old draft stays whole otherwise.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok && count > 0) ok = copy_frames_part(file, count);
    // On the disk before it takes the old draft's name, so a crash cannot leave neither.
    ok = ok && file.write(tail) == tail.size() && file.flush() &&
         file.error() == QFileDevice::NoError && ::fsync(file.handle()) == 0 && file.commit();
    if (!ok) file.cancelWriting();
    return ok ? DraftSaveResult::saved : DraftSaveResult::write_failed;
}

void save_draft() {
    if (!frame_command_allowed()) return;
    if (frame_table.empty() && board::shape_state().shape_list.empty()) {
        platform::message_box(QStringLiteral("没有可保存的图形或帧"), platform::mb_icon_error,
                              QStringLiteral("错误："));
        return;
    }
    QString path;
    if (!choose_file(1, path, QStringLiteral("动画格式(*.cg)|*.cg"), QStringLiteral("cg"))) return;
    DraftSaveResult result;
    {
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
    case DraftSaveResult::write_failed:
        warn(texts::draft_save_failed);
        break;
    }
}

std::optional<std::vector<board::ShapeRecord>> read_draft_shapes(const DraftContents& contents) {
    std::vector<board::ShapeRecord> shapes;
    shapes.reserve(contents.shapes.size());
    std::map<int, platform::Picture> loaded;
    for (const DraftShape& draft : contents.shapes) {
        board::ShapeRecord shape = shape_of_draft(draft);
        if (shape.kind == board::ShapeKind::picture) {
            // The reader has checked that every picture shape's picno has its picture.
            const auto index = static_cast<std::size_t>(draft.picno - 1);
            if (index >= contents.pictures.size()) return std::nullopt;
            platform::Picture& picture = loaded[draft.picno];
            if (!picture) {
                // Decoding refuses pictures beyond the limits before it takes their memory.
                picture = platform::load_picture(contents.pictures[index]);
                if (!picture) return std::nullopt;
            }
            shape.picture = picture;
        }
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

bool open_draft_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        warn(texts::draft_unreadable);
        return false;
    }
    BusyScope busy(main_window());
    // Everything is checked before anything changes: the draft's layout and shapes first, the
    // frame pictures as they stream into the replacement, before its commit.
    DraftFault fault = DraftFault::none;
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

    if (!contents->frames.empty()) {
        set_progress_maximum(static_cast<int>(contents->frames.size()));
        // The board takes the first frame's size; an empty first frame leaves it as it is.
        QSize board_size;
        FramesResult result = FramesResult::write_failed;
        {
            // Gone before any message: a refused draft's frames take no disk space meanwhile.
            FrameStoreReplacement replacement;
            if (replacement.ok()) {
                const std::vector<std::size_t> order = blocks_in_storage_order(*contents);
                result = order.empty()
                             ? add_frames_one_by_one(file, *contents, replacement, board_size)
                             : copy_frames_part_into(file, *contents, order, replacement, board_size);
            }
            if (result == FramesResult::ok && !replacement.commit()) result = FramesResult::write_failed;
        }
        set_progress_value(0);
        switch (result) {
        case FramesResult::ok:
            break;
        case FramesResult::unreadable:
            warn(texts::draft_unreadable);
            return false;
        case FramesResult::damaged_picture:
            warn(texts::draft_damaged_pictures);
            return false;
        case FramesResult::picture_too_large:
            warn(texts::draft_board_too_large);
            return false;
        case FramesResult::write_failed:
            report_frame_write_failure();
            return false;
        }
        frames_changed();
        size_board(board_size);
        frame_load_into_board(1);
    }
    board::replace_shapes(std::move(*shapes));
    if (!board::shape_state().shape_list.empty()) board::redraw_board(0);
    return true;
}

void open_draft() {
    if (!frame_command_allowed()) return;
    QString path;
    if (!choose_file(0, path, QStringLiteral("草稿文件(*.cg)|*.cg"), QStringLiteral("cg"),
                     QStringLiteral("打开草稿"))) {
        return;
    }
    open_draft_file(path);
}

}  // namespace frames
