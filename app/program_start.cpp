#include "app/program_start.h"

#include "app/gdiplus_helper.h"
#include "app/hotkeys.h"
#include "app/main_window.h"
#include "app/online_update.h"
#include "app/program_icon.h"
#include "frames/frame_store.h"
#include "platform/sys/diagnostics.h"
#include "platform/sys/termination_signals.h"
#include "platform/ui/qt_translations.h"

#include <QApplication>
#include <QPointer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace app {

namespace {
bool globals_released = false;
QPointer<MainWindow> the_main_window;
}  // namespace

void init_globals() {
    globals_released = false;
    frames::frame_table.clear();
    hotkeys = HotkeyRegistry();
    gdiplus.gdiplus_start();
}

void release_globals() {
    if (globals_released) return;
    globals_released = true;
    frames::frame_table.clear();
    gdiplus.gdiplus_shutdown();
    hotkeys.hotkey_release_all();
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
        // action runs from the event loop, by which time the window exists.
        platform::on_termination_signal([] {
            if (the_main_window) the_main_window->close();
        });
        auto* window = new MainWindow;
        the_main_window = window;
        window->show();
        exit_code = QApplication::exec();
        delete window;
        // Hot keys need the application's display connection: release them before it goes.
        release_globals();
        // Once the working frame file is gone, so that the new program finds the folder free.
        restart_after_update();
    }
    return exit_code;
}

void end_program_after_fault() {
    release_globals();
    frames::close_and_delete_working_frame_file();
    std::fflush(nullptr);
    ::_exit(1);
}

}  // namespace app
