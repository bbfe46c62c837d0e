#include "platform/ui/status_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace platform {

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    // Opaque in the system's window colour, whatever its parent's background or what lies
    // under it.
    setPalette(QApplication::palette());
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);  // keeps the panels packed to the left
}

void StatusBar::set_panels(int count, int width) {
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (QLabel* panel : panels_) {
        row->removeWidget(panel);
        delete panel;
    }
    panels_.clear();
    for (int i = 0; i < count; ++i) {
        auto* panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // A negative width counts as 0.
        panel->setFixedWidth(width > 0 ? width : 0);
        panel->setTextFormat(Qt::PlainText);
        // Before the stretch, in order.
        row->insertWidget(i, panel);
        panels_.push_back(panel);
    }
}

void StatusBar::set_panel_text(int index, const QString& text) {
    if (index < 0 || index >= panel_count()) return;
    panels_[static_cast<std::size_t>(index)]->setText(text);
}

QString StatusBar::panel_text(int index) const {
    if (index < 0 || index >= panel_count()) return QString();
    return panels_[static_cast<std::size_t>(index)]->text();
}

int StatusBar::panel_width(int index) const {
    if (index < 0 || index >= panel_count()) return 0;
    // The fixed width, also before the layout has placed the panel.
    return panels_[static_cast<std::size_t>(index)]->minimumWidth();
}

}  // namespace platform
