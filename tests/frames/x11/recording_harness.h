#pragma once
// What recording and playback need of a main window, made for a test: the board pieces, a
// status bar of four panels, the target and option menu items, the two timers, a tray icon, the
// toolbar's playback buttons, a working frame file in a folder of the test's own, the recording
// and frame panels. Messages are answered and recorded instead of shown. Everything is undone on
// destruction. No X11 header here: headless tests use it too.
//
// The timers are started and stopped by the code under test, but a test drives the ticks by
// calling frames::recording_timer_tick() itself and never runs the event loop while a timer
// is running, so that every tick is one the test asked for.
#include "board/panel/toolbar.h"
#include "frames/editing/frame_panel.h"
#include "frames/main_window_parts.h"
#include "frames/recording/recording.h"
#include "frames/recording/recording_panel.h"
#include "frames/recording/recording_targets.h"
#include "frames/recording/region_selector.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_table.h"
#include "frames/store/frame_table_owner.h"
#include "platform/codecs/bmp.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/timer.h"
#include "platform/ui/tray_icon.h"
#include "support/board_test_support.h"
#include "support/waiting.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <vector>

namespace recording_test {

struct Message {
    QString text;
    int flags = 0;
    QString title;
};

class Harness {
public:
    Harness() {
        platform::set_program_folder_for_tests(folder.path());
        frames::open_working_frame_file();
        frames::owned_frame_table().clear();

        status_bar = new platform::StatusBar(boards.window.get());
        status_bar->set_panels(4, 178);
        toolbar = new QWidget(boards.window.get());
        board::build_toolbar(toolbar);
        for (QAction* item : {&full_screen, &region, &window_item, &minimise, &preview}) {
            item->setCheckable(true);
        }
        full_screen.setChecked(true);

        frames::RecordingParts parts;
        parts.main_window = boards.window.get();
        parts.status_bar = status_bar;
        parts.full_screen_item = &full_screen;
        parts.region_item = &region;
        parts.window_item = &window_item;
        parts.minimise_item = &minimise;
        parts.preview_item = &preview;
        parts.tray_icon = &tray;
        parts.recording_timer = &recording_timer;
        parts.pick_timer = &pick_timer;
        frames::install_recording(parts);

        platform::set_message_box_answerer([this](const QString& text, int flags, const QString& title) {
            messages.push_back({text, flags, title});
            return int(platform::answer_ok);
        });
        frames::missing_service_hook = [this](frames::MissingService service) { missing.push_back(service); };
        reset_recording_state();
        frames::frame_panel(boards.window.get());
        frames::recording_panel(boards.window.get());
    }

    ~Harness() {
        recording_timer.set_interval(0);
        pick_timer.set_interval(0);
        frames::destroy_recording_panel();
        frames::destroy_frame_panel();
        reset_recording_state();
        frames::set_recording_parts({});
        frames::missing_service_hook = nullptr;
        frames::client_area_capture_hook = nullptr;
        frames::set_clock_for_tests(nullptr);
        platform::set_message_box_answerer(nullptr);
        frames::close_and_delete_working_frame_file();
        frames::owned_frame_table().clear();
        platform::set_program_folder_for_tests(QString());
    }

    static void reset_recording_state() {
        frames::reset_recording_for_tests();
        frames::set_record_board(false);
        frames::set_record_window(0);
        frames::set_record_region({});
        frames::release_cursor_canvas();
    }

    // The panel's controls.
    frames::RecordingPanel& panel() { return *frames::recording_panel(); }
    QPushButton* record_button() { return child<QPushButton>("录制钮"); }
    QPushButton* pause_button() { return child<QPushButton>("暂停钮"); }
    QComboBox* frames_per_second() { return child<QComboBox>("组合框_秒帧"); }
    QComboBox* frame_limit() { return child<QComboBox>("组合框_帧数"); }
    QComboBox* size_limit() { return child<QComboBox>("限大小"); }
    QCheckBox* check(const char* name) { return child<QCheckBox>(name); }

    QTreeWidget* frame_list() {
        return frames::frame_panel()->findChild<QTreeWidget*>(QStringLiteral("帧列表框"));
    }
    QLineEdit* delay_box() { return frames::frame_panel()->findChild<QLineEdit*>(QStringLiteral("延迟框")); }
    std::vector<int> selected_rows() {
        std::vector<int> rows;
        QTreeWidget* list = frame_list();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->isSelected()) rows.push_back(i);
        }
        return rows;
    }

    std::vector<int> delays() const {
        std::vector<int> result;
        for (const frames::FrameRecord& record : frames::frame_table) result.push_back(record.delay_ms);
        return result;
    }
    static QImage frame_image(int n) { return platform::decode_picture(frames::read_frame_picture(n)); }

    bool recording() { return record_button()->text() == QString::fromUtf8(frames::stop_caption); }

    QTemporaryDir folder;
    board_test::Boards boards;
    platform::StatusBar* status_bar = nullptr;
    QWidget* toolbar = nullptr;
    QAction full_screen;
    QAction region;
    QAction window_item;
    QAction minimise;
    QAction preview;
    platform::TrayIcon tray;
    platform::RuntimeTimer recording_timer;
    platform::RuntimeTimer pick_timer;
    std::vector<Message> messages;
    std::vector<frames::MissingService> missing;

private:
    template <typename T>
    T* child(const char* name) {
        return panel().findChild<T*>(QString::fromUtf8(name));
    }
};

// Runs action on the region selector once it is on the screen (opening it first lets the
// screen settle, which runs queued calls), or gives up after the test's patience; a selector the
// action left open is left with Esc a while later, so that a failing test ends.
inline void when_region_selector_opens(std::function<void(frames::RegionSelector&)> action) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, [poll, started, action] {
        frames::RegionSelector* s = frames::active_region_selector();
        if (!s && started->elapsed() < test_support::patience_ms) return;
        poll->stop();
        poll->deleteLater();
        if (!s) return;
        const QPointer<frames::RegionSelector> opened(s);
        action(*s);
        // Only this selector: a later test's own is none of this one's business.
        QTimer::singleShot(test_support::patience_ms, [opened] {
            for (int i = 0; i < 3 && opened && frames::active_region_selector() == opened; ++i)
                QTest::keyClick(opened, Qt::Key_Escape);
        });
    });
    poll->start();
}

}  // namespace recording_test
