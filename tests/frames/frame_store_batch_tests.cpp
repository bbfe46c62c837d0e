// The frame store's batch calls: rewriting and deleting sets of frames in one pass, all or
// nothing, with the new pictures' keys.
#include "frames/frames_test_support.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_store_batch.h"
#include "frames/store/frame_table.h"
#include "frames/store/frame_table_owner.h"
#include "platform/codecs/digest.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using frames::frame_table;
using frames::owned_frame_table;

QByteArray picture(int seed, qsizetype length) { return frames_test::patterned_bytes(seed, length); }

struct Snapshot {
    QByteArray file;
    std::vector<frames::FrameRecord> records;
};

bool same_records(const std::vector<frames::FrameRecord>& a, const std::vector<frames::FrameRecord>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.file_offset == y.file_offset && x.picture_length == y.picture_length &&
               x.delay_ms == y.delay_ms && x.picture_key == y.picture_key &&
               x.duplicate_group == y.duplicate_group;
    });
}

class FrameStoreBatchTest : public frames_test::WorkingFrameFileTest {
protected:
    // Stores pictures of the given lengths, with delays 10, 11, ...
    void add_pictures(const std::vector<int>& lengths) {
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            stored.push_back(picture(int(i), lengths[i]));
            ASSERT_TRUE(frames::add_frame_picture(stored.back(), 0, false, 10 + int(i)));
        }
    }

    Snapshot snapshot() const {
        return {frames_test::file_bytes(frames::frame_file_path()),
                std::vector<frames::FrameRecord>(frame_table.begin(), frame_table.end())};
    }

    // Every record's picture read back by its offset, the separator behind it, the blocks
    // tiling the file and each key the digest of its picture.
    void expect_frames(const std::vector<QByteArray>& expected) {
        ASSERT_EQ(frame_table.count(), int(expected.size()));
        const QByteArray file = frames_test::file_bytes(frames::frame_file_path());
        std::vector<std::pair<std::int64_t, std::int64_t>> blocks;
        for (int n = 1; n <= frame_table.count(); ++n) {
            const frames::FrameRecord& record = frame_table.at(n);
            const QByteArray& want = expected[std::size_t(n - 1)];
            EXPECT_TRUE(file.mid(record.file_offset, record.picture_length) == want) << "frame " << n;
            EXPECT_EQ(file.mid(record.file_offset + record.picture_length, 8), QByteArray("#!%^&$!*"));
            EXPECT_EQ(record.picture_key, platform::digest_text(want)) << "frame " << n;
            blocks.emplace_back(record.file_offset, record.picture_length + 8);
        }
        std::sort(blocks.begin(), blocks.end());
        std::int64_t end = 0;
        for (const auto& [offset, length] : blocks) {
            EXPECT_EQ(offset, end);
            end = offset + length;
        }
        EXPECT_EQ(end, file.size());
        // The side file went with the swap.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("DOvad.lz")});
    }

    std::vector<QByteArray> stored;
};

TEST_F(FrameStoreBatchTest, DeletesRowsOneAndThreeAfterAMove) {
    add_pictures({30, 5, 0, 44, 17});
    std::swap(owned_frame_table().at(1), owned_frame_table().at(2));  // list order 2 1 3 4 5
    ASSERT_TRUE(frames::delete_frames({1, 3}));
    expect_frames({stored[0], stored[3], stored[4]});
    EXPECT_EQ(frame_table.at(1).delay_ms, 10);
    EXPECT_EQ(frame_table.at(2).delay_ms, 13);
    EXPECT_TRUE(frames::delete_frames({}));
    ASSERT_TRUE(frames::delete_frames({3, 2, 1, 2}));
    expect_frames({});
    EXPECT_EQ(frames::frame_file_length(), 0);
}

TEST_F(FrameStoreBatchTest, RewritesInStorageOrderWithNewKeysAndKeepsTheListOrder) {
    add_pictures({30, 5, 12, 44});
    std::reverse(owned_frame_table().begin(), owned_frame_table().end());  // list order 4 3 2 1
    std::vector<int> asked;
    const QByteArray longer = picture(50, 90);
    const QByteArray shorter = picture(51, 2);
    ASSERT_TRUE(frames::rewrite_frames({3, 1}, [&](int n, const QByteArray& old, QByteArray& out) {
        asked.push_back(n);
        EXPECT_TRUE(old == (n == 1 ? stored[3] : stored[1]));
        out = n == 1 ? longer : shorter;
        return true;
    }));
    // Storage order: list frame 3 holds the second picture stored, list frame 1 the fourth.
    EXPECT_EQ(asked, (std::vector<int>{3, 1}));
    expect_frames({longer, stored[2], shorter, stored[0]});
    EXPECT_EQ(frame_table.at(1).delay_ms, 13);
    EXPECT_EQ(frame_table.at(3).delay_ms, 11);
    // The rewritten frame's key is new, so it is no longer a repeat of its old picture.
    EXPECT_NE(frame_table.at(3).picture_key, platform::digest_text(stored[1]));
}

TEST_F(FrameStoreBatchTest, PicturesOfTheSameLengthAreWrittenInPlaceAllOrNothing) {
    add_pictures({3000, 20, 5000, 0, 700});
    std::swap(owned_frame_table().at(2), owned_frame_table().at(5));
    const Snapshot before = snapshot();
    const frames::FramePictureMaker inverted = [](int, const QByteArray& old, QByteArray& out) {
        out = old;
        for (char& c : out) c = static_cast<char>(~c);
        return true;
    };
    // Then the same with the last frame in storage order coming out longer: the frames already
    // written in place go into the replacement as they now stand.
    const frames::FramePictureMaker last_longer = [&](int n, const QByteArray& old, QByteArray& out) {
        inverted(n, old, out);
        if (n == 2) out += "longer";
        return true;
    };
    for (const bool longer : {false, true}) {
        for (int failing = 1; failing <= 12; ++failing) {
            frames::fail_frame_file_write_for_tests(failing);
            const bool done = frames::rewrite_frames({1, 2, 3, 5}, longer ? last_longer : inverted);
            frames::fail_frame_file_write_for_tests(0);
            if (done) break;
            EXPECT_TRUE(snapshot().file == before.file) << "write " << failing;
            EXPECT_TRUE(same_records(snapshot().records, before.records)) << "write " << failing;
            EXPECT_FALSE(frames::frame_store_broken());
        }
        auto expected = [&](int i, bool longer) {
            QByteArray bytes = stored[std::size_t(i)];
            for (char& c : bytes) c = static_cast<char>(~c);
            if (longer) bytes += "longer";
            return bytes;
        };
        expect_frames({expected(0, false), expected(4, longer), expected(2, false), stored[3], expected(1, false)});
        if (!longer) {
            // In place: the file kept its length and nothing else was written.
            EXPECT_EQ(frames_test::file_bytes(frames::frame_file_path()).size(), before.file.size());
        }
        ASSERT_TRUE(frames::reset_frame_store());
        stored.clear();
        add_pictures({3000, 20, 5000, 0, 700});
        std::swap(owned_frame_table().at(2), owned_frame_table().at(5));
    }
}

TEST_F(FrameStoreBatchTest, ReplaceStoresTheNewKey) {
    add_pictures({10, 10});
    const QByteArray edited = picture(9, 20);
    ASSERT_TRUE(frames::replace_frame_picture_with_key(1, edited));
    expect_frames({edited, stored[1]});
}

TEST_F(FrameStoreBatchTest, AFailureAnywhereLeavesFileAndTableAsTheyWere) {
    add_pictures({3000, 20, 5000, 0, 700});
    std::swap(owned_frame_table().at(2), owned_frame_table().at(5));
    const Snapshot before = snapshot();
    const auto grow = [](int, const QByteArray& old, QByteArray& out) {
        out = old + old;
        return true;
    };
    const struct {
        const char* what;
        std::function<bool()> call;
    } calls[] = {
        {"delete", [] { return frames::delete_frames({1, 3}); }},
        {"rewrite", [&] { return frames::rewrite_frames({1, 2, 3, 4, 5}, grow); }},
    };
    for (const auto& call : calls) {
        // Every write of the batch in turn fails halfway.
        for (int failing = 1; failing <= 12; ++failing) {
            frames::fail_frame_file_write_for_tests(failing);
            const bool done = call.call();
            frames::fail_frame_file_write_for_tests(0);
            if (done) break;  // the batch has fewer writes than that
            const Snapshot after = snapshot();
            EXPECT_TRUE(after.file == before.file) << call.what << " write " << failing;
            EXPECT_TRUE(same_records(after.records, before.records)) << call.what << " write " << failing;
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
            EXPECT_FALSE(frames::frame_store_broken());
        }
        // Put back for the next call.
        ASSERT_TRUE(frames::reset_frame_store());
        stored.clear();
        add_pictures({3000, 20, 5000, 0, 700});
        std::swap(owned_frame_table().at(2), owned_frame_table().at(5));
    }
    // A maker that gives up changes nothing either.
    EXPECT_FALSE(frames::rewrite_frames({2}, [](int, const QByteArray&, QByteArray&) { return false; }));
    EXPECT_TRUE(snapshot().file == before.file);
    EXPECT_TRUE(same_records(snapshot().records, before.records));
}

TEST_F(FrameStoreBatchTest, DeletingMovesOnlyWhatLiesBehindTheFirstDeletedFrame) {
    add_pictures({1000, 1000, 1000, 1000});
    std::int64_t written = frames::batch_bytes_written();
    // The last block only goes: nothing moves.
    ASSERT_TRUE(frames::delete_frames({4}));
    EXPECT_EQ(frames::batch_bytes_written() - written, 0);
    // The second: the third moves down once, and the second is kept aside while it does.
    written = frames::batch_bytes_written();
    ASSERT_TRUE(frames::delete_frames({2}));
    EXPECT_EQ(frames::batch_bytes_written() - written, 2 * (1000 + 8));
    expect_frames({stored[0], stored[2]});
}

TEST_F(FrameStoreBatchTest, AFailedCompactionOfLargeOverlappingBlocksIsUndone) {
    // Blocks larger than the chunks they move in, moving a few bytes down: every chunk
    // overlaps the one it comes from.
    add_pictures({100, 9 << 20, 5, 9 << 20});
    std::swap(owned_frame_table().at(2), owned_frame_table().at(4));
    const Snapshot before = snapshot();
    for (int failing = 1; failing <= 8; ++failing) {
        frames::fail_frame_file_write_for_tests(failing);
        ASSERT_FALSE(frames::delete_frames({1, 3})) << failing;
        frames::fail_frame_file_write_for_tests(0);
        EXPECT_TRUE(snapshot().file == before.file) << "write " << failing;
        EXPECT_TRUE(same_records(snapshot().records, before.records)) << "write " << failing;
        EXPECT_FALSE(frames::frame_store_broken());
    }
    ASSERT_TRUE(frames::delete_frames({1, 3}));
    expect_frames({stored[3], stored[1]});
}

}  // namespace
