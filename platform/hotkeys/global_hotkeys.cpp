/*
 * Registers system-wide hotkeys as X11 key grabs on the root window and reports presses through a
 * Qt signal. register_key turns a key into a keycode, grabs it and stores a Grab;
 * nativeEventFilter matches key events against those records, drops auto-repeat and queues the
 * signal; release and release_all undo the grabs. Without an X11 connection the object stays
 * inert, and registering fails with no_display. The records must mirror what the server holds,
 * since they are used both to recognise events and to ungrab.
 */
#include "platform/hotkeys/global_hotkeys.h"

#include "platform/hotkeys/virtual_keys.h"
#include "platform/ui/key_state.h"

#include <QGuiApplication>
#include <QMetaObject>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

constexpr std::uint8_t kBadAccess = 10;
// A key that stays "down" without events for this long lost its release (the grab ended some
// other way); its next press counts again. Auto-repeat sends a press every few tens of ms.
constexpr std::uint32_t kLostReleaseMs = 1000;

struct Grab {
    int id = 0;
    xcb_keycode_t keycode = 0;
    std::uint16_t modifiers = 0;  // X modifier mask, locks excluded
    bool down = false;
    std::uint32_t last_event_time = 0;
    // Tells a real release_time from the initial 0, so that a first press is not taken for a
    // repeat.
    bool released_once = false;
    std::uint32_t release_time = 0;
};

}  // namespace

struct GlobalHotkeys::State {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    // Mod2 stays in force when the lookup in find_num_lock_mask finds nothing.
    std::uint16_t num_lock_mask = XCB_MOD_MASK_2;
    std::vector<Grab> grabs;
    // Starts at 1 because register_key returns 0 for failure. Ids are not handed out again, which
    // the queued signal relies on.
    int next_id = 1;
    HotkeyFailure failure = HotkeyFailure::none;

    // The server matches a grab's modifiers exactly, so Caps Lock or Num Lock would hide the
    // hotkey unless each combination is grabbed too. For Ctrl with Num Lock on Mod2 the masks are
    // 0x04, 0x06, 0x14 and 0x16.
    std::array<std::uint16_t, 4> lock_variants() const {
        return {0, XCB_MOD_MASK_LOCK, num_lock_mask,
                static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | num_lock_mask)};
    }

    // Keycodes that give keysym, looked up in the server's keyboard mapping.
    std::vector<xcb_keycode_t> keycodes_of(std::uint32_t keysym) {
        std::vector<xcb_keycode_t> result;
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        if (count <= 0) return result;
        auto* reply = xcb_get_keyboard_mapping_reply(
            connection,
            xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
            nullptr);
        if (!reply) return result;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int per = reply->keysyms_per_keycode;
        const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
        // The unshifted column first: KP_0 shares its key with KP_Insert, which comes first.
        for (int column = 0; column < per; ++column) {
            for (int k = 0; k < count; ++k) {
                // The table has one row of per symbols for each keycode. With first 8 and per 7,
                // index 15 is row 2, column 1, so keycode 10.
                const int index = k * per + column;
                if (index < length && syms[index] == keysym)
                    result.push_back(static_cast<xcb_keycode_t>(first + k));
            }
        }
        std::free(reply);
        return result;
    }

    void find_num_lock_mask() {
        const std::vector<xcb_keycode_t> num_lock = keycodes_of(XK_Num_Lock);
        if (num_lock.empty()) return;
        auto* reply =
            xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
        if (!reply) return;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
        const int per = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < per; ++i) {
                const xcb_keycode_t code = codes[modifier * per + i];
                for (xcb_keycode_t wanted : num_lock) {
                    // Unused slots hold 0 and are skipped. The row number is the modifier's bit: a
                    // match in row 4 gives 0x10, which is Mod2.
                    if (code != 0 && code == wanted) {
                        num_lock_mask = static_cast<std::uint16_t>(1u << modifier);
                        std::free(reply);
                        return;
                    }
                }
            }
        }
        std::free(reply);
    }

    void ungrab(const Grab& grab) {
        // Must cover the same masks that register_key grabbed, so num_lock_mask may not change
        // while a grab is held.
        for (std::uint16_t variant : lock_variants())
            xcb_ungrab_key(connection, grab.keycode, root, grab.modifiers | variant);
        // A round trip, so that the key is free for other programs once release returns.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    std::uint16_t relevant_modifiers(std::uint16_t state) const {
        // The low eight bits are the modifiers; mouse buttons lie above them. Ctrl with Num Lock
        // and the left button held, 0x114, comes down to 0x04.
        return state & 0xFF & ~(XCB_MOD_MASK_LOCK | num_lock_mask);
    }
};

GlobalHotkeys::GlobalHotkeys(QObject* parent) : QObject(parent), d_(std::make_unique<State>()) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    d_->connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(d_->connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (screens.rem == 0) {
        // A null connection is how the other methods see that hotkeys are unavailable. The event
        // filter is not installed in this case.
        d_->connection = nullptr;
        return;
    }
    d_->root = screens.data->root;
    d_->find_num_lock_mask();
    qGuiApp->installNativeEventFilter(this);
}

GlobalHotkeys::~GlobalHotkeys() {
    // Once the application is gone, so are its connection and every grab made on it.
    if (!d_->connection || !qGuiApp) return;
    release_all();
    qGuiApp->removeNativeEventFilter(this);
}

bool GlobalHotkeys::available() const { return d_->connection != nullptr; }

HotkeyFailure GlobalHotkeys::last_failure() const { return d_->failure; }

int GlobalHotkeys::register_key(int modifiers, int virtual_key) {
    State& s = *d_;
    if (!s.connection) {
        s.failure = HotkeyFailure::no_display;
        return 0;
    }
    const std::uint32_t keysym = keysym_for_virtual_key(virtual_key);
    const std::vector<xcb_keycode_t> keycodes = keysym ? s.keycodes_of(keysym) : std::vector<xcb_keycode_t>{};
    if (keycodes.empty()) {
        s.failure = HotkeyFailure::unknown_key;
        return 0;
    }
    Grab grab;
    // The first match comes from the lowest column, so a key that gives the symbol without Shift
    // is preferred.
    grab.keycode = keycodes.front();
    if (modifiers & key_ctrl) grab.modifiers |= XCB_MOD_MASK_CONTROL;
    if (modifiers & key_shift) grab.modifiers |= XCB_MOD_MASK_SHIFT;
    if (modifiers & key_alt) grab.modifiers |= XCB_MOD_MASK_1;
    // The server lets one client repeat its own grab, so a duplicate has to be caught here. Two
    // records for one combination would also break release, as ungrabbing one would silence the
    // other.
    for (const Grab& held : s.grabs) {
        if (held.keycode == grab.keycode && held.modifiers == grab.modifiers) {
            s.failure = HotkeyFailure::ours;
            return 0;
        }
    }

    // Grab every lock variant, then learn which the server refused; a key held by another
    // client comes back as BadAccess.
    const auto variants = s.lock_variants();
    std::array<xcb_void_cookie_t, 4> cookies{};
    for (size_t i = 0; i < variants.size(); ++i) {
        // Asynchronous modes leave the keyboard and pointer running while the grabbed key is down,
        // so no event has to be released by hand.
        cookies[i] = xcb_grab_key_checked(s.connection, 1, s.root, grab.modifiers | variants[i],
                                          grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    bool refused = false;
    bool access = false;
    for (const xcb_void_cookie_t& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(s.connection, cookie)) {
            refused = true;
            access = access || error->error_code == kBadAccess;
            std::free(error);
        }
    }
    if (refused) {
        // Ungrabbing a combination another client holds leaves its grab alone.
        s.ungrab(grab);
        s.failure = access ? HotkeyFailure::taken : HotkeyFailure::failed;
        return 0;
    }
    grab.id = s.next_id++;
    s.grabs.push_back(grab);
    s.failure = HotkeyFailure::none;
    return grab.id;
}

void GlobalHotkeys::release(int id) {
    State& s = *d_;
    for (auto it = s.grabs.begin(); it != s.grabs.end(); ++it) {
        if (it->id == id) {
            s.ungrab(*it);
            // Erasing invalidates the iterator, so the loop must end here.
            s.grabs.erase(it);
            return;
        }
    }
}

void GlobalHotkeys::release_all() {
    State& s = *d_;
    for (const Grab& grab : s.grabs) s.ungrab(grab);
    s.grabs.clear();
}

bool GlobalHotkeys::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) {
    State& s = *d_;
    if (!s.connection || s.grabs.empty() || event_type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client and is not part of the type.
    const std::uint8_t type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // The grabs are made on the root window, so their events are reported there; other key events
    // are left to Qt.
    if (key->event != s.root) return false;

    if (type == XCB_KEY_RELEASE) {
        bool ours = false;
        for (Grab& grab : s.grabs) {
            // Modifiers are not compared on release: the user may let go of Ctrl before the key.
            // Every record with this keycode is marked as up.
            if (grab.keycode != key->detail) continue;
            grab.down = false;
            grab.released_once = true;
            grab.release_time = key->time;
            ours = true;
        }
        return ours;
    }

    const std::uint16_t modifiers = s.relevant_modifiers(key->state);
    for (Grab& grab : s.grabs) {
        if (grab.keycode != key->detail || grab.modifiers != modifiers) continue;
        // Auto-repeat: with detectable repeat, presses while the key is down; without it, a
        // release and a press that share their time.
        const bool repeat =
            (grab.down && key->time - grab.last_event_time < kLostReleaseMs) ||
            (!grab.down && grab.released_once && key->time == grab.release_time);
        // The time moves on with each press, repeats included, so a key held for long is still one
        // press. Presses at 5000 and 5030 are 30 ms apart and count once; one at 7000 with no
        // release seen counts anew. The unsigned difference stays right when the server's clock
        // wraps.
        grab.down = true;
        grab.last_event_time = key->time;
        if (!repeat) {
            // Queued: the slot may run a modal loop, which must not happen inside Qt's event
            // dispatch from the X connection.
            const int id = grab.id;
            QMetaObject::invokeMethod(
                this,
                [this, id] {
                    // The hotkey may have been released between queuing and delivery, so the id is
                    // looked up again. The signal is the last step because a slot may change grabs
                    // while the loop is in it.
                    for (const Grab& held : d_->grabs) {
                        if (held.id == id) {
                            emit pressed(id);
                            return;
                        }
                    }
                },
                Qt::QueuedConnection);
        }
        // Repeats are swallowed as well, so Qt does not handle them as ordinary key presses.
        return true;
    }
    return false;
}

}  // namespace platform
