// The remover on a temporary installation: a folder with the remover's stand-in executable, its
// record, a program menu group and a desktop entry of a data folder of the test's own, and a
// folder outside the installation that nothing may touch.
#include "platform/ini/ini_file.h"
#include "platform/ui/message_box.h"
#include "remover/removal.h"
#include "remover/remover_texts.h"
#include "remover/remover_window.h"
#include "ui_remover_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

bool write_file(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool exists(const QString& path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

class RemoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(base.isValid());
        saved_data_home = qgetenv("XDG_DATA_HOME");
        saved_home = qgetenv("HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(base.filePath("data")));
        install = base.filePath("Welkmoor");
        remover = install + "/Rovelt";
        record = install + "/Rovelt.ini";
        group = base.filePath("data/applications/Welkmoor");
        desktop_entry = base.filePath("Desktop/Welkmoor.desktop");
        outside = base.filePath("outside");
        for (const QString& path :
             {remover, install + "/Welkmoor", install + "/vizar.ini", install + "/LICENSE",
              install + "/lib/libone.so", install + "/lib/sub/two.dat", install + "/plugins.d/p.so",
              group + "/Welkmoor.desktop", desktop_entry, outside + "/keep.txt",
              outside + "/Welkmoor.desktop"})
            ASSERT_TRUE(write_file(path)) << path.toStdString();
        remover::set_remover_executable_for_tests(remover);
        info("title", "Welkmoor 3.1");
        info("InstallDir", install);
        info("MenuGroupName", "Welkmoor");
        info("LinkFileName", desktop_entry);
        platform::set_message_box_answerer([this](const QString& text, int flags, const QString& title) {
            messages.push_back({text, flags, title});
            return int{platform::answer_ok};
        });
    }
    void TearDown() override {
        platform::set_message_box_answerer(nullptr);
        remover::set_removal_step_hook_for_tests(nullptr);
        remover::set_remover_executable_for_tests(QString());
        remover::remover_release_globals();
        qputenv("XDG_DATA_HOME", saved_data_home);
        qputenv("HOME", saved_home);
    }

    void info(const char* key, const QString& value) {
        ASSERT_TRUE(platform::ini_write(record, "Info", key, value));
    }
    void list(const QStringList& paths) {
        for (int n = 0; n < paths.size(); ++n)
            ASSERT_TRUE(platform::ini_write(record, "Rovelt", QString::number(n + 1), paths[n]));
    }
    void list_everything() {
        list({install + "/Welkmoor", install + "/vizar.ini", install + "/LICENSE", install + "/lib",
              install + "/plugins.d"});
    }
    // Everything outside the installation is as it was.
    void expect_outside_untouched() {
        EXPECT_TRUE(exists(outside + "/keep.txt"));
        EXPECT_TRUE(exists(outside + "/Welkmoor.desktop"));
    }

    struct Message {
        QString text;
        int flags;
        QString title;
    };
    QTemporaryDir base;
    QByteArray saved_data_home, saved_home;
    QString install, remover, record, group, desktop_entry, outside;
    std::vector<Message> messages;
};

TEST_F(RemoverTest, EverythingListedTakesTheFolderAndTheRemoverWithIt) {
    list_everything();
    const remover::RemovalResult result = remover::remove_installation(record, false);
    EXPECT_TRUE(result.remover_deleted);
    EXPECT_TRUE(result.folder_deleted);
    EXPECT_FALSE(exists(install));
    EXPECT_FALSE(exists(group));
    EXPECT_FALSE(exists(desktop_entry));
    EXPECT_TRUE(exists(base.filePath("data/applications")));
    expect_outside_untouched();
}

TEST_F(RemoverTest, AFileOfTheUsersKeepsTheRemoverAndItsFolder) {
    list_everything();
    ASSERT_TRUE(write_file(install + "/my notes.txt"));
    const remover::RemovalResult result = remover::remove_installation(record, false);
    EXPECT_FALSE(result.remover_deleted);
    EXPECT_TRUE(exists(remover));
    EXPECT_TRUE(exists(install + "/my notes.txt"));
    EXPECT_FALSE(exists(record));
    // Files and folders went by their type: a folder with a dot, a file without one.
    for (const char* name : {"/Welkmoor", "/vizar.ini", "/LICENSE", "/lib", "/plugins.d"})
        EXPECT_FALSE(exists(install + name)) << name;
}

TEST_F(RemoverTest, HiddenEntriesAreNoLeftoversButKeepTheFolder) {
    list_everything();
    ASSERT_TRUE(write_file(install + "/.directory"));
    const remover::RemovalResult result = remover::remove_installation(record, false);
    EXPECT_TRUE(result.remover_deleted);
    EXPECT_FALSE(result.folder_deleted);
    EXPECT_TRUE(exists(install + "/.directory"));
}

TEST_F(RemoverTest, DeleteAllEmptiesTheOwnFolderButHiddenEntries) {
    ASSERT_TRUE(write_file(install + "/unlisted.txt"));
    ASSERT_TRUE(write_file(install + "/.hidden"));
    ASSERT_TRUE(QFile::link(outside, install + "/outside link"));
    ASSERT_TRUE(remover::delete_all_allowed(record));
    const remover::RemovalResult result = remover::remove_installation(record, true);
    EXPECT_TRUE(result.remover_deleted);
    EXPECT_EQ(QDir(install).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{".hidden"});
    EXPECT_FALSE(exists(group));
    expect_outside_untouched();  // the link went, not what it points to
}

TEST_F(RemoverTest, DeleteAllIsRefusedOutsideTheOwnFolderAndOnProtectedFolders) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"another folder recorded", [&] { info("InstallDir", outside); }},
        {"no folder recorded", [&] { info("InstallDir", ""); }},
        {"the folder is the home folder", [&] { qputenv("HOME", QFile::encodeName(install)); }},
    };
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_FALSE(remover::delete_all_allowed(record)) << c.what;
        const remover::RemovalResult result = remover::remove_installation(record, true);
        EXPECT_FALSE(result.remover_deleted) << c.what;
        EXPECT_TRUE(exists(install + "/Welkmoor")) << c.what;
        EXPECT_TRUE(exists(record)) << c.what;
        EXPECT_TRUE(exists(group)) << c.what;
        info("InstallDir", install);
        qputenv("HOME", saved_home);
    }
    expect_outside_untouched();
}

TEST_F(RemoverTest, PathsThatLeaveTheFolderAreRefused) {
    ASSERT_TRUE(QFile::link(outside, install + "/escape"));
    ASSERT_TRUE(write_file(install + "/data/a.txt"));
    list({outside + "/keep.txt", install + "/../outside/keep.txt", install + "/escape/keep.txt",
          install + "/data/..", install + "/.", install, "keep.txt", "/", install + "/escape",
          install + "/data"});
    info("MenuGroupName", "../../../outside");
    info("LinkFileName", outside + "/keep.txt");
    remover::remove_installation(record, false);
    expect_outside_untouched();
    EXPECT_TRUE(exists(outside));
    // The link itself and the folder inside went; nothing else.
    EXPECT_FALSE(exists(install + "/escape"));
    EXPECT_FALSE(exists(install + "/data"));
    EXPECT_TRUE(exists(install + "/Welkmoor"));
    EXPECT_TRUE(exists(remover));
    EXPECT_TRUE(exists(group));
}

TEST_F(RemoverTest, TheListEndsAtTheFirstEmptyKeyAndSkipsMissingPaths) {
    list({install + "/gone.txt", install + "/vizar.ini"});
    ASSERT_TRUE(platform::ini_write(record, "Rovelt", "4", install + "/LICENSE"));
    info("LinkFileName", "");
    info("MenuGroupName", "");
    remover::remove_installation(record, false);
    EXPECT_FALSE(exists(install + "/vizar.ini"));
    EXPECT_TRUE(exists(install + "/LICENSE"));  // key 3 is missing
    EXPECT_TRUE(exists(group));
    EXPECT_TRUE(exists(desktop_entry));
}

TEST_F(RemoverTest, TheWindowAsksWithTheRecordsTextsAndCancelDeletesNothing) {
    remover::RemoverWindow window;
    ASSERT_TRUE(window.show_removal_prompt());
    EXPECT_EQ(window.windowTitle(), "卸载向导");
    EXPECT_EQ(window.size(), QSize(396, 250));
    EXPECT_EQ(window.ui()->标签1->text(), "确定卸载“Welkmoor 3.1”吗？");
    EXPECT_EQ(window.ui()->标签2->text(),
              "★注意：卸载时默认只删除“" + install +
                  "”目录下安装时生成的文件和文件夹，以及对系统菜单项和桌面快捷方式文件。"
                  "选中下面复选框将删除此目录下所有文件。");
    EXPECT_FALSE(window.ui()->选择框_所有->isChecked());
    window.ui()->按钮2->click();
    EXPECT_TRUE(exists(record));
    EXPECT_TRUE(exists(remover));
    EXPECT_TRUE(messages.empty());
}

TEST_F(RemoverTest, TheWindowRefusesDeleteAllWithAMessageAndRemovesOnRequest) {
    info("InstallDir", outside);
    list_everything();
    remover::RemoverWindow window;
    ASSERT_TRUE(window.show_removal_prompt());
    window.ui()->选择框_所有->setChecked(true);
    window.ui()->按钮1->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8(remover::texts::delete_all_refused));
    EXPECT_TRUE(exists(record));

    window.ui()->选择框_所有->setChecked(false);
    window.ui()->按钮1->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.removal_running(); }, 60000));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(exists(install));
    expect_outside_untouched();
}

// A record of 20,000 entries is read once and removed on a thread of its own: the window's
// timers keep running and its status label counts. The removal is held half way until the UI
// thread has shown that count, so the test sees the window answer whatever the machine's speed.
TEST_F(RemoverTest, ALargeRecordGoesOffTheUiThreadWithTheCountShown) {
    constexpr int files = 20000;
    QStringList paths = {install + "/Welkmoor", install + "/vizar.ini", install + "/LICENSE",
                         install + "/lib", install + "/plugins.d"};
    ASSERT_TRUE(QDir().mkpath(install + "/many"));
    for (int n = 1; n <= files; ++n) {
        const QString path = install + QStringLiteral("/many/f%1.dat").arg(n);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << n;
        paths.append(path);
    }
    paths.append(install + "/many");
    // Written in one go: key by key would take as long as reading it key by key did.
    QByteArray section("\r\n[Rovelt]\r\n");
    for (int n = 0; n < paths.size(); ++n)
        section += QByteArray::number(n + 1) + '=' + QFile::encodeName(paths[n]) + "\r\n";
    {
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(section), section.size());
    }
    const int total = static_cast<int>(paths.size());
    const int half = total / 2;
    const QString half_way = QString::fromUtf8(remover::texts::removal_progress).arg(half).arg(total);

    std::atomic<bool> shown_half_way{false};
    std::atomic<bool> held{false};
    remover::set_removal_step_hook_for_tests([&](int done) {
        if (done != half) return;
        held = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!shown_half_way && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });

    remover::RemoverWindow window;
    ASSERT_TRUE(window.show_removal_prompt());
    window.show();
    int ticks_while_held = 0;
    QTimer ui_timer;
    QObject::connect(&ui_timer, &QTimer::timeout, [&] {
        if (!held) return;
        ++ticks_while_held;
        if (window.ui()->标签_状态->text() == half_way) shown_half_way = true;
    });
    ui_timer.start(5);
    window.ui()->按钮1->click();
    EXPECT_TRUE(window.removal_running());
    EXPECT_FALSE(window.ui()->按钮1->isEnabled());
    EXPECT_FALSE(window.ui()->按钮2->isEnabled());
    // Closing does not cut the removal off.
    window.close();
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.removal_running(); }, 120000));
    EXPECT_TRUE(shown_half_way);
    EXPECT_GE(ticks_while_held, 1);

    EXPECT_EQ(window.ui()->标签_状态->text(), QString::fromUtf8(remover::texts::removal_done).arg(total));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.last_result().remover_deleted);
    EXPECT_TRUE(window.last_result().folder_deleted);
    EXPECT_FALSE(exists(install));
    EXPECT_FALSE(exists(group));
    expect_outside_untouched();
}

TEST_F(RemoverTest, NoRecordSaysSoAndDeletesNothing) {
    ASSERT_TRUE(QFile::remove(record));
    remover::RemoverWindow window;
    EXPECT_FALSE(window.show_removal_prompt());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "记录安装信息的配置文件不存在！");
    EXPECT_EQ(messages[0].flags, platform::mb_icon_error);
    EXPECT_EQ(messages[0].title, "错误：");
    EXPECT_TRUE(exists(remover));
    EXPECT_TRUE(exists(install + "/Welkmoor"));
}

}  // namespace
