/*
 * Puts exact bytes on disk, calls ini_read, ini_write or ini_read_section, then compares the
 * returned value or the bytes left in the file. The fixture supplies a temporary folder and a path
 * in it where no file exists until a test puts one or a write creates it. The tests pin down two
 * sides of one contract: reading tolerates blanks, case, duplicates and damage, while writing
 * changes a single key, ends lines with CRLF and keeps the other lines. A refused or failed write
 * must leave the old file as it was.
 */
#include "platform/ini/ini_file.h"
#include "platform/text/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/file_size_limit.h"

namespace {

using platform::ini_read;
using platform::ini_write;

// googletest builds a new fixture for each test, so no file passes from one test to the next, and
// QTemporaryDir removes the folder when the fixture is destroyed.
class IniFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("vizar.ini"));
    }

    // The file written in GBK with the given lines ("\n" ends them as the text says).
    void put(const QString& text) const { put_bytes(platform::to_gbk(text)); }
    // WriteOnly truncates, so a second put in one test replaces the earlier content. QFile closes
    // on return, which flushes the bytes before the code under test opens the same path.
    void put_bytes(const QByteArray& bytes) const {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // A file that cannot be opened gives the same empty result as an empty file, so only
    // comparisons with non-empty bytes prove that the file exists.
    QByteArray raw() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString text() const { return platform::from_gbk(raw()); }

    QTemporaryDir folder;
    QString path;
};

TEST_F(IniFile, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(ini_read(path, "录制设置", "最小化", "真"), "真");
    // Without a default the answer is a null string, so a caller can tell an absent key from an
    // empty value.
    EXPECT_TRUE(ini_read(path, "录制设置", "最小化").isNull());
    EXPECT_FALSE(QFile::exists(path));  // reading creates nothing

    put("[绘图]\r\n画笔粗细=3\r\n");
    EXPECT_EQ(ini_read(path, "录制设置", "画笔粗细", "d"), "d");
    EXPECT_EQ(ini_read(path, "绘图", "画笔颜色", "0"), "0");
    EXPECT_EQ(ini_read(path, "绘图", "画笔粗细", "1"), "3");
}

TEST_F(IniFile, FirstWriteCreatesAGbkFileWithCrlf) {
    ASSERT_TRUE(ini_write(path, "录制设置", "最小化", "真"));
    EXPECT_EQ(raw(), platform::to_gbk("[录制设置]\r\n最小化=真\r\n"));
    // The value's bytes are spelled out as well, because the comparison above would still pass if
    // to_gbk itself encoded wrongly.
    EXPECT_TRUE(raw().contains(QByteArray("=\xD5\xE6\r\n")));
    EXPECT_EQ(ini_read(path, "录制设置", "最小化"), "真");
}

TEST_F(IniFile, ValuesRoundTripAndReplaceInPlace) {
    const QString values[] = {"F2", "Ctrl+Q", "", "  含空格  ", "/home/用户/a=b/", "不限"};
    for (const QString& value : values) {
        ASSERT_TRUE(ini_write(path, "快捷键", "录制", value));
        // The empty value must come back empty, not as "default": the key is present. The path
        // with "a=b" shows that only the first "=" splits the line.
        EXPECT_EQ(ini_read(path, "快捷键", "录制", "default"), value.trimmed());
    }
    // Six writes leave one line, so each replaced the one before it.
    EXPECT_EQ(text(), "[快捷键]\r\n录制=不限\r\n");
}

TEST_F(IniFile, NamesCompareWithoutAsciiCase) {
    put("[Hot Keys]\nRecord = F9 \n");
    EXPECT_EQ(ini_read(path, "hot keys", "RECORD"), "F9");
    EXPECT_EQ(ini_read(path, " HOT KEYS ", " record "), "F9");
    ASSERT_TRUE(ini_write(path, "HOT KEYS", "record", "F10"));
    // The key keeps the file's spelling; no second section or key appears.
    EXPECT_EQ(text(), "[Hot Keys]\r\nRecord=F10\r\n");
    // Chinese names compare exactly.
    put("[绘图]\n画笔粗细=2\n");
    // Both names begin with the same two characters, so a comparison by prefix would wrongly find
    // 2 here.
    EXPECT_EQ(ini_read(path, "绘图", "画笔颜色", "x"), "x");
}

TEST_F(IniFile, BlanksAroundNamesAndValuesAreTrimmedButNotFullWidthSpace) {
    // The full-width space U+3000 counts as white space for QString::trimmed(), so a value trimmed
    // that way would fail the second check.
    put("  [ 绘图 ]  \n\t画笔粗细 \t=\t 5 \t\n文本=　中　\n");
    EXPECT_EQ(ini_read(path, "绘图", "画笔粗细"), "5");
    EXPECT_EQ(ini_read(path, "绘图", "文本"), "　中　");
}

TEST_F(IniFile, WriteKeepsEveryOtherLine) {
    const QString before =
        "; settings\n"
        "[快捷键]\n"
        "录制=F2\n"
        "; a comment inside\n"
        "garbage line without equals\n"
        "暂停=F3\n"
        "\n"
        "[绘图]\n"
        "画笔粗细=1\n"
        "\n"
        "\n"
        "[其他]\r\n"
        "x=1";
    // The text mixes "\n" and "\r\n" and its last line has no end at all; after a write every line
    // ends with CRLF, the last included.
    put(before);
    ASSERT_TRUE(ini_write(path, "快捷键", "录制", "F9"));
    ASSERT_TRUE(ini_write(path, "绘图", "画笔颜色", "255"));  // new key in an existing section
    // A new key follows the section's last key and stays ahead of the blank lines that part it
    // from the next section, so 截图 lands right after 暂停.
    ASSERT_TRUE(ini_write(path, "快捷键", "截图", "F4"));
    EXPECT_EQ(text(),
              "; settings\r\n"
              "[快捷键]\r\n"
              "录制=F9\r\n"
              "; a comment inside\r\n"
              "garbage line without equals\r\n"
              "暂停=F3\r\n"
              "截图=F4\r\n"
              "\r\n"
              "[绘图]\r\n"
              "画笔粗细=1\r\n"
              "画笔颜色=255\r\n"
              "\r\n"
              "\r\n"
              "[其他]\r\n"
              "x=1\r\n");
}

TEST_F(IniFile, NewSectionGoesAtTheEndAfterOneBlankLine) {
    put("[a]\r\nk=1\r\n");
    ASSERT_TRUE(ini_write(path, "b", "k", "2"));
    EXPECT_EQ(text(), "[a]\r\nk=1\r\n\r\n[b]\r\nk=2\r\n");
    // A blank line already at the end serves as the separator and is not doubled; an empty file,
    // tried next, gets no leading blank line.
    put("[a]\r\nk=1\r\n\r\n");
    ASSERT_TRUE(ini_write(path, "b", "k", "2"));
    EXPECT_EQ(text(), "[a]\r\nk=1\r\n\r\n[b]\r\nk=2\r\n");
    put("");
    ASSERT_TRUE(ini_write(path, "b", "k", "2"));
    EXPECT_EQ(text(), "[b]\r\nk=2\r\n");
}

TEST_F(IniFile, KeyGoesRightAfterTheHeaderOfASectionWithoutKeys) {
    put("[a]\r\n; note\r\n[b]\r\n");
    ASSERT_TRUE(ini_write(path, "a", "k", "1"));
    EXPECT_EQ(text(), "[a]\r\nk=1\r\n; note\r\n[b]\r\n");
}

TEST_F(IniFile, FirstOfDuplicateSectionsAndKeysWins) {
    put("[s]\nk=first\nk=second\n[S]\nk=other\nonly=second section\n");
    EXPECT_EQ(ini_read(path, "s", "k"), "first");
    // [S] is the same name as [s], so it is a duplicate that is not searched, not even for a key
    // the first section lacks. The write of "only" below therefore adds a line to the first
    // section.
    EXPECT_EQ(ini_read(path, "s", "only", "d"), "d");
    ASSERT_TRUE(ini_write(path, "s", "k", "new"));
    ASSERT_TRUE(ini_write(path, "s", "only", "x"));
    EXPECT_EQ(text(), "[s]\r\nk=new\r\nk=second\r\nonly=x\r\n[S]\r\nk=other\r\nonly=second section\r\n");
}

TEST_F(IniFile, AWholeSectionReadsAsItsKeysReadOneByOne) {
    put("[other]\n1=no\n[Rovelt]\n1= /a \n2=\"/b c\"\nKEY=upper\n2=second\n; 3=comment\n3=\n"
        "[rovelt]\n4=later section\n");
    const platform::IniSection section = platform::ini_read_section(path, " rovelt ");
    // Four keys count: 1, 2, KEY and 3. The second "2" is a duplicate, "; 3=comment" is no key,
    // and 4 stands in a later section of the same name.
    EXPECT_EQ(section.size(), 4);
    for (const char* key : {"1", "2", "key", "Key", " 3 ", "4", "5"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(section.value(QString::fromLatin1(key), "d"), ini_read(path, "Rovelt", key, "d"));
    }
    EXPECT_EQ(section.value(u"2"), "/b c");
    EXPECT_EQ(section.value(u"key"), "upper");
    EXPECT_EQ(section.value(u"4", "d"), "d");
    EXPECT_EQ(platform::ini_read_section(path, "missing").size(), 0);
    EXPECT_EQ(platform::ini_read_section(folder.filePath("none.ini"), "Rovelt").size(), 0);
}

TEST_F(IniFile, CommentsAndKeysOutsideSectionsAreNotValues) {
    put("k=outside\n[s]\n;k=commented\n[broken\nk=inside\n");
    // "[broken" has no "]": it is no header, so k still belongs to [s].
    EXPECT_EQ(ini_read(path, "s", "k"), "inside");
    EXPECT_EQ(ini_read(path, "", "k", "d"), "d");
}

TEST_F(IniFile, QuotesAroundAValueAreDropped) {
    // Quotes go only as a matching pair, single or double; the lone quote of c stays part of the
    // value.
    put("[s]\na=\"quoted value\"\nb='x'\nc=\"half\n");
    EXPECT_EQ(ini_read(path, "s", "a"), "quoted value");
    EXPECT_EQ(ini_read(path, "s", "b"), "x");
    EXPECT_EQ(ini_read(path, "s", "c"), "\"half");
}

TEST_F(IniFile, DamagedBytesOfOtherLinesSurviveAWrite) {
    // The length is given because the bytes hold a zero, where the constructor would otherwise
    // stop. Decoding and re-encoding the whole file could alter the broken bytes, hence the
    // comparison of raw bytes below.
    const QByteArray damaged("[s]\r\n\xFF\xD5 \x00\x01junk\r\nk=1\r\n", 21);
    put_bytes(damaged);
    ASSERT_TRUE(ini_write(path, "s", "k", "2"));
    QByteArray expected = damaged;
    expected.replace("k=1", "k=2");
    EXPECT_EQ(raw(), expected);
}

TEST_F(IniFile, DamagedFilesReadDefaultsAndStillTakeWrites) {
    QByteArray garbage(1 << 20, '\0');
    // A fixed seed gives the same garbage on every run, so a failure can be repeated.
    QRandomGenerator random(42);
    for (auto& byte : garbage) byte = static_cast<char>(random.bounded(256));
    const QByteArray long_line(3 << 20, 'x');
    // None of these holds a key k in a section [s]. In the sixth, for instance, the key is k
    // followed by a zero byte, which must not be taken for k.
    const QByteArray files[] = {
        garbage,
        QByteArray(4096, '\0'),
        long_line,
        "[s]\n" + long_line + "=" + long_line + "\n[s",
        "[" + long_line,
        QByteArray("[s]\nk\0=1\n", 9),
        "\r\r\r\n\n===\n[]\n[[[]]]\n=\n",
    };
    for (const QByteArray& bytes : files) {
        put_bytes(bytes);
        EXPECT_EQ(ini_read(path, "s", "k", "default"), "default");
        ASSERT_TRUE(ini_write(path, "s", "k", "v"));
        // Reading the value back shows that the added lines were not swallowed by an unfinished
        // line or header before them.
        EXPECT_EQ(ini_read(path, "s", "k", "default"), "v");
    }
}

TEST_F(IniFile, FailedWriteReturnsFalseAndChangesNothing) {
    // Tests run as root, so a read-only folder would not stop the write: use a file as the folder.
    put("[s]\r\nk=1\r\n");
    EXPECT_FALSE(ini_write(path + "/inner.ini", "s", "k", "2"));
    EXPECT_EQ(ini_read(path + "/inner.ini", "s", "k", "d"), "d");
    EXPECT_EQ(text(), "[s]\r\nk=1\r\n");

    // A folder where the file should be is left alone.
    const QString taken = folder.filePath("taken.ini");
    ASSERT_TRUE(QDir().mkdir(taken));
    EXPECT_FALSE(ini_write(taken, "s", "k", "2"));
    EXPECT_TRUE(QFileInfo(taken).isDir());
    // Hidden files are listed too, so a temporary file left over from the failed write would show
    // up.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"vizar.ini"});
}

TEST_F(IniFile, AFullDiskLeavesTheOldFileWhole) {
    put("[s]\r\nk=1\r\n" + QString(200, u'x') + "\r\n");
    const QByteArray before = raw();
    {
        // The limit covers only this block, since the write after it has to succeed; the old file
        // is put in place before the limit starts.
        test_support::FileSizeLimit limit(100);  // the new file no longer fits
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(ini_write(path, "s", "k", "2"));
    }
    EXPECT_EQ(raw(), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"vizar.ini"});
    EXPECT_TRUE(ini_write(path, "s", "k", "3"));
    EXPECT_EQ(ini_read(path, "s", "k"), "3");
}

TEST_F(IniFile, NamesAndValuesThatWouldBreakTheFileAreRefused) {
    put("[s]\r\nk=1\r\n");
    // Each case would change meaning when read back. Key "a=b" with value v would become key a
    // with value "b=v", ";k" would turn into a comment, and a line break in the value would start
    // a section [x].
    const struct {
        QString section, key, value;
    } cases[] = {
        {"", "k", "v"},       {"s", "", "v"},      {"s", "a=b", "v"}, {"s", "k", "a\r\n[x]"},
        {"s\n", "k", "v"},    {"s", "k\r", "v"},   {"s", "[k", "v"},  {"s", ";k", "v"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ini_write(path, c.section, c.key, c.value)) << c.key.toStdString();
    }
    EXPECT_EQ(text(), "[s]\r\nk=1\r\n");
}

}  // namespace
