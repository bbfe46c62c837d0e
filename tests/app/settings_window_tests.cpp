// The settings window "设置": its rows show the stored hot keys, and "修改" swaps a key in the
// registry at once and writes it to the section "快捷键".
#include "app/hotkeys.h"
#include "app/settings_window.h"
#include "board/panel/settings_file.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"
#include "ui_settings_window.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Drives the settings window against a fake hot key facility, so the tests grab no real key. A
// click on a row's button goes through the shared registry app::hotkeys() to two lambdas, which
// log each grab and release and keep the set of ids still held. SetUp registers F2 for "录制" as id
// 1 before a test body runs, and the expected ids count on from there. Settings go to a fresh
// temporary program folder, and message boxes are answered at once with their texts kept.
class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The folder is redirected before a setting is read or written, so each test starts with
        // nothing stored and sees the default keys.
        platform::set_program_folder_for_tests(folder.path());
        // The empty registry goes in before the facility is set, since assigning it afterwards
        // would replace the registry that was given the facility.
        app::hotkeys() = app::HotkeyRegistry();
        app::hotkeys().set_facility({[this](int modifiers, int code) {
                                       // Packs modifiers and key code into one number for easy
                                       // comparison: Ctrl (1) with F5 (116) gives 1 * 1000 + 116 =
                                       // 1116.
                                       const int key = modifiers * 1000 + code;
                                       grabbed.push_back(key);
                                       // Another program holds F7.
                                       if (key == 118) return 0;
                                       // Ids count up from 1 and are not reused, so an id tells
                                       // which grab it came from. A refused key returns 0 above
                                       // and uses up no id.
                                       live.insert(next_id);
                                       return next_id++;
                                   },
                                   [this](int id) {
                                       released.push_back(id);
                                       live.erase(id);
                                   },
                                   {}});
        // This grab takes id 1. Its entry is then cleared from the log, so that grabbed holds just
        // what the test itself causes.
        app::parse_hotkey_text(QStringLiteral("F2"), QStringLiteral("录制"));
        grabbed.clear();
        platform::set_message_box_answerer([this](const QString& text, int, const QString&) {
            messages << text;
            return int(platform::answer_ok);
        });
    }
    void TearDown() override {
        // The answerer and the registry's facility both capture this fixture, so both are dropped
        // before it is destroyed.
        platform::set_message_box_answerer(nullptr);
        app::hotkeys() = app::HotkeyRegistry();
        platform::set_program_folder_for_tests(QString());
    }

    QTemporaryDir folder;
    std::vector<int> grabbed;
    std::vector<int> released;
    std::set<int> live;
    QStringList messages;
    int next_id = 1;
};

TEST_F(SettingsWindowTest, RowsShowTheStoredKeysWithTheirChoices) {
    // Only the pause key is stored; the other three rows must fall back to the defaults F4, F2 and
    // Ctrl+Q.
    settings::write(settings::hotkey_pause, QStringLiteral("Alt+P"));
    app::SettingsWindow window;
    Ui::SettingsWindow& ui = *window.ui();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("设置"));
    EXPECT_EQ(window.size(), QSize(245, 176));
    EXPECT_EQ(window.findChild<QGroupBox*>()->title(), QStringLiteral("快捷键设置"));
    struct Row {
        QComboBox* box;
        QPushButton* button;
        const char* text;
    };
    for (const Row& row : {Row{ui.组合框_截图, ui.按钮12, "F4"}, Row{ui.组合框_录制, ui.按钮13, "F2"},
                           Row{ui.组合框_暂停, ui.按钮2, "Alt+P"}, Row{ui.组合框_圈选, ui.按钮1, "Ctrl+Q"}}) {
        EXPECT_EQ(row.box->currentText(), QString::fromUtf8(row.text));
        // The key stands in the edit field alone: even F4, which is in the list, leaves the index
        // at -1.
        EXPECT_EQ(row.box->currentIndex(), -1) << "no item is selected";
        EXPECT_TRUE(row.box->isEditable());
        // Twelve function keys plus the two prefixes "Ctrl+" and "Alt+", which the user completes
        // by typing.
        ASSERT_EQ(row.box->count(), 14);
        EXPECT_EQ(row.box->itemText(0), QStringLiteral("F1"));
        EXPECT_EQ(row.box->itemText(11), QStringLiteral("F12"));
        EXPECT_EQ(row.box->itemText(12), QStringLiteral("Ctrl+"));
        EXPECT_EQ(row.box->itemText(13), QStringLiteral("Alt+"));
        EXPECT_EQ(row.button->text(), QStringLiteral("修改"));
    }
}

TEST_F(SettingsWindowTest, ChangeReleasesTheOldKeyRegistersTheNewAndWritesIt) {
    app::SettingsWindow window;
    Ui::SettingsWindow& ui = *window.ui();
    ui.组合框_录制->setEditText(QStringLiteral("ctrl+f5"));
    ui.按钮13->click();
    // Id 1 is the F2 from SetUp. The new key gets id 2, which the registry must then map back to
    // the row's name.
    EXPECT_EQ(released, std::vector<int>{1});
    EXPECT_EQ(grabbed, std::vector<int>{1000 + 116});
    EXPECT_EQ(app::hotkeys().hotkey_name_of_id(2), QStringLiteral("录制"));
    // The text is stored as typed, in lower case, although it was parsed as Ctrl+F5.
    EXPECT_EQ(settings::read(settings::hotkey_record), QStringLiteral("ctrl+f5"));
    // Only this row's key changes.
    EXPECT_EQ(settings::read(settings::hotkey_pause), QStringLiteral("F3"));

    // A name the table does not know registers nothing but is still written.
    ui.组合框_截图->setEditText(QStringLiteral("Ctrl+"));
    ui.按钮12->click();
    // The one entry is still the grab of Ctrl+F5, so the bare prefix never reached the facility.
    EXPECT_EQ(grabbed.size(), 1u);
    EXPECT_EQ(settings::read(settings::hotkey_screenshot), QStringLiteral("Ctrl+"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SettingsWindowTest, ChangingTheSameRowTwiceLeavesOnlyTheLastKeyLive) {
    app::SettingsWindow window;
    Ui::SettingsWindow& ui = *window.ui();
    ui.组合框_录制->setEditText(QStringLiteral("F5"));
    ui.按钮13->click();
    ui.组合框_录制->setEditText(QStringLiteral("F6"));
    ui.按钮13->click();
    // F2 had id 1, F5 got 2 and F6 got 3. If the second change released the key from SetUp again
    // instead of F5, id 2 would still be here.
    EXPECT_EQ(live, std::set<int>{3});
    EXPECT_EQ(app::hotkeys().hotkey_name_of_id(3), QStringLiteral("录制"));
    EXPECT_EQ(settings::read(settings::hotkey_record), QStringLiteral("F6"));
}

TEST_F(SettingsWindowTest, AKeyHeldElsewhereIsReportedTheOldKeyKeptAndNothingWritten) {
    settings::write(settings::hotkey_record, QStringLiteral("F2"));
    app::SettingsWindow window;
    Ui::SettingsWindow& ui = *window.ui();
    ui.组合框_录制->setEditText(QStringLiteral("F7"));
    ui.按钮13->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("以下快捷键已被其他程序占用，注册失败：")));
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("录制：F7")));
    // The refused F7 took no id. With released empty as well, F2 was not even given up for a
    // moment: dropping and grabbing it again would have left id 2 here.
    EXPECT_EQ(live, std::set<int>{1}) << "F2 still works";
    EXPECT_TRUE(released.empty());
    EXPECT_EQ(settings::read(settings::hotkey_record), QStringLiteral("F2"));
}

}  // namespace
