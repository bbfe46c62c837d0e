/*
 * Covers the two halves of the hotkey code: turning text such as "Ctrl+Q" into a modifier mask and
 * a key code, and the registry that grabs and releases those keys. The registry is given a fake
 * facility of three functions, for grabbing, releasing and asking whether there is a display, so
 * no real key is taken. The fakes write a combination as modifiers * 1000 + code, which makes mask
 * 1 with code 81 read as 1081. Grabs get ids counting up from 1, and 0 stands for no grab.
 */
#include "app/hotkeys.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

struct KeyCase {
    const char* name;
    int code;
};

// Letter case does not matter, the plain and the full-width comma give the same code, and "!"
// gives 49, the code of the digit key it shares. A name that is not known gives 0, not an error.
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

// Ctrl is 1, Shift 2 and Alt 4. An unknown modifier such as Win adds nothing but its key still
// counts, and a third part is ignored, so "Ctrl+A+B" is Ctrl with A. With nothing after the plus
// sign the code is 0.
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
        // Starting at -1, a value the function should not produce, exposes an output that was left
        // unset.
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
        // This fake grants each grab and logs it; the display function is left empty because these
        // tests do not replace keys.
        registry.set_facility({[this](int modifiers, int code) {
                                   grabbed.push_back(modifiers * 1000 + code);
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
    // Id 1 appears twice: once from the release by name, and again from the clearing, because its
    // entry was still in the list.
    EXPECT_EQ(released, (std::vector<int>{1, 1, 2}));
    EXPECT_TRUE(registry.entries().empty());
}

// A facility that keeps what is grabbed now, refuses some codes and may have no display.
class HotkeyReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry.set_facility({[this](int modifiers, int code) {
                                   // The attempt is counted before it can be refused, so failed
                                   // grabs show up in the count too.
                                   ++grabs;
                                   if (!display || refused.count(code)) return 0;
                                   live[next_id] = modifiers * 1000 + code;
                                   return next_id++;
                               },
                               [this](int id) { live.erase(id); },
                               [this] { return display; }});
    }
    // The ids are dropped so that a test can compare which keys are held without knowing how they
    // were numbered.
    std::set<int> live_keys() const {
        std::set<int> keys;
        for (const auto& [id, key] : live) keys.insert(key);
        return keys;
    }
    std::map<int, int> live;  // id -> modifiers * 1000 + code
    std::set<int> refused;
    bool display = true;
    int grabs = 0;
    int next_id = 1;
    // Last: its destruction releases through the facility, which uses the members above.
    app::HotkeyRegistry registry;
};

TEST_F(HotkeyReplaceTest, TheSameKeyChangedTwiceLeavesOnlyTheLastReplacementLive) {
    registry.hotkey_register(0, 113, QStringLiteral("录制"));
    registry.hotkey_register(0, 114, QStringLiteral("暂停"));
    // Codes 113 and 114 took ids 1 and 2, so this replacement gets id 3 and the next one id 4.
    // Each must let go of the key it replaces.
    EXPECT_TRUE(registry.hotkey_replace(0, 116, QStringLiteral("录制")));
    EXPECT_TRUE(registry.hotkey_replace(1, 117, QStringLiteral("录制")));
    EXPECT_EQ(live_keys(), (std::set<int>{114, 1117}));
    // Only the live entry names a working id.
    EXPECT_EQ(registry.hotkey_name_of_id(4), QStringLiteral("录制"));
    EXPECT_EQ(registry.entries().back().id, 4);
    registry.hotkey_release_by_name(QStringLiteral("录制"));
    EXPECT_EQ(live_keys(), std::set<int>{114});
}

// A refused grab and a missing display both return 0 from the fake, yet the results differ. A
// refusal fails and keeps the old key, while without a display the replacement succeeds and the
// old key is released.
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
        // The display is switched back on before code 113 is registered, so each case starts with
        // that key held; the case's own conditions are applied after that.
        display = true;
        refused.clear();
        registry.hotkey_register(0, 113, QStringLiteral("录制"));
        const std::size_t entries_before = registry.entries().size();
        display = c.display;
        if (c.refuse) refused.insert(c.code);
        // The count is reset after the set-up, so it covers just what the replacement tried.
        // Asking for the same key again must give 0.
        grabs = 0;
        EXPECT_EQ(registry.hotkey_replace(0, c.code, QStringLiteral("录制")), c.result) << c.what;
        EXPECT_EQ(live_keys(), c.live) << c.what;
        EXPECT_EQ(grabs, c.grabs) << c.what;
        if (!c.result) {
            EXPECT_EQ(registry.entries().size(), entries_before) << c.what;
        }
    }
}

// The facility is not called for code 0, but the entry stays under its name with id 0.
TEST_F(HotkeyRegistryTest, KeyCodeZeroRegistersNothingButKeepsTheName) {
    registry.hotkey_register(0, 0, QStringLiteral("截图"));
    EXPECT_TRUE(grabbed.empty());
    ASSERT_EQ(registry.entries().size(), 1u);
    EXPECT_EQ(registry.entries()[0].id, 0);
}

}  // namespace
