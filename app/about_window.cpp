/*
 * Fills a small modal dialog from one constant table of texts and link targets, and turns left
 * presses on two labels into link openings. The constructor puts the texts in and installs the
 * dialog as event filter on both labels; a press then goes through eventFilter to open_link. There
 * the address goes to a replaceable opener shared by the whole process, or to the desktop when
 * none is set.
 */
#include "app/about_window.h"

#include "ui_about_window.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>

namespace app {

namespace {

// The texts the box shows and the targets of its links.
struct AboutTexts {
    const char* version;
    const char* author;
    const char* contact;
    const char* home_page;
    const char* contact_target;
    const char* home_page_target;
};

// No address of ours exists to contact or visit: the two lines stay plain labels, and an empty
// target opens nothing.
constexpr AboutTexts about_texts = {
    "版本：3.1.7.0",
    "作者：Welkmoor 开发组",
    "联系：暂无",
    "主页：暂无",
    "",
    "",
};

// A function-local static is built on first use, so the opener can be replaced before a window
// exists, and the change holds for later windows too.
AboutWindow::LinkOpener& link_opener() {
    static AboutWindow::LinkOpener opener;
    return opener;
}

// A label looks and acts like a link only when it has somewhere to go.
void show_as_link(QLabel* label, const char* target) {
    const bool link = target[0] != '\0';
    label->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QFont font = label->font();
    font.setUnderline(link);
    label->setFont(font);
    label->setStyleSheet(link ? QStringLiteral("color: #0000FF;") : QString());
}

void open_link(const char* target) {
    if (target[0] == '\0') return;
    const QUrl url(QString::fromUtf8(target));
    if (link_opener()) {
        link_opener()(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}

}  // namespace

void AboutWindow::set_link_opener(LinkOpener opener) {
    link_opener() = std::move(opener);
}

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::AboutWindow>()) {
    // setupUi creates the labels, so it has to come before the filters and the connection that use
    // them.
    ui_->setupUi(this);
    ui_->超链接框_QQ->installEventFilter(this);
    ui_->超链接框_主页->installEventFilter(this);
    connect(ui_->按钮1, &QPushButton::clicked, this, &AboutWindow::about_close);
    about_created();
}

// Defined here because deleting through the unique_ptr needs the complete Ui::AboutWindow, which
// the header only declares.
AboutWindow::~AboutWindow() = default;

void AboutWindow::about_created() {
    ui_->标签_版本->setText(QString::fromUtf8(about_texts.version));
    ui_->标签_作者->setText(QString::fromUtf8(about_texts.author));
    ui_->超链接框_QQ->setText(QString::fromUtf8(about_texts.contact));
    ui_->超链接框_主页->setText(QString::fromUtf8(about_texts.home_page));
    show_as_link(ui_->超链接框_QQ, about_texts.contact_target);
    show_as_link(ui_->超链接框_主页, about_texts.home_page_target);
}

void AboutWindow::about_close() {
    accept();
}

void AboutWindow::open_contact_link() {
    open_link(about_texts.contact_target);
}

void AboutWindow::open_home_page_link() {
    open_link(about_texts.home_page_target);
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
    // The type test must come first: the cast to QMouseEvent is valid only for a mouse event.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == ui_->超链接框_QQ) {
            open_contact_link();
            // Returning true ends the press here, so the label itself does not get it.
            return true;
        }
        if (watched == ui_->超链接框_主页) {
            open_home_page_link();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace app
