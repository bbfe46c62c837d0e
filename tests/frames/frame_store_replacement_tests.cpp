/*
 * Puts the frame store through whole-file replacement: new frames are gathered in a second file,
 * and a commit swaps that file and its records in together. Each test starts from three stored
 * frames whose file bytes, table rows and descriptor number SetUp keeps as the reference. A test
 * then commits and checks the new layout, or makes a step fail and compares the store with that
 * reference. Replacement objects mostly live in an inner block, so that their destructors have run
 * before the folder is listed. The suite runs twice, with the second file unnamed and named.
 */
#include "frames/store/frame_store_replacement.h"

#include "frames/store/frame_store.h"
#include "frames/store/frame_table_owner.h"
#include "frames_test_support.h"
#include "platform/codecs/digest.h"
#include "platform/sys/exclusive_file.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <vector>

namespace {

using frames::FrameStoreReplacement;
using frames::frame_table;
using frames::owned_frame_table;
using frames_test::file_bytes;

// The length is passed explicitly, so the bytes need no terminating zero. The tests count on 8
// bytes here when they work out offsets.
const QByteArray separator(frames::FRAME_SEPARATOR.data(),
                           static_cast<qsizetype>(frames::FRAME_SEPARATOR.size()));

// The same seed and length give the same bytes again, so a test can rebuild a picture later
// instead of keeping it. A shorter length with the same seed gives a prefix of the longer one.
QByteArray bytes_of(int seed, qsizetype length) {
    QByteArray bytes(length, Qt::Uninitialized);
    // Unsigned arithmetic wraps on overflow, which the steps below rely on. Adding 1 keeps seed 0
    // from starting with a state of 0.
    unsigned state = 2654435761u * static_cast<unsigned>(seed + 1);
    for (qsizetype i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte of the state, because the low bits of such a sequence repeat after a
        // short period.
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Plain copy of the record fields that are compared before and after. The duplicate group is not
// among them, so equal rows say nothing about it.
struct TableRow {
    std::int64_t offset;
    std::int64_t length;
    int delay;
    QString key;
};

// Copies the values out, so the rows stay as they were whatever later happens to the table.
std::vector<TableRow> table_rows() {
    std::vector<TableRow> rows;
    for (const frames::FrameRecord& r : frame_table)
        rows.push_back({r.file_offset, r.picture_length, r.delay_ms, r.picture_key});
    return rows;
}

// Lies in the same namespace as TableRow so that comparing two vectors of rows finds it by
// argument-dependent lookup.
bool operator==(const TableRow& a, const TableRow& b) {
    return a.offset == b.offset && a.length == b.length && a.delay == b.delay && a.key == b.key;
}

// Run with the second file unnamed (false) and, as on file systems that cannot, named (true).
class FrameStoreReplacementTest : public frames_test::WorkingFrameFileTest,
                                  public ::testing::WithParamInterface<bool> {
protected:
    // The naming mode is set before the base class sets up, so it already holds when the test body
    // creates its first replacement.
    void SetUp() override {
        FrameStoreReplacement::name_second_files_for_tests(GetParam());
        WorkingFrameFileTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the store is used.
        if (HasFatalFailure()) return;
        // Frames already there, stored in another order than listed.
        for (int i = 0; i < 3; ++i) {
            // Lengths are 1000, 1100 and 1200 with delays 50, 51 and 52. With separators the
            // blocks start at 0, 1008 and 2116, and the file is 3324 bytes long.
            ASSERT_TRUE(frames::add_frame_picture(bytes_of(i, 1000 + i * 100), 0, false, 50 + i));
        }
        // Held by value, since the record is removed from the table before it is appended again.
        // Afterwards the list offsets read 1008, 2116, 0: frame 3 is the picture stored first.
        frames::FrameRecord first = frame_table.at(1);
        owned_frame_table().remove(1);
        owned_frame_table().append(first);
        old_file = file_bytes(frames::frame_file_path());
        old_rows = table_rows();
        old_fd = frames::frame_file_no();
    }

    // Both switches outlive a single test, and gtest runs TearDown even when a test stopped at a
    // failed assertion. Without the resets the next test would start with a failing write or the
    // wrong naming mode.
    void TearDown() override {
        frames::fail_frame_file_write_for_tests(0);
        FrameStoreReplacement::name_second_files_for_tests(false);
        WorkingFrameFileTest::TearDown();
    }

    // Looks at the store from four sides: the bytes under the file's name, the table, the
    // descriptor number, and a picture read through the store itself. Frame 3 is the 1000-byte
    // picture because SetUp moved its record to the end.
    void expect_store_unchanged() {
        EXPECT_EQ(file_bytes(frames::frame_file_path()), old_file);
        EXPECT_TRUE(table_rows() == old_rows);
        EXPECT_EQ(frames::frame_file_no(), old_fd);
        EXPECT_TRUE(frames::read_frame_picture(3) == bytes_of(0, 1000));
    }

    // Every file in the program folder, hidden ones included.
    QStringList folder_files() const {
        // Qt leaves hidden files out unless asked, and the second files' names begin with a dot.
        // Without the flag a leftover would go unnoticed.
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // Reference state, taken at the end of SetUp, that expect_store_unchanged compares with.
    QByteArray old_file;
    std::vector<TableRow> old_rows;
    int old_fd = 0;
};

TEST_P(FrameStoreReplacementTest, CommitSwapsInFileAndTableAtOnceKeepingTheLock) {
    // The middle picture is empty, so its block is the separator alone. The blocks therefore start
    // at 0, 708 and 716, and the file ends at 5724.
    const std::vector<QByteArray> pictures = {bytes_of(10, 700), bytes_of(11, 0), bytes_of(12, 5000)};
    const std::vector<int> delays = {70, 0, 1230};
    {
        FrameStoreReplacement replacement;
        ASSERT_TRUE(replacement.ok());
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            ASSERT_TRUE(replacement.add(pictures[i], delays[i]));
            // Nothing shows before the commit.
            expect_store_unchanged();
        }
        EXPECT_EQ(replacement.count(), 3);
        // In the named mode the second file does appear in the folder before the commit, so the
        // check holds for the unnamed mode only.
        if (!GetParam()) {
            EXPECT_EQ(folder_files(), QStringList{QStringLiteral("DOvad.lz")});  // no name yet
        }
        ASSERT_TRUE(replacement.commit());
        // A successful commit uses the object up: it reports not ok from then on and takes no more
        // frames.
        EXPECT_FALSE(replacement.ok());
        EXPECT_FALSE(replacement.add(pictures[0], 1));  // spent
    }
    QByteArray layout;
    for (const QByteArray& p : pictures) layout += p + separator;
    EXPECT_EQ(file_bytes(frames::frame_file_path()), layout);
    ASSERT_EQ(frame_table.count(), 3);
    std::int64_t offset = 0;
    for (int n = 1; n <= 3; ++n) {
        const frames::FrameRecord& record = frame_table.at(n);
        const QByteArray& want = pictures[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(record.file_offset, offset);
        EXPECT_EQ(record.picture_length, want.size());
        EXPECT_EQ(record.delay_ms, delays[static_cast<std::size_t>(n - 1)]);
        EXPECT_EQ(record.picture_key, platform::digest_text(want));
        EXPECT_EQ(record.duplicate_group, 0);
        EXPECT_TRUE(frames::read_frame_picture(n) == want);
        offset += want.size() + 8;
    }
    // The same descriptor, still locked against other copies, private, and still writable.
    EXPECT_EQ(frames::frame_file_no(), old_fd);
    // The second open comes from the same process and is still refused, so no child process is
    // needed to show that the lock holds on the swapped-in file.
    platform::ExclusiveFile other;
    EXPECT_EQ(other.open(frames::frame_file_path()), platform::ExclusiveFile::Result::held_by_other);
    struct stat status {};
    // Asks by name, not by descriptor, so it sees the mode of the file that now carries the name.
    // The mask leaves only the permission bits: read and write for the owner.
    ASSERT_EQ(::stat(QFile::encodeName(frames::frame_file_path()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777u, 0600u);
    EXPECT_EQ(folder_files(), QStringList{QStringLiteral("DOvad.lz")});
    // An append after the commit has to land at 5724, right behind the third block. An end
    // position kept from the old file would put it elsewhere.
    ASSERT_TRUE(frames::add_frame_picture(bytes_of(13, 40), 0, false, 9));
    EXPECT_TRUE(frames::read_frame_picture(4) == bytes_of(13, 40));
    EXPECT_EQ(file_bytes(frames::frame_file_path()), layout + bytes_of(13, 40) + separator);
}

// Blocks copied as another frame file holds them, in pieces that do not follow the blocks,
// listed in another order than stored, with the keys the caller gives.
TEST_P(FrameStoreReplacementTest, CopiedBlocksAreListedInAnyOrder) {
    const std::vector<QByteArray> pictures = {bytes_of(10, 700), bytes_of(11, 0), bytes_of(12, 5000)};
    QByteArray blocks;
    for (const QByteArray& p : pictures) blocks += p + separator;
    const std::vector<std::int64_t> offsets = {0, 708, 716};
    {
        FrameStoreReplacement replacement;
        ASSERT_TRUE(replacement.ok());
        // The 5724 bytes go in as five pieces of 999 and a last one of 729, which is why the
        // length is capped. The first piece already ends inside the third block, so pieces and
        // blocks share no boundaries.
        for (qsizetype at = 0; at < blocks.size(); at += 999) {
            ASSERT_TRUE(replacement.append_blocks(QByteArrayView(blocks).sliced(at, std::min<qsizetype>(999, blocks.size() - at))));
        }
        // Lists the blocks stored third, first and second, with delays -3, -5 and -4. The keys are
        // no digests, so finding them in the table later shows that they were taken as given.
        for (std::size_t i : {2, 0, 1}) {
            ASSERT_TRUE(replacement.add_block(offsets[i], pictures[i].size(), int(i) - 5, QStringLiteral("key %1").arg(i)));
        }
        expect_store_unchanged();
        ASSERT_TRUE(replacement.commit());
    }
    // The old file is let go of on a thread of its own.
    FrameStoreReplacement::wait_for_old_files();
    EXPECT_EQ(file_bytes(frames::frame_file_path()), blocks);
    EXPECT_EQ(frames::frame_file_no(), old_fd);
    EXPECT_EQ(folder_files(), QStringList{QStringLiteral("DOvad.lz")});
    ASSERT_EQ(frame_table.count(), 3);
    int n = 1;
    for (std::size_t i : {2, 0, 1}) {
        EXPECT_EQ(frame_table.at(n).file_offset, offsets[i]) << n;
        EXPECT_EQ(frame_table.at(n).delay_ms, int(i) - 5) << n;
        EXPECT_EQ(frame_table.at(n).picture_key, QStringLiteral("key %1").arg(i)) << n;
        EXPECT_TRUE(frames::read_frame_picture(n) == pictures[i]) << n;
        ++n;
    }
    ASSERT_TRUE(frames::add_frame_picture(bytes_of(13, 40), 0, false, 9));
    EXPECT_EQ(file_bytes(frames::frame_file_path()), blocks + bytes_of(13, 40) + separator);
}

TEST_P(FrameStoreReplacementTest, AnyFailureLeavesFileAndTableAsTheyWere) {
    const struct Case {
        const char* name;
        // The result has to be false in each case; the loop below expects it. A case that never
        // commits returns false itself.
        std::function<bool(FrameStoreReplacement&)> run;  // what commit() reported, if called
    } cases[] = {
        {"a write fails halfway through the third frame",
         [](FrameStoreReplacement& r) {
             frames::fail_frame_file_write_for_tests(3);
             bool all = true;
             // The add stands first in the expression so that it is still called after one has
             // failed. Written the other way round, the frames after the failure would be skipped.
             for (int i = 0; i < 5; ++i) all = r.add(bytes_of(20 + i, 3000), 10) && all;
             // Writes work again before the commit, so its refusal has to come from the
             // replacement remembering the failed add.
             frames::fail_frame_file_write_for_tests(0);
             EXPECT_FALSE(all);
             return r.commit();
         }},
        {"the disk fills up",
         [this](FrameStoreReplacement& r) {
             // The limit applies to each file by its size: 3324 + 7000 = 10324 bytes. Three blocks
             // of 3008 reach 9024, and the fourth would end at 12032. The limit is still in force
             // during the commit.
             frames_test::FileSizeLimit limit(static_cast<rlim_t>(old_file.size() + 7000));
             EXPECT_TRUE(limit.ok());
             bool all = true;
             for (int i = 0; i < 5; ++i) all = r.add(bytes_of(30 + i, 3000), 10) && all;
             EXPECT_FALSE(all);
             return r.commit();
         }},
        {"dropped without commit",
         [](FrameStoreReplacement& r) {
             EXPECT_TRUE(r.add(bytes_of(40, 100), 1));
             return false;
         }},
        {"a copied block without its separator behind it",
         [](FrameStoreReplacement& r) {
             // The 108 bytes are as many as the block needs, and only the last byte of the
             // separator differs. The refusal thus comes from comparing bytes, not from the
             // length.
             EXPECT_TRUE(r.append_blocks(bytes_of(41, 100) + separator.left(7) + "x"));
             EXPECT_FALSE(r.add_block(0, 100, 1, QStringLiteral("k")));
             return r.commit();
         }},
        {"a copied block past what was written",
         [](FrameStoreReplacement& r) {
             EXPECT_TRUE(r.append_blocks(bytes_of(42, 100) + separator));
             // Only 108 bytes were written, while a picture of 101 bytes and its separator would
             // need 109.
             EXPECT_FALSE(r.add_block(0, 101, 1, QStringLiteral("k")));
             return r.commit();
         }},
        {"a copied block left unlisted",
         [](FrameStoreReplacement& r) {
             EXPECT_TRUE(r.append_blocks(bytes_of(43, 100) + separator + bytes_of(44, 50) + separator));
             // The second block, at 108, is listed properly, but bytes 0 to 107 belong to no
             // record. It is the commit that refuses, not add_block.
             EXPECT_TRUE(r.add_block(108, 50, 1, QStringLiteral("k")));
             return r.commit();
         }},
        {"a copied block listed twice",
         [](FrameStoreReplacement& r) {
             EXPECT_TRUE(r.append_blocks(bytes_of(45, 100) + separator));
             EXPECT_TRUE(r.add_block(0, 100, 1, QStringLiteral("k")));
             // Listing the block again is accepted here; the overlap only makes the commit fail.
             EXPECT_TRUE(r.add_block(0, 100, 2, QStringLiteral("k")));
             return r.commit();
         }},
        {"naming the new file fails",
         [](FrameStoreReplacement& r) {
             EXPECT_TRUE(r.add(bytes_of(50, 100), 1));
             FrameStoreReplacement::fail_next_commit_for_tests();
             return r.commit();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The replacement must be destroyed before the checks below, since the folder listing
            // also covers what its destructor cleans up.
            FrameStoreReplacement replacement;
            ASSERT_TRUE(replacement.ok());
            EXPECT_FALSE(c.run(replacement));
        }
        expect_store_unchanged();
        EXPECT_EQ(folder_files(), QStringList{QStringLiteral("DOvad.lz")});
        platform::ExclusiveFile other;
        EXPECT_EQ(other.open(frames::frame_file_path()), platform::ExclusiveFile::Result::held_by_other);
    }
    // The store still works as before.
    ASSERT_TRUE(frames::add_frame_picture(bytes_of(60, 10), 0, false, 1));
    EXPECT_EQ(file_bytes(frames::frame_file_path()), old_file + bytes_of(60, 10) + separator);
}

TEST_P(FrameStoreReplacementTest, WithoutAWorkingFileNothingIsReplaced) {
    frames::close_and_delete_working_frame_file();
    FrameStoreReplacement replacement;
    EXPECT_FALSE(replacement.ok());
    EXPECT_FALSE(replacement.add(bytes_of(1, 10), 1));
    EXPECT_FALSE(replacement.commit());
    // Closing the working file leaves the table alone, so the rows must still be those from SetUp
    // after the refused calls.
    EXPECT_TRUE(table_rows() == old_rows);
}

TEST_P(FrameStoreReplacementTest, StaleSecondFilesGoUnlessARunningCopyHoldsThem) {
    // The endings 1a2b and ff consist of hexadecimal digits and xyz does not, which is all that
    // sets the unrelated name apart from the stale one.
    const QString stale = folder.filePath(QStringLiteral(".DOvad.lz.new-1a2b"));
    const QString held = folder.filePath(QStringLiteral(".DOvad3.lz.new-ff"));
    const QString unrelated = folder.filePath(QStringLiteral(".DOvad.lz.new-xyz"));
    for (const QString& path : {stale, held, unrelated}) ASSERT_TRUE(frames_test::write_file(path, "x"));
    // Has to stay alive across the removal call, since its lock is the only thing that keeps the
    // held file from going.
    platform::ExclusiveFile holder;
    ASSERT_EQ(holder.open(held), platform::ExclusiveFile::Result::opened);
    frames::remove_stale_replacement_files(folder.path());
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(held));
    EXPECT_TRUE(QFile::exists(unrelated));
    EXPECT_TRUE(QFile::exists(frames::frame_file_path()));
}

INSTANTIATE_TEST_SUITE_P(SecondFile, FrameStoreReplacementTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Puts a readable word in the test name in place of the parameter's
                             // index.
                             return info.param ? "Named" : "Unnamed";
                         });

}  // namespace
