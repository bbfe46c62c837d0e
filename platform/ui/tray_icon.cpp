/*
 * Wraps one QSystemTrayIcon, a child of this object, and turns its activation reasons into the
 * integer kinds of event(). The other methods forward to that icon.
 */
#include "platform/ui/tray_icon.h"

#include <QSystemTrayIcon>

namespace platform {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), icon_(new QSystemTrayIcon(this)) {
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                switch (reason) {
                case QSystemTrayIcon::Trigger: emit event(1); break;
                case QSystemTrayIcon::DoubleClick: emit event(2); break;
                case QSystemTrayIcon::Context: emit event(3); break;
                // Other reasons, such as a middle click, emit nothing.
                default: break;
                }
            });
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIcon::set_icon(const QIcon& icon, const QString& tip) {
    icon_->setIcon(icon);
    icon_->setToolTip(tip);
}

void TrayIcon::show(const QIcon& icon, const QString& tip) {
    // Picture and tip go in before the icon appears: Qt warns when an icon without a picture is
    // shown.
    set_icon(icon, tip);
    icon_->show();
}

QIcon TrayIcon::icon() const { return icon_->icon(); }

void TrayIcon::hide() { icon_->hide(); }

bool TrayIcon::is_shown() const { return icon_->isVisible(); }

}  // namespace platform
