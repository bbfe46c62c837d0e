#include "frames/editing/frame_pictures.h"

#include "board/main_board.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_rendering.h"
#include "board/tools/tool_state.h"
#include "board/work_boards.h"
#include "frames/dialog_hooks.h"
#include "frames/editing/frame_list.h"
#include "frames/frames_texts.h"
#include "frames/main_window_parts.h"
#include "frames/store/busy_guard.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_store_batch.h"
#include "frames/store/frame_table.h"
#include "platform/codecs/bmp.h"
#include "platform/ui/message_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace frames {

namespace {

constexpr const char* ask_fit = "是否自动高整图片大小？";
constexpr const char* choose_shape = "请选择要添加的图形！";
constexpr const char* choose_target_frames = "请选择要添加到的帧！";
constexpr const char* stamp_done = "添加完毕！";
// The chooser's filter "图片文件(*.jpg;*.gif;*.bmp;*.png)".
constexpr int picture_filter = 2;

void tell(const char* text) {
    platform::message_box(QString::fromUtf8(text), platform::mb_icon_information, QString(),
                          recording_parts().main_window);
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The progress bar counts the frames done and lets the windows repaint; the busy guard keeps
// every frame command out meanwhile.
class Progress {
public:
    explicit Progress(int total) : busy_(recording_parts().main_window) { set_progress_maximum(std::max(1, total)); }
    ~Progress() { set_progress_value(0); }
    void step() {
        set_progress_value(++done_);
        QCoreApplication::processEvents();
    }

private:
    BusyScope busy_;
    int done_ = 0;
};

}  // namespace

QByteArray fit_picture_to_board(const QByteArray& picture, int x, int y) {
    return fit_picture_to_board(platform::load_picture(picture), x, y);
}

QByteArray fit_picture_to_board(const platform::Picture& loaded, int x, int y) {
    platform::DrawingBoard* canvas = board::work_boards().board_canvas.data();
    if (!canvas) return {};
    const QImage kept = canvas->image();
    canvas->clear();
    if (loaded) {
        int w = loaded->width();
        int h = loaded->height();
        const int board_w = canvas->image().width();
        const int board_h = canvas->image().height();
        // Both sides fit: the smaller of the two scales, never above 1.
        if (w > 0 && h > 0 && (w > board_w || h > board_h)) {
            const double scale = std::min(double(board_w) / w, double(board_h) / h);
            w = std::min(board_w, static_cast<int>(std::trunc(w * scale)));
            h = std::min(board_h, static_cast<int>(std::trunc(h * scale)));
        }
        canvas->draw_picture(*loaded, x, y, w, h);
    }
    const QByteArray result = canvas->image_bmp();
    canvas->image() = kept;
    canvas->invalidate();
    return result;
}

void insert_pictures_as_frames(bool insert) {
    if (!frame_command_allowed()) return;
    const int row = frame_list_current_row();
    if (insert && row < 0) {
        tell(texts::choose_insert_place);
        return;
    }
    const bool fit = platform::message_box(QString::fromUtf8(ask_fit), platform::mb_yes_no | platform::mb_icon_question,
                                           QString(), recording_parts().main_window) == platform::answer_yes;
    const QStringList paths = open_file_chooser(picture_filter, 0);
    if (paths.isEmpty()) return;
    QDir::setCurrent(QFileInfo(paths.front()).absolutePath());

    const int first = std::min(row + 1, frame_table.count() + 1);
    int position = first;
    FrameAdditions additions;
    bool ok = true;
    // A file that is no picture we read, or one beyond the picture limits, would make frames
    // no draft can take back: the whole choice is refused, naming it.
    QString refused;
    const char* refusal = nullptr;
    {
        Progress progress(int(paths.size()));
        for (const QString& path : paths) {
            QByteArray picture = file_bytes(path);
            // A picture the check had to decode is fitted from that, not decoded again.
            QImage decoded;
            // A file that cannot be read gives an empty frame.
            if (!picture.isEmpty()) {
                const platform::PictureFault fault = platform::check_picture(picture, fit ? &decoded : nullptr).fault;
                if (fault != platform::PictureFault::none) {
                    refused = path;
                    refusal = fault == platform::PictureFault::too_large ? texts::picture_file_too_large
                                                                         : texts::picture_file_unusable;
                    break;
                }
            }
            if (fit) {
                picture = decoded.isNull() ? fit_picture_to_board(picture)
                                           : fit_picture_to_board(std::make_shared<const QImage>(std::move(decoded)));
            }
            ok = add_frame_picture(picture, insert ? position : 0, false, delay_box_delay());
            if (!ok) break;
            if (insert) ++position;
            progress.step();
        }
    }
    if (refusal) {
        ok = additions.roll_back();
        frames_changed();
        if (!ok) {
            report_frame_write_failure();
            return;
        }
        platform::message_box(QString::fromUtf8(refusal).arg(QDir::toNativeSeparators(refused)),
                              platform::mb_icon_warning, QString(), recording_parts().main_window);
        return;
    }
    if (!ok) {
        additions.roll_back();
        frames_changed();
        report_frame_write_failure();
        return;
    }
    const int shown = frame_panel_state().current_frame;
    if (insert && shown >= first) set_current_frame(shown + int(paths.size()));
    frames_changed();
    // The last picture stored goes onto the board, and the list's current row follows it, so
    // that a click on any row shows that row's frame.
    show_frame_at_row((insert ? position - 1 : frame_table.count()) - 1);
}

void frames_append_pictures() { insert_pictures_as_frames(false); }

void crop_all_frames() {
    platform::DrawingBoard* canvas = board::work_boards().board_canvas.data();
    if (frame_table.empty() || !canvas) return;
    if (!frame_command_allowed()) return;
    const board::Rect band = board::tool_state().rubber_band;
    std::vector<int> all(static_cast<std::size_t>(frame_table.count()));
    for (int n = 1; n <= frame_table.count(); ++n) all[std::size_t(n - 1)] = n;
    bool ok = false;
    {
        Progress progress(frame_table.count());
        ok = rewrite_frames(all, [&](int, const QByteArray& old, QByteArray& cropped) {
            // An empty frame shows the background wherever it stands: it stays empty.
            if (old.isEmpty()) {
                cropped = old;
            } else {
                // Cleared for every frame: a frame that does not cover the rectangle never
                // shows the one before it.
                canvas->clear();
                if (const platform::Picture picture = platform::load_picture(old)) {
                    canvas->draw_picture(*picture, -band.left, -band.top, picture->width(), picture->height());
                }
                cropped = canvas->image_bmp();
            }
            progress.step();
            return true;
        });
    }
    if (!ok) {
        report_frame_write_failure();
        return;
    }
    // The board shows the current frame cropped, and the list's current row is that frame.
    const int shown = frame_panel_state().current_frame;
    if (shown >= 1 && shown <= frame_table.count()) show_frame_at_row(shown - 1);
}

void stamp_shape_on_frames() {
    if (!frame_command_allowed()) return;
    platform::DrawingBoard* canvas = board::work_boards().board_canvas.data();
    if (board::shape_state().selected_shape < 1 ||
        board::shape_state().selected_shape > board::shape_state().shape_list.count() || !canvas) {
        tell(choose_shape);
        return;
    }
    std::vector<int> numbers;
    for (const int row : frame_list_selected_rows()) {
        if (row < frame_table.count()) numbers.push_back(row + 1);
    }
    if (numbers.empty()) {
        tell(choose_target_frames);
        return;
    }
    const board::ShapeRecord shape =
        board::shape_state().shape_list.at(board::shape_state().selected_shape);
    bool ok = false;
    {
        Progress progress(int(numbers.size()));
        ok = rewrite_frames(numbers, [&](int, const QByteArray& old, QByteArray& stamped) {
            // A picture the canvas cannot read leaves a blank canvas, never the frame before.
            if (!canvas->set_background_picture(old)) canvas->set_background_picture(QByteArray());
            canvas->clear();
            if (!shape.picture) board::apply_shape_style(shape.style);
            board::draw_shape(*canvas, shape);
            stamped = canvas->image_bmp();
            progress.step();
            return true;
        });
    }
    canvas->set_background_picture(QByteArray());
    canvas->clear();
    if (!ok) {
        report_frame_write_failure();
        return;
    }
    tell(stamp_done);
}

void install_crop_hook() { board::crop_all_frames_hook = [] { crop_all_frames(); }; }

void connect_picture_commands(QWidget* window) {
    install_crop_hook();
    connect_menu_items(window, {
        {"菜单_插入图片", [] { insert_pictures_as_frames(true); }},
        {"菜单_添加图片", &frames_append_pictures},
        {"菜单_选中图形添加至选中帧", &stamp_shape_on_frames},
        {"弹出_选中图形添加至选中帧", &stamp_shape_on_frames},
    });
}

}  // namespace frames
