#include "player/player_run.h"

#include "player/player_window.h"

#include <QApplication>

namespace player {

int run_player(QByteArrayView own_file) {
    auto* window = new PlayerWindow;
    // Closing the window ("退出" too) destroys it, which ends the program.
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!window->player_created(own_file)) {
        delete window;
        return 0;
    }
    return QApplication::exec();
}

}  // namespace player
