#pragma once
// Global hot keys as texts ("F2", "Ctrl+Q") and the registry that holds them under names
// ("录制", "暂停", "截图", "圈选"). The registry hands registrations to a facility; until the
// X11 facility is plugged in, a registration is recorded with id 0 and grabs nothing.
#include <QString>
#include <functional>
#include <vector>

namespace app {

// Modifier flags of the registry: 1 Ctrl, 2 Shift, 4 Alt.
enum HotkeyModifier : int { hotkey_ctrl = 1, hotkey_shift = 2, hotkey_alt = 4 };

// Why a key that exists in the table could not be registered.
enum class HotkeyProblem {
    none,
    other_program,  // another program holds the combination
    own_hotkey,     // another of this program's hot keys holds it
    no_such_key,    // this keyboard has no key that gives it
    refused,        // the system refused it for another reason
};

struct HotkeyEntry {
    int id = 0;
    QString name;
    // What was asked for: replacing a key by the same one keeps the grab it has.
    int modifiers = 0;
    int key_code = 0;
    HotkeyProblem problem = HotkeyProblem::none;
    // The key is grabbed now (released entries stay in the table with their id).
    bool held = false;
};

// What actually grabs a key: register returns an id (0 on failure), release frees it.
// available tells whether keys can be grabbed at all (no X display: they cannot, and a 0 from
// register is then no refusal); empty means they can. last_problem says why the last register
// failed; empty means another program holds the key.
struct HotkeyFacility {
    HotkeyFacility() = default;
    HotkeyFacility(std::function<int(int, int)> register_function, std::function<void(int)> release_function,
                   std::function<bool()> available_function = {},
                   std::function<HotkeyProblem()> last_problem_function = {})
        : register_key(std::move(register_function)),
          release_key(std::move(release_function)),
          available(std::move(available_function)),
          last_problem(std::move(last_problem_function)) {}

    std::function<int(int modifiers, int key_code)> register_key;
    std::function<void(int id)> release_key;
    std::function<bool()> available;
    std::function<HotkeyProblem()> last_problem;
};

class HotkeyRegistry {
public:
    HotkeyRegistry() = default;
    ~HotkeyRegistry();
    // A copy registers nothing; it only carries the table.
    HotkeyRegistry(const HotkeyRegistry& other) = default;
    HotkeyRegistry& operator=(const HotkeyRegistry& other) = default;

    void hotkey_register(int modifiers, int key_code, const QString& name);
    void hotkey_release_all();
    // Releases the hot key of every entry under name (a key changed twice leaves two earlier
    // entries); the entries stay. False when no entry has that name.
    bool hotkey_release_by_name(const QString& name);
    // Puts a new key to work under name: the new one is grabbed first and only then the old one
    // released. When the new key exists but is refused (another program holds it), nothing
    // changes and the result is false. The same key again keeps the grab it has.
    bool hotkey_replace(int modifiers, int key_code, const QString& name);
    void hotkey_clear(quintptr window_handle, quintptr label_handle);
    QString hotkey_name_of_id(int id) const;
    // Why the last registration or replacement failed (none when it worked).
    HotkeyProblem last_problem() const { return last_problem_; }

    void set_facility(HotkeyFacility facility) { facility_ = std::move(facility); }
    const std::vector<HotkeyEntry>& entries() const { return entries_; }

private:
    void release(HotkeyEntry& entry);
    // Grabs the key for name; 0 with last_problem_ set when it cannot be had.
    int grab(int modifiers, int key_code, const QString& name);
    bool can_grab() const;

    std::vector<HotkeyEntry> entries_;
    quintptr window_handle_ = 0;
    quintptr label_handle_ = 0;
    HotkeyFacility facility_;
    HotkeyProblem last_problem_ = HotkeyProblem::none;
};

// The one registry of the program.
HotkeyRegistry& hotkeys();

// The virtual-key code of a key name ("F2" 113, "q" 81, "UP" 38), 0 when unknown.
int key_code_of_name(const QString& name);
// The modifier flag and key code of a hot-key text; only its first two parts count.
void hotkey_text_parts(const QString& text, int& modifiers, int& key_code);
// Parses text and registers it under name.
void parse_hotkey_text(const QString& text, const QString& name);

// A hot key that could not be registered: why, and "name：text".
struct FailedHotkey {
    HotkeyProblem problem = HotkeyProblem::none;
    QString line;
};
// The message telling the user which hot keys failed: for each kind of problem, in the order of
// the enum, its sentence followed by the keys' lines. Empty when the list is.
QString hotkey_failure_message(const std::vector<FailedHotkey>& failed);

}  // namespace app
