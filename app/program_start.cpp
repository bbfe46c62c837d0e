#include "app/program_start.h"

#include "app/hotkeys.h"
#include "app/main_window.h"
#include "app/online_update.h"
#include "app/picture_drawing.h"
#include "app/program_icon.h"
#include "app/program_texts.h"
#include "board/panel/settings_file.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_store_replacement.h"
#include "frames/store/frame_table_owner.h"
#include "platform/sys/diagnostics.h"
#include "platform/sys/termination_signals.h"
#include "platform/ui/clipboard_handover.h"
#include "platform/ui/close_request.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_translations.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace app {

namespace {

// How long the clipboard manager may take to copy our clipboard at the end: the program must
// be gone within a second of its window.
constexpr int clipboard_handover_ms = 600;

bool globals_released = false;
QPointer<MainWindow> the_main_window;
}  // namespace

void init_globals() {
    globals_released = false;
    frames::owned_frame_table().clear();
    hotkeys() = HotkeyRegistry();
    gdiplus().gdiplus_start();
}

void release_globals() {
    if (globals_released) return;
    globals_released = true;
    frames::owned_frame_table().clear();
    // A replaced working file may still be closing on its own thread: the process does not
    // end under it.
    frames::FrameStoreReplacement::wait_for_old_files();
    gdiplus().gdiplus_shutdown();
    hotkeys().hotkey_release_all();
}

int program_start(int argc, char** argv) {
    // A write past a file-size limit then fails as a result instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    init_globals();
    platform::install_diagnostics_filter();
    int exit_code = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Welkmoor"));
        platform::install_qt_translations();
        QApplication::setWindowIcon(program_icon());
        // Before the working frame file exists, so that an early SIGTERM still cleans up: the
        // action runs from an event loop. A second signal while the first is under way (a
        // long operation that does not let go) ends the process at once.
        platform::on_termination_signal([] {
            if (platform::program_ending()) end_program_at_once(0);
            end_program();
        });
        // Settings are written while the window starts up (its controls fill in), so the report
        // of a failed write is ready first.
        settings::write_failure_hook = [] {
            platform::message_box(QString::fromUtf8(texts::settings_write_failed), platform::mb_icon_error,
                                  QString::fromUtf8(texts::hint_title), the_main_window);
        };
        auto* window = new MainWindow;
        the_main_window = window;
        // The close button ends the program also while a modal window blocks the main window.
        platform::watch_close_requests(window, [] { end_program(); });
        window->show();
        // A request that came while start-up ran a box of its own ended that box's loop only.
        if (!platform::program_ending()) exit_code = QApplication::exec();
        platform::watch_close_requests(nullptr, nullptr);
        // A picture on the clipboard goes to the clipboard manager now, within a bound, rather
        // than when the application goes, where Qt waits for the manager up to five seconds.
        platform::hand_clipboard_to_manager(clipboard_handover_ms);
        delete window;
        settings::write_failure_hook = nullptr;
        // Hot keys need the application's display connection: release them before it goes.
        release_globals();
        // Once the working frame file is gone, so that the new program finds the folder free.
        restart_after_update();
    }
    return exit_code;
}

void end_program() {
    // Not the running program (a test's own window), or asked before.
    if (!the_main_window || platform::program_ending()) return;
    platform::set_program_ending();
    // Every other window lets go: modal ones are rejected, so that their loops return; the
    // rest are hidden, since a window that refuses to close (a split under way) must not keep
    // the program alive. The main window then closes the normal way.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == the_main_window || !widget->isVisible()) continue;
        if (auto* dialog = qobject_cast<QDialog*>(widget)) {
            dialog->reject();
        } else {
            widget->hide();
        }
    }
    the_main_window->close();
    // Every event loop returns, nested ones (boxes, the region selector) included, and no new
    // one starts: unlike quit(), this cannot be refused by a window.
    QCoreApplication::exit(0);
}

void end_program_at_once(int exit_code) {
    release_globals();
    frames::close_and_delete_working_frame_file();
    std::fflush(nullptr);
    ::_exit(exit_code);
}

void end_program_after_fault() { end_program_at_once(1); }

}  // namespace app
