/*
 * Checks which entry names may be unpacked below a folder, and that a broken or missing archive
 * yields an error and no entries.
 */
#include "platform/archive/zip_archive.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ZipArchive, EntryNamesMustStayInsideTheFolder) {
    struct Case {
        const char* name;
        // Two dots are refused only as a whole part of the path, so "..hidden-ok" passes while
        // "a/../../x" does not.
        bool safe;
    } cases[] = {
        {"a.txt", true},         {"plugins/", true},      {"plugins/a/b.so", true},
        {"..hidden-ok", true},   {"", false},             {"/etc/passwd", false},
        {"../x", false},         {"a/../../x", false},    {"a/./b", false},
        {"a//b", false},         {"C:evil", false},       {"a\\..\\x", false},
        {"..", false},           {"./", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::is_safe_zip_entry_name(QString::fromUtf8(c.name)), c.safe) << c.name;
}

TEST(ZipArchive, NoArchiveGivesNoEntriesAndUnpacksNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("not.zip");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The signature of a zip entry is right but the rest is missing, so looking at the first bytes
    // alone would not do.
    file.write("PK\x03\x04 but nothing more");
    file.close();
    // Starts true, so that false below can only come from the call.
    bool ok = true;
    EXPECT_TRUE(platform::zip_entry_names(path, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(platform::unzip_into(path, folder.filePath("out")));
    EXPECT_FALSE(platform::unzip_into(folder.filePath("missing.zip"), folder.filePath("out")));
}

}  // namespace
