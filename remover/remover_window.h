#pragma once
// The remover's window "卸载向导": the question, the note, the check box "删除所有文件" and the
// two buttons. Thread: the user-interface thread only.
#include "remover/removal.h"

#include <QWidget>

#include <memory>

class QThread;
class QTimer;

namespace Ui { class RemoverWindow; }

namespace remover {

class RemoverWindow : public QWidget {
    Q_OBJECT
public:
    explicit RemoverWindow(QWidget* parent = nullptr);
    ~RemoverWindow() override;

    Ui::RemoverWindow* ui() const { return ui_.get(); }

    // The window's start: false (after the error box) when there is no record beside the
    // remover; the window is then not to be shown.
    bool show_removal_prompt();
    // "卸载": the removal starts on a thread of its own; the window stays answering, shows
    // how far it has come in 标签_状态 and closes when it is done. Its controls and the close
    // button do nothing meanwhile.
    void run_removal();
    // "取消": the window closes; nothing is deleted.
    void cancel_removal();

    // Whether a removal is under way.
    bool removal_running() const { return worker_ != nullptr; }
    // What the last removal did to the remover itself.
    RemovalResult last_result() const { return result_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void show_progress();
    void removal_finished();

    std::unique_ptr<Ui::RemoverWindow> ui_;
    RemovalProgress progress_;
    RemovalResult result_;
    QThread* worker_ = nullptr;
    QTimer* progress_timer_ = nullptr;
};

// The program's entry: the window, its event loop, exit code 0.
int remover_main(int argc, char** argv);
// The exit routine.
void remover_release_globals();

}  // namespace remover
