/*
 * Checks which folders are protected, how a path to an entry is resolved, and what removing an
 * entry touches. The second test builds a small tree with a symbolic link that leads out of it,
 * and puts each function to the same question: the folders above an entry are followed, the entry
 * itself is not. Removal comes last, since it takes the tree apart.
 */
#include "platform/sys/file_removal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FileRemoval, ProtectedFoldersAreTheSystemsAndTheUsersOwn) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // Spelling must not matter: a trailing slash and a final ".." still name a protected folder.
    // The temporary folder is protected, but a folder made inside it is not. The applications
    // folder counts only where it exists, so its expected value is worked out when the test runs.
    struct Case {
        QString folder;
        bool is_protected;
    } cases[] = {
        {"/", true},
        {"/usr", true},
        {"/usr/bin", true},
        {"/etc/", true},
        {QDir::homePath(), true},
        {QDir::homePath() + "/..", true},
        {QDir::tempPath(), true},
        {platform::applications_folder(), QDir(platform::applications_folder()).exists()},
        {scratch.path(), false},
        {scratch.path() + "/missing", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::is_protected_folder(c.folder), c.is_protected) << c.folder.toStdString();
}

TEST(FileRemoval, EntriesResolveTheirFolderButNotThemselves) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // The temporary path may itself contain links. The results are compared as text, so the root
    // is resolved first.
    const QString root = QDir(scratch.path()).canonicalPath();
    ASSERT_TRUE(QDir().mkpath(root + "/inside/sub"));
    ASSERT_TRUE(QDir().mkpath(root + "/outside"));
    ASSERT_TRUE(QFile::link(root + "/outside", root + "/inside/link"));

    EXPECT_EQ(platform::resolved_entry_path(root + "/inside/link"), root + "/inside/link");
    // Here the link is a folder on the way and is followed; in the line above it was the entry and
    // stayed.
    EXPECT_EQ(platform::resolved_entry_path(root + "/inside/link/x"), root + "/outside/x");
    EXPECT_EQ(platform::resolved_entry_path(root + "/inside/sub/../x"), root + "/inside/x");
    // A path ending in ".." names no entry of its own, and one in a missing folder cannot be
    // resolved; both give an empty string.
    EXPECT_EQ(platform::resolved_entry_path(root + "/inside/.."), QString());
    EXPECT_EQ(platform::resolved_entry_path(root + "/missing/x"), QString());
    EXPECT_EQ(platform::entry_kind(root + "/inside/link"), platform::EntryKind::link);
    EXPECT_EQ(platform::entry_kind(root + "/inside/sub"), platform::EntryKind::folder);

    const QString inside = root + "/inside";
    EXPECT_TRUE(platform::entry_inside(inside + "/link", inside));
    EXPECT_TRUE(platform::entry_inside(inside + "/sub/", inside));
    // The text starts with the folder's path, but the link leads to outside/x.
    EXPECT_FALSE(platform::entry_inside(inside + "/link/x", inside));
    EXPECT_FALSE(platform::entry_inside(inside, inside));
    EXPECT_FALSE(platform::entry_inside(root + "/insider", inside));  // a prefix is not inside

    // Removing the link leaves its target.
    ASSERT_TRUE(QFile(root + "/outside/keep").open(QIODevice::WriteOnly));
    EXPECT_TRUE(platform::remove_entry(inside + "/link"));
    EXPECT_TRUE(QFile::exists(root + "/outside/keep"));
    // A folder goes together with what is in it, here the empty sub.
    EXPECT_TRUE(platform::remove_entry(inside));
    EXPECT_FALSE(QDir(inside).exists());
    EXPECT_TRUE(platform::remove_entry(inside));  // already gone
}

}  // namespace
