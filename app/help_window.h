#pragma once
// The window "使用帮助": the user guide as read-only text filling the window.
#include <QWidget>
#include <memory>

namespace Ui { class HelpWindow; }

namespace app {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // A top-level window even with a parent (the main window), so it can stand anywhere.
    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;

    Ui::HelpWindow* ui() const { return ui_.get(); }

    // Keeps the guide text box over the whole client area.
    void help_window_resized();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<Ui::HelpWindow> ui_;
};

}  // namespace app
