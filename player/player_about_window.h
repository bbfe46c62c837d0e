#pragma once
// The player's box "关于": who made the recording and two links.
#include <QDialog>
#include <QUrl>

#include <functional>
#include <memory>

namespace Ui { class PlayerAboutWindow; }

namespace player {

class PlayerAboutWindow : public QDialog {
    Q_OBJECT
public:
    // Hands a link's target to the system; tests replace it. Empty restores the system's.
    using LinkOpener = std::function<void(const QUrl&)>;
    static void set_link_opener(LinkOpener opener);

    explicit PlayerAboutWindow(QWidget* parent = nullptr);
    ~PlayerAboutWindow() override;

    Ui::PlayerAboutWindow* ui() const { return ui_.get(); }

    // Handlers.
    void about_close();
    void open_home_page_link();
    void open_contact_link();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::PlayerAboutWindow> ui_;
};

}  // namespace player
