#pragma once
// The notification-area icon. Where the desktop has no tray, available() is false and callers
// minimise instead of hiding (a hidden window with no icon would be out of reach).
#include <QIcon>
#include <QObject>

class QSystemTrayIcon;

namespace platform {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    static bool available();
    // Gives the icon its picture and tip without showing it.
    void set_icon(const QIcon& icon, const QString& tip);
    // set_icon, then shows it (where a tray exists).
    void show(const QIcon& icon, const QString& tip);
    QIcon icon() const;
    void hide();
    bool is_shown() const;

signals:
    // The run time's event kinds: 1 a left-button action on the icon, 2 a double click, 3 a
    // context-menu request.
    void event(int kind);

private:
    QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace platform
