#include "frames/gif_import.h"

#include "board/board_canvases.h"
#include "board/main_board.h"
#include "frames/busy_guard.h"
#include "frames/dialog_hooks.h"
#include "frames/frame_panel.h"
#include "frames/frame_store.h"
#include "frames/main_window_parts.h"
#include "platform/codecs/bmp.h"
#include "platform/ui/message_box.h"

#include "ui_gif_import.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPixmap>
#include <QPointer>

#include <algorithm>

namespace frames {

QString gif_path;

namespace {

const QString gif_filter = QStringLiteral("*.GIF|*.gif");
const QString split_caption = QStringLiteral("开始分解");
const QString splitting_caption = QStringLiteral("分解中……");

QPointer<GifSplitWindow> split_window;

}  // namespace

bool replace_frames_with_gif(int width, int height, std::vector<QImage>& pictures,
                             const std::vector<int>& delays_hundredths,
                             const std::function<void(int)>& frame_shown) {
    const bool progress = static_cast<bool>(frame_shown);
    platform::DrawingBoard* board = board::main_board();
    reset_frame_store();
    if (board) board->set_board_size(width, height);
    board::resize_board_canvases();
    const int count = static_cast<int>(pictures.size());
    if (progress) set_progress_maximum(count);
    bool written = true;
    for (int i = 0; i < count; ++i) {
        if (progress) {
            QCoreApplication::processEvents();
            frame_shown(i);
        }
        FrameRecord record;
        const auto at = static_cast<std::size_t>(i);
        record.delay_ms = at < delays_hundredths.size() ? delays_hundredths[at] * 10 : 0;
        const QByteArray picture = platform::encode_bmp24(pictures[at]);
        pictures[at] = QImage();  // the decoded frame is no longer needed
        if (!append_frame_block(picture, record)) {
            written = false;
            break;
        }
        frame_table.append(record);
        if (progress) set_progress_value(i + 1);
    }
    if (!frame_table.empty()) {
        if (board) board->set_background_picture(read_frame_picture(1));
        refresh_frame_list(true);
    }
    if (progress) set_progress_value(0);
    board::place_board_grips();
    if (!written) report_frame_write_failure();
    return written;
}

void open_gif() {
    if (!frame_command_allowed()) return;
    QString path;
    if (!choose_file(0, path, gif_filter, QString(), QString())) return;
    // Decoded whole before anything is replaced: a damaged file leaves the frames alone.
    platform::DecodedGif gif = platform::decode_gif_file(path);
    if (!gif.ok() || gif.frames.empty()) {
        platform::message_box(QStringLiteral("打开失败！"));
        return;
    }
    // Whole screens, composited by each frame's disposal: an optimised GIF (ours included) stores
    // only the changed rectangle of a frame, which on its own would be a fragment.
    replace_frames_with_gif(gif.width, gif.height, gif.frames, gif.delays_hundredths);
}

GifSplitWindow::GifSplitWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), ui_(std::make_unique<Ui::GifSplitWindow>()) {
    ui_->setupUi(this);
    setFixedSize(563, 426);
    gif_path.clear();
    player_.setSingleShot(true);
    connect(&player_, &QTimer::timeout, this, &GifSplitWindow::next_frame);
    connect(ui_->按钮2, &QPushButton::clicked, this, &GifSplitWindow::open_for_split);
    connect(ui_->按钮_分解, &QPushButton::clicked, this, &GifSplitWindow::split);
}

GifSplitWindow::~GifSplitWindow() = default;

void GifSplitWindow::closeEvent(QCloseEvent* event) {
    // A split in progress reads the animation; the window stays until it is done.
    if (ui_->按钮_分解->text() == splitting_caption) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void GifSplitWindow::show_frame(int index) {
    shown_ = index;
    if (index < 0 || index >= static_cast<int>(animation_.frames.size())) {
        ui_->动画框1->clear();
        shown_ = -1;
        return;
    }
    ui_->动画框1->setPixmap(QPixmap::fromImage(animation_.frames[static_cast<std::size_t>(index)]));
}

void GifSplitWindow::next_frame() {
    const int count = static_cast<int>(animation_.frames.size());
    if (count == 0) return;
    show_frame((shown_ + 1) % count);
    if (count > 1) {
        // The timers' 10 ms floor also holds frames whose delay is 0.
        const int delay = animation_.delays_hundredths[static_cast<std::size_t>(shown_)] * 10;
        player_.start(std::max(10, delay));
    }
}

void GifSplitWindow::open_for_split() {
    QString path;
    if (!choose_file(0, path, gif_filter, QString(), QString())) return;
    gif_path = path;
    player_.stop();
    // A file that does not decode plays nothing; the split then says so.
    animation_ = platform::decode_gif_file(gif_path);
    if (!animation_.ok()) animation_ = platform::DecodedGif();
    shown_ = -1;
    next_frame();
    if (animation_.frames.empty()) show_frame(-1);
}

void GifSplitWindow::split() {
    if (!frame_command_allowed()) return;
    if (ui_->按钮_分解->text() != split_caption) return;
    if (gif_path.isEmpty()) {
        platform::message_box(QStringLiteral("请先打开要分解的GIF动画"));
        return;
    }
    ui_->按钮_分解->setText(splitting_caption);
    // Decoded whole again (the file may have changed since it was opened) before anything is
    // replaced, so a damaged file leaves the frames alone.
    platform::DecodedGif gif = platform::decode_gif_file(gif_path);
    if (!gif.ok() || gif.frames.empty()) {
        platform::message_box(QStringLiteral("分解GIF动画失败！请确定你提供的图片是否正确。"));
        ui_->按钮_分解->setText(split_caption);
        return;
    }
    player_.stop();
    animation_ = gif;
    ui_->动画框1->resize(gif.width, gif.height);
    bool written = false;
    {
        BusyScope busy(this);
        // Every frame as the animation box shows it, from the first on: the whole screen.
        written = replace_frames_with_gif(gif.width, gif.height, gif.frames, gif.delays_hundredths,
                                          [this](int i) { show_frame(i); });
    }
    ui_->按钮_分解->setText(split_caption);
    if (!written) return;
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
