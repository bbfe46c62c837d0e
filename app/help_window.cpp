#include "app/help_window.h"

#include "platform/ui/window_placement.h"
#include "ui_help_window.h"

#include <QFont>
#include <QResizeEvent>
#include <QShortcut>

namespace app {

namespace {
// The guide's font is given in pixels, which a .ui font cannot express.
constexpr int guide_font_pixels = 14;
}  // namespace

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, platform::tool_window_flags | Qt::WindowMinMaxButtonsHint),
      ui_(std::make_unique<Ui::HelpWindow>()) {
    ui_->setupUi(this);
    QFont font = ui_->编辑框1->font();
    font.setPixelSize(guide_font_pixels);
    font.setWeight(QFont::Normal);
    ui_->编辑框1->setFont(font);
    // Esc closes it, also while the guide has the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::help_window_resized() {
    ui_->编辑框1->setGeometry(0, 0, width(), height());
}

void HelpWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    help_window_resized();
}

}  // namespace app
