/*
 * Exercises the working frame file together with the table of records that says where each picture
 * lies in it. The tests open the file in a temporary program folder, add, replace or delete
 * pictures, and then compare the raw bytes with the records. Most such checks go through
 * expect_store_holds, which takes pictures in list order and requires their blocks to cover the
 * file without gaps. Many tests reorder the table first, so that list order and storage order
 * differ and a mix-up of the two shows. Others hold file names with locks, limit the file size or
 * make a chosen write fail, to see what is refused and what survives.
 */
#include "frames/store/frame_store.h"
#include "frames/store/frame_table_owner.h"
#include "platform/codecs/digest.h"
#include "platform/sys/exclusive_file.h"
#include "platform/sys/fault.h"
#include "platform/sys/paths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/file_size_limit.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <cstdint>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using frames::frame_table;
using frames::owned_frame_table;

// Built with an explicit length, so a terminating zero is not needed. Record arithmetic in the
// tests counts it as 8 bytes.
const QByteArray separator(frames::FRAME_SEPARATOR.data(),
                           static_cast<qsizetype>(frames::FRAME_SEPARATOR.size()));

// Bytes that differ from picture to picture and from position to position, so that a block
// landing in the wrong place or a shifted byte shows.
QByteArray picture(int seed, qsizetype length) {
    QByteArray bytes(length, Qt::Uninitialized);
    // The fixed 32-bit type makes the overflow below wrap in the same way on each platform. Adding
    // 1 keeps seed 0 from starting at 0.
    std::uint32_t state = 2654435761u * static_cast<std::uint32_t>(seed + 1);
    for (qsizetype i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        // The high byte is used because the low bits of such a sequence repeat quickly, which
        // could hide a block shifted by a whole period.
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// An unreadable file and an empty one both come back as an empty array, so a test that expects no
// bytes has to check separately that the file exists.
QByteArray file_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Checks the store against the pictures expected in list order: every record's bytes, the
// separator behind each, the blocks tiling the file exactly, and read_frame_picture.
void expect_store_holds(const std::vector<QByteArray>& expected) {
    // A failed ASSERT leaves only this function, and the calling test goes on. It stops here
    // because the loop below indexes the expected pictures by frame number.
    ASSERT_EQ(frame_table.count(), static_cast<int>(expected.size()));
    const QByteArray file = file_bytes(frames::frame_file_path());
    std::vector<std::pair<std::int64_t, std::int64_t>> blocks;
    for (int n = 1; n <= frame_table.count(); ++n) {
        const frames::FrameRecord& record = frame_table.at(n);
        const QByteArray& want = expected[static_cast<std::size_t>(n - 1)];
        // Length and end are asserted before any bytes are compared, because mid() quietly
        // shortens a range that runs past the end of the file.
        ASSERT_EQ(record.picture_length, want.size()) << "frame " << n;
        ASSERT_LE(record.file_offset + record.picture_length + 8, file.size()) << "frame " << n;
        EXPECT_TRUE(file.mid(record.file_offset, record.picture_length) == want) << "frame " << n;
        EXPECT_EQ(file.mid(record.file_offset + record.picture_length, 8), separator)
            << "frame " << n;
        EXPECT_TRUE(frames::read_frame_picture(n) == want) << "frame " << n;
        blocks.emplace_back(record.file_offset, record.picture_length + 8);
    }
    // Sorting by offset undoes the list order. Each block must then begin where the one before
    // ended: pictures of 300, 0 and 1234 bytes give blocks at 0, 308 and 316, ending at 1558. A
    // gap, an overlap or bytes left at the end break the chain.
    std::sort(blocks.begin(), blocks.end());
    std::int64_t end = 0;
    for (const auto& [offset, length] : blocks) {
        EXPECT_EQ(offset, end) << "blocks do not tile the file";
        end = offset + length;
    }
    EXPECT_EQ(end, file.size());
    // The length the store reports must also agree with the file as read back from disk.
    EXPECT_EQ(frames::frame_file_length(), file.size());
}

// Gives each test an empty table and a folder of its own. The working file is not opened here,
// because several tests are about the opening itself and set up the folder first.
class FrameStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        platform::set_program_folder_for_tests(folder.path());
        owned_frame_table().clear();
    }
    // The file is closed and deleted while the folder is still in place. The fault handler has to
    // go because a test may install one that refers to its own local variables, which no longer
    // exist by now.
    void TearDown() override {
        frames::close_and_delete_working_frame_file();
        owned_frame_table().clear();
        frames::set_frame_file_path_for_tests(QString());
        platform::set_fault_handler(nullptr);
        platform::set_program_folder_for_tests(QString());
    }
    QString path_of(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }

    // Adds the pictures in order (file order = list order) and returns them.
    std::vector<QByteArray> add_pictures(const std::vector<qsizetype>& lengths, int seed = 0) {
        std::vector<QByteArray> pictures;
        for (qsizetype length : lengths) {
            // Seeds count up from the first one given, so that pictures of equal length still
            // differ within one call.
            pictures.push_back(picture(seed++, length));
            // An EXPECT, since gtest's ASSERT can only be used in functions that return void.
            // Position 0 means append.
            EXPECT_TRUE(frames::add_frame_picture(pictures.back(), 0, false, 100));
        }
        return pictures;
    }

    // Deletes the folder with its contents when the fixture is destroyed, which happens after
    // TearDown.
    QTemporaryDir folder;
};

using FileSizeLimit = test_support::FileSizeLimit;

// The names are taken in order: with two held, DOvad.lz and DOvad1.lz are passed over and
// DOvad2.lz is chosen. The list of held names stops at three because no case holds more.
TEST_F(FrameStoreTest, OpenTakesTheFirstNameNoOtherCopyHolds) {
    const struct {
        int held;
        const char* chosen;
    } cases[] = {{0, "DOvad.lz"}, {1, "DOvad1.lz"}, {2, "DOvad2.lz"}, {3, "DOvad3.lz"}};
    const char* names[] = {"DOvad.lz", "DOvad1.lz", "DOvad2.lz"};
    for (const auto& c : cases) {
        // The locks belong to this pass of the loop. They are released when the vector goes out of
        // scope, so the next case starts with no name held.
        std::vector<platform::ExclusiveFile> holders(static_cast<std::size_t>(c.held));
        for (int i = 0; i < c.held; ++i) {
            ASSERT_EQ(holders[static_cast<std::size_t>(i)].open(path_of(names[i])),
                      platform::ExclusiveFile::Result::opened);
        }
        ASSERT_TRUE(frames::open_working_frame_file()) << c.held;
        EXPECT_EQ(frames::frame_file_path(), path_of(c.chosen));
        EXPECT_TRUE(frames::frame_file_open());
        // A number of 0 stands for no open file here, as the check after closing shows.
        EXPECT_NE(frames::frame_file_no(), 0);
        EXPECT_EQ(frames::frame_file_length(), 0);
        // The chosen file is now held against other copies.
        platform::ExclusiveFile other;
        EXPECT_EQ(other.open(path_of(c.chosen)), platform::ExclusiveFile::Result::held_by_other);
        frames::close_and_delete_working_frame_file();
        EXPECT_FALSE(QFile::exists(path_of(c.chosen)));
        EXPECT_EQ(frames::frame_file_no(), 0);
    }
}

TEST_F(FrameStoreTest, LeftoverFileNobodyHoldsIsReusedAndEmptied) {
    {
        // The inner block closes the file, so its 5000 bytes are on disk and nobody has it open
        // when the store looks for a name.
        QFile leftover(path_of("DOvad.lz"));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write(picture(1, 5000));
    }
    ASSERT_TRUE(frames::open_working_frame_file());
    EXPECT_EQ(frames::frame_file_path(), path_of("DOvad.lz"));
    EXPECT_EQ(QFile(path_of("DOvad.lz")).size(), 0);
}

TEST_F(FrameStoreTest, NamesThatCannotBeOpenedArePassedOverAndLeftAlone) {
    // A folder of the first name, another user's unreadable file of the second (as root, the
    // owner is what makes it not ours; otherwise its mode already keeps us out).
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("DOvad.lz")));
    {
        QFile other(path_of("DOvad1.lz"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("someone else's");
    }
    // Mode 0 keeps an ordinary user out. Root can open the file regardless, so for root the owner
    // is changed as well.
    ASSERT_EQ(::chmod(path_of("DOvad1.lz").toUtf8().constData(), 0), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path_of("DOvad1.lz").toUtf8().constData(), 12345, 12345), 0);
    }

    ASSERT_TRUE(frames::open_working_frame_file());
    EXPECT_EQ(frames::frame_file_path(), path_of("DOvad2.lz"));
    // The store must be usable under the third name, not merely opened.
    ASSERT_TRUE(frames::add_frame_picture(picture(1, 10), 0, false, 300));
    frames::close_and_delete_working_frame_file();
    EXPECT_FALSE(QFile::exists(path_of("DOvad2.lz")));
    EXPECT_TRUE(QFileInfo(path_of("DOvad.lz")).isDir());
    // Gives the owner access again so that the content can be read back. With mode 0 an ordinary
    // user would get an empty array, and the comparison would fail for the wrong reason.
    ASSERT_EQ(::chmod(path_of("DOvad1.lz").toUtf8().constData(), 0600), 0);
    EXPECT_EQ(file_bytes(path_of("DOvad1.lz")), QByteArray("someone else's"));
}

// One opening meets five leftovers: the first name is reused, the unheld DOvad3.lz is removed, and
// DOvad7.lz stays because it is held. The other two stay because their names do not fit the
// pattern, one for its leading zero and one for its extra ending.
TEST_F(FrameStoreTest, StartRemovesLeftoversNobodyHoldsAndMakesTheFilePrivate) {
    for (const char* name : {"DOvad.lz", "DOvad3.lz", "DOvad7.lz", "DOvad07.lz", "DOvad.lz.txt"}) {
        QFile leftover(path_of(name));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write("old");
        // Others may read the leftovers, so the later check for mode 0600 shows that reusing a
        // file also tightens its permissions.
        leftover.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
    platform::ExclusiveFile running_copy;
    // Locked before the store opens, since the removal of leftovers happens during that call.
    ASSERT_EQ(running_copy.open(path_of("DOvad7.lz")), platform::ExclusiveFile::Result::opened);
    ASSERT_TRUE(frames::open_working_frame_file());
    EXPECT_EQ(frames::frame_file_path(), path_of("DOvad.lz"));  // reused
    struct stat status {};
    ASSERT_EQ(::stat(path_of("DOvad.lz").toUtf8().constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777u, 0600u);
    EXPECT_FALSE(QFile::exists(path_of("DOvad3.lz")));  // a killed copy's
    EXPECT_TRUE(QFile::exists(path_of("DOvad7.lz")));   // a running copy's
    EXPECT_TRUE(QFile::exists(path_of("DOvad07.lz")));  // not a name we make
    EXPECT_TRUE(QFile::exists(path_of("DOvad.lz.txt")));
}

// Deletion must depend on this copy having opened the file, not on the path it has on record. The
// path is therefore set by hand to a file that another holder has locked.
TEST_F(FrameStoreTest, AFileThisCopyNeverOpenedIsNotDeleted) {
    platform::ExclusiveFile other_copy;
    ASSERT_EQ(other_copy.open(path_of("DOvad.lz")), platform::ExclusiveFile::Result::opened);
    // The folder does not exist, so the opening fails for all names and leaves the path empty.
    platform::set_program_folder_for_tests(path_of("missing"));
    EXPECT_FALSE(frames::open_working_frame_file());
    EXPECT_TRUE(frames::frame_file_path().isEmpty());
    frames::set_frame_file_path_for_tests(path_of("DOvad.lz"));  // as an older start-up left it
    frames::close_and_delete_working_frame_file();
    EXPECT_TRUE(QFile::exists(path_of("DOvad.lz")));
}

// With the folder missing there is no file behind the store. Each call then has to report failure
// or an empty picture, and the table must not gain a record for a picture that was never written.
TEST_F(FrameStoreTest, UnopenableFileReadsNothingAndLosesWrites) {
    platform::set_program_folder_for_tests(path_of("missing/folder"));
    EXPECT_FALSE(frames::open_working_frame_file());
    EXPECT_FALSE(frames::frame_file_open());
    EXPECT_EQ(frames::frame_file_no(), 0);
    EXPECT_FALSE(frames::add_frame_picture(picture(1, 10), 0, false, 300));
    frames::FrameRecord record;
    EXPECT_FALSE(frames::append_frame_block(picture(1, 10), record));
    EXPECT_EQ(frame_table.count(), 0);
    EXPECT_FALSE(frames::reset_frame_store());
    EXPECT_FALSE(frames::copy_working_frame_file_to(path_of("copy")));
    EXPECT_FALSE(frames::reopen_working_frame_file());
    // A record from elsewhere (a draft) reads as no picture while the file is closed.
    owned_frame_table().append(frames::FrameRecord{0, 10, 100, QString(), 0});
    // The record claims 10 bytes at offset 0, so the empty result comes from the closed file and
    // not from a missing record.
    EXPECT_TRUE(frames::read_frame_picture(1).isEmpty());
    EXPECT_FALSE(frames::replace_frame_picture(1, picture(2, 10)));
}

// A picture of no bytes still takes up a block, made of the separator alone. The file is thus 308
// + 8 + 1242 = 1558 bytes long, with records at 0, 308 and 316.
TEST_F(FrameStoreTest, AppendedPicturesLieInFileEachFollowedByTheSeparator) {
    ASSERT_TRUE(frames::open_working_frame_file());
    const std::vector<QByteArray> pictures = add_pictures({300, 0, 1234});
    QByteArray layout;
    for (const QByteArray& p : pictures) layout += p + separator;
    EXPECT_EQ(file_bytes(frames::frame_file_path()), layout);
    expect_store_holds(pictures);
    std::int64_t offset = 0;
    for (int n = 1; n <= 3; ++n) {
        const frames::FrameRecord& record = frame_table.at(n);
        EXPECT_EQ(record.file_offset, offset);
        EXPECT_EQ(record.delay_ms, 100);
        EXPECT_EQ(record.duplicate_group, 0);
        // Adding a picture fills in the key from its bytes; the caller passes none.
        EXPECT_EQ(record.picture_key, platform::digest_text(pictures[static_cast<std::size_t>(n - 1)]));
        offset += record.picture_length + 8;
    }
}

// Compares with fixed texts of 32 hex digits. A digest that changed its algorithm, its digit order
// or its letter case would no longer match keys already written as text.
TEST_F(FrameStoreTest, PictureKeyIsXxh3Of128BitsInLowerCaseHex) {
    EXPECT_EQ(platform::digest_text(QByteArray()), QStringLiteral("99aa06d3014798d86001c324468d497f"));
    EXPECT_EQ(platform::digest_text(QByteArray("abc")),
              QStringLiteral("06b05ab6733a618578af5f94892f3950"));
    EXPECT_NE(platform::digest_text(picture(1, 100)), platform::digest_text(picture(2, 100)));
}

// Only the file grows: the caller must put the record into the table itself. The block starts at
// 58, behind 50 bytes of picture and 8 of separator, and the delay set beforehand is left as it
// was.
TEST_F(FrameStoreTest, AppendFrameBlockFillsTheRecordButLeavesTheTable) {
    ASSERT_TRUE(frames::open_working_frame_file());
    add_pictures({50});
    frames::FrameRecord record;
    record.delay_ms = 77;
    const QByteArray block = picture(9, 40);
    ASSERT_TRUE(frames::append_frame_block(block, record));
    EXPECT_EQ(frame_table.count(), 1);
    EXPECT_EQ(record.file_offset, 58);
    EXPECT_EQ(record.picture_length, 40);
    EXPECT_EQ(record.delay_ms, 77);
    EXPECT_EQ(record.picture_key, platform::digest_text(block));
    EXPECT_EQ(file_bytes(frames::frame_file_path()).mid(58), block + separator);
}

// Replacing a picture by a longer, shorter or equal one, for the first, middle and last block
// in the file, while list order is the reverse of file order. The blocks are large enough that
// the tail moves in several overlapping chunks.
TEST_F(FrameStoreTest, ReplaceMovesOnlyTheBlocksStoredBehind) {
    constexpr qsizetype mib = 1 << 20;
    const std::vector<qsizetype> lengths = {1000, 5 * mib + 3, 4 * mib + 7};
    // Covers growth, shrinking and equal length for each position in the file. The extremes leave
    // a single byte of the first block (1000 - 999) and nothing at all of the last one.
    const struct {
        int file_block;  // 0-based position in the file
        qsizetype diff;
    } cases[] = {
        {0, 5},    {0, -5},       {0, 0},  {0, 5 * mib}, {0, -999}, {1, 17}, {1, -(3 * mib)},
        {1, 0},    {1, 6 * mib},  {2, 1},  {2, -7},      {2, 0},    {2, -(4 * mib + 7)},
    };
    ASSERT_TRUE(frames::open_working_frame_file());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "block " << c.file_block << " diff " << c.diff);
        // Each case starts from an empty store, so the offsets do not depend on the cases before
        // it.
        ASSERT_TRUE(frames::reset_frame_store());
        std::vector<QByteArray> expected = add_pictures(lengths);
        // List order 3, 2, 1 against file order 1, 2, 3.
        std::swap(owned_frame_table().at(1), owned_frame_table().at(3));
        std::swap(expected[0], expected[2]);
        // Turns a place in the file into a list number for the reversed list: block 0 is frame 3,
        // block 2 is frame 1.
        const int n = 3 - c.file_block;
        std::vector<std::int64_t> offsets_before;
        // Taken before the replacement, because the store rewrites the offsets in the table
        // itself.
        for (const auto& record : frame_table) offsets_before.push_back(record.file_offset);
        const QString key_before = frame_table.at(n).picture_key;

        const QByteArray replacement = picture(50 + c.file_block, lengths[c.file_block] + c.diff);
        ASSERT_TRUE(frames::replace_frame_picture(n, replacement));
        expected[static_cast<std::size_t>(n - 1)] = replacement;
        expect_store_holds(expected);
        // replace_frame_picture leaves the key alone, so the record still carries the digest of
        // the old picture. Code that compares keys afterwards has to take that into account.
        EXPECT_EQ(frame_table.at(n).picture_key, key_before);
        for (int m = 1; m <= 3; ++m) {
            const std::int64_t before = offsets_before[static_cast<std::size_t>(m - 1)];
            // Only blocks stored behind the replaced one move, by the difference in length. With
            // block 1 and a difference of 17, the third block goes from 5243899 to 5243916, while
            // the blocks at 0 and 1008 stay. List order plays no part in it.
            const std::int64_t want = before > offsets_before[static_cast<std::size_t>(n - 1)]
                                          ? before + c.diff
                                          : before;
            EXPECT_EQ(frame_table.at(m).file_offset, want) << "frame " << m;
        }
    }
    EXPECT_FALSE(frames::frame_store_broken());
}

// Positions count from 1, and 0 stands for the end. Position count + 1 appends as well, and a
// position in between moves the later records up. The bytes go to the end of the file in each
// case: the list reads c, a, b and the file a, b, c.
TEST_F(FrameStoreTest, AddFramePicturePlacesTheRecordWithTheDelayItIsGiven) {
    ASSERT_TRUE(frames::open_working_frame_file());
    const QByteArray a = picture(1, 10), b = picture(2, 20), c = picture(3, 30);
    ASSERT_TRUE(frames::add_frame_picture(a, 0, false, 0));   // position 0: appended
    ASSERT_TRUE(frames::add_frame_picture(b, 2, false, 40));  // count + 1: appended
    ASSERT_TRUE(frames::add_frame_picture(c, 1, false, -5));  // 1: at the front
    expect_store_holds({c, a, b});
    EXPECT_EQ(frame_table.at(1).delay_ms, -5);
    EXPECT_EQ(frame_table.at(2).delay_ms, 0) << "0 is a delay like any other here";
    EXPECT_EQ(frame_table.at(3).delay_ms, 40);
    EXPECT_EQ(frame_table.at(1).file_offset, 10 + 8 + 20 + 8);  // stored last, at the end

    // Telling that frames changed numbers the duplicate groups, the new frame included.
    int told = 0;
    // The listener refers to a local counter, so it has to be taken off before that counter goes
    // out of scope.
    const int listener = frames::listen_to_frames_changed([&told] { ++told; });
    ASSERT_TRUE(frames::add_frame_picture(a, 0, false, 1));
    // The third argument decides whether listeners hear of the change. Without it the picture is
    // stored silently.
    EXPECT_EQ(told, 0);
    ASSERT_TRUE(frames::add_frame_picture(a, 0, true, 1));
    frames::stop_listening_to_frames_changed(listener);
    EXPECT_EQ(told, 1);
    ASSERT_TRUE(frames::add_frame_picture(a, 0, true, 1));
    // The count stays at 1 because the listener is gone, although this call does tell of the
    // change.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(frame_table.at(5).duplicate_group, frame_table.at(2).duplicate_group);
    // Frame 4 was added without telling. It still shares a group with frame 2, so the numbering
    // goes over the whole table and not just the newest frame.
    EXPECT_EQ(frame_table.at(4).duplicate_group, frame_table.at(2).duplicate_group);
    EXPECT_NE(frame_table.at(4).duplicate_group, 0);
    EXPECT_NE(frame_table.at(1).duplicate_group, frame_table.at(2).duplicate_group);
}

TEST_F(FrameStoreTest, ResetEmptiesFileAndTable) {
    ASSERT_TRUE(frames::open_working_frame_file());
    // Resetting a store that holds nothing counts as success.
    EXPECT_TRUE(frames::reset_frame_store());  // already empty
    EXPECT_EQ(frames::frame_file_length(), 0);
    EXPECT_EQ(frame_table.count(), 0);
    add_pictures({100, 200});
    EXPECT_TRUE(frames::reset_frame_store());
    EXPECT_EQ(QFile(frames::frame_file_path()).size(), 0);
    EXPECT_EQ(frame_table.count(), 0);
    const std::vector<QByteArray> again = add_pictures({7}, 20);
    expect_store_holds(again);
    // Storage starts over at 0, so no end position from before the reset is left.
    EXPECT_EQ(frame_table.at(1).file_offset, 0);
}

// Deleting a block closes the gap in the file and corrects the offsets of the records behind it,
// but the deleted block's own record is left to the caller. The remaining pictures of 100, 300 and
// 400 bytes end up at 0, 108 and 416 in an 824-byte file.
TEST_F(FrameStoreTest, DeletingABlockShiftsTheBlocksBehindIt) {
    ASSERT_TRUE(frames::open_working_frame_file());
    std::vector<QByteArray> expected = add_pictures({100, 5 << 20, 300, 400});
    std::swap(owned_frame_table().at(1), owned_frame_table().at(4));
    std::swap(expected[0], expected[3]);
    // Delete the block stored second (frame 2 in the list too).
    const frames::FrameRecord victim = frame_table.at(2);
    // The separator belongs to the block, hence the 8 added to the picture's length. The values
    // come from a copy of the record, so changes to the table cannot alter them.
    ASSERT_TRUE(frames::delete_frame_block(victim.file_offset, victim.picture_length + 8));
    owned_frame_table().remove(2);
    expected.erase(expected.begin() + 1);
    expect_store_holds(expected);
    // A range that runs past the end or begins before the file is refused, and the check below
    // shows that nothing moved.
    EXPECT_FALSE(frames::delete_frame_block(0, frames::frame_file_length() + 1));
    EXPECT_FALSE(frames::delete_frame_block(-1, 2));
    expect_store_holds(expected);
}

TEST_F(FrameStoreTest, FullDiskChangesNothing) {
    ASSERT_TRUE(frames::open_working_frame_file());
    const std::vector<QByteArray> pictures = add_pictures({1000, 2000, 3000});
    const std::int64_t length = frames::frame_file_length();
    {
        // The file is 1008 + 2008 + 3008 = 6024 bytes long, so the limit lies at 6124. An append
        // of 1008 bytes starts and then breaks off, and growing frame 1 to 1200 bytes would need
        // 6224.
        const FileSizeLimit limit(length + 100);
        // The write gets 100 bytes in before the limit: the partial block must go.
        EXPECT_FALSE(frames::add_frame_picture(picture(7, 1000), 0, false, 300));
        // The length must be back to what it was. A partial block left behind would end up in
        // front of the next append, and the blocks would no longer tile the file.
        EXPECT_EQ(frames::frame_file_length(), length);
        frames::FrameRecord record;
        EXPECT_FALSE(frames::append_frame_block(picture(7, 1000), record));
        EXPECT_EQ(frames::frame_file_length(), length);
        // Growing the first picture past the limit is refused before anything moves.
        EXPECT_FALSE(frames::replace_frame_picture(1, picture(8, 1200)));
        expect_store_holds(pictures);
        EXPECT_FALSE(frames::frame_store_broken());
        // What fits still works.
        const QByteArray small = picture(9, 50);
        // 58 bytes bring the file to 6082, still under the limit, which shows that the earlier
        // refusals left the store usable.
        EXPECT_TRUE(frames::add_frame_picture(small, 0, false, 300));
        expect_store_holds({pictures[0], pictures[1], pictures[2], small});
    }
    // Outside the inner block the limit is lifted again, so a picture that was too large before
    // now fits.
    EXPECT_TRUE(frames::add_frame_picture(picture(10, 5000), 0, false, 300));
    EXPECT_EQ(frame_table.count(), 5);
}

// A disk that fails a write partway. Where nothing stored had moved yet, the store is as it
// was; once blocks were moving, it is marked broken and refuses writes until it is emptied.
TEST_F(FrameStoreTest, FailingWriteRestoresOrRefusesFurtherWrites) {
    constexpr qsizetype mib = 1 << 20;
    const std::vector<qsizetype> lengths = {1000, 5 * mib + 3, 4 * mib + 7};
    // failing_write counts the writes from the moment the switch is set, 1 being the next one. The
    // breaks field says whether stored blocks were already moving then: an append or an overwrite
    // of equal length can be undone, the other cases cannot.
    const struct {
        const char* what;
        int failing_write;
        bool breaks;
        std::function<bool()> call;
    } cases[] = {
        {"append", 1, false, [] { return frames::add_frame_picture(picture(60, 5000), 0, false, 300); }},
        {"replace, same length", 1, false,
         [] { return frames::replace_frame_picture(2, picture(61, 1000)); }},
        {"replace, longer, first chunk", 1, true,
         [] { return frames::replace_frame_picture(2, picture(62, 3000)); }},
        {"replace, longer, later chunk", 2, true,
         [] { return frames::replace_frame_picture(2, picture(62, 3000)); }},
        {"replace, shorter", 2, true,
         [] { return frames::replace_frame_picture(2, picture(63, 10)); }},
        {"delete", 2, true, [] { return frames::delete_frame_block(0, 1008); }},
    };
    ASSERT_TRUE(frames::open_working_frame_file());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(frames::reset_frame_store());
        std::vector<QByteArray> expected = add_pictures(lengths);
        std::swap(owned_frame_table().at(1), owned_frame_table().at(2));  // frame 2 is stored first
        // The expected pictures follow the swap in the table. Frame 2 is now the 1000-byte picture
        // at the front of the file, so a change of its length has to move more than 9 MiB behind
        // it.
        std::swap(expected[0], expected[1]);
        frames::fail_frame_file_write_for_tests(c.failing_write);
        EXPECT_FALSE(c.call());
        // Switched off before the checks, so that the refusals further down come from the broken
        // state and not from another failing write.
        frames::fail_frame_file_write_for_tests(0);
        EXPECT_EQ(frames::frame_store_broken(), c.breaks);
        if (!c.breaks) {
            // For the overwrite of equal length this means that the old bytes were put back, since
            // the failing write may already have replaced part of them.
            expect_store_holds(expected);
            continue;
        }
        // Measured after the failure, since a move that broke off may have left the file at
        // another length. From here on it must not change.
        const std::int64_t length = frames::frame_file_length();
        EXPECT_FALSE(frames::add_frame_picture(picture(64, 10), 0, false, 300));
        EXPECT_FALSE(frames::replace_frame_picture(1, picture(65, 10)));
        EXPECT_FALSE(frames::delete_frame_block(0, 8));
        EXPECT_EQ(frames::frame_file_length(), length);
        EXPECT_EQ(frame_table.count(), 3);
        // Emptying the store is the way out of the broken state: no stored bytes remain whose
        // place could be in doubt, and writing is allowed again.
        ASSERT_TRUE(frames::reset_frame_store());
        EXPECT_FALSE(frames::frame_store_broken());
        const std::vector<QByteArray> fresh = add_pictures({20}, 70);
        expect_store_holds(fresh);
    }
    // A copy that fails leaves no half-written target behind.
    frames::fail_frame_file_write_for_tests(1);
    EXPECT_FALSE(frames::copy_working_frame_file_to(path_of("copy.bin")));
    frames::fail_frame_file_write_for_tests(0);
    EXPECT_FALSE(QFile::exists(path_of("copy.bin")));
}

// With two frames stored, reading, replacing and removing accept 1 and 2, and inserting accepts 3
// as well. Each case lies just outside its range.
TEST_F(FrameStoreTest, BadFrameNumberRaisesTheFaultAndChangesNothing) {
    ASSERT_TRUE(frames::open_working_frame_file());
    const std::vector<QByteArray> pictures = add_pictures({10, 20});
    std::vector<int> codes;
    // The handler only records the code and returns, so the calls must go on to give a harmless
    // result after raising the fault.
    platform::set_fault_handler([&codes](int code, const QString&) { codes.push_back(code); });
    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"read 0", [] { EXPECT_TRUE(frames::read_frame_picture(0).isEmpty()); }},
        {"read count+1", [] { EXPECT_TRUE(frames::read_frame_picture(3).isEmpty()); }},
        {"replace -1", [] { EXPECT_FALSE(frames::replace_frame_picture(-1, "x")); }},
        {"replace count+1", [] { EXPECT_FALSE(frames::replace_frame_picture(3, "x")); }},
        {"add at count+2", [] { EXPECT_FALSE(frames::add_frame_picture("x", 4, false, 300)); }},
        {"at 0", [] { EXPECT_EQ(frame_table.at(0).picture_length, 0); }},
        {"insert count+2", [] { owned_frame_table().insert(4, frames::FrameRecord{}); }},
        {"remove count+1", [] { owned_frame_table().remove(3); }},
    };
    for (const auto& c : cases) {
        codes.clear();
        c.call();
        // Comparing with a list of one code also catches a call that raises the fault twice or not
        // at all.
        EXPECT_EQ(codes, std::vector<int>{platform::fault_index_out_of_range}) << c.what;
    }
    // The scratch record handed out after a fault does not remember writes.
    owned_frame_table().at(9).picture_length = 55;
    // Had the 55 been kept, a later bad index would read a made-up length. The access must also
    // leave the real frames untouched.
    EXPECT_EQ(frame_table.at(9).picture_length, 0);
    expect_store_holds(pictures);
}

TEST_F(FrameStoreTest, CopyOutKeepsTheLockAndTheStoreWorking) {
    ASSERT_TRUE(frames::open_working_frame_file());
    std::vector<QByteArray> expected = add_pictures({100, 200});
    const QString target = path_of("draft.bin");
    ASSERT_TRUE(frames::copy_working_frame_file_to(target));
    EXPECT_EQ(file_bytes(target), file_bytes(frames::frame_file_path()));
    EXPECT_TRUE(frames::frame_file_open());
    platform::ExclusiveFile other;
    // Opening and closing a file elsewhere can cost a process its lock on some lock types, so the
    // lock is tested again after the copy.
    EXPECT_EQ(other.open(frames::frame_file_path()), platform::ExclusiveFile::Result::held_by_other);

    expected.push_back(picture(5, 30));
    ASSERT_TRUE(frames::add_frame_picture(expected.back(), 0, false, 300));
    expected[0] = picture(6, 150);
    // Frame 1 grows from 100 to 150 bytes, so the two blocks behind it move by 50. Copying has
    // therefore not disturbed the position or the write access the store works with.
    ASSERT_TRUE(frames::replace_frame_picture(1, expected[0]));
    expect_store_holds(expected);
    // The target's folder does not exist, so there is nowhere to write the copy, and the call
    // reports failure.
    EXPECT_FALSE(frames::copy_working_frame_file_to(path_of("missing/draft.bin")));
}

TEST_F(FrameStoreTest, ReopenAfterCloseTakesTheLockAgain) {
    ASSERT_TRUE(frames::open_working_frame_file());
    const QString path = frames::frame_file_path();
    frames::close_and_delete_working_frame_file();
    EXPECT_FALSE(QFile::exists(path));
    // The path is still known after closing, and the file is made anew under the same name
    // although it had been deleted.
    ASSERT_TRUE(frames::reopen_working_frame_file());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_NE(frames::frame_file_no(), 0);
    platform::ExclusiveFile other;
    EXPECT_EQ(other.open(path), platform::ExclusiveFile::Result::held_by_other);
    // A second call with the file open succeeds without replacing it.
    EXPECT_TRUE(frames::reopen_working_frame_file());  // already open: kept
    const std::vector<QByteArray> pictures = add_pictures({64});
    // The first block must start at 0, so the reopened file has to begin empty.
    expect_store_holds(pictures);
}

}  // namespace
