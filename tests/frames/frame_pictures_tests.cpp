// Pictures and the board's content as frames: picture files inserted and appended (fitted or
// byte for byte), every frame cropped, the selected shape stamped onto the selected frames.
#include "board/main_board.h"
#include "board/panel/panel_state_owner.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/tool_state_owner.h"
#include "frames/editing/frame_panel.h"
#include "frames/editing/frame_pictures.h"
#include "frames/frames_test_support.h"
#include "frames/frames_texts.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_table.h"
#include "frames/store/frame_table_owner.h"
#include "platform/codecs/bmp.h"
#include "platform/codecs/digest.h"
#include "ui_frame_panel.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

using frames::frame_table;
using frames::owned_frame_table;
using frames_test::encoded;
using frames_test::noise;
using frames_test::solid;

// Reads the stored bytes of frame n, counted from 1, and decodes them, so a test sees what was
// written to the file.
QImage frame_image(int n) { return platform::decode_picture(frames::read_frame_picture(n)); }

// The file's bytes and the table's keys together: a refused or failed command must leave both as
// they were.
struct Snapshot {
    QByteArray file;
    std::vector<QString> keys;
};

// Replaces the file chooser with a list the test fills, and the message boxes with a fixed answer,
// so that the commands run without a user.
class FramePicturesTest : public frames_test::FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        if (HasFatalFailure()) return;
        frames::set_current_frame(0);
        // Reads chosen at the time of the call, so a test may change the list between commands.
        // The arguments are kept for comparison.
        frames::file_chooser_hook = [this](int filter, int lock) {
            chooser_calls.push_back({filter, lock});
            return chosen;
        };
        ui = frames::frame_panel()->ui();
    }
    void TearDown() override {
        frames::file_chooser_hook = nullptr;
        board::owned_shape_state().shape_list.clear();
        board::owned_shape_state().selected_shape = 0;
        board::owned_tool_state().rubber_band = board::Rect{};
        FramesTest::TearDown();
    }

    // Every message box is answered with answer (the fit question among them).
    void answer_all(int answer) {
        // Replaces the answerer set before, so calling this again changes the answer for the
        // commands that follow.
        platform::set_message_box_answerer([this, answer](const QString& text, int flags, const QString& title) {
            messages.push_back({text, flags, title});
            return answer;
        });
    }

    // Row numbers count from 0. A current of -1 leaves the current row alone.
    void select_rows(const std::vector<int>& rows, int current = -1) {
        QTreeWidget* list = ui->帧列表框;
        if (current >= 0) list->setCurrentItem(list->topLevelItem(current));
        // Must come after setCurrentItem, which also selects its row; the other way round that row
        // would be selected without being asked for.
        list->clearSelection();
        for (const int row : rows) list->topLevelItem(row)->setSelected(true);
    }

    Snapshot snapshot() const {
        Snapshot s{frames_test::file_bytes(frames::frame_file_path()), {}};
        // The keys are listed in table order, so a changed order shows up as well as a changed
        // picture.
        for (const frames::FrameRecord& record : frame_table) s.keys.push_back(record.picture_key);
        return s;
    }

    QStringList chosen;
    std::vector<std::pair<int, int>> chooser_calls;
    Ui::FramePanel* ui = nullptr;
};

// Three pictures go in before frame 2 in the order chosen, and the list ends on the last one
// inserted.
TEST_F(FramePicturesTest, InsertsChosenPicturesInOrderBeforeTheCurrentFrame) {
    make_boards(QSize(40, 30));
    for (QRgb colour : {0xFF111111u, 0xFF222222u, 0xFF333333u}) add_frame(solid(40, 30, colour));
    frames::frames_changed();
    // Row 1 is frame 2, the place of insertion.
    select_rows({1}, 1);
    const QRgb picked[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int i = 0; i < 3; ++i) {
        // The semicolon in the name makes sure that a path is not split at it.
        chosen.push_back(write_in_folder(QStringLiteral("p%1;x.bmp").arg(i), platform::encode_bmp24(solid(40, 30, picked[i]))));
    }
    // No to the fit question: the pictures are stored without being scaled to the board.
    answer_all(platform::answer_no);
    ui->延迟框->setText(QStringLiteral("55"));
    frames::insert_pictures_as_frames(true);
    ASSERT_EQ(frame_table.count(), 6);
    for (int n = 2; n <= 4; ++n) EXPECT_EQ(frame_table.at(n).delay_ms, 55) << "the delay box's: " << n;
    EXPECT_EQ(messages.front().text, QStringLiteral("是否自动高整图片大小？"));
    EXPECT_EQ(messages.front().flags, platform::mb_yes_no | platform::mb_icon_question);
    EXPECT_EQ(chooser_calls, (std::vector<std::pair<int, int>>{{2, 0}}));
    // Old frame 1, the three new ones, then old frames 2 and 3, now at 5 and 6.
    const QRgb expected[] = {0xFF111111u, picked[0], picked[1], picked[2], 0xFF222222u, 0xFF333333u};
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(frame_image(n).pixel(0, 0), expected[n - 1]) << n;
    EXPECT_EQ(main_board->screen().pixel(0, 0), picked[2]);  // frame 4, the last inserted
    // The list points at the frame the board shows.
    EXPECT_EQ(frames::frame_panel_state().current_frame, 4);
    EXPECT_EQ(frames::frame_list_current_row(), 3);
    EXPECT_EQ(ui->帧列表框->topLevelItemCount(), 6);

    // Without a current row nothing is asked.
    messages.clear();
    // Takes the current row away while the frames stay. The warning must then be the sole message,
    // with no fit question before it.
    ui->帧列表框->setCurrentItem(nullptr);
    frames::insert_pictures_as_frames(true);
    EXPECT_EQ(message_texts(), std::vector<QString>{QStringLiteral("请在帧列表框选择插入位置")});
    // A cancelled chooser changes nothing.
    chosen.clear();
    // The chooser now answers with an empty list, as after a cancel.
    frames::frames_append_pictures();
    EXPECT_EQ(frame_table.count(), 6);
}

TEST_F(FramePicturesTest, AppendsEveryFormatByteForByteUnlessFitted) {
    make_boards(QSize(568, 387));
    const QImage image = noise(30, 20, 3);
    // The path is joined from a macro at compile time, so the file is found whatever the working
    // directory is.
    QFile gif(QStringLiteral(WELKMOOR_SOURCE_DIR "/tests/platform/data/gif/transparent.gif"));
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    // An empty file (one that cannot be read gives the same) is an empty frame.
    const std::vector<QByteArray> files = {platform::encode_bmp24(image), encoded(image, "jpeg"),
                                           encoded(image, "png"), gif.readAll(), QByteArray()};
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The names have no extension, so a picture's format has to be told from its bytes.
        chosen.push_back(write_in_folder(QStringLiteral("f%1").arg(i), files[i]));
    }
    answer_all(platform::answer_no);
    frames::frames_append_pictures();
    ASSERT_EQ(frame_table.count(), int(files.size()));
    for (int n = 1; n <= frame_table.count(); ++n) {
        // Compared inside EXPECT_TRUE, so a failure names the frame instead of printing the
        // pictures' bytes.
        EXPECT_TRUE(frames::read_frame_picture(n) == files[std::size_t(n - 1)]) << n;
    }
    EXPECT_EQ(QDir::currentPath(), folder.path());

    // Fitted: every frame is a picture of the board's size; an empty file gives a blank one.
    answer_all(platform::answer_yes);
    // chosen is unchanged, so the same five files come again, this time fitted, as frames 6 to 10.
    frames::frames_append_pictures();
    ASSERT_EQ(frame_table.count(), 2 * int(files.size()));
    for (int n = int(files.size()) + 1; n <= frame_table.count(); ++n) {
        EXPECT_EQ(frame_image(n).size(), QSize(568, 387)) << n;
    }
    // Frame 10 comes from the empty file, hence white.
    EXPECT_EQ(frame_image(frame_table.count()).pixel(0, 0), 0xFFFFFFFFu);
    // A 30 x 20 picture fits the board, so it is drawn unscaled at the top left and its pixels
    // keep their places. Frame 7, the JPEG, is not compared by pixel since that format is lossy.
    EXPECT_EQ(frame_image(6).pixel(5, 5), image.pixel(5, 5));
    EXPECT_EQ(frame_image(8).pixel(5, 5), image.pixel(5, 5));  // the PNG, decoded by the check
}

// A file that is no picture, or one beyond the picture limits, would give a frame that no draft
// takes back: the whole choice is refused with a message naming it, fitted or not, inserted or
// appended.
TEST_F(FramePicturesTest, AFileThatIsNoUsablePictureRefusesTheWholeChoice) {
    make_boards(QSize(40, 30));
    add_frame(solid(40, 30, 0xFF111111u), 50);
    frames::frames_changed();
    select_rows({0}, 0);
    const QByteArray good = platform::encode_bmp24(noise(10, 10, 1));
    QByteArray huge = platform::encode_bmp24(noise(4, 4, 2));
    // A BMP stores its width at byte 18 and its height at byte 22, four bytes each with the lowest
    // first, so 00 20 00 00 reads as 0x2000. The length has to be given, because the literal
    // contains zero bytes and would end at the first one.
    for (int at : {18, 22}) huge.replace(at, 4, QByteArray("\x00\x20\x00\x00", 4));  // 8192 x 8192
    QByteArray flipped = good;
    // The rest of the file stays valid; the two signature bytes alone make it unusable.
    flipped.replace(0, 2, "MB");
    const QString unusable = QString::fromUtf8(frames::texts::picture_file_unusable);
    const QString too_large = QString::fromUtf8(frames::texts::picture_file_too_large);
    struct Case {
        const char* name;
        QByteArray bad;
        QString message;
    };
    // The cut BMP loses 40 of its 320 pixel bytes, as ten pixels take 30 bytes a row padded to 32:
    // its header is sound and the data runs out. The last case is well formed but too large and
    // has its own message.
    const std::vector<Case> cases = {
        {"bytes that are no picture", "not a picture", unusable},
        {"\"BM\" flipped", flipped, unusable},
        {"pixels cut short", good.left(good.size() - 40), unusable},
        {"a JPEG cut short", encoded(noise(30, 30, 3), "jpeg").left(60), unusable},
        {"width and height of 8192", huge, too_large},
    };
    const Snapshot before = snapshot();
    for (const Case& c : cases) {
        // Five bad files, inserted and appended, unfitted and fitted, make twenty runs, each
        // measured against the same snapshot.
        for (bool insert : {false, true}) {
            for (int answer : {platform::answer_no, platform::answer_yes}) {
                SCOPED_TRACE(std::string(c.name) + (insert ? ", inserted" : ", appended") +
                             (answer == platform::answer_yes ? ", fitted" : ""));
                const QString bad = write_in_folder(QStringLiteral("bad.bmp"), c.bad);
                // The bad file stands between two good ones. If files were stored as they are
                // read, the first would already be a frame when the refusal comes.
                chosen = {write_in_folder(QStringLiteral("good.bmp"), good), bad,
                          write_in_folder(QStringLiteral("after.bmp"), good)};
                // Inserting needs a current row, so it is set again for each run.
                select_rows({0}, 0);
                answer_all(answer);
                frames::insert_pictures_as_frames(insert);
                ASSERT_FALSE(messages.empty());
                // The last message is the refusal; the fit question may stand before it.
                EXPECT_EQ(messages.back().text, c.message.arg(QDir::toNativeSeparators(bad)));
                EXPECT_EQ(messages.back().flags, platform::mb_icon_warning);
                EXPECT_TRUE(snapshot().file == before.file);
                EXPECT_EQ(snapshot().keys, before.keys);
                EXPECT_EQ(ui->帧列表框->topLevelItemCount(), 1);
                // The progress display must be back at 0 after a refusal too.
                EXPECT_EQ(progress.value(), 0);
                messages.clear();
            }
        }
    }
}

// The smaller of the two ratios decides, and a picture that fits already keeps its size.
TEST_F(FramePicturesTest, FittingScalesBothSidesDownAndNeverUp) {
    make_boards(QSize(568, 387));
    canvas->image().fill(0xFF123456u);  // the canvas's content comes back afterwards
    // 1000 x 500 is limited by its width: 568 / 1000 makes the height 284. 200 x 800 is limited by
    // its height: 387 / 800 makes the width 96.75, cut to 96. 500 x 450 fits by width but not by
    // height: 387 / 450 = 0.86 makes the width 430.
    const struct {
        QSize picture;
        QSize drawn;
    } cases[] = {
        {{1000, 500}, {568, 284}},
        {{200, 800}, {96, 387}},
        {{300, 200}, {300, 200}},
        // Fits by height too: nothing is cut off.
        {{500, 450}, {430, 387}},
        {{568, 387}, {568, 387}},
    };
    for (const auto& c : cases) {
        const QImage fitted =
            platform::decode_picture(frames::fit_picture_to_board(platform::encode_bmp24(solid(c.picture.width(), c.picture.height(), 0xFFFF0000u))));
        ASSERT_EQ(fitted.size(), QSize(568, 387));
        // The last pixel drawn must be red and the next one outside white, which pins the size to
        // the pixel.
        EXPECT_EQ(fitted.pixel(c.drawn.width() - 1, c.drawn.height() - 1), 0xFFFF0000u) << c.picture.width();
        // A picture as wide as the board has no column beside it to look at; the same goes for the
        // height below.
        if (c.drawn.width() < 568) {
            EXPECT_EQ(fitted.pixel(c.drawn.width(), 0), 0xFFFFFFFFu) << c.picture.width();
        }
        if (c.drawn.height() < 387) {
            EXPECT_EQ(fitted.pixel(0, c.drawn.height()), 0xFFFFFFFFu) << c.picture.width();
        }
    }
    // Fitting borrows the canvas, so what was on it must be there again afterwards.
    EXPECT_EQ(canvas->image().pixel(0, 0), 0xFF123456u);
}

// Covers a full frame, an empty one and one smaller than the rectangle in a single run, after a
// run that fails and must undo itself.
TEST_F(FramePicturesTest, CropsEveryFrameInOnePassAndKeepsEmptyFramesEmpty) {
    make_boards(QSize(200, 100));
    add_frame(noise(200, 100, 1), 40);
    // A frame without picture bytes: it must come out of the crop still empty, not as a blank
    // picture.
    ASSERT_TRUE(frames::add_frame_picture(QByteArray(), 0, false, 50));
    add_frame(noise(60, 40, 2), 60);  // does not cover the rectangle
    add_frame(noise(200, 100, 3), 70);
    frames::frames_changed();
    // Swaps the records so that the table's order differs from the order in which the pictures
    // were stored; the crop has to follow the records.
    std::swap(owned_frame_table().at(1), owned_frame_table().at(4));
    const QImage first = frame_image(4);
    const QImage last = frame_image(1);
    const QImage small = frame_image(3);
    const Snapshot before = snapshot();

    // The crop tool has sized the board and the canvas to the rectangle.
    board::owned_tool_state().rubber_band = board::Rect{10, 20, 110, 70};
    canvas->set_board_size(100, 50);
    // A failure anywhere leaves every frame as it was.
    frames::fail_frame_file_write_for_tests(3);
    frames::crop_all_frames();
    // Switches the forced failure off again, so that the next crop can succeed.
    frames::fail_frame_file_write_for_tests(0);
    EXPECT_TRUE(snapshot().file == before.file);
    EXPECT_EQ(snapshot().keys, before.keys);
    EXPECT_EQ(message_texts().back(), QStringLiteral("写入帧文件失败"));

    frames::crop_all_frames();
    EXPECT_EQ(frame_image(1).size(), QSize(100, 50));
    // Cropped pixel (0, 0) comes from (10, 20), and the far corner (99, 49) from (109, 69).
    EXPECT_EQ(frame_image(1).pixel(0, 0), last.pixel(10, 20));
    EXPECT_EQ(frame_image(4).pixel(99, 49), first.pixel(109, 69));
    EXPECT_TRUE(frames::read_frame_picture(2).isEmpty());
    // The small frame shows its own pixels and the background, nothing of another frame.
    EXPECT_EQ(frame_image(3).pixel(0, 0), small.pixel(10, 20));
    // (60, 30) would come from (70, 50), which lies outside the 60 x 40 picture, so the background
    // shows.
    EXPECT_EQ(frame_image(3).pixel(60, 30), 0xFFFFFFFFu);
    // The record with delay 70 was moved to the front by the swap and keeps its delay through the
    // crop.
    EXPECT_EQ(frame_table.at(1).delay_ms, 70);
    for (int n = 1; n <= 4; ++n) {
        // A key is the digest of the picture's bytes, so new bytes need a new key; an old one
        // would group frames that no longer match.
        EXPECT_EQ(frame_table.at(n).picture_key, platform::digest_text(frames::read_frame_picture(n))) << n;
    }
    EXPECT_EQ(progress.value(), 0);
}

// Goes through the two refusals first, no shape and then no frames selected, before the stamping
// itself and a failed write.
TEST_F(FramePicturesTest, StampsTheSelectedShapeOntoTheSelectedFramesOnly) {
    make_boards(QSize(40, 30));
    for (QRgb colour : {0xFF111111u, 0xFF222222u, 0xFF333333u}) add_frame(solid(40, 30, colour));
    // Bytes that do not decode stand for a frame whose picture cannot be drawn.
    ASSERT_TRUE(frames::add_frame_picture(QByteArray("unreadable"), 0, false, 10));
    frames::frames_changed();

    frames::stamp_shape_on_frames();
    EXPECT_EQ(message_texts().back(), QStringLiteral("请选择要添加的图形！"));
    board::ShapeRecord shape;
    shape.kind = board::ShapeKind::rectangle;
    shape.bounds = board::Rect{5, 5, 15, 12};
    shape.style.pen_type = 1;
    shape.style.pen_width = 1;
    shape.style.brush_type = 1;
    // These colours have red in the lowest byte, the reverse of QRgb, so 0x0000FF here is
    // 0xFFFF0000 in the pixel checks.
    shape.style.pen_colour = 0x0000FF;    // red
    shape.style.brush_colour = 0x00FF00;  // green
    shape.style.draw_mode = 12;
    board::owned_shape_state().shape_list.append(shape);
    board::owned_shape_state().selected_shape = 1;
    select_rows({});
    frames::stamp_shape_on_frames();
    EXPECT_EQ(message_texts().back(), QStringLiteral("请选择要添加到的帧！"));

    const QByteArray untouched = frames::read_frame_picture(2);
    const QString old_key = frame_table.at(1).picture_key;
    // Rows 0, 2 and 3 are frames 1, 3 and 4. Frame 2 is left out to show that it keeps its bytes.
    select_rows({0, 2, 3});
    messages.clear();
    frames::stamp_shape_on_frames();
    EXPECT_EQ(message_texts(), std::vector<QString>{QStringLiteral("添加完毕！")});
    for (int n : {1, 3}) {
        const QImage image = frame_image(n);
        // (5, 5) is the corner of the bounds and lies on the outline, (10, 8) lies inside, and
        // (30, 20) lies outside the shape and keeps the frame's own colour.
        EXPECT_EQ(image.pixel(5, 5), 0xFFFF0000u) << n;   // the outline
        EXPECT_EQ(image.pixel(10, 8), 0xFF00FF00u) << n;  // the fill
        EXPECT_EQ(image.pixel(30, 20), n == 1 ? 0xFF111111u : 0xFF333333u) << n;
    }
    // The unreadable frame gets the shape on a blank canvas, not the frame before it.
    EXPECT_EQ(frame_image(4).pixel(30, 20), 0xFFFFFFFFu);
    EXPECT_TRUE(frames::read_frame_picture(2) == untouched);
    // The stored bytes have changed, so the key has to change with them.
    EXPECT_NE(frame_table.at(1).picture_key, old_key);
    // The canvas keeps no frame as its background.
    canvas->clear();
    EXPECT_EQ(canvas->image().pixel(30, 20), 0xFFFFFFFFu);

    // A failed write says so instead of "添加完毕！" and changes nothing.
    const Snapshot before = snapshot();
    messages.clear();
    frames::fail_frame_file_write_for_tests(2);
    frames::stamp_shape_on_frames();
    frames::fail_frame_file_write_for_tests(0);
    EXPECT_EQ(message_texts(), std::vector<QString>{QStringLiteral("写入帧文件失败")});
    // The file is compared whole, so a frame written before the failure would be noticed too.
    EXPECT_TRUE(snapshot().file == before.file);
}

}  // namespace
