#include "frames/import/gif_import.h"

#include "board/board_canvases.h"
#include "board/main_board.h"
#include "board/panel/panel_hooks.h"
#include "frames/dialog_hooks.h"
#include "frames/editing/frame_panel.h"
#include "frames/main_window_parts.h"
#include "frames/recording/recording.h"
#include "frames/store/busy_guard.h"
#include "frames/store/frame_store.h"
#include "platform/codecs/bmp.h"
#include "platform/codecs/gif_decoder.h"
#include "platform/sys/termination_signals.h"
#include "platform/ui/message_box.h"

#include "platform/ui/window_placement.h"
#include "ui_frame_panel.h"
#include "ui_gif_import.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPixmap>
#include <QPointer>

#include <algorithm>
#include <cstdint>

namespace frames {

namespace {

const QString gif_filter = QStringLiteral("*.GIF|*.gif");
const QString split_caption = QStringLiteral("开始分解");
const QString splitting_caption = QStringLiteral("分解中……");

QPointer<GifSplitWindow> split_window;

}  // namespace

namespace {

// A GIF decoded into a replacement of the frame store, not yet committed.
struct StreamedGif {
    std::unique_ptr<FrameStoreReplacement> frames;
    int width = 0;
    int height = 0;
    bool decoded = false;       // read as a GIF with at least one complete frame
    bool write_failed = false;  // the frame store refused a frame (full disk, no working file)
};

// Decodes the file at path frame by frame, each whole screen stored as a 24-bit BMP as soon as
// it is complete. Pending events run once per frame behind the busy guard (window disabled).
StreamedGif stream_gif(const QString& path, QWidget* window) {
    StreamedGif out;
    out.frames = std::make_unique<FrameStoreReplacement>();
    BusyScope busy(window);
    const platform::GifReadResult read = platform::read_gif_file(
        path, [&out](const QImage& screen, const QRect&, int delay_hundredths) {
            QCoreApplication::processEvents();
            if (platform::program_ending()) return false;  // nothing is replaced then
            if (!out.frames->add(platform::encode_bmp24(screen), delay_hundredths * 10)) {
                out.write_failed = true;
                return false;
            }
            return true;
        });
    out.width = read.width;
    out.height = read.height;
    out.decoded = read.ok() && read.frame_count > 0;
    return out;
}

void select_first_frame() {
    QTreeWidget* list = frame_panel()->ui()->帧列表框;
    QTreeWidgetItem* first = list->topLevelItem(0);
    if (!first) return;
    // A change of row shows the frame by itself; the same row needs telling.
    if (list->currentItem() != first) {
        list->setCurrentItem(first);
    } else {
        show_current_frame();
    }
}

// After the frames were replaced: the board takes the GIF's size and shows frame 1 on its new
// background, the list selects row 1, the status bar counts the new frames.
void show_new_frames(int width, int height) {
    platform::DrawingBoard* board = board::main_board();
    if (board) board->set_board_size(width, height);
    board::resize_board_canvases();
    if (board) {
        board->set_background_picture(read_frame_picture(1));
        board->clear();
    }
    frames_changed();
    select_first_frame();
    double bytes = 0;
    std::int64_t duration_ms = 0;
    for (const FrameRecord& record : frame_table) {
        bytes += static_cast<double>(record.picture_length);
        duration_ms += record.delay_ms;
    }
    set_main_status_text(1, QStringLiteral("帧数：") + QString::number(frame_table.count()));
    set_main_status_text(2, recorded_size_text(bytes));
    set_main_status_text(3, elapsed_time_text(duration_ms));
    board::place_board_grips();
    if (board) board::call_show_board_size(board->width(), board->height());
}

}  // namespace

void open_gif() {
    if (!frame_command_allowed()) return;
    QString path;
    if (!choose_file(0, path, gif_filter, QString(), QString())) return;
    StreamedGif gif = stream_gif(path, nullptr);
    if (platform::program_ending()) return;
    if (gif.write_failed) {
        report_frame_write_failure();
        return;
    }
    if (!gif.decoded) {
        platform::message_box(QStringLiteral("打开失败！"));
        return;
    }
    if (!gif.frames->commit()) {
        report_frame_write_failure();
        return;
    }
    show_new_frames(gif.width, gif.height);
}

GifSplitWindow::GifSplitWindow(QWidget* parent)
    : QWidget(parent, platform::tool_window_flags), ui_(std::make_unique<Ui::GifSplitWindow>()) {
    ui_->setupUi(this);
    setFixedSize(563, 426);
    platform::refuse_window_states(*this, Qt::WindowMaximized);
    player_.setSingleShot(true);
    connect(&player_, &QTimer::timeout, this, &GifSplitWindow::next_frame);
    connect(ui_->按钮2, &QPushButton::clicked, this, &GifSplitWindow::open_for_split);
    connect(ui_->按钮_分解, &QPushButton::clicked, this, &GifSplitWindow::split);
}

GifSplitWindow::~GifSplitWindow() = default;

void GifSplitWindow::closeEvent(QCloseEvent* event) {
    // A split in progress reads the animation; the window stays until it is done.
    if (splitting_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void GifSplitWindow::set_splitting(bool splitting) {
    splitting_ = splitting;
    ui_->按钮_分解->setText(splitting ? splitting_caption : split_caption);
}

int GifSplitWindow::frame_count() const { return animation_ ? animation_->count() : 0; }

void GifSplitWindow::show_frame(int index) {
    shown_ = index;
    if (index < 0 || index >= frame_count()) {
        ui_->动画框1->clear();
        shown_ = -1;
        return;
    }
    // Read back from the decoded frames one at a time: no second copy of the animation.
    const QImage picture = platform::decode_picture(animation_->picture(index + 1));
    ui_->动画框1->setPixmap(QPixmap::fromImage(picture));
}

void GifSplitWindow::next_frame() {
    const int count = frame_count();
    if (count == 0) return;
    show_frame((shown_ + 1) % count);
    if (count > 1 && shown_ >= 0) {
        // The timers' 10 ms floor also holds frames whose delay is 0.
        player_.start(std::max(10, animation_->delay(shown_ + 1)));
    }
}

void GifSplitWindow::open_for_split() {
    if (!frame_command_allowed()) return;
    QString path;
    if (!choose_file(0, path, gif_filter, QString(), QString())) return;
    gif_path_ = path;
    player_.stop();
    animation_.reset();
    show_frame(-1);
    StreamedGif gif = stream_gif(gif_path_, this);
    if (platform::program_ending()) return;
    // A file that does not decode plays nothing; the split then says so.
    if (gif.decoded && !gif.write_failed) {
        animation_ = std::move(gif.frames);
        width_ = gif.width;
        height_ = gif.height;
    }
    if (gif.write_failed) report_frame_write_failure();
    next_frame();
}

void GifSplitWindow::split() {
    if (!frame_command_allowed()) return;
    if (splitting_) return;
    if (gif_path_.isEmpty()) {
        platform::message_box(QStringLiteral("请先打开要分解的GIF动画"));
        return;
    }
    if (frame_count() == 0) {
        platform::message_box(QStringLiteral("分解GIF动画失败！请确定你提供的图片是否正确。"));
        return;
    }
    set_splitting(true);
    player_.stop();
    ui_->动画框1->resize(width_, height_);
    const int count = frame_count();
    bool committed = false;
    {
        BusyScope busy(this);
        // Every frame as the animation box shows it, from the first on: the whole screen.
        set_progress_maximum(count);
        bool stopped = false;
        for (int i = 0; i < count && !stopped; ++i) {
            QCoreApplication::processEvents();
            stopped = platform::program_ending();
            if (!stopped) show_frame(i);
            set_progress_value(i + 1);
        }
        if (stopped) return;  // the program ends; the frames stay as they were
        committed = animation_->commit();
        animation_.reset();
        if (committed) show_new_frames(width_, height_);
        set_progress_value(0);
    }
    set_splitting(false);
    if (!committed) {
        show_frame(-1);
        report_frame_write_failure();
        return;
    }
    platform::message_box(QStringLiteral("分解完毕！"), platform::mb_icon_information);
    close();
}

GifSplitWindow* open_gif_split_window(QWidget* parent) {
    if (!split_window) {
        split_window = new GifSplitWindow(parent);
        split_window->setAttribute(Qt::WA_DeleteOnClose);
        split_window->show();
    } else {
        split_window->show();
        split_window->raise();
        split_window->activateWindow();
    }
    return split_window;
}

}  // namespace frames
