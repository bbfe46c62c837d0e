// The online update against a loopback HTTP server of the test's own: the reply's rules, the
// update window, signatures of the test's own key, and a stand-in program folder that ends with
// the new files in place, or untouched on any failure.
#include "app/loopback_http_server.h"
#include "app/online_update.h"
#include "app/online_update_install.h"
#include "app/program_texts.h"
#include "app/update_reply.h"
#include "app/update_window.h"
#include "board/panel/settings_file.h"
#include "frames/store/frame_table.h"
#include "frames/store/frame_table_owner.h"
#include "platform/archive/zip_archive.h"
#include "platform/net/http_fetch.h"
#include "platform/sys/paths.h"
#include "platform/text/gbk.h"
#include "platform/ui/message_box.h"
#include "support/waiting.h"
#include "ui_update_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <minizip/zip.h>
#include <sodium.h>

#include <csignal>
#include <optional>
#include <vector>

namespace {

namespace app_texts = ::texts;
using update_test::LoopbackHttpServer;

// --- the reply's rules -------------------------------------------------------------------------

TEST(UpdateReply, OffersOnlyNewerVersionsWithPlainNames) {
    // The file list is cut at its commas and what follows the last one is dropped, so
    // "lib.so,Welkmoor" yields only lib.so. A list without a comma is taken whole, as "4|Welkmoor"
    // shows. One bad name, such as ".." after a good lib.so, withdraws the whole offer.
    struct Case {
        const char* reply;
        std::optional<QStringList> fetched;  // nothing: no update offered
    } cases[] = {
        {"3.1.7.0|Welkmoor", std::nullopt},                  // the own version
        {"3.1.6.9|Welkmoor", std::nullopt},                  // older
        {"3.1.07.0|Welkmoor", std::nullopt},                 // equal as numbers
        {"3.1.7|Welkmoor", std::nullopt},                    // a missing part is 0
        {"3.1.10.0|Welkmoor", QStringList{"Welkmoor"}},      // newer as numbers, not as text
        {"4|Welkmoor", QStringList{"Welkmoor"}},
        {"3.1.8.0|lib.so,Welkmoor,", QStringList{"lib.so", "Welkmoor"}},
        {"3.1.8.0|lib.so,Welkmoor", QStringList{"lib.so"}},  // the last part is never fetched
        {"3.1.8.0", std::nullopt},                           // fewer than two fields
        {"", std::nullopt},
        {"3.1.8.0|", std::nullopt},
        {"3.1.8.0|,", std::nullopt},
        {"v3.2|Welkmoor", std::nullopt},                     // not a version
        {"3.1.8.0|../Welkmoor", std::nullopt},
        {"3.1.8.0|/usr/bin/x,", std::nullopt},
        {"3.1.8.0|.profile,", std::nullopt},
        {"3.1.8.0|vizar.ini,", std::nullopt},
        {"3.1.8.0|DOvad3.lz,", std::nullopt},
        {"3.1.8.0|a b,", std::nullopt},
        {"3.1.8.0|lib.so,..,", std::nullopt},
        {"3.1.8.0|x&del *,", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<app::UpdateReply> reply = app::offered_update(QByteArray(c.reply), app::own_version);
        // Has to be an ASSERT: the loop goes on to read *c.fetched, which is there only if both
        // sides agree.
        ASSERT_EQ(reply.has_value(), c.fetched.has_value()) << c.reply;
        if (reply) {
            EXPECT_EQ(app::files_to_fetch(reply->files), *c.fetched) << c.reply;
        }
    }
}

// The rules hold for each part of the path, so "vizar.ini/x" fails by its folder and
// "plugins/vizar.ini" by its file. Reserved names are compared without regard to case and as a
// whole: "dovad12.lz" is refused, "DOvad.lz.txt" is not. A single slash at the end marks a folder
// and is allowed, an empty part in the middle is not.
TEST(UpdateReply, ArchiveEntriesFollowTheNameRulesInEveryFolder) {
    const struct {
        const char* entry;
        bool plain;
    } cases[] = {
        {"readme.txt", true},      {"plugins/", true},           {"plugins/a-1_b.txt", true},
        {"vizar.ini", false},      {"VIZAR.INI", false},         {"plugins/vizar.ini", false},
        {"DOvad.lz", false},       {"dovad12.lz", false},        {"a/b/DOvad3.lz", false},
        {"vizar.ini/x", false},    {".config/x", false},         {"plugins/.hidden", false},
        {"a b.txt", false},        {"plugins//a", false},        {"../a", false},
        {"", false},               {"/", false},                 {"DOvad.lz.txt", true},
    };
    for (const auto& c : cases) EXPECT_EQ(app::is_plain_update_entry(c.entry), c.plain) << c.entry;
}

TEST(UpdateReply, OptionalFieldsAndNotes) {
    // The reply arrives in GBK. Its line breaks are written as a backslash and an n, which parsing
    // keeps as two characters; only notes_with_line_breaks turns them into real ones.
    const auto full = app::parse_update_reply(platform::to_gbk("3.2|a,|第一行\\n第二行|1|200"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->notes, "第一行\\n第二行");
    EXPECT_EQ(app::notes_with_line_breaks(full->notes), "第一行\r\n第二行");
    EXPECT_EQ(full->automatic, "1");
    EXPECT_EQ(full->server_code, "200");
    // Two fields are enough for a reply. The has_ flags tell the caller which of the later ones
    // were sent.
    const auto short_reply = app::parse_update_reply(QByteArray("3.2|a"));
    ASSERT_TRUE(short_reply);
    EXPECT_FALSE(short_reply->has_notes);
    EXPECT_FALSE(short_reply->has_automatic);
    EXPECT_FALSE(short_reply->has_server_code);
    // The result is an optional: a held 0 means equal, an empty one means that a text is no
    // version, as with the empty part in "3..1". The long run of zeros ending in 1 must count as 1
    // and not overflow.
    EXPECT_EQ(app::compare_versions("3.1.7.0", "3.1.7"), 0);
    EXPECT_EQ(app::compare_versions("10.0", "9.99"), 1);
    EXPECT_EQ(app::compare_versions("3.1.7.0", "3.1.7.00000000000000000000001"), -1);
    EXPECT_FALSE(app::compare_versions("3..1", "3.1"));
}

// --- the update against a server ---------------------------------------------------------------

QByteArray zip_of(const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
    // Builds the archive on disk and returns its bytes. minizip stores the names as given, so
    // entries such as "../escaped.txt" can be made here; a name ending in a slash with no bytes
    // serves as a folder.
    QTemporaryDir scratch;
    const QString path = scratch.filePath("a.zip");
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        zipOpenNewFileInZip(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION);
        zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the archive's directory at its end, so the file can be read back only after
    // this.
    zipClose(zip, nullptr);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OnlineUpdateTest : public ::testing::Test {
public:
    // Sets up a program folder with two old files, a key pair for this test and a server to update
    // from. The members are public because the lambdas of failure_cases, which stand outside the
    // class, use them.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.listening());
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(public_key, secret_key);
        // A second valid pair, for signatures that are well formed but made with the wrong key.
        crypto_sign_keypair(other_public_key, other_secret_key);
        program_folder = folder.filePath("prog");
        executable = program_folder + "/Welkmoor";
        QDir().mkpath(program_folder);
        put(executable, "old program");
        put(program_folder + "/lib.so", "old library");
        // Must come before the settings are written, because vizar.ini lies in the program folder.
        platform::set_program_folder_for_tests(program_folder);
        app::set_update_executable_for_tests(executable);
        // The update state and the frame table outlive a single test. A frame left over from
        // another one would bring up the restart question.
        app::reset_update_state();
        settings::write(settings::update_address, server.base());
        settings::write(settings::update_public_key, public_key_hex());
        frames::owned_frame_table().clear();
        // Tells check() that a check is over when no window shows it.
        app::update_check_done_for_tests = [this] { ++checks_done; };
        platform::set_message_box_answerer([this](const QString& text, int flags, const QString&) {
            messages.push_back(text);
            message_flags.push_back(flags);
            return answer;
        });
        // A finished update closes the main window, so it has to be visible at the start for that
        // to be seen.
        main_window.show();
    }
    void TearDown() override {
        // The list is returned by value, so deleting a window does not disturb the loop. The
        // windows go first, while the hooks reset below are still in place.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<app::UpdateWindow*>(widget)) delete widget;
        app::update_check_done_for_tests = nullptr;
        platform::set_message_box_answerer(nullptr);
        platform::set_minimum_transfer_rate();
        app::set_update_executable_for_tests(QString());
        platform::set_program_folder_for_tests(QString());
        app::reset_update_state();
        frames::owned_frame_table().clear();
    }

    QByteArray public_key_hex() const {
        // The member is an array, so sizeof gives the key's 32 bytes, which become 64 hex digits.
        return QByteArray(reinterpret_cast<const char*>(public_key), sizeof public_key).toHex();
    }
    static void put(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        // A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray content(const QString& path) {
        QFile file(path);
        // The marker keeps a missing file apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QByteArray sign(const QByteArray& name, const QByteArray& version, const QByteArray& bytes,
                    const unsigned char* key = nullptr) {
        // The signature covers name, version and content, with a zero byte after each of the first
        // two. Moving a signature to another file or another version therefore breaks it, and the
        // zero bytes keep "a" + "bc" from reading like "ab" + "c".
        const QByteArray message = name + '\0' + version + '\0' + bytes;
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.constData()),
                             quint64(message.size()), key ? key : secret_key);
        return QByteArray(reinterpret_cast<const char*>(signature), sizeof signature);
    }
    // A file of the download folder with a good signature for the version.
    void offer(const QByteArray& name, const QByteArray& bytes, const QByteArray& version = "3.1.8.0") {
        // Serving a path again replaces its body, so a test can offer good files first and then
        // spoil one of them.
        server.serve("/xiaz/" + name, bytes);
        server.serve("/xiaz/" + name + ".sig", sign(name, version, bytes));
    }
    // The server compares the whole request target, so the query belongs to the path.
    void reply(const QByteArray& text) { server.serve("/gxxt/Dgxsj.asp?id=1002", platform::to_gbk(QString::fromUtf8(text))); }

    // Starts the check and returns the update window it opened, or null once the check ended
    // without one.
    app::UpdateWindow* check() {
        app::start_update_check(&main_window);
        app::UpdateWindow* window = nullptr;
        const bool ended = QTest::qWaitFor(
            [&] {
                window = update_window();
                // Any count above 0 ends the wait, so a test that checks more than once must set
                // checks_done back to 0 before each call.
                return window || checks_done > 0;
            },
            test_support::patience_ms);
        EXPECT_TRUE(ended);
        return window;
    }
    static app::UpdateWindow* update_window() {
        // A window that was closed but not yet deleted is still in this list; the visibility test
        // passes over it.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<app::UpdateWindow*>(widget); window && window->isVisible())
                return window;
        return nullptr;
    }
    // Presses "更新" (unless the window starts by itself) and waits for the end.
    std::optional<bool> run(app::UpdateWindow* window, bool press = true) {
        // Stays empty if the time runs out, which equals neither true nor false, so the callers'
        // comparisons fail then as well.
        std::optional<bool> result;
        // Connected before the click, so that an end reported at once is not missed.
        QObject::connect(window, &app::UpdateWindow::update_ended, [&](bool installed) { result = installed; });
        if (press) window->ui()->按钮_更新->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, test_support::patience_ms));
        return result;
    }
    // Checks, presses "更新" and expects the update to stop with this one message.
    void expect_update_stops_with(const QString& message) {
        app::UpdateWindow* window = check();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(run(window), false);
        // Counts the messages of the whole test, so this helper fits only a test in which no
        // message came earlier.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], message);
    }
    // Everything in the program folder but the settings, hidden entries included.
    std::string folder_names() const {
        // Hidden entries are listed because the update's work folder has a name starting with a
        // dot, and one left behind must show up.
        QStringList names = QDir(program_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll("vizar.ini");
        // Capitals sort before small letters, hence "Welkmoor, lib.so" in the expected texts.
        names.sort();
        return names.join(", ").toStdString();
    }
    // The program folder holds the old files only: nothing new, nothing half.
    void expect_folder_untouched() {
        EXPECT_EQ(content(executable), "old program");
        EXPECT_EQ(content(program_folder + "/lib.so"), "old library");
        EXPECT_EQ(folder_names(), "Welkmoor, lib.so");
        // No restart may be waiting either: the old program goes on running with its window open.
        EXPECT_TRUE(app::pending_restart().isEmpty());
        EXPECT_EQ(app::update_progress().update_done, false);
        EXPECT_TRUE(main_window.isVisible());
    }

    QTemporaryDir folder;
    LoopbackHttpServer server;
    unsigned char public_key[crypto_sign_PUBLICKEYBYTES], secret_key[crypto_sign_SECRETKEYBYTES];
    unsigned char other_public_key[crypto_sign_PUBLICKEYBYTES], other_secret_key[crypto_sign_SECRETKEYBYTES];
    QString program_folder, executable;
    QWidget main_window;
    int checks_done = 0;
    int answer = platform::answer_yes;
    std::vector<QString> messages;
    std::vector<int> message_flags;
};

TEST_F(OnlineUpdateTest, AFullUpdateReplacesTheFilesAndRestartsThroughTheMainWindowsClose) {
    // The fields are version, files, notes, automatic flag and server code. The comma at the end
    // keeps the program, the last file, in the list, and with the flag at 0 the update waits for
    // the button.
    reply("3.1.8.0|lib.so,plugins.zip,Welkmoor-3.1.8,|新版本\\n修正错误|0|7");
    offer("lib.so", "new library");
    offer("Welkmoor-3.1.8", "new program");
    offer("plugins.zip", zip_of({{"plugins/", ""}, {"plugins/a.txt", "plugin a"}}));
    app::UpdateWindow* window = check();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Welkmoor——自动更新");
    EXPECT_EQ(window->size(), QSize(363, 230));
    EXPECT_EQ(window->ui()->标签_版本->text(), "3.1.8.0");
    EXPECT_EQ(window->ui()->超级编辑框1->toPlainText(), "新版本\n修正错误");
    EXPECT_EQ(app::update_offer().server_code, "7");
    EXPECT_FALSE(window->ui()->进度条1->isVisible());

    EXPECT_EQ(run(window), true);
    EXPECT_EQ(content(program_folder + "/lib.so"), "new library");
    // The last file of the list is the program. It takes the place of the executable under the old
    // name, so "Welkmoor-3.1.8" itself does not remain.
    EXPECT_EQ(content(executable), "new program");
    // put() writes the old program without the right to execute, so the install must have set it.
    EXPECT_TRUE(QFileInfo(executable).isExecutable());
    EXPECT_EQ(content(program_folder + "/plugins/a.txt"), "plugin a");
    EXPECT_TRUE(QFile::exists(program_folder + "/plugins.zip"));  // the archive stays
    EXPECT_FALSE(QFile::exists(program_folder + "/Welkmoor-3.1.8"));
    EXPECT_TRUE(QDir(program_folder).entryList({"*.tmp"}).isEmpty());
    EXPECT_EQ(app::update_progress().update_done, true);
    EXPECT_EQ(app::pending_restart(), executable);
    // Google Test evaluates the text after the check only when it fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();  // nothing at stake: nothing asked
    // run() returns once update_ended is sent; the close may follow later in the event loop, so it
    // is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main_window.isVisible(); }, test_support::patience_ms));
    // Every file was fetched with its signature, in order.
    EXPECT_EQ(server.requests,
              (QStringList{"/gxxt/Dgxsj.asp?id=1002", "/xiaz/lib.so", "/xiaz/lib.so.sig",
                           "/xiaz/plugins.zip", "/xiaz/plugins.zip.sig", "/xiaz/Welkmoor-3.1.8",
                           "/xiaz/Welkmoor-3.1.8.sig"}));
}

// --- failures: the folder stays as it was --------------------------------------------------------

struct FailureCase {
    const char* what;
    // Spoils one thing after the good files are on offer. The lambdas capture nothing, which lets
    // them convert to this plain function pointer.
    void (*arrange)(OnlineUpdateTest&);
    const char* failing_file;  // the file the message names; nullptr: a download failed
};

const FailureCase failure_cases[] = {
    {"signed with another key",
     [](OnlineUpdateTest& t) {
         t.server.serve("/xiaz/lib.so.sig", t.sign("lib.so", "3.1.8.0", "new library", t.other_secret_key));
     },
     "lib.so"},
    {"the signature of another file",
     [](OnlineUpdateTest& t) {
         // A genuine signature of the same key and release, but made for another name and content.
         t.server.serve("/xiaz/lib.so.sig", t.sign("Welkmoor-3.1.8", "3.1.8.0", "new program"));
     },
     "lib.so"},
    {"signed for an older version", [](OnlineUpdateTest& t) { t.offer("lib.so", "new library", "3.1.7.5"); },
     "lib.so"},
    {"a damaged signature", [](OnlineUpdateTest& t) { t.server.serve("/xiaz/Welkmoor-3.1.8.sig", "short"); },
     "Welkmoor-3.1.8"},
    {"a changed program",
     [](OnlineUpdateTest& t) { t.server.serve("/xiaz/Welkmoor-3.1.8", "new program, changed"); },
     "Welkmoor-3.1.8"},
    {"an archive whose entries leave the folder",
     [](OnlineUpdateTest& t) { t.offer("plugins.zip", zip_of({{"ok.txt", "x"}, {"../escaped.txt", "x"}})); },
     "plugins.zip"},
    {"an archive with an absolute entry",
     [](OnlineUpdateTest& t) { t.offer("plugins.zip", zip_of({{"/tmp/escaped.txt", "x"}})); }, "plugins.zip"},
    {"no archive at all", [](OnlineUpdateTest& t) { t.offer("plugins.zip", "not a zip"); }, "plugins.zip"},
    {"an archive holding the settings file",
     [](OnlineUpdateTest& t) { t.offer("plugins.zip", zip_of({{"ok.txt", "x"}, {"vizar.ini", "evil"}})); },
     "plugins.zip"},
    {"an archive holding a working frame file",
     [](OnlineUpdateTest& t) { t.offer("plugins.zip", zip_of({{"DOvad.lz", "evil"}})); }, "plugins.zip"},
    {"an archive with a reserved name in a folder",
     [](OnlineUpdateTest& t) { t.offer("plugins.zip", zip_of({{"plugins/", ""}, {"plugins/DOVAD2.LZ", "evil"}})); },
     "plugins.zip"},
    {"an archive with a hidden folder",
     [](OnlineUpdateTest& t) { t.offer("plugins.zip", zip_of({{".config/autostart/x.desktop", "evil"}})); },
     "plugins.zip"},
    {"no signature on the server",
     [](OnlineUpdateTest& t) { t.server.forget("/xiaz/plugins.zip.sig"); },
     nullptr},
    {"a file the server does not have", [](OnlineUpdateTest& t) { t.server.forget("/xiaz/Welkmoor-3.1.8"); },
     nullptr},
};

class UpdateFailureTest : public OnlineUpdateTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpdateFailureTest, StopsAtTheFileSaysWhyAndChangesNothing) {
    reply("3.1.8.0|lib.so,plugins.zip,Welkmoor-3.1.8,");
    offer("lib.so", "new library");
    offer("plugins.zip", zip_of({{"plugins/a.txt", "plugin a"}}));
    offer("Welkmoor-3.1.8", "new program");
    // Has to follow the offers above, which would otherwise overwrite what it changed.
    GetParam().arrange(*this);
    expect_update_stops_with(GetParam().failing_file
                                 ? QString::fromUtf8(app_texts::update_check_failed).arg(GetParam().failing_file)
                                 : QString::fromUtf8(app_texts::update_download_failed));
    expect_folder_untouched();
    // folder_names() leaves the settings file out, so an archive that overwrote it would go
    // unnoticed without this check.
    EXPECT_FALSE(content(program_folder + "/vizar.ini").contains("evil"));
    EXPECT_FALSE(QDir(program_folder + "/plugins").exists());
    // From the program folder "prog", the entry "../escaped.txt" would land here, one level up.
    EXPECT_FALSE(QFile::exists(folder.filePath("escaped.txt")));
    EXPECT_FALSE(QFile::exists("/tmp/escaped.txt"));
}

INSTANTIATE_TEST_SUITE_P(Failures, UpdateFailureTest, ::testing::ValuesIn(failure_cases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             // Test names may hold only letters, digits and underscores, which the
                             // descriptions do not keep to. The index counts the rows of the table
                             // from 0.
                             return "case" + std::to_string(info.index);
                         });

// --- when nothing is offered, and the window's own rules ------------------------------------------

TEST_F(OnlineUpdateTest, NoNewerVersionOpensNothing) {
    for (const char* text : {"3.1.7.0|Welkmoor,", "3.0|Welkmoor,", "3.1.8.0|../x,", "3.1.8.0", "|"}) {
        reply(text);
        // Without this the count from the text before would end the next wait at once.
        checks_done = 0;
        EXPECT_EQ(check(), nullptr) << text;
    }
    expect_folder_untouched();
}

TEST_F(OnlineUpdateTest, WithoutAnAddressOrAKeyNothingIsAsked) {
    reply("3.1.8.0|Welkmoor-3.1.8");
    for (const auto& [address, key] : std::vector<std::pair<QString, QString>>{
             {"", "00"}, {server.base(), ""}, {server.base(), "abc"}, {"file:///etc/", QString(64, '0')}}) {
        settings::write(settings::update_address, address);
        // "00" is a mark of this table and not a key to store: it leaves the fixture's good key in
        // place, so the first row lacks nothing but the address.
        if (key != "00") settings::write(settings::update_public_key, key);
        app::start_update_check(&main_window);
    }
    EXPECT_EQ(checks_done, 0);
    // Last, a check that asks: a request of those before it would have reached the server first.
    settings::write(settings::update_address, server.base());
    settings::write(settings::update_public_key, public_key_hex());
    app::start_update_check(&main_window);
    // The reply offers an update, so the count also rises for a check that finds one. The button
    // is not pressed, hence the single request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks_done == 1; }, test_support::patience_ms));
    EXPECT_EQ(server.requests, QStringList{"/gxxt/Dgxsj.asp?id=1002"});
}

TEST_F(OnlineUpdateTest, AnArchiveAsTheLastFileMustHoldTheProgramUnderItsOwnName) {
    // The last file stands for the program. As an archive it is unpacked, and its entry
    // "Welkmoor", the executable's own name, becomes the new program; the other entries are placed
    // beside it.
    reply("3.1.8.0|Welkmoor.zip,");
    offer("Welkmoor.zip", zip_of({{"Welkmoor", "zipped program"}, {"readme.txt", "read me"}}));
    app::UpdateWindow* window = check();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(run(window), true);
    EXPECT_EQ(content(executable), "zipped program");
    EXPECT_TRUE(QFileInfo(executable).isExecutable());
    EXPECT_EQ(content(program_folder + "/readme.txt"), "read me");
    EXPECT_EQ(app::pending_restart(), executable);
}

TEST_F(OnlineUpdateTest, AnArchiveWithoutTheProgramIsRefused) {
    // lib.so passes its own check and still must not be installed: one refused file stops the
    // update before anything is replaced.
    reply("3.1.8.0|lib.so,Welkmoor.zip,");
    offer("lib.so", "new library");
    offer("Welkmoor.zip", zip_of({{"Other", "another program"}}));
    expect_update_stops_with(QString::fromUtf8(app_texts::update_check_failed).arg("Welkmoor.zip"));
    expect_folder_untouched();
}

TEST_F(OnlineUpdateTest, TheRestartStartsTheProgramByItsPathInItsFolder) {
    // A stand-in program that notes how it was started.
    put(executable, "#!/bin/sh\necho \"$# $(pwd)\" > \"$(dirname \"$0\")/started\"\n");
    // put() gives no right to execute, and the script could not be started without it.
    QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    app::request_restart(executable);
    app::restart_after_update();
    // The request is used up by the restart, so a second call would find nothing to start.
    EXPECT_TRUE(app::pending_restart().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(program_folder + "/started"); }, test_support::patience_ms));
    // The shell creates the file before echo writes to it, so its existence is not enough; the
    // line break marks the complete text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return content(program_folder + "/started").endsWith('\n'); }, test_support::patience_ms));
    // The 0 is the number of arguments, followed by the working folder. Links in the path of the
    // temporary folder are resolved to match what pwd prints.
    EXPECT_EQ(content(program_folder + "/started"),
              "0 " + QFileInfo(program_folder).canonicalFilePath().toUtf8() + "\n");
}

TEST_F(OnlineUpdateTest, TheAutomaticFlagStartsOnFirstActivation) {
    // The third field is empty, which shows as "无说明", and the 1 after it is the automatic flag.
    reply("3.1.8.0|Welkmoor-3.1.8||1");
    offer("Welkmoor-3.1.8", "new program");
    app::UpdateWindow* window = check();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ui()->超级编辑框1->toPlainText(), "无说明");
    // Takes the place of the click. run() connects only afterwards and still sees the end, because
    // the download needs the event loop, which turns again only inside run().
    window->activateWindow();
    EXPECT_EQ(run(window, false), true);
    EXPECT_EQ(content(executable), "new program");
}

TEST_F(OnlineUpdateTest, FramesAtStakeAskFirstAndNoKeepsEverything) {
    // One record is enough to count as work that a restart would lose.
    frames::owned_frame_table().append(frames::FrameRecord{});
    answer = platform::answer_no;
    reply("3.1.8.0|lib.so,Welkmoor-3.1.8,");
    offer("lib.so", "new library");
    offer("Welkmoor-3.1.8", "new program");
    // The question itself is the one message expected: answering no ends the update without a
    // further box.
    expect_update_stops_with(QString::fromUtf8(app_texts::update_restart_question));
    EXPECT_EQ(message_flags[0], platform::mb_yes_no | platform::mb_icon_question);
    expect_folder_untouched();
}

TEST_F(OnlineUpdateTest, NotNowRemovesWhatWasDownloaded) {
    reply("3.1.8.0|lib.so,Welkmoor-3.1.8,");
    offer("lib.so", "new library");
    // The program never arrives: the window waits until the user gives up.
    server.serve("/xiaz/Welkmoor-3.1.8.sig", sign("Welkmoor-3.1.8", "3.1.8.0", "new program"));
    // The request is noted but gets no reply, so the update stays in the middle of its second file
    // with lib.so already fetched.
    server.hold("/xiaz/Welkmoor-3.1.8");
    app::UpdateWindow* window = check();
    ASSERT_NE(window, nullptr);
    window->ui()->按钮_更新->click();
    EXPECT_FALSE(window->ui()->按钮_更新->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.contains("/xiaz/Welkmoor-3.1.8"); }, test_support::patience_ms));
    // Another copy of the program starting now leaves a running update's files alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(program_folder + "/Welkmoor-3.1.8.tmp"); }, test_support::patience_ms));
    // Taken while the download hangs: the names include both .tmp files and the hidden work
    // folder, and cleaning up must change none of them.
    const std::string running = folder_names();
    app::remove_update_leftovers(program_folder);
    EXPECT_EQ(folder_names(), running);
    EXPECT_TRUE(QFile::exists(program_folder + "/Welkmoor-3.1.8.tmp"));
    EXPECT_TRUE(QFile::exists(program_folder + "/lib.so.tmp"));
    EXPECT_EQ(QDir(program_folder).entryList({".update-*"}, QDir::Dirs | QDir::Hidden).size(), 1);
    std::optional<bool> result;
    QObject::connect(window, &app::UpdateWindow::update_ended, [&](bool installed) { result = installed; });
    window->ui()->按钮2->click();
    // No wait here: update_ended is sent within the click.
    EXPECT_EQ(result, false);
    // The download goes, and its partial file with it, once deferred deletes run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(messages.empty());
    expect_folder_untouched();
}

TEST_F(OnlineUpdateTest, AFailedInstallPutsBackWhatItReplacedAndLeavesNoPart) {
    put(program_folder + "/a.txt", "old a");
    // A folder that is not empty, so it cannot simply be swapped for a file.
    QDir().mkpath(program_folder + "/b.txt");
    put(program_folder + "/b.txt/keep", "kept");
    reply("3.1.8.0|lib.so,plugins.zip,Welkmoor-3.1.8,");
    offer("lib.so", "new library");
    // The folder "b.txt" cannot become a file: the install fails after lib.so is in place.
    offer("plugins.zip",
          zip_of({{"plugins/", ""}, {"plugins/c.txt", "c"}, {"a.txt", "new a"}, {"b.txt", "new b"}}));
    offer("Welkmoor-3.1.8", "new program");
    // Names and signatures are all good here, so the message is the one for a failed install and
    // not for a failed check.
    expect_update_stops_with(QString::fromUtf8(app_texts::update_install_failed));
    EXPECT_EQ(content(executable), "old program");
    EXPECT_EQ(content(program_folder + "/lib.so"), "old library");
    EXPECT_EQ(content(program_folder + "/a.txt"), "old a");
    EXPECT_EQ(content(program_folder + "/b.txt/keep"), "kept");
    // Also shows that the new "plugins" folder is gone again and that no .tmp file or hidden work
    // folder is left.
    EXPECT_EQ(folder_names(), "Welkmoor, a.txt, b.txt, lib.so");
    EXPECT_TRUE(app::pending_restart().isEmpty());
    EXPECT_EQ(app::update_progress().update_done, false);
}

TEST_F(OnlineUpdateTest, ADownloadBelowTheMinimumRateFails) {
    reply("3.1.8.0|Welkmoor-3.1.8,");
    // At one byte every 10 ms this size takes 1000 seconds, about 17 minutes. As bytes keep
    // coming, only a rule about the rate can end the download in time.
    const QByteArray program(100000, 'p');
    offer("Welkmoor-3.1.8", program);
    // A byte now and then: no pause is long, yet the whole would take many minutes.
    server.trickle("/xiaz/Welkmoor-3.1.8", program, 10);
    app::UpdateWindow* window = check();
    ASSERT_NE(window, nullptr);
    // Applies to the whole process, which is why TearDown calls it again, without arguments.
    platform::set_minimum_transfer_rate(300, 1000);
    EXPECT_EQ(run(window), false);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QString::fromUtf8(app_texts::update_download_failed));
    expect_folder_untouched();
}

TEST(UpdateInstallation, NothingGoesThroughALinkOutOfTheFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString program_folder = root.filePath("prog");
    for (const char* made : {"prog", "outside", "staged/plugins"}) ASSERT_TRUE(QDir().mkpath(root.filePath(made)));
    // "plugins" in the program folder is a link to "outside", so placing staged/plugins/a.txt by
    // its path alone would write to outside/a.txt.
    ASSERT_TRUE(QFile::link(root.filePath("outside"), program_folder + "/plugins"));
    for (const char* name : {"staged/b.txt", "staged/plugins/a.txt"}) {
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        // The braces end the installation before the checks, so these see the folder after its
        // destructor has run.
        app::UpdateInstallation install(program_folder, root.filePath("aside"));
        EXPECT_FALSE(install.place_entries(root.filePath("staged")));
    }
    EXPECT_TRUE(QDir(root.filePath("outside")).isEmpty());
    // The link is still there and b.txt, whose own path was harmless, is not: the failure of one
    // entry undoes the others.
    EXPECT_EQ(QDir(program_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"plugins"});
}

// --- the real program, ended or killed while it downloads ----------------------------------------

class UpdatingProgramTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.listening());
        ASSERT_GE(sodium_init(), 0);
        // The secret key is not kept, since no download here gets as far as its signature. The
        // program still needs a well-formed public key, or it would not ask the server at all.
        unsigned char public_key[crypto_sign_PUBLICKEYBYTES], secret_key[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(public_key, secret_key);
        // A copy, not a link: the program folder is where /proc/self/exe resolves to.
        ASSERT_TRUE(QFile::copy(WELKMOOR_EXE, path("Welkmoor")));
        QFile::setPermissions(path("Welkmoor"), QFile::permissions(path("Welkmoor")) | QFileDevice::ExeOwner);
        // The program runs as a process of its own and sees none of the hooks set here. What it
        // needs reaches it through vizar.ini, so this process points to the copy's folder just
        // long enough to write the settings.
        platform::set_program_folder_for_tests(folder.path());
        settings::write(settings::update_address, server.base());
        settings::write(settings::update_public_key,
                        QByteArray(reinterpret_cast<const char*>(public_key), sizeof public_key).toHex());
        platform::set_program_folder_for_tests(QString());
        // The new program arrives a byte at a time: the download is under way for long.
        server.serve("/gxxt/Dgxsj.asp?id=1002", "3.1.8.0|Welkmoor||1");
        // The flag at the end of the reply starts the update without a click. 1048576 bytes at 50
        // ms each take over 14 hours, far longer than any wait here.
        server.trickle("/xiaz/Welkmoor", QByteArray(1 << 20, 'p'), 50);
    }
    void TearDown() override {
        // A failed ASSERT can leave the program running; it must be gone before its folder is
        // removed.
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
    QString path(const char* name) const { return folder.path() + "/" + name; }

    // Runs the copy and waits until its download is under way.
    void start_downloading() {
        start();
        // Both are needed: the request shows that the server was asked, the .tmp file that the
        // program has begun to write.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return server.requests.contains("/xiaz/Welkmoor") && QFile::exists(path("Welkmoor.tmp")); },
            60000))
            << names();
        EXPECT_TRUE(has_work_folder());
    }
    void start() {
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Headless like this test: no X server, its hot keys and windows, is shared with others.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.start(path("Welkmoor"), {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }
    void end_with(int signal_number) {
        ::kill(static_cast<pid_t>(program.processId()), signal_number);
        // qWaitFor keeps the event loop turning, and with it the server, which lives in this
        // thread and may still have to serve the program while it ends.
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000));
    }
    bool has_work_folder() const {
        return !QDir(folder.path()).entryList({".update-*"}, QDir::AllEntries | QDir::Hidden).isEmpty();
    }
    // Unlike folder_names() of the other fixture this keeps vizar.ini, so it appears in the
    // expected lists.
    std::string names() const {
        QStringList names = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names.join(", ").toStdString();
    }

    QTemporaryDir folder;
    LoopbackHttpServer server;
    QProcess program;
};

TEST_F(UpdatingProgramTest, ATerminationSignalDuringADownloadLeavesNothingBehind) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        // start_downloading() waits for the request to appear, and one left from the round before
        // would satisfy it too early.
        server.requests.clear();
        start_downloading();
        end_with(signal_number);
        // A signal left to its default action would end the process as a crash. A normal exit with
        // code 0 shows that the program caught it and quit in order, with time to remove its
        // files.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << signal_number;
        EXPECT_EQ(program.exitCode(), 0) << signal_number;
        EXPECT_EQ(names(), "Welkmoor, vizar.ini") << signal_number;
    }
}

TEST_F(UpdatingProgramTest, TheNextStartRemovesWhatAKilledUpdateLeft) {
    start_downloading();
    // SIGKILL cannot be caught, so the program gets no chance to clean up.
    end_with(SIGKILL);
    // Without leftovers the second start would have nothing to remove and the test would prove
    // nothing.
    ASSERT_TRUE(QFile::exists(path("Welkmoor.tmp")));
    ASSERT_TRUE(has_work_folder());
    // Offers the version already running, so the second start begins no download whose new files
    // could be taken for the old ones.
    server.serve("/gxxt/Dgxsj.asp?id=1002", "3.1.7.0|Welkmoor");
    server.requests.clear();
    start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(path("Welkmoor.tmp")) && !has_work_folder(); }, 60000));
    // The cleaning must not keep the program from its usual check at the start.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests.contains("/gxxt/Dgxsj.asp?id=1002"); }, 60000));
    end_with(SIGTERM);
    EXPECT_EQ(names(), "Welkmoor, vizar.ini");
}

}  // namespace
