#pragma once
// Global hot keys: keys that reach the program whatever window has the focus, grabbed on the X
// root window through Qt's own display connection (presses arrive among Qt's events). Under a
// platform without X (offscreen, Wayland) nothing can be registered.
//
// Thread: the user-interface thread only (the thread of the QGuiApplication); pressed() is
// emitted there from the event loop, never from inside the event filter. Create the object after
// the QGuiApplication and, to release the keys, destroy it before.
#include <QAbstractNativeEventFilter>
#include <QObject>

#include <memory>

namespace platform {

enum class HotkeyFailure {
    none,
    no_display,   // not on X11
    unknown_key,  // code 0, or no key of the keyboard gives that code
    taken,        // another program holds the combination
    ours,         // an earlier registration of this object holds it
    failed,       // the server refused for another reason
};

class GlobalHotkeys : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit GlobalHotkeys(QObject* parent = nullptr);
    ~GlobalHotkeys() override;  // releases every key still registered

    // True when keys can be registered (Qt runs on X11).
    bool available() const;

    // Registers modifiers (1 Ctrl, 2 Shift, 4 Alt; other bits ignored) with a Windows
    // virtual-key code. The key also fires with CapsLock or NumLock on. Returns a positive id,
    // or 0 with last_failure() saying why; a failed registration leaves nothing grabbed.
    int register_key(int modifiers, int virtual_key);
    HotkeyFailure last_failure() const;
    // Ungrabs the key of an id; an unknown id does nothing.
    void release(int id);
    void release_all();

    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

signals:
    // A registered key went down (auto-repeat while it is held does not count).
    void pressed(int id);

private:
    struct State;
    std::unique_ptr<State> d_;
};

}  // namespace platform
