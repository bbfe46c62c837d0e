// The open and split commands on the small committed GIFs of tests/platform/data/gif (see the
// README there) and on damaged copies of them made here.
#include "frames/import/gif_import.h"
#include "frames_test_support.h"
#include "support/gif_fixtures.h"

#include "ui_gif_import.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using frames::frame_table;
using frames_test::solid;
using gif_fixtures::fixture;
using gif_fixtures::frame_ends;
using gif_fixtures::letters;

// Runs the open and split commands on GIF bytes and checks the message boxes shown, the frame
// table, the stored pictures and the board size. Each import writes its bytes to a fresh file,
// lets the base class's dialog hook answer with that path, then returns the recorded messages. Two
// seeded frames stand in the store beforehand: a successful import must replace them, a failed one
// must leave them alone. Tests that import successfully therefore seed again before relying on
// those two frames.
const QString open_failed = QStringLiteral("打开失败！");
const QString split_failed = QStringLiteral("分解GIF动画失败！请确定你提供的图片是否正确。");
const QString split_done = QStringLiteral("分解完毕！");

// Expected result of one fixture. The length of delays_ms is also the expected frame count, and
// last_frame holds one string per row with one letter per pixel, so a 6×4 board needs four strings
// of six letters.
struct FixtureCase {
    const char* file;
    QSize board;
    std::vector<int> delays_ms;
    std::vector<std::string> last_frame;  // the whole screen, composited
};

// The order matters: the truncation test takes the last frame of disposal_3.gif from index 3.
const FixtureCase fixture_cases[] = {
    {"disposal_0.gif", {6, 4}, {70, 0, 120}, {"RRRRYY", "RRRBYY", "RRBGBG", "YYYGGG"}},
    {"disposal_1.gif", {6, 4}, {70, 0, 120}, {"RRRRYY", "RRRBYY", "RRBGBG", "YYYGGG"}},
    {"disposal_2.gif", {6, 4}, {70, 0, 120}, {"RRRRYY", "RRRBYY", "RRBYBY", "YYYYYY"}},
    {"disposal_3.gif", {6, 4}, {70, 0, 120}, {"RRRRYY", "RRRBYY", "RRBRBY", "YYYYYY"}},
    {"transparent.gif", {4, 3}, {50, 50}, {"MYRY", "BMBB", "GGMG"}},
    {"background.gif", {8, 6}, {0}, {"CCCCCCCC", "CCCCCCCC", "CCCKKCCC", "CCCKKCCC", "CCCCCCCC", "CCCCCCCC"}},
    {"interlaced.gif", {5, 9}, {100, 200},
     {"RRRRR", "GGGGG", "BCCCB", "WMMMW", "KYYYK", "YKKKY", "MWWWM", "CCCCC", "RRRRR"}},
    {"local_table.gif", {4, 2}, {30, 40, 50}, {"RABP", "YMBP"}},
};

enum class Way { open, split };

class GifFixtureImportTest : public frames_test::FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked here
        // before the boards are used.
        if (HasFatalFailure()) return;
        make_boards();
        seed_frames();
    }

    void TearDown() override {
        if (window) window->close();
        // No event loop runs in the test, so a deletion deferred by closing the window is carried
        // out here, before the base class removes the hooks and boards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FramesTest::TearDown();
    }

    // Two 4×3 frames that a failed import must leave as they are.
    void seed_frames() {
        ASSERT_TRUE(frames::reset_frame_store());
        main_board->set_board_size(4, 3);
        // Neither the delay of 55 nor these colours occur in the fixtures' expected values, so a
        // surviving seeded frame can be told from an imported one.
        for (QRgb colour : {0xFF123456u, 0xFF654321u}) add_frame(solid(4, 3, colour), 55);
    }

    void expect_frames_untouched(const std::string& what) {
        SCOPED_TRACE(what);
        // Fatal, so that frame 2 is not read from a shorter table; it ends this helper only, and
        // the calling test goes on.
        ASSERT_EQ(frame_table.count(), 2);
        EXPECT_EQ(frame_table.at(1).delay_ms, 55);
        EXPECT_EQ(platform::decode_picture(frames::read_frame_picture(1)).pixel(0, 0), 0xFF123456u);
        EXPECT_EQ(platform::decode_picture(frames::read_frame_picture(2)).pixel(3, 2), 0xFF654321u);
        EXPECT_EQ(main_board->width(), 4);
        EXPECT_EQ(main_board->height(), 3);
    }

    // Opens or splits the bytes as a file; the messages shown.
    std::vector<QString> import(Way way, const QByteArray& bytes) {
        answer_path = write_in_folder(QStringLiteral("in%1.gif").arg(files++), bytes);
        // Drops the messages of earlier imports, so the returned list belongs to this one alone.
        messages.clear();
        if (way == Way::open) {
            frames::open_gif();
        } else {
            window = frames::open_gif_split_window(nullptr);
            window->ui()->按钮2->click();
            // The messages are read straight after this click, so the test counts on the split
            // ending within it.
            window->ui()->按钮_分解->click();
            // A finished split closes its window; a failed one keeps it, ready again.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (message_texts() == std::vector<QString>{split_done}) {
                EXPECT_FALSE(window);
            } else {
                EXPECT_TRUE(window);
                // The expectation above does not stop the test, so the pointer is checked before
                // use.
                if (window) {
                    EXPECT_EQ(window->ui()->按钮_分解->text(), QStringLiteral("开始分解"));
                }
            }
        }
        return message_texts();
    }

    static QString done_message(Way way) { return way == Way::open ? QString() : split_done; }
    static QString failed_message(Way way) { return way == Way::open ? open_failed : split_failed; }
    // An empty message stands for no message box at all, which is what a successful open gives.
    static std::vector<QString> expected(const QString& message) {
        return message.isEmpty() ? std::vector<QString>{} : std::vector<QString>{message};
    }

    // Becomes null by itself when the window is destroyed, which is how import sees that a
    // finished split closed it.
    QPointer<frames::GifSplitWindow> window;
    int files = 0;
};

TEST_F(GifFixtureImportTest, OpenAndSplitStoreWholeScreensDelaysAndTheScreenSize) {
    for (Way way : {Way::open, Way::split}) {
        for (const FixtureCase& c : fixture_cases) {
            SCOPED_TRACE(std::string(c.file) + (way == Way::open ? " opened" : " split"));
            // Starting from two frames shows replacement rather than appending: transparent.gif
            // must end with 2 frames, not 4.
            seed_frames();
            EXPECT_EQ(import(way, fixture(c.file)), expected(done_message(way)));
            ASSERT_EQ(frame_table.count(), static_cast<int>(c.delays_ms.size()));
            for (int n = 1; n <= frame_table.count(); ++n) {
                // Frames are numbered from 1, the vector from 0; the fatal count check above keeps
                // the index in range.
                EXPECT_EQ(frame_table.at(n).delay_ms, c.delays_ms[static_cast<std::size_t>(n - 1)]) << n;
                EXPECT_EQ(platform::decode_picture(frames::read_frame_picture(n)).size(), c.board) << n;
            }
            const QImage last = platform::decode_picture(frames::read_frame_picture(frame_table.count()));
            EXPECT_EQ(letters(last), c.last_frame);
            EXPECT_EQ(main_board->width(), c.board.width());
            EXPECT_EQ(main_board->height(), c.board.height());
            EXPECT_EQ(canvas->width(), c.board.width());
        }
    }
}

TEST_F(GifFixtureImportTest, TruncatedFilesGiveTheMessageOrKeepTheCompleteFrames) {
    const QByteArray good = fixture("disposal_3.gif");
    const std::vector<qsizetype> ends = frame_ends(good);
    ASSERT_EQ(ends.size(), 3u);
    for (Way way : {Way::open, Way::split}) {
        // Inside the header, a frame, or the block after a frame: nothing is replaced.
        for (qsizetype at : {qsizetype(0), qsizetype(5), qsizetype(12), qsizetype(30), ends[0] - 1, ends[0] + 4,
                             ends[1] - 2, ends[2] - 1}) {
            const std::string what = "cut at " + std::to_string(at);
            // A cut at ends[1] - 2 still holds frame 1 whole, yet the import must fail: a record
            // broken midway rejects the whole file.
            EXPECT_EQ(import(way, good.left(at)), expected(failed_message(way))) << what;
            expect_frames_untouched(what);
        }
        // Right after a complete frame: the frames up to there.
        for (std::size_t k = 0; k < ends.size(); ++k) {
            SCOPED_TRACE("cut after frame " + std::to_string(k + 1));
            seed_frames();
            // With k = 0 only the 70 ms frame remains; with k = 2 all three do and just the
            // trailer is gone, which is accepted.
            EXPECT_EQ(import(way, good.left(ends[k])), expected(done_message(way)));
            ASSERT_EQ(frame_table.count(), static_cast<int>(k + 1));
            EXPECT_EQ(main_board->width(), 6);
            const int delays_ms[] = {70, 0, 120};
            EXPECT_EQ(frame_table.at(frame_table.count()).delay_ms, delays_ms[k]);
            if (k == 2) {
                EXPECT_EQ(letters(platform::decode_picture(frames::read_frame_picture(3))),
                          fixture_cases[3].last_frame);
            }
        }
        // The last cut left three imported frames, and the next way begins by expecting the seeded
        // two.
        seed_frames();
    }
}

TEST_F(GifFixtureImportTest, FlippedBytesAndHugeScreensGiveTheMessageAndChangeNothing) {
    const QByteArray good = fixture("disposal_1.gif");
    const std::vector<qsizetype> ends = frame_ends(good);
    ASSERT_EQ(ends.size(), 3u);
    // A graphic control block takes 8 bytes, so the image separator 0x2C follows it; the assertion
    // below confirms this before offsets are built on it.
    const qsizetype second_image = ends[0] + 8;  // after frame 2's graphic control block
    ASSERT_EQ(good[second_image], '\x2C');
    // Offset, bits to flip and name. Counted from the separator, the width is at +5 and the first
    // data block's length at +11. A wrong byte in the trailer's place must fail, although a
    // missing trailer is accepted.
    const gif_fixtures::Flip flips[] = {
        {1, 0x20, "signature"},
        {ends[0], 0x40, "extension introducer"},
        {second_image, 0x01, "image separator"},
        {second_image + 5, 0x03, "frame width to 0"},
        {second_image + 11, 0x70, "image data length past the end"},
        {ends[1], 0x08, "next record"},
        {ends[2], 0x01, "trailer"},
    };
    std::vector<std::pair<std::string, QByteArray>> damaged;
    for (const gif_fixtures::Flip& f : flips) damaged.emplace_back(f.what, gif_fixtures::flipped(good, f));
    QByteArray huge = good;
    // Bytes 6 and 7 hold the screen width, low byte first: 20000 is 0x4E20, so 0x20 then 0x4E.
    // Bytes 8 and 9 hold the height likewise.
    huge[6] = char(20000 & 0xFF);
    huge[7] = char(20000 >> 8);
    huge[8] = 10;
    huge[9] = 0;
    damaged.emplace_back("a 20000×10 screen", huge);
    QByteArray wide = huge;
    // 16385 is 0x4001, one more than the largest width accepted at the end of this test.
    wide[6] = char(16385 & 0xFF);
    wide[7] = char(16385 >> 8);
    damaged.emplace_back("a 16385×10 screen", wide);
    damaged.emplace_back("not a GIF", QByteArray("GIF is not what this is"));
    damaged.emplace_back("empty", QByteArray());

    for (Way way : {Way::open, Way::split}) {
        for (const auto& [what, bytes] : damaged) {
            EXPECT_EQ(import(way, bytes), expected(failed_message(way))) << what;
            // No reseeding is needed between damaged files, since each must leave the two frames
            // in place.
            expect_frames_untouched(what);
        }
    }

    // The largest side taken: the board is as wide as the screen says.
    QByteArray widest = huge;
    widest[6] = char(16384 & 0xFF);
    widest[7] = char(16384 >> 8);
    EXPECT_EQ(import(Way::open, widest), std::vector<QString>{});
    EXPECT_EQ(frame_table.count(), 3);
    EXPECT_EQ(main_board->width(), 16384);
    EXPECT_EQ(main_board->height(), 10);
}

}  // namespace
