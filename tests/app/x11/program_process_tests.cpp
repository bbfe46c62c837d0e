// The real program, started from a folder of its own: only its files are looked at.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

// Last: the X11 headers define names that Qt uses.
#include "support/x_client.h"

namespace {

// Runs the built executable as separate processes and judges it from outside: by its working
// files, its exit status and its output. Each test copies the program into a temporary folder, and
// the copies started there share that folder, so they compete for the working file names. Tests
// wait for a file to appear before they start the next copy, which fixes who gets which name.
// Copies end through terminate(), or by a kill where a crash is imitated.
class ProgramProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // A copy, not a link: the program folder is where /proc/self/exe resolves to.
        ASSERT_TRUE(QFile::copy(WELKMOOR_EXE, exe()));
        QFile::setPermissions(exe(), QFile::permissions(exe()) | QFileDevice::ExeOwner);
    }
    void TearDown() override {
        // Copies still running after a failed assertion are killed here, so that none outlives its
        // test.
        for (auto& process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(test_support::patience_ms);
            }
        }
    }
    QString exe() const { return folder.path() + "/Welkmoor"; }
    QString path(const char* name) const { return folder.path() + "/" + name; }

    QProcess& start_copy() {
        // Processes are held by pointer: when the vector grows only the pointers move, so a
        // reference returned for an earlier copy stays valid.
        processes.push_back(std::make_unique<QProcess>());
        QProcess& process = *processes.back();
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(exe(), {});
        // Not an ASSERT, because those return without a value and this method returns a reference.
        EXPECT_TRUE(process.waitForStarted(test_support::patience_ms));
        return process;
    }
    static bool wait_for(const std::function<bool()>& condition) { return test_support::wait_until(condition); }
    static void terminate(QProcess& process) {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        EXPECT_TRUE(process.waitForFinished(test_support::patience_ms));
        // A process that SIGTERM had killed outright would be reported as CrashExit, so this
        // proves that the program caught the signal and left by itself.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    QTemporaryDir folder;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(ProgramProcessTest, EachRunningCopyHoldsItsOwnWorkingFileAndDeletesIt) {
    QProcess& first = start_copy();
    ASSERT_TRUE(wait_for([&] { return QFile::exists(path("DOvad.lz")); }));
    QProcess& second = start_copy();
    ASSERT_TRUE(wait_for([&] { return QFile::exists(path("DOvad1.lz")); }));

    // The second copy ends first, to show that a copy deletes its own file and leaves its
    // neighbour's alone.
    terminate(second);
    EXPECT_FALSE(QFile::exists(path("DOvad1.lz")));
    EXPECT_TRUE(QFile::exists(path("DOvad.lz")));
    terminate(first);
    EXPECT_FALSE(QFile::exists(path("DOvad.lz")));
}

TEST_F(ProgramProcessTest, ANormalRunPrintsNothingOnStderr) {
    // Not through start_copy(): that forwards stderr to the test's own, and there would be nothing
    // left to read back.
    processes.push_back(std::make_unique<QProcess>());
    QProcess& program = *processes.back();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("WELKMOOR_DIAGNOSTICS"));
    // What Qt says about a missing runtime folder is one of the warnings a user used to see.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    program.setProcessEnvironment(environment);
    program.start(exe(), {});
    ASSERT_TRUE(program.waitForStarted(test_support::patience_ms));
    ASSERT_TRUE(wait_for([&] { return QFile::exists(path("DOvad.lz")); }));
    // Up and showing its window: what it says while starting has been said.
    test_x11::XClient x;
    ASSERT_NE(x.display, nullptr) << "no X display";
    ASSERT_TRUE(wait_for([&] { return x.window_of(program.processId()) != 0; }));
    terminate(program);
    // Read after the process has ended, so anything printed during shutdown counts too.
    EXPECT_EQ(program.readAllStandardError(), QByteArray());
    EXPECT_EQ(program.readAllStandardOutput(), QByteArray());
}

TEST_F(ProgramProcessTest, LeftoverWorkingFileIsReusedAndEmptied) {
    {
        // The block closes the file, and so flushes its 18 bytes, before the program starts.
        QFile leftover(path("DOvad.lz"));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write("old frames#!%^&$!*");
    }
    QProcess& program = start_copy();
    ASSERT_TRUE(wait_for([&] { return QFile(path("DOvad.lz")).size() == 0; }));
    // The leftover's name was taken over; the program did not step aside to the next number as it
    // does beside a running copy.
    EXPECT_FALSE(QFile::exists(path("DOvad1.lz")));
    terminate(program);
    EXPECT_FALSE(QFile::exists(path("DOvad.lz")));
}

TEST_F(ProgramProcessTest, AKilledCopysWorkingFileGoesAtTheNextStart) {
    QProcess& first = start_copy();
    ASSERT_TRUE(wait_for([&] { return QFile::exists(path("DOvad.lz")); }));
    QProcess& second = start_copy();
    ASSERT_TRUE(wait_for([&] { return QFile::exists(path("DOvad1.lz")); }));
    // Ending the first copy normally frees DOvad.lz, so the only file left is the killed copy's
    // DOvad1.lz. The third copy has to take the first name and also clear away the other.
    terminate(first);
    second.kill();  // no chance to clean up
    ASSERT_TRUE(second.waitForFinished(test_support::patience_ms));
    ASSERT_TRUE(QFile::exists(path("DOvad1.lz")));

    QProcess& third = start_copy();
    ASSERT_TRUE(wait_for([&] { return QFile::exists(path("DOvad.lz")); }));
    EXPECT_TRUE(wait_for([&] { return !QFile::exists(path("DOvad1.lz")); }));
    // The mask keeps the read, write and execute bits of owner, user, group and others. Equality
    // therefore means mode 0600: no access for group or others.
    EXPECT_EQ(QFile::permissions(path("DOvad.lz")) & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    terminate(third);
}

}  // namespace
