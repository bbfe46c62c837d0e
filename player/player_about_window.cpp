/*
 * Shows a fixed-size dialog whose two link widgets open addresses and whose button closes it. The
 * links are watched through an event filter: a left press goes to the matching handler, then to
 * open_link, which uses the replaceable opener if one is set and the desktop's handler otherwise.
 * The opener is shared by all instances of the dialog.
 */
#include "player/player_about_window.h"

#include "ui_player_about_window.h"

#include <QDesktopServices>
#include <QMouseEvent>

namespace player {

namespace {

// The targets of the two links.
constexpr char home_page_target[] = "https://example.invalid/";
constexpr char contact_target[] = "https://example.invalid/contact";

// A function-local static is built on first use, so the opener can be set before any dialog
// exists.
PlayerAboutWindow::LinkOpener& link_opener() {
    static PlayerAboutWindow::LinkOpener opener;
    return opener;
}

void open_link(const char* target) {
    const QUrl url(QString::fromUtf8(target));
    if (link_opener()) {
        link_opener()(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}

}  // namespace

void PlayerAboutWindow::set_link_opener(LinkOpener opener) { link_opener() = std::move(opener); }

PlayerAboutWindow::PlayerAboutWindow(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PlayerAboutWindow>()) {
    ui_->setupUi(this);
    setFixedSize(size());
    ui_->超链接框_主页->installEventFilter(this);
    ui_->超链接框_联系->installEventFilter(this);
    connect(ui_->按钮1, &QPushButton::clicked, this, &PlayerAboutWindow::about_close);
}

PlayerAboutWindow::~PlayerAboutWindow() = default;

void PlayerAboutWindow::about_close() { accept(); }

void PlayerAboutWindow::open_home_page_link() { open_link(home_page_target); }

void PlayerAboutWindow::open_contact_link() { open_link(contact_target); }

bool PlayerAboutWindow::eventFilter(QObject* watched, QEvent* event) {
    // The event type is tested first because the cast is valid for mouse events only.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == ui_->超链接框_主页) {
            open_home_page_link();
            // Returning true keeps the press from reaching the link widget itself.
            return true;
        }
        if (watched == ui_->超链接框_联系) {
            open_contact_link();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace player
