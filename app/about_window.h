#pragma once
// The modal box "关于": version, author line and two links (plain labels while they have no
// target).
#include <QDialog>
#include <QUrl>
#include <functional>
#include <memory>

namespace Ui { class AboutWindow; }

namespace app {

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    // Hands a link's target to the system. Tests replace it so that nothing is really opened.
    using LinkOpener = std::function<void(const QUrl&)>;
    // An empty opener restores the system's (QDesktopServices::openUrl).
    static void set_link_opener(LinkOpener opener);

    explicit AboutWindow(QWidget* parent = nullptr);
    ~AboutWindow() override;

    Ui::AboutWindow* ui() const { return ui_.get(); }

    // Handlers.
    void about_created();
    void about_close();
    void open_contact_link();
    void open_home_page_link();

protected:
    // Left-button presses on the two link labels.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::AboutWindow> ui_;
};

}  // namespace app
