#include "platform/hotkeys/global_hotkeys.h"
#include "platform/hotkeys/virtual_keys.h"
#include "platform/ui/key_state.h"

#include <QObject>
#include <gtest/gtest.h>

#include <vector>

#include "support/x_client.h"  // X11 headers last: their macros clash with Qt's and GoogleTest's names

namespace {

using platform::GlobalHotkeys;
using platform::HotkeyFailure;
using test_x11::XClient;

// Keys the program itself does not take by default, so that a copy of it running on the same
// server cannot interfere.
constexpr int kF8 = 119, kF9 = 120, kF10 = 121, kF11 = 122, kF12 = 123, kJ = 'J';

TEST(VirtualKeys, MapToUsKeysyms) {
    struct Case {
        int vk;
        KeySym keysym;
    };
    const Case cases[] = {
        {'A', XK_a},          {'Z', XK_z},          {'0', XK_0},           {'9', XK_9},
        {112, XK_F1},         {123, XK_F12},        {135, XK_F24},         {37, XK_Left},
        {38, XK_Up},          {39, XK_Right},       {40, XK_Down},         {33, XK_Prior},
        {34, XK_Next},        {35, XK_End},         {36, XK_Home},         {45, XK_Insert},
        {46, XK_Delete},      {27, XK_Escape},      {9, XK_Tab},           {13, XK_Return},
        {32, XK_space},       {8, XK_BackSpace},    {186, XK_semicolon},   {187, XK_equal},
        {188, XK_comma},      {189, XK_minus},      {190, XK_period},      {191, XK_slash},
        {192, XK_grave},      {219, XK_bracketleft}, {220, XK_backslash},  {221, XK_bracketright},
        {222, XK_apostrophe}, {96, XK_KP_0},        {105, XK_KP_9},        {106, XK_KP_Multiply},
        {107, XK_KP_Add},     {109, XK_KP_Subtract}, {110, XK_KP_Decimal}, {111, XK_KP_Divide},
        {19, XK_Pause},       {145, XK_Scroll_Lock}, {144, XK_Num_Lock},   {20, XK_Caps_Lock},
        {3, XK_Break},        {92, XK_Super_R},     {93, XK_Menu},         {16, XK_Shift_L},
        {17, XK_Control_L},   {18, XK_Alt_L},       {0, 0},                {1, 0},
        {255, 0},             {-5, 0},              {136, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::keysym_for_virtual_key(c.vk), c.keysym) << c.vk;
}

class HotkeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(client.display, nullptr) << "no X display";
        ASSERT_TRUE(hotkeys.available());
        // Keys that no grab takes go to the window under the pointer: let that be ours.
        client.show(QRect(760, 700, 40, 40), 0x777777);
        client.warp_pointer(780, 720);
        QObject::connect(&hotkeys, &GlobalHotkeys::pressed, [this](int id) { presses.push_back(id); });
        marker = hotkeys.register_key(0, kF9);
        ASSERT_GT(marker, 0);
    }

    // Taps the marker key and waits for its press: every press sent before it has arrived then.
    std::vector<int> presses_until_marker() {
        client.tap(XK_F9);
        EXPECT_TRUE(test_x11::wait_until([&] { return !presses.empty() && presses.back() == marker; }));
        std::vector<int> before(presses.begin(), presses.end() - (presses.empty() ? 0 : 1));
        presses.clear();
        return before;
    }

    test_x11::InputLock lock;
    XClient client;
    GlobalHotkeys hotkeys;
    std::vector<int> presses;
    int marker = 0;
};

TEST_F(HotkeysTest, PressFiresWithAndWithoutLocks) {
    const int id = hotkeys.register_key(0, kF8);
    ASSERT_GT(id, 0);
    EXPECT_NE(id, marker);
    EXPECT_EQ(hotkeys.last_failure(), HotkeyFailure::none);

    client.tap(XK_F8);
    EXPECT_EQ(presses_until_marker(), std::vector<int>{id});

    // NumLock on (it changes only the keypad, so other programs hardly notice the moment).
    client.tap(XK_Num_Lock);
    client.tap(XK_F8);
    client.tap(XK_Num_Lock);
    EXPECT_EQ(presses_until_marker(), std::vector<int>{id});

    // The CapsLock variants are grabbed too: nobody else can have them.
    for (unsigned int locks : {LockMask, Mod2Mask, LockMask | Mod2Mask})
        EXPECT_FALSE(client.grab_key(XK_F8, locks)) << locks;
}

TEST_F(HotkeysTest, ModifiersMustMatch) {
    const int ctrl_j = hotkeys.register_key(platform::key_ctrl, kJ);
    ASSERT_GT(ctrl_j, 0);
    client.tap(XK_j);  // J alone is not the hot key
    client.key(XK_Control_L, true);
    client.tap(XK_j);
    client.key(XK_Control_L, false);
    client.key(XK_Shift_L, true);
    client.tap(XK_j);
    client.key(XK_Shift_L, false);
    EXPECT_EQ(presses_until_marker(), std::vector<int>{ctrl_j});
}

TEST_F(HotkeysTest, AutoRepeatWhileHeldFiresOnce) {
    const int id = hotkeys.register_key(0, kF8);
    ASSERT_GT(id, 0);
    client.key(XK_F8, true);
    client.key(XK_F8, true);  // what a held key's repeat sends
    client.key(XK_F8, true);
    client.key(XK_F8, false);
    EXPECT_EQ(presses_until_marker(), std::vector<int>{id});
}

TEST_F(HotkeysTest, KeyHeldByAnotherProgramFailsToRegister) {
    ASSERT_TRUE(client.grab_key(XK_F10, 0));
    EXPECT_EQ(hotkeys.register_key(0, kF10), 0);
    EXPECT_EQ(hotkeys.last_failure(), HotkeyFailure::taken);
    // The failed attempt left nothing behind: the other program keeps its key and, once it lets
    // go, the key can be registered.
    client.ungrab_key(XK_F10, 0);
    const int id = hotkeys.register_key(0, kF10);
    EXPECT_GT(id, 0);
    // ...and then the other program cannot take it.
    EXPECT_FALSE(client.grab_key(XK_F10, 0));
    // Registering the same combination twice fails too, and says it is ours.
    EXPECT_EQ(hotkeys.register_key(0, kF10), 0);
    EXPECT_EQ(hotkeys.last_failure(), HotkeyFailure::ours);
}

TEST_F(HotkeysTest, ReleaseFreesTheKey) {
    const int id = hotkeys.register_key(platform::key_alt, kF11);
    ASSERT_GT(id, 0);
    hotkeys.release(id);
    hotkeys.release(id);     // twice does nothing
    hotkeys.release(12345);  // nor does an unknown id
    EXPECT_TRUE(client.grab_key(XK_F11, Mod1Mask));
    EXPECT_TRUE(client.grab_key(XK_F11, Mod1Mask | LockMask));
    client.ungrab_key(XK_F11, Mod1Mask);
    client.ungrab_key(XK_F11, Mod1Mask | LockMask);
    client.key(XK_Alt_L, true);
    client.tap(XK_F11);
    client.key(XK_Alt_L, false);
    EXPECT_TRUE(presses_until_marker().empty());
}

TEST_F(HotkeysTest, CodeZeroOrUnknownRegistersNothing) {
    EXPECT_EQ(hotkeys.register_key(0, 0), 0);
    EXPECT_EQ(hotkeys.last_failure(), HotkeyFailure::unknown_key);
    EXPECT_EQ(hotkeys.register_key(platform::key_ctrl, 255), 0);
    EXPECT_EQ(hotkeys.last_failure(), HotkeyFailure::unknown_key);
    // To X, key code 0 is every key: nothing may be grabbed, so another program gets any key.
    for (unsigned int modifiers : {0u, unsigned(ControlMask)}) {
        EXPECT_TRUE(client.grab_key(XK_F8, modifiers)) << modifiers;
        client.ungrab_key(XK_F8, modifiers);
    }
}

TEST_F(HotkeysTest, DestructionReleasesEverything) {
    {
        GlobalHotkeys other;
        ASSERT_GT(other.register_key(0, kF12), 0);
        EXPECT_FALSE(client.grab_key(XK_F12, 0));
    }
    EXPECT_TRUE(client.grab_key(XK_F12, 0));
    client.ungrab_key(XK_F12, 0);
}

}  // namespace
