/*
 * Follows hot keys from text to registry: names of actions, names of keys, texts such as "Ctrl+Q",
 * and then a HotkeyRegistry whose grabbing and releasing are done by lambdas. One fixture logs
 * grabs and releases in order, the other keeps the keys held at the moment and can refuse some. In
 * both, a successful grab returns an id counted up from 1, an id of 0 means no grab, and a key is
 * noted as modifiers * 1000 + code, so modifiers 1 with code 81 becomes 1081.
 */
#include "app/hotkeys.h"

#include "app/hotkey_dispatch.h"
#include "board/panel/settings_file.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

struct KeyCase {
    const char* name;
    int code;
};

// The action names double as keys of the settings file, so a changed name would no longer find
// what users have stored. The lookup is therefore checked in both directions.
TEST(HotkeyActions, EachActionHasTheNameItsKeyIsStoredUnder) {
    const struct {
        app::HotkeyAction action;
        const char* name;
    } cases[] = {
        {app::HotkeyAction::record, settings::hotkey_record.key},
        {app::HotkeyAction::pause, settings::hotkey_pause.key},
        {app::HotkeyAction::screenshot, settings::hotkey_screenshot.key},
        {app::HotkeyAction::region, settings::hotkey_region.key},
        {app::HotkeyAction::pick_window, "选择窗口"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(app::hotkey_action_name(c.action), name);
        EXPECT_EQ(app::hotkey_action_of_name(name), c.action) << c.name;
    }
    EXPECT_EQ(QString::fromUtf8(settings::hotkey_record.key), QStringLiteral("录制"));
    // The name must match in full: a prefix, a trailing blank and the empty text all give no
    // action.
    for (const char* other : {"", "录", "录制 ", "快捷键"}) {
        EXPECT_FALSE(app::hotkey_action_of_name(QString::fromUtf8(other))) << other;
    }
}

// Case is ignored, and a key may have several names: the ASCII and the full-width comma both give
// 188, "空格键" and a blank both give 32. A name that is not known, "F13" included, gives 0, which
// the registry takes as no key.
TEST(HotkeyText, KeyCodesOfNames) {
    const KeyCase cases[] = {
        {"q", 81},     {"Q", 81},      {"7", 55},         {"F1", 112},  {"F10", 121},
        {"f12", 123},  {"UP", 38},     {"up", 38},        {"↓", 40},    {"空格键", 32},
        {" ", 32},     {",", 188},     {"，", 188},       {"Num.", 110}, {"~", 192},
        {"!", 49},     {"+", 187},     {"Del", 46},       {"Enter", 13}, {"快捷菜单键", 93},
        {"F13", 0},    {"", 0},        {"nonsense", 0},   {"中", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::key_code_of_name(QString::fromUtf8(c.name)), c.code) << c.name;
    }
}

// Ctrl counts 1, Shift 2 and Alt 4. "Win" adds no modifier, so "Win+A" comes out as plain A. Parts
// after the second are dropped: "Ctrl+A+B" gives 65, the A. "Ctrl+" keeps its modifier and has
// code 0.
TEST(HotkeyText, ModifiersAndOnlyTwoPartsCount) {
    struct PartsCase {
        const char* text;
        int modifiers;
        int code;
    } const cases[] = {
        {"F2", 0, 113},         {"Ctrl+Q", 1, 81},  {"ctrl+q", 1, 81},   {"Shift+F4", 2, 115},
        {"ALT+Tab", 4, 9},      {"Win+A", 0, 65},   {"Ctrl+A+B", 1, 65}, {"Ctrl+", 1, 0},
    };
    for (const auto& c : cases) {
        // Both start at -1 because 0 is a valid result for either; an output left unset would
        // otherwise pass.
        int modifiers = -1;
        int code = -1;
        app::hotkey_text_parts(QString::fromUtf8(c.text), modifiers, code);
        EXPECT_EQ(modifiers, c.modifiers) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
}

// A registry on a fake facility: what is grabbed and released, in order.
class HotkeyRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry.set_facility({[this](int modifiers, int code) {
                                   grabbed.push_back(modifiers * 1000 + code);
                                   // Ids are handed out from 1, as 0 is the answer for a key that
                                   // was not grabbed.
                                   return next_id++;
                               },
                               [this](int id) { released.push_back(id); },
                               {}});
    }
    app::HotkeyRegistry registry;
    std::vector<int> grabbed;
    std::vector<int> released;
    int next_id = 1;
};

// The two keys get ids 1 and 2. Releasing "圈选" by name passes id 1 to the facility and leaves the
// entry in the list, so hotkey_clear(1, 2) passes id 1 once more and then id 2. That is why the
// log reads 1, 1, 2.
TEST_F(HotkeyRegistryTest, RegistersReleasesAndNamesIds) {
    registry.hotkey_register(1, 81, QStringLiteral("圈选"));
    registry.hotkey_register(0, 113, QStringLiteral("录制"));
    EXPECT_EQ(grabbed, (std::vector<int>{1081, 113}));
    EXPECT_EQ(registry.hotkey_name_of_id(2), QStringLiteral("录制"));
    EXPECT_EQ(registry.hotkey_name_of_id(9), QString());

    EXPECT_TRUE(registry.hotkey_release_by_name(QStringLiteral("圈选")));
    EXPECT_FALSE(registry.hotkey_release_by_name(QStringLiteral("截图")));
    EXPECT_EQ(registry.entries().size(), 2u) << "releasing by name keeps the entry";

    registry.hotkey_clear(1, 2);
    EXPECT_EQ(released, (std::vector<int>{1, 1, 2}));
    EXPECT_TRUE(registry.entries().empty());
}

// A facility that keeps what is grabbed now, refuses some codes and may have no display.
class HotkeyReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry.set_facility({[this](int modifiers, int code) {
                                   ++grabs;
                                   // A refused grab uses up no id: next_id moves on only when a
                                   // key is really held.
                                   if (!display || refused.count(code)) return 0;
                                   live[next_id] = modifiers * 1000 + code;
                                   return next_id++;
                               },
                               [this](int id) { live.erase(id); },
                               [this] { return display; }});
    }
    // The ids are dropped, so a test can state which keys are held without knowing how often they
    // were grabbed again.
    std::set<int> live_keys() const {
        std::set<int> keys;
        for (const auto& [id, key] : live) keys.insert(key);
        return keys;
    }
    std::map<int, int> live;  // id -> modifiers * 1000 + code
    std::set<int> refused;
    bool display = true;
    // Counts refused attempts as well, which shows whether the registry asked the facility at all.
    int grabs = 0;
    int next_id = 1;
    // Last: its destruction releases through the facility, which uses the members above.
    app::HotkeyRegistry registry;
};

// The registrations take ids 1 and 2, the replacements 3 and 4. Each replacement has to release
// the previous grab of "录制": first id 1, then id 3. If the second one went by the first entry of
// that name, 116 would stay held next to 1117.
TEST_F(HotkeyReplaceTest, TheSameKeyChangedTwiceLeavesOnlyTheLastReplacementLive) {
    registry.hotkey_register(0, 113, QStringLiteral("录制"));
    registry.hotkey_register(0, 114, QStringLiteral("暂停"));
    EXPECT_TRUE(registry.hotkey_replace(0, 116, QStringLiteral("录制")));
    EXPECT_TRUE(registry.hotkey_replace(1, 117, QStringLiteral("录制")));
    EXPECT_EQ(live_keys(), (std::set<int>{114, 1117}));
    // Only the live entry names a working id.
    EXPECT_EQ(registry.hotkey_name_of_id(4), QStringLiteral("录制"));
    EXPECT_EQ(registry.entries().back().id, 4);
    // The name has had several grabs by now; the release must reach id 4, the one still held.
    registry.hotkey_release_by_name(QStringLiteral("录制"));
    EXPECT_EQ(live_keys(), std::set<int>{114});
}

// A replacement that fails must leave the old key working and add no entry. Code 0 is a success
// that gives up the old key, and without a display the failed grab is not reported as a refusal,
// though the old key is gone there too.
TEST_F(HotkeyReplaceTest, ARefusedKeyChangesNothingAndOthersReplaceTheOldKey) {
    struct Case {
        const char* what;
        int code;
        bool refuse;
        bool display;
        bool result;
        std::set<int> live;
        int grabs;  // grabs the replacement tried
    };
    const Case cases[] = {
        {"another key", 116, false, true, true, {116}, 1},
        {"the same key again keeps its grab", 113, false, true, true, {113}, 0},
        {"a key another program holds", 118, true, true, false, {113}, 1},
        {"a name with no key grabs nothing", 0, false, true, true, {}, 0},
        {"no display: nothing to refuse", 116, false, false, true, {}, 1},
    };
    for (const Case& c : cases) {
        registry.hotkey_release_all();
        display = true;
        refused.clear();
        registry.hotkey_register(0, 113, QStringLiteral("录制"));
        // All cases share one registry, so the number of entries is compared with the one just
        // before the replacement and not with a fixed count.
        const std::size_t entries_before = registry.entries().size();
        // Display and refusals change only after 113 is registered, since every case needs that
        // old key to be held first.
        display = c.display;
        if (c.refuse) refused.insert(c.code);
        // Leaves out the grab that registering 113 has just made.
        grabs = 0;
        EXPECT_EQ(registry.hotkey_replace(0, c.code, QStringLiteral("录制")), c.result) << c.what;
        EXPECT_EQ(live_keys(), c.live) << c.what;
        EXPECT_EQ(grabs, c.grabs) << c.what;
        if (!c.result) {
            EXPECT_EQ(registry.entries().size(), entries_before) << c.what;
        }
    }
}

// The entry stays in the list with id 0, so the name is known although no key is held for it.
TEST_F(HotkeyRegistryTest, KeyCodeZeroRegistersNothingButKeepsTheName) {
    registry.hotkey_register(0, 0, QStringLiteral("截图"));
    EXPECT_TRUE(grabbed.empty());
    ASSERT_EQ(registry.entries().size(), 1u);
    EXPECT_EQ(registry.entries()[0].id, 0);
}

// Why a key could not be had: the facility's own answer, or another of our names holding it.
TEST_F(HotkeyReplaceTest, EachFailureSaysWhyAndTheMessageGroupsThem) {
    // The lambda below reads this variable by reference, so a new value applies to the next
    // refusal.
    app::HotkeyProblem answer = app::HotkeyProblem::other_program;
    registry.set_facility({[this](int modifiers, int code) {
                               if (refused.count(code)) return 0;
                               live[next_id] = modifiers * 1000 + code;
                               return next_id++;
                           },
                           [this](int id) { live.erase(id); },
                           {},
                           [&answer] { return answer; }});
    refused = {118, 119};
    registry.hotkey_register(0, 113, QStringLiteral("录制"));
    // The facility would grant 113 again, as only 118 and 119 are refused. The own_hotkey answer
    // therefore comes from the registry's own look at its entries.
    registry.hotkey_register(0, 113, QStringLiteral("暂停"));  // the same key as "录制"
    registry.hotkey_register(0, 118, QStringLiteral("截图"));  // held by another program
    answer = app::HotkeyProblem::no_such_key;
    registry.hotkey_register(1, 119, QStringLiteral("圈选"));  // not on this keyboard
    const auto& entries = registry.entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].problem, app::HotkeyProblem::none);
    EXPECT_EQ(entries[1].problem, app::HotkeyProblem::own_hotkey);
    EXPECT_EQ(entries[1].id, 0);
    EXPECT_EQ(entries[2].problem, app::HotkeyProblem::other_program);
    EXPECT_EQ(entries[3].problem, app::HotkeyProblem::no_such_key);
    EXPECT_EQ(live_keys(), std::set<int>{113});

    // Changing a key to one that another name holds is refused for that reason; to the key
    // its own name holds, or to a key that only a released entry had, it works.
    EXPECT_FALSE(registry.hotkey_replace(0, 113, QStringLiteral("截图")));
    EXPECT_EQ(registry.last_problem(), app::HotkeyProblem::own_hotkey);
    EXPECT_TRUE(registry.hotkey_replace(0, 113, QStringLiteral("录制")));
    EXPECT_EQ(registry.last_problem(), app::HotkeyProblem::none);
    // Moving "录制" to 116 frees 113, which "暂停" can then take although an older entry of "录制" had
    // it.
    EXPECT_TRUE(registry.hotkey_replace(0, 116, QStringLiteral("录制")));
    EXPECT_TRUE(registry.hotkey_replace(0, 113, QStringLiteral("暂停")));
    EXPECT_EQ(live_keys(), (std::set<int>{113, 116}));

    // The groups come in a fixed order, whatever the order of the input: other programs, own hot
    // keys, missing keys. Inside a group the input order holds, so F7 stands before F8. No line
    // break follows the last line, and an empty list gives an empty text.
    const QString message = app::hotkey_failure_message({
        {app::HotkeyProblem::no_such_key, QStringLiteral("圈选：Ctrl+Break")},
        {app::HotkeyProblem::other_program, QStringLiteral("截图：F7")},
        {app::HotkeyProblem::own_hotkey, QStringLiteral("暂停：F2")},
        {app::HotkeyProblem::other_program, QStringLiteral("录制：F8")},
    });
    EXPECT_EQ(message, QStringLiteral("以下快捷键已被其他程序占用，注册失败：\n截图：F7\n录制：F8\n"
                                      "以下快捷键已被本程序的其他快捷键使用，注册失败：\n暂停：F2\n"
                                      "以下快捷键在本键盘上没有对应的按键，注册失败：\n圈选：Ctrl+Break"));
    EXPECT_EQ(app::hotkey_failure_message({}), QString());
}

}  // namespace
