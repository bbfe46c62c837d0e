// Files replaced whole through a file beside them.
#include "platform/sys/file_beside.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/file_size_limit.h"

#include <sys/stat.h>

namespace {

class FileBesideTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        target = folder.filePath(QStringLiteral("movie.avi"));
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old movie");
        file.close();
        // A mode unlike the usual defaults, so the check after the commit fails if the new file
        // simply keeps the permissions it was created with.
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    }
    // A target that cannot be read gives an empty array, which matches none of the expected texts.
    QByteArray content() const {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir folder;
    QString target;
};

TEST_F(FileBesideTest, WhileWrittenNothingIsBesideTheTargetAndCommitReplacesIt) {
    platform::FileBeside file(target);
    ASSERT_TRUE(file.create());
    ASSERT_TRUE(file.write("new "));
    // A writer that opens the file by name reaches the same file.
    QFile by_name(file.path());
    // Append is needed, as WriteOnly alone would empty the file. For the result to be "new movie",
    // the first four bytes must already be in the file and not in a buffer.
    ASSERT_TRUE(by_name.open(QIODevice::WriteOnly | QIODevice::Append));
    by_name.write("movie");
    by_name.close();
    EXPECT_EQ(files(), QStringList{QStringLiteral("movie.avi")});  // a kill now leaves nothing
    EXPECT_EQ(content(), QByteArray("old movie"));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(content(), QByteArray("new movie"));
    EXPECT_EQ(files(), QStringList{QStringLiteral("movie.avi")});
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777u, 0640u);  // a file saved over keeps its permissions
}

TEST_F(FileBesideTest, AFailureLeavesTheTargetAsItWasAndNothingBeside) {
    {
        // Going out of scope without a commit drops what was written.
        platform::FileBeside dropped(target);
        ASSERT_TRUE(dropped.create());
        ASSERT_TRUE(dropped.write("half a mov"));
    }
    EXPECT_EQ(content(), QByteArray("old movie"));
    {
        // Stands for a full disk: files may grow to four bytes only while this block lasts. The
        // five bytes of "short" go through further down.
        test_support::FileSizeLimit full(4);
        ASSERT_TRUE(full.ok());
        EXPECT_FALSE(platform::replace_file(target, "a movie too long for the disk"));
    }
    EXPECT_EQ(content(), QByteArray("old movie"));
    // With no such folder there is nowhere to put the file beside the target, so the call returns
    // false.
    EXPECT_FALSE(platform::replace_file(folder.filePath(QStringLiteral("no/such/folder.avi")), "x"));
    EXPECT_EQ(files(), QStringList{QStringLiteral("movie.avi")});
    EXPECT_TRUE(platform::replace_file(target, "short"));
    EXPECT_EQ(content(), QByteArray("short"));
}

}  // namespace
