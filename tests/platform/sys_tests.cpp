/*
 * Checks the program and temporary folder paths, the exclusive lock file and the reporting of
 * runtime faults. The lock tests open one path through several ExclusiveFile objects, and through
 * the flock tool as another process, to see who holds the lock after open, close, move and
 * destruction. The fault tests install a handler, raise faults and look at what reached it. The
 * program folder override and the fault handler are state of the whole process, so the tests that
 * set them also clear them.
 */
#include "platform/sys/exclusive_file.h"
#include "platform/sys/fault.h"
#include "platform/sys/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace {

using platform::ExclusiveFile;
using Result = platform::ExclusiveFile::Result;

TEST(Paths, ProgramFolderIsTheExecutablesFolderUnlessOverridden) {
    // The build folder is writable, so no fallback applies.
    EXPECT_EQ(platform::program_folder(), QCoreApplication::applicationDirPath());
    EXPECT_FALSE(platform::program_folder().endsWith('/'));

    // The trailing slash is dropped, so callers can add "/" and a name. A null string ends the
    // override; left in place it would change the program folder for later tests in this process.
    platform::set_program_folder_for_tests("/tmp/some/folder/");
    EXPECT_EQ(platform::program_folder(), "/tmp/some/folder");
    platform::set_program_folder_for_tests(QString());
    EXPECT_EQ(platform::program_folder(), QCoreApplication::applicationDirPath());
}

TEST(Paths, TempFolderIsTheSystemsWithoutTrailingSlash) {
    EXPECT_EQ(platform::temp_folder(), QDir::tempPath());
    EXPECT_FALSE(platform::temp_folder().endsWith('/'));
}

class ExclusiveFileTest : public ::testing::Test {
protected:
    // The lock file lies in a folder of the test's own, so no other program competes for it.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath("DOvad.lz");
    }
    QTemporaryDir folder;
    QString path;
};

TEST_F(ExclusiveFileTest, CreatesTheFileAndHoldsItUntilClosed) {
    ExclusiveFile first;
    ASSERT_EQ(first.open(path), Result::opened);
    EXPECT_TRUE(first.is_open());
    EXPECT_EQ(first.path(), path);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0600u, 0600u);
    EXPECT_EQ(status.st_mode & 0777u & ~0644u, 0u);  // 0644 less the umask

    // flock locks belong to the open file, so a second open in this process is refused too.
    ExclusiveFile second;
    EXPECT_EQ(second.open(path), Result::held_by_other);
    EXPECT_FALSE(second.is_open());
    // A refused open leaves no path behind, so the object looks as it did before and can be opened
    // again, as the end of this test does.
    EXPECT_TRUE(second.path().isEmpty());

    first.close();
    EXPECT_FALSE(first.is_open());
    EXPECT_EQ(second.open(path), Result::opened);
}

TEST_F(ExclusiveFileTest, OtherProcessesCannotLockIt) {
    if (QStandardPaths::findExecutable("flock").isEmpty()) GTEST_SKIP() << "no flock tool";
    const auto other_process_locks = [&] {
        // -n makes flock give up at once, -E 7 sets its exit code for a lock that is held, and
        // "true" exits with 0 once the lock is taken. So 0 means the other process got the lock.
        return QProcess::execute("flock", {"-n", "-E", "7", path, "true"}) == 0;
    };
    {
        ExclusiveFile file;
        ASSERT_EQ(file.open(path), Result::opened);
        EXPECT_FALSE(other_process_locks());
    }
    // This also shows that the tool works here, so the refusal above came from the lock and not
    // from a broken call.
    EXPECT_TRUE(other_process_locks());  // the destructor released it
}

TEST_F(ExclusiveFileTest, MovingHandsOverTheLock) {
    ExclusiveFile first;
    ASSERT_EQ(first.open(path), Result::opened);
    // Taken before the move, since first no longer owns the descriptor afterwards. The same number
    // in the new object shows that the file was handed over and not opened again, which would have
    // left a gap in the lock.
    const int fd = first.fd();
    ExclusiveFile moved(std::move(first));
    EXPECT_FALSE(first.is_open());
    EXPECT_EQ(moved.fd(), fd);

    ExclusiveFile assigned;
    ASSERT_EQ(assigned.open(folder.filePath("other")), Result::opened);
    assigned = std::move(moved);  // closes "other" and takes over
    EXPECT_EQ(assigned.fd(), fd);
    EXPECT_EQ(assigned.path(), path);

    // The lock on path must have survived both moves, while "other" must be free because the
    // assignment closed it.
    ExclusiveFile probe;
    EXPECT_EQ(probe.open(path), Result::held_by_other);
    EXPECT_EQ(probe.open(folder.filePath("other")), Result::opened);
}

TEST_F(ExclusiveFileTest, RefusesSymlinksFoldersAndMissingFolders) {
    const QString target = folder.filePath("target");
    const QString link = folder.filePath("link");
    ASSERT_TRUE(QFile::link(target, link));  // dangling: open must not create the target
    ExclusiveFile file;
    EXPECT_EQ(file.open(link), Result::failed);
    EXPECT_FALSE(QFile::exists(target));

    {
        QFile made(target);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    // The link now points to a real file and is still refused, so the first failure was not just
    // due to the missing target.
    EXPECT_EQ(file.open(link), Result::failed);
    EXPECT_EQ(file.open(folder.path()), Result::failed);
    EXPECT_EQ(file.open(folder.filePath("no/such/file")), Result::failed);
    EXPECT_FALSE(file.is_open());
}

class FaultTest : public ::testing::Test {
protected:
    // The handlers below hold references to local variables of a test. One left in place would
    // write to variables that no longer exist when a later fault calls it.
    void TearDown() override { platform::set_fault_handler(nullptr); }
};

TEST_F(FaultTest, HandlerGetsCodeAndMessageAndReentrantFaultsAreIgnored) {
    std::vector<std::pair<int, QString>> seen;
    platform::set_fault_handler([&](int code, const QString& message) {
        seen.emplace_back(code, message);
        // A fault while the report is up (another accessor failing) is dropped.
        platform::runtime_fault(platform::fault_bad_dimension, "nested");
    });
    // The handler raises a second fault while it runs. Two entries are expected, not three or
    // four: "nested" is dropped, and "after" gets through because the first report has ended. The
    // numbers 1 and 3 also pin the values of the named codes.
    platform::runtime_fault(platform::fault_index_out_of_range, "数组下标超出范围");
    platform::runtime_fault(platform::fault_bad_call, "after");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(1, QStringLiteral("数组下标超出范围")));
    EXPECT_EQ(seen[1], std::make_pair(3, QStringLiteral("after")));
}

TEST_F(FaultTest, HandlerMayReplaceItselfWhileRunning) {
    int calls = 0;
    // The handler replaces itself during its own call, so the running function must stay alive
    // until it returns. The first fault adds 1 and the second goes to the new handler and adds 10,
    // which makes 11.
    platform::set_fault_handler([&](int, const QString&) {
        ++calls;
        platform::set_fault_handler([&](int, const QString&) { calls += 10; });
    });
    platform::runtime_fault(1, "a");
    platform::runtime_fault(1, "b");
    EXPECT_EQ(calls, 11);
}

TEST_F(FaultTest, WithoutHandlerTheFaultIsPrintedAndTheProcessAborts) {
    // In this style the child process runs the test binary afresh up to the death statement
    // instead of continuing from a fork, which matters when threads may be running. The pattern is
    // matched against what the child writes to stderr.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(platform::runtime_fault(2, "bad dimension"), "fault 2: bad dimension");
}

}  // namespace
