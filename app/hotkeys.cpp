/*
 * Keeps a table of named hot keys and asks a plugged-in facility to do the real grabbing. A text
 * is split into modifier and key name, the name is looked up as a key code, and the pair goes
 * through grab, whose id and problem are stored in a new entry. A failed grab is stored too, with
 * id 0, so that it can be reported later. Releasing by name only marks entries as not held;
 * releasing all also empties the table.
 */
#include "app/hotkeys.h"

#include "app/program_texts.h"
#include "platform/text/gbk.h"
#include "platform/text/number.h"

#include <QStringList>

#include <algorithm>

namespace app {

HotkeyRegistry& hotkeys() {
    static HotkeyRegistry registry;
    return registry;
}

HotkeyRegistry::~HotkeyRegistry() {
    if (!entries_.empty()) hotkey_release_all();
}

// Resets last_problem_ first, so after a return of 0 the value none means that nothing was
// refused: the key code was 0, or keys cannot be grabbed at all.
int HotkeyRegistry::grab(int modifiers, int key_code, const QString& name) {
    last_problem_ = HotkeyProblem::none;
    // Key code 0 registers nothing (to X it would mean every key).
    if (key_code == 0 || !facility_.register_key) return 0;
    // Entries under the same name do not count, so a name may ask again for its own key. With F2
    // (113, no modifier) held as "录制", asking for it as "暂停" gives own_hotkey and the facility is
    // never called.
    const bool held_by_another_name = std::any_of(entries_.begin(), entries_.end(), [&](const HotkeyEntry& e) {
        return e.held && e.name != name && e.modifiers == modifiers && e.key_code == key_code;
    });
    if (held_by_another_name) {
        last_problem_ = HotkeyProblem::own_hotkey;
        return 0;
    }
    const int id = facility_.register_key(modifiers, key_code);
    if (id == 0 && can_grab()) {
        // A facility that gives no reason knows only that someone else holds the key.
        last_problem_ = facility_.last_problem ? facility_.last_problem() : HotkeyProblem::other_program;
        // Id 0 from a working facility is a failure even when it names no reason; left as none, it
        // would look like a key that was never refused.
        if (last_problem_ == HotkeyProblem::none) last_problem_ = HotkeyProblem::refused;
    }
    return id;
}

bool HotkeyRegistry::can_grab() const {
    return facility_.register_key && (!facility_.available || facility_.available());
}

// Adds an entry whatever the outcome and leaves earlier entries of the name alone; hotkey_replace
// is the way to swap a key.
void HotkeyRegistry::hotkey_register(int modifiers, int key_code, const QString& name) {
    const int id = grab(modifiers, key_code, name);
    entries_.push_back({id, name, modifiers, key_code, last_problem_, id != 0});
}

bool HotkeyRegistry::hotkey_replace(int modifiers, int key_code, const QString& name) {
    // The entry whose key works under the name now is the last one made for it.
    const HotkeyEntry* live = nullptr;
    // No break: later entries overwrite the pointer, so the newest one of the name wins.
    for (const auto& entry : entries_) {
        if (entry.name == name) live = &entry;
    }
    if (live && live->id != 0 && live->modifiers == modifiers && live->key_code == key_code) {
        last_problem_ = HotkeyProblem::none;
        return true;
    }
    const int id = grab(modifiers, key_code, name);
    // Only a real refusal stops here, with the old key still working. Key code 0, or a facility
    // that cannot grab, goes on: the old key is released and an entry with id 0 takes its place.
    if (id == 0 && key_code != 0 && can_grab()) return false;
    // Must come before the push_back, since it releases every entry of the name and would free the
    // new key as well.
    hotkey_release_by_name(name);
    entries_.push_back({id, name, modifiers, key_code, last_problem_, id != 0});
    return true;
}

// Leaves id, name and key in the entry; only held changes, which is what stops grab from counting
// the key as taken.
void HotkeyRegistry::release(HotkeyEntry& entry) {
    if (entry.id != 0 && facility_.release_key) facility_.release_key(entry.id);
    entry.held = false;
}

void HotkeyRegistry::hotkey_release_all() {
    for (auto& entry : entries_) release(entry);
    entries_.clear();
}

bool HotkeyRegistry::hotkey_release_by_name(const QString& name) {
    bool found = false;
    for (auto& entry : entries_) {
        if (entry.name != name) continue;
        release(entry);
        found = true;
    }
    return found;
}

void HotkeyRegistry::hotkey_clear(quintptr window_handle, quintptr label_handle) {
    window_handle_ = window_handle;
    label_handle_ = label_handle;
    if (!entries_.empty()) hotkey_release_all();
}

// Looks through released entries too, in table order; an empty string means that no entry has the
// id.
QString HotkeyRegistry::hotkey_name_of_id(int id) const {
    for (const auto& entry : entries_) {
        if (entry.id == id) return entry.name;
    }
    return QString();
}

namespace {

// Entries "name code", each after a comma; a code with a leading "s" is a character typed with
// Shift (the mark does not become a modifier).
const QString& key_name_table() {
    static const QString table = QStringLiteral(
        ",F1 112,F2 113,F3 114,F4 115,F5 116,F6 117,F7 118,F8 119,F9 120,F10 121,F11 122,F12 123"
        ",- 189,= 187,` 192,· 192,[ 219,] 221,; 186,； 186,： 186,' 222,’ 222,‘ 222,, 188,， 188"
        ",. 190,。 190,/ 191,\\ 220"
        ",空格键 32,空 32,  32,Enter 13,回车键 13,En 13,NumEnter 13,CapsLock 20,CL 20,Esc 27"
        ",Tab 9,Ta 9,Backspace 8,退格键 8,Ba 8,Ctrl 17,Ct 17,Shift 16,Sh 16,Alt 18,Al 18"
        ",NumLock 144,ScrollLock 145,Pause 19,PageDown 34,PageUp 33,Home 36,End 35,Del 46"
        ",Delete 46,Ins 45,Break 3"
        ",下移 40,↓ 40,DOWN 40,上移 38,↑ 38,UP 38,左移 37,← 37,LEFT 37,右移 39,→ 39,RIGHT 39"
        ",Num0 96,Num1 97,Num2 98,Num3 99,Num4 100,Num5 101,Num6 102,Num7 103,Num8 104,Num9 105"
        ",Num. 110,Num+ 107,Num- 109,Num* 106,Num/ 111"
        ",~ s192,! s49,！ s49,@ s50,# s51,$ s52,% s53,^ s54,& s55,* s56,( s57,) s48,_ s189"
        ",+ s187,{ s219,} s221,: s186,\" s222,“ s222,” s222,< s188,> s190,? s191,| s220"
        ",开始菜单键 92,快捷菜单键 93");
    return table;
}

}  // namespace

// Letters give their capital's code, so "q" and "Q" are both 81. Other one-byte names, such as
// "-", fall through to the table (189).
int key_code_of_name(const QString& name) {
    // An empty name would match the entry of "," (",, 188") and grab the comma key.
    if (name.isEmpty()) return 0;
    // One byte (in GBK): letters and digits by rule.
    if (platform::to_gbk(name).size() == 1) {
        const QChar c = name.at(0);
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return c.unicode();
        if (c >= u'a' && c <= u'z') return c.toUpper().unicode();
    }
    const QString& table = key_name_table();
    // The comma before and the space after make the match cover a whole name: ",F1 " cannot hit
    // ",F12 123".
    const QString needle = QLatin1Char(',') + name + QLatin1Char(' ');
    const qsizetype at = table.indexOf(needle, 0, Qt::CaseInsensitive);
    if (at < 0) return 0;
    const qsizetype start = at + needle.size();
    qsizetype end = table.indexOf(QLatin1Char(','), start);
    // The last entry has no comma after it, so its code runs to the end of the table.
    if (end < 0) end = table.size();
    QStringView code = QStringView(table).mid(start, end - start);
    // "!" is stored as s49 and gives 49, the key of "1"; Shift is not reported to the caller.
    if (code.startsWith(u's')) code = code.mid(1);
    return platform::text_to_int(code);
}

// "Ctrl+Q" gives hotkey_ctrl and 81; "F2" gives no modifier and 113. An unknown first word leaves
// modifiers at 0 while the second part still supplies the key. Both outputs are set on every path.
void hotkey_text_parts(const QString& text, int& modifiers, int& key_code) {
    const QStringList parts = text.split(QLatin1Char('+'));
    modifiers = 0;
    if (parts.size() >= 2) {
        const QString& word = parts.at(0);
        if (word.compare(QLatin1String("Ctrl"), Qt::CaseInsensitive) == 0) modifiers = hotkey_ctrl;
        else if (word.compare(QLatin1String("Shift"), Qt::CaseInsensitive) == 0) modifiers = hotkey_shift;
        else if (word.compare(QLatin1String("Alt"), Qt::CaseInsensitive) == 0) modifiers = hotkey_alt;
        key_code = key_code_of_name(parts.at(1));
    } else {
        key_code = key_code_of_name(parts.value(0));
    }
}

// A text with no known key still adds an entry, with id 0 and no problem.
void parse_hotkey_text(const QString& text, const QString& name) {
    int modifiers = 0;
    int key_code = 0;
    hotkey_text_parts(text, modifiers, key_code);
    hotkeys().hotkey_register(modifiers, key_code, name);
}

// Goes through the whole list once per kind, so keys are grouped by problem and keep their given
// order within a group. Two keys held by other programs and one refused make five lines: sentence,
// key, key, sentence, key.
QString hotkey_failure_message(const std::vector<FailedHotkey>& failed) {
    struct Kind {
        HotkeyProblem problem;
        const char* sentence;
    };
    // The order here is the order of the groups in the message.
    static constexpr Kind kinds[] = {
        {HotkeyProblem::other_program, texts::hotkey_taken},
        {HotkeyProblem::own_hotkey, texts::hotkey_own},
        {HotkeyProblem::no_such_key, texts::hotkey_no_such_key},
        {HotkeyProblem::refused, texts::hotkey_refused},
    };
    QStringList lines;
    for (const Kind& kind : kinds) {
        bool first = true;
        for (const FailedHotkey& key : failed) {
            // A problem of no kind above is shown as a plain refusal.
            const bool known = key.problem != HotkeyProblem::none;
            if ((known ? key.problem : HotkeyProblem::refused) != kind.problem) continue;
            if (first) lines << QString::fromUtf8(kind.sentence);
            first = false;
            lines << key.line;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace app
