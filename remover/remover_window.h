#pragma once
// The remover's window "卸载向导": the question, the note, the check box "删除所有文件" and the
// two buttons. Thread: the user-interface thread only.
#include <QWidget>

#include <memory>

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
    // "卸载": the removal, then the window closes.
    void run_removal();
    // "取消": the window closes; nothing is deleted.
    void cancel_removal();

private:
    std::unique_ptr<Ui::RemoverWindow> ui_;
};

// The program's entry: the window, its event loop, exit code 0.
int remover_main(int argc, char** argv);
// The exit routine.
void remover_release_globals();

}  // namespace remover
