#include "frames/export/editor_transfer.h"

#include "board/shapes/picture_clipboard.h"
#include "frames/frames_texts.h"
#include "frames/store/busy_guard.h"
#include "frames/store/frame_store.h"
#include "platform/board/drawing_board.h"
#include "platform/sys/processes.h"
#include "platform/text/number.h"
#include "platform/ui/message_box.h"
#include "platform/ui/responsive_delay.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace frames {

std::function<void(int frame)> before_paste_hook_for_tests;

namespace {

constexpr int settle_ms = 200;
constexpr int virtual_key_control = 0x11;
constexpr int virtual_key_v = 0x56;
// A window manager hands the focus over a little after it was asked; the check before a
// paste waits this long for it before it counts the focus as lost.
constexpr int focus_grace_ms = 1000;
constexpr int focus_poll_ms = 10;

bool focus_arrives(platform::ScreenCapturer& capturer, platform::X11Window window) {
    for (int waited = 0;; waited += focus_poll_ms) {
        if (capturer.has_input_focus(window)) return true;
        if (waited >= focus_grace_ms) return false;
        platform::responsive_delay(focus_poll_ms);
    }
}

// Where a frame's picture lies, as it was when the transfer began.
struct FramePlace {
    std::int64_t offset;
    std::int64_t length;
};

}  // namespace

QStringList editor_process_names() {
    return {QStringLiteral("ImageReady.exe"), QStringLiteral("Photoshop.exe"),
            QStringLiteral("PhotoshopCS5.EXE")};
}

platform::X11Window find_editor_window(platform::ScreenCapturer& capturer,
                                       const QString& process_name) {
    // An editor of the same name may run for another display; the one with a window here wins.
    for (qint64 pid : platform::processes_named(process_name)) {
        if (const platform::X11Window window = capturer.window_of_process(pid)) return window;
    }
    return 0;
}

void transfer_to_editor(QWidget* main_window) {
    if (!frame_command_allowed()) return;
    if (frame_table.empty()) {
        platform::message_box(QStringLiteral("没有可转移的动画"), platform::mb_icon_information,
                              QString(), main_window);
        return;
    }
    platform::ScreenCapturer capturer;
    platform::X11Window editor = 0;
    for (const QString& name : editor_process_names()) {
        editor = find_editor_window(capturer, name);
        if (editor) break;
    }
    if (!editor) {
        platform::message_box(QStringLiteral("请先打开PS窗口再使用此功能"), platform::mb_icon_error,
                              QStringLiteral("错误："), main_window);
        return;
    }
    QString answer = QStringLiteral("200");
    if (!platform::input_box(
            QStringLiteral("输入转移速度。根据你电脑情况设置，不宜过快，否则有的帧会转移失败。"),
            QString(), answer, main_window))
        return;
    const int delay_ms = platform::text_to_int(answer);

    // The waits run the event loop: nothing may change the frames meanwhile, and the list is
    // the one the user saw when the transfer began.
    BusyScope busy(main_window);
    QPointer<QWidget> own_window(main_window);
    std::vector<FramePlace> places;
    for (const FrameRecord& record : frame_table)
        places.push_back({record.file_offset, record.picture_length});
    const int count = static_cast<int>(places.size());

    int skipped = 0;
    QString failure;
    capturer.activate_window(editor);
    for (int n = 1; n <= count; ++n) {
        QCoreApplication::processEvents();
        if (main_window && !own_window) return;  // the program is closing
        if (own_window) capturer.activate_window(own_window->winId());
        platform::responsive_delay(settle_ms);
        if (n > frame_table.count() || frame_table.at(n).file_offset != places[n - 1].offset ||
            frame_table.at(n).picture_length != places[n - 1].length)
            break;  // the busy guard keeps the list as it was; this only guards against a slip
        const QByteArray picture = read_frame_picture(n);
        // Without a picture the clipboard would keep the previous frame, pasted a second time.
        if (picture.isEmpty() || !platform::load_picture(picture)) {
            ++skipped;
            continue;
        }
        board::picture_to_clipboard(picture);
        if (!capturer.activate_window(editor)) {
            failure = QString::fromUtf8(texts::editor_window_gone);
            break;
        }
        platform::responsive_delay(delay_ms);
        if (before_paste_hook_for_tests) before_paste_hook_for_tests(n);
        // A click during the wait moves the focus; the keys would paste into that program.
        if (!focus_arrives(capturer, editor)) {
            failure = QString::fromUtf8(texts::editor_focus_lost);
            break;
        }
        capturer.send_key_chord({virtual_key_control, virtual_key_v});
        platform::responsive_delay(settle_ms);
    }
    if (!failure.isEmpty()) {
        platform::message_box(failure, platform::mb_icon_warning, QString(), own_window);
    } else if (skipped > 0) {
        platform::message_box(QString::fromUtf8(texts::frames_not_transferred).arg(skipped),
                              platform::mb_icon_information, QString(), own_window);
    }
}

}  // namespace frames
