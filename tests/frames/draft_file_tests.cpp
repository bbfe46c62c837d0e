// Drafts: the layout byte for byte, round trips through save and open, damaged drafts that
// change nothing, and saves that fail without losing the old draft.
#include "board/board_canvases.h"
#include "board/panel/panel_hooks.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_state_owner.h"
#include "board/work_boards_owner.h"
#include "frames/drafts/draft_file.h"
#include "frames/drafts/draft_file_commands.h"
#include "frames/frames_texts.h"
#include "frames/store/frame_store_replacement.h"
#include "frames/store/frame_table_owner.h"
#include "platform/codecs/digest.h"
#include "platform/text/gbk.h"

#include "frames_test_support.h"

#include <QBuffer>
#include <QDir>

#include <functional>
#include <limits>

namespace {

using frames_test::file_bytes;
using frames_test::noise;
using frames_test::solid;

// Expected text is written in the source as UTF-8 and turned into GBK here, because the draft
// holds its kind names, truth words and font faces as GBK bytes. A raw literal would not match
// what the writer puts out.
QByteArray gbk(const char* utf8) { return platform::to_gbk(QString::fromUtf8(utf8)); }

// The length comes from the view, not from a terminating zero, and the bytes are copied, so the
// result can be joined and searched like other QByteArray values.
QByteArray bytes_of(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The shift is done on the value, so the result does not depend on the byte order of the machine.
// For 0x00242A40 the loop appends 40, 2A, 24, 00, which reads as "@*$" and a zero; several tests
// use that to put a field separator inside an integer.
QByteArray le32(std::uint32_t value) {
    QByteArray out;
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// Each search starts one byte after the last hit and not behind it, so overlapping occurrences
// count too. The needle must not be empty.
int count_of(const QByteArray& haystack, std::string_view needle) {
    int n = 0;
    for (qsizetype at = haystack.indexOf(bytes_of(needle)); at >= 0;
         at = haystack.indexOf(bytes_of(needle), at + 1)) {
        ++n;
    }
    return n;
}

// Runs the reader on bytes in memory, without dialogs, boards or the frame store. The data has to
// be set before the buffer is opened, as QBuffer refuses setData while it is open. An empty
// optional means the draft was refused; a caller that passes fault can learn why.
std::optional<frames::DraftContents> parse(const QByteArray& bytes, frames::DraftFault* fault = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return frames::read_draft(buffer, fault);
}

// A 24-bit BMP whose first pixel bytes are the given bytes (the rest grey).
QByteArray bmp_with_pixels(int width, int height, const QByteArray& pixels) {
    // The pixels of a 24-bit BMP start at byte 54, behind a 14-byte file header and a 40-byte info
    // header. As many bytes are taken out as are put in, so the size and the header stay true as
    // long as the given bytes fit in the pixel area.
    QByteArray bmp = platform::encode_bmp24(solid(width, height, qRgb(0x80, 0x80, 0x80)));
    bmp.replace(54, pixels.size(), pixels);
    return bmp;
}

// Fixes the layout of one index entry: offset, length, delay, key. With the 32-character keys of
// real frames an entry is 3 * 4 + 32 + 4 * 3 = 56 bytes; the two-character key here gives 26.
TEST(DraftFormat, IndexEntryIsThreeLittleEndianIntegersAndTheKeyEachFollowedByTheFieldSeparator) {
    const QByteArray entry = frames::draft_index_entry(16, 0x00242A40, 300, "ab");
    EXPECT_EQ(entry, le32(16) + "@*$" + le32(0x00242A40) + "@*$" + le32(300) + "@*$" + "ab@*$");
}

// Pins the whole record as literal bytes, so a change to field order, separators or truth words
// shows here. The fields are kind, points (a comma after each number), bounds, picture number,
// text and style, with "=" at the end. The text is unset, hence the two bars in a row.
TEST(DraftFormat, RecordOfARectangleAsTheProgramAlwaysWroteIt) {
    frames::DraftShape shape;
    shape.kind = QStringLiteral("矩形");
    shape.points = {QPoint(0, 0)};
    shape.left = 10;
    shape.top = 20;
    shape.right = 110;
    shape.bottom = 70;
    // These nine integers open the style field in this order. The 0, the four 假 and the 9 that
    // follow them in the expected record come from the defaults of DraftShape, as the test does
    // not set them.
    shape.style = {1, 0, 13, 2, 255, 0, 16777215, 0, 16777215};
    shape.face = QStringLiteral("宋体");
    EXPECT_EQ(frames::draft_shape_record(shape),
              gbk("矩形|0,0,|10,20,110,70|0||1,0,13,2,255,0,16777215,0,16777215,0,假,假,假,假,9,宋体="));
}

TEST(DraftFormat, TransparentTextBackgroundIsWrittenAsASigned32BitValueAndReadBack) {
    frames::DraftShape shape;
    shape.kind = QStringLiteral("文字");
    shape.points = {QPoint(3, 4)};
    // Read as signed 32 bits, 0xFF000000 is 4278190080 - 4294967296 = -16777216, the number the
    // record must show. Printing it unsigned would give another text.
    shape.style[8] = static_cast<std::int32_t>(0xFF000000u);
    shape.bold = true;
    const QByteArray record = frames::draft_shape_record(shape);
    // The search string covers the end of the nine integers, the number after them and the four
    // flags. It shows that bold is the first of the flags.
    EXPECT_TRUE(record.contains(gbk(",-16777216,0,真,假,假,假,")));
    // A draft without frames still starts with the frame separator, followed directly by the
    // shapes marker. The tests below build their drafts by hand in the same way.
    const QByteArray draft = bytes_of(frames::DRAFT_FRAME_SEPARATOR) + bytes_of(frames::DRAFT_SHAPES_MARKER) +
                             frames::draft_shape_part({shape}, {});
    const auto contents = parse(draft);
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->shapes.size(), 1u);
    EXPECT_EQ(contents->shapes[0], shape);
}

TEST(DraftFormat, MarkersInAPictureLoseOneLowBitEachAndNothingElseChanges) {
    // Every marker in the pixels, the picture separator three times; at the end "#!%", which
    // with the separator behind it forms no marker and stays.
    const QByteArray pixels = bytes_of(frames::DRAFT_FRAME_SEPARATOR) + "xx" +
                              bytes_of(frames::DRAFT_SHAPES_MARKER) + "y" +
                              bytes_of(frames::SHAPE_PICTURES_MARKER) +
                              bytes_of(frames::SHAPE_PICTURE_SEPARATOR) +
                              bytes_of(frames::SHAPE_PICTURE_SEPARATOR);
    // The pixels are 31 bytes long and a 16 by 2 picture has 2 * 48 = 96 of them, so the markers
    // at the front and the bytes placed at the end do not touch each other.
    QByteArray bmp = bmp_with_pixels(16, 2, pixels);
    bmp.replace(bmp.size() - 3, 3, "#!%");  // "#!%" + "^&%$" behind it: not a marker, kept
    bmp.replace(bmp.size() - 9, 4, "^&%$");
    const QByteArray before = bmp;
    // The return value is not the number of changed bytes: it must be 0 here although six bytes
    // change.
    EXPECT_EQ(frames::hide_draft_markers(bmp), 0);
    // The length may not change, since the picture's own header states it and the reader goes by
    // that. The check is fatal because the loop below indexes both arrays up to this size.
    ASSERT_EQ(bmp.size(), before.size());
    int changed = 0;
    for (qsizetype i = 0; i < bmp.size(); ++i) {
        if (bmp[i] == before[i]) continue;
        ++changed;
        EXPECT_GE(i, 54) << "header byte changed";
        // A difference of exactly 1 means that the lowest bit alone was flipped, so one colour
        // channel of one pixel moves by a single step, which the eye does not notice.
        EXPECT_EQ(bmp[i] ^ before[i], 1) << "at " << i;
    }
    // One change for each marker: the frame separator, the shapes marker, the pictures marker and
    // three picture separators. More would mean that a marker was broken twice or that harmless
    // bytes were touched.
    EXPECT_EQ(changed, 6);
    // Counts again with the picture framed as it is in a draft, because a marker could also form
    // across the joint. The pictures marker and the picture separator must each turn up once, and
    // that is the framing itself.
    const QByteArray stored = bytes_of(frames::SHAPE_PICTURES_MARKER) + bmp + bytes_of(frames::SHAPE_PICTURE_SEPARATOR);
    EXPECT_EQ(count_of(stored, frames::DRAFT_FRAME_SEPARATOR), 0);
    EXPECT_EQ(count_of(stored, frames::DRAFT_SHAPES_MARKER), 0);
    EXPECT_EQ(count_of(stored, frames::SHAPE_PICTURES_MARKER), 1);
    EXPECT_EQ(count_of(stored, frames::SHAPE_PICTURE_SEPARATOR), 1);
}

TEST(DraftFormat, IndexIsReadByPositionEvenWhenItsIntegersHoldTheSeparators) {
    // The delay 0x00242A40 is the bytes "@*$" and a zero; the offset 0x2A242321 holds "#$*" too.
    const QByteArray picture = "PIC";
    const QByteArray frames_part = picture + bytes_of(frames::DRAFT_FRAME_SEPARATOR);
    // Both entries name the same three bytes at offset 0, so a picture may be listed twice. The
    // bytes "PIC" are no picture at all: the reader takes them as they are, and the pictures are
    // checked when the draft is opened through the command.
    const QByteArray draft = frames_part + frames::draft_index_entry(0, 3, 0x00242A40, "k1") +
                             frames::draft_index_entry(0, 3, 7, "k2");
    const auto contents = parse(draft);
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->frames.size(), 2u);
    // The frames part counts the separator behind the picture: 3 + 8 = 11 bytes. That is also
    // where the index starts.
    EXPECT_EQ(contents->frames_length, frames_part.size());
    EXPECT_EQ(contents->frames[0].delay_ms, 0x00242A40);
    EXPECT_EQ(contents->frames[0].key, "k1");
    EXPECT_EQ(contents->frames[1].delay_ms, 7);
    EXPECT_FALSE(contents->has_shapes);
}

TEST(DraftFormat, TextsMayHoldSeparatorsMarkersAndGbkTrailBytesThatLookLikeThem) {
    // The four shapes share one draft, so a text that is split in the wrong place also shifts the
    // records after it and the final comparison fails.
    std::vector<frames::DraftShape> shapes(4);
    const QString texts[4] = {
        QStringLiteral("a|b=c,d"),
        QStringLiteral("亅丂") + QString::fromLatin1("#!%^&$!*(&^%##)*&(!%^&%$@*$"),
        QStringLiteral("|0,0,0,0,0,0,0,0,0,0,x|"),
        QStringLiteral("a|b"),
    };
    // Points differ from shape to shape and one shape alone is italic, so records that were
    // swapped or merged would not compare equal.
    for (int i = 0; i < 4; ++i) {
        shapes[i].kind = QStringLiteral("文字");
        shapes[i].points = {QPoint(i, 2 * i)};
        shapes[i].text = texts[i];
        shapes[i].face = QStringLiteral("黑体");
        shapes[i].italic = i == 1;
    }
    shapes[3].face = QStringLiteral("Fa|ce");  // no real face holds "|"; still read back
    const QByteArray draft = bytes_of(frames::DRAFT_FRAME_SEPARATOR) + bytes_of(frames::DRAFT_SHAPES_MARKER) +
                             frames::draft_shape_part(shapes, {});
    const auto contents = parse(draft);
    ASSERT_TRUE(contents);
    // Without frames the leading separator does not count: the length is 0 here, while a draft
    // with frames counts the separator behind each picture.
    EXPECT_EQ(contents->frames_length, 0);
    EXPECT_EQ(contents->shapes, shapes);
}

// Pictures are cut out of the draft by their own headers, not by a search for the separator. Bytes
// 2 to 5 of a BMP hold the file size; when they are 0 the reader has to work the length out from
// the width, the height and the padded rows.
TEST(DraftFormat, PictureSizeComesFromItsHeaderAndAZeroSizeFieldFromItsLayout) {
    frames::DraftShape shape;
    shape.kind = QStringLiteral("图片");
    shape.points = {QPoint(0, 0)};
    shape.picno = 1;
    // 5 by 3 pixels: a row of 15 bytes is padded to 16, so the file is 54 + 3 * 16 = 102 bytes.
    // That is the length the reader must find after the size field is set to 0.
    QByteArray zero_size = platform::encode_bmp24(noise(5, 3, 1));
    zero_size.replace(2, 4, le32(0));
    // This picture follows the one without a size, so it comes out whole only if the computed
    // length of the first was right.
    const QByteArray plain = platform::encode_bmp24(noise(7, 2, 2));
    frames::DraftShape second = shape;
    second.picno = 2;
    const QByteArray draft = bytes_of(frames::DRAFT_FRAME_SEPARATOR) + bytes_of(frames::DRAFT_SHAPES_MARKER) +
                             frames::draft_shape_part({shape, second}, {zero_size, plain});
    const auto contents = parse(draft);
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->pictures.size(), 2u);
    EXPECT_EQ(contents->pictures[0].size(), zero_size.size());
    EXPECT_EQ(contents->pictures[1], plain);
}

// ---------------------------------------------------------------------------------------------
// Save and open through the commands.

class DraftTest : public frames_test::FramesTest {
protected:
    // The base fixture has to run first, and a fatal failure in it returns only from its own
    // function, so it is asked for before going on. The boards must exist before they are copied.
    void SetUp() override {
        FramesTest::SetUp();
        if (HasFatalFailure()) return;
        make_boards(QSize(40, 30));
        scratch = main_board->make_copy();
        // A picture smaller than its bounds is padded from this board on saving, so its background
        // decides the colour of the padding.
        scratch->set_background_colour(board::empty_pixel_colour);
        // The shared owner gets a plain pointer while the fixture keeps the ownership. The pointer
        // must therefore be taken back in TearDown, before the fixture's members are destroyed.
        board::owned_work_boards().scratch_board = scratch.get();
        back = main_board->make_copy();
        board::owned_work_boards().back_buffer = back.get();
        // The shape list is shared by the whole process, so shapes left by an earlier test would
        // get into this test's draft.
        board::owned_shape_state().shape_list.clear();
        draft_path = folder.filePath(QStringLiteral("work.cg"));
        // The path a file dialog gives when no answer is queued. It lets save() work without
        // queuing one.
        answer_path = draft_path;
    }

    // Undoes SetUp in the shared state: the shapes, the selection and both board pointers. The
    // boards themselves go with the fixture, after this function, so nothing may point at them by
    // then.
    void TearDown() override {
        board::owned_shape_state().shape_list.clear();
        board::owned_shape_state().selected_shape = 0;
        board::owned_work_boards().scratch_board = nullptr;
        board::owned_work_boards().back_buffer = nullptr;
        FramesTest::TearDown();
    }

    // Saves through the menu command; the messages shown.
    std::vector<QString> save() {
        // Old messages are dropped first, so the list returned holds what this one command showed;
        // an empty list means that it reported nothing.
        messages.clear();
        frames::save_draft();
        return message_texts();
    }

    // Queues the path as the answer of the next file dialog and runs the open command. An empty
    // path acts as a cancelled dialog. The result is empty when the draft was opened without a
    // message.
    std::vector<QString> open(const QString& path) {
        messages.clear();
        answers.push_back(path);
        frames::open_draft();
        return message_texts();
    }

    // Builds a record with a few style values that differ from zero, so a field lost on the way
    // shows in a comparison. The text background 0xFF000000 is the transparent one.
    static board::ShapeRecord shape(board::ShapeKind kind, std::vector<QPoint> points, board::Rect bounds) {
        board::ShapeRecord record;
        record.kind = kind;
        record.points = std::move(points);
        record.bounds = bounds;
        record.style.pen_colour = 0x0000FF;
        record.style.brush_type = 1;
        record.style.text_back_colour = 0xFF000000u;
        return record;
    }

    // A shape of a kind named only in a draft.
    static board::ShapeRecord shape_named(const QString& name, std::vector<QPoint> points, board::Rect bounds) {
        // The kind starts as none and the name decides. A name the program does not know is kept
        // in the record, and stored_kind_name gives it back.
        board::ShapeRecord record = shape(board::ShapeKind::none, std::move(points), bounds);
        record.set_kind_from_name(name);
        return record;
    }

    static board::ShapeRecord picture_shape(const QImage& image, board::Rect bounds) {
        board::ShapeRecord record = shape(board::ShapeKind::picture, {QPoint(0, 0)}, bounds);
        // The record shares ownership of its own image object, so the caller's image may change or
        // go away afterwards.
        record.picture = std::make_shared<const QImage>(image);
        return record;
    }

    // What must not change when an open fails.
    struct State {
        std::vector<frames::FrameRecord> frames;
        // The whole content of the working file, so a write that was not undone shows even when
        // the frame table looks the same.
        QByteArray working_file;
        // Shapes are compared by kind name and order alone. A test that wants to see the list
        // replaced must therefore keep a kind that its draft does not hold, such as the ellipse
        // used below.
        std::vector<QString> kinds;
        QSize board;
        bool operator==(const State& other) const {
            // The counts have to agree before the loop, which uses one index for both lists.
            if (frames.size() != other.frames.size()) return false;
            for (std::size_t i = 0; i < frames.size(); ++i) {
                if (frames[i].file_offset != other.frames[i].file_offset ||
                    frames[i].picture_length != other.frames[i].picture_length ||
                    frames[i].delay_ms != other.frames[i].delay_ms ||
                    frames[i].picture_key != other.frames[i].picture_key) {
                    return false;
                }
            }
            return working_file == other.working_file && kinds == other.kinds && board == other.board;
        }
    };
    // Takes copies of the frame table, the file and the names, so the snapshot stays as it is
    // while a command changes the originals.
    State state() const {
        State s;
        s.frames.assign(frames::frame_table.begin(), frames::frame_table.end());
        s.working_file = file_bytes(frames::frame_file_path());
        for (const board::ShapeRecord& record : board::owned_shape_state().shape_list)
            s.kinds.push_back(record.stored_kind_name());
        s.board = main_board->size();
        return s;
    }

    std::unique_ptr<platform::DrawingBoard> scratch;
    std::unique_ptr<platform::DrawingBoard> back;
    // Holds the limit on file size while a test plays a full disk. Tests reset it right after the
    // command, so the files they write next are not cut off as well.
    std::unique_ptr<frames_test::FileSizeLimit> limit;
    QString draft_path;
};

const QString saved_text = QStringLiteral("保存完毕！");

TEST_F(DraftTest, FramesOnlyDraftIsTheWorkingFileThenTheIndexInListOrder) {
    add_frame(noise(20, 10, 1), 100);
    add_frame(noise(24, 12, 2), 0);
    add_frame(noise(8, 6, 3), 0x00242A40);
    // List order differs from storage order: the last stored is listed first.
    std::vector<frames::FrameRecord> stored(frames::frame_table.begin(), frames::frame_table.end());
    // Clears the table but not the working file, so the saved records can go back in another order
    // while their offsets stay right.
    frames::owned_frame_table().clear();
    // The list becomes the 8 by 6 frame, then the 20 by 10, then the 24 by 12, while the file
    // still holds them as 20 by 10, 24 by 12, 8 by 6.
    for (int i : {2, 0, 1}) frames::owned_frame_table().append(stored[static_cast<std::size_t>(i)]);
    // Read before saving, as the draft has to begin with exactly these bytes, including the
    // separator behind each picture.
    const QByteArray working = file_bytes(frames::frame_file_path());

    ASSERT_EQ(save(), std::vector<QString>{saved_text});
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back().kind, 1);
    EXPECT_EQ(dialogs.back().filter, QStringLiteral("动画格式(*.cg)|*.cg"));
    EXPECT_EQ(dialogs.back().extension, QStringLiteral("cg"));
    QByteArray expected = working;
    for (const frames::FrameRecord& record : frames::frame_table) {
        // The entries follow the list, while each offset still points to where the picture lies in
        // the file. The order of the frames is thus kept by the index alone.
        expected += frames::draft_index_entry(record.file_offset, record.picture_length,
                                              record.delay_ms, record.picture_key.toLatin1());
    }
    EXPECT_EQ(file_bytes(draft_path), expected);
    // Three integers of 4 bytes, a key of 32 characters and four separators of 3 bytes make 56
    // bytes for a frame, 168 for the three.
    EXPECT_EQ(expected.size(), working.size() + 3 * (12 + 32 + 12));
    EXPECT_EQ(progress.value(), 0);

    // Other work in the store; opening brings back the three frames in their list order.
    ASSERT_TRUE(frames::reset_frame_store());
    add_frame(solid(4, 4, qRgb(1, 2, 3)), 55);
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::line, {QPoint(0, 0)}, {0, 0, 5, 5}));
    // Optional, so a hook that was not called can be told from one that was called with some size.
    std::optional<QSize> panel_size;
    // Starts from a copy of the installed hooks and replaces one, so the others keep working
    // during the open.
    board::PanelHooks hooks = board::panel_hooks();
    hooks.show_board_size = [&panel_size](int w, int h) { panel_size = QSize(w, h); };
    board::install_panel_hooks(hooks);
    EXPECT_TRUE(open(draft_path).empty());
    // The hook refers to a local variable, so it is taken out before that variable ends with the
    // test.
    board::install_panel_hooks({});
    EXPECT_EQ(panel_size, QSize(8, 6)) << "the panel's size boxes";
    EXPECT_EQ(dialogs.back().kind, 0);
    EXPECT_EQ(dialogs.back().filter, QStringLiteral("草稿文件(*.cg)|*.cg"));
    EXPECT_EQ(dialogs.back().extension, QStringLiteral("cg"));
    EXPECT_EQ(dialogs.back().title, QStringLiteral("打开草稿"));
    ASSERT_EQ(frames::frame_table.count(), 3);
    // Delays and images are given in list order, not in storage order. Table positions count from
    // 1 and these arrays from 0, hence the i - 1 in the loop.
    const int delays[3] = {0x00242A40, 100, 0};
    const QImage images[3] = {noise(8, 6, 3), noise(20, 10, 1), noise(24, 12, 2)};
    for (int i = 1; i <= 3; ++i) {
        const QByteArray picture = frames::read_frame_picture(i);
        EXPECT_EQ(picture, platform::encode_bmp24(images[i - 1])) << i;
        EXPECT_EQ(frames::frame_table.at(i).delay_ms, delays[i - 1]) << i;
        // The key must be the digest of the bytes that were read back, so the table and the stored
        // picture belong together.
        EXPECT_EQ(frames::frame_table.at(i).picture_key, platform::digest_text(picture)) << i;
    }
    // A draft without shapes empties the list; the board takes the first frame's size.
    EXPECT_TRUE(board::owned_shape_state().shape_list.empty());
    EXPECT_EQ(main_board->size(), QSize(8, 6));
    EXPECT_EQ(canvas->size(), QSize(8, 6));
    EXPECT_EQ(progress.value(), 0);
}

TEST_F(DraftTest, ShapesOnlyDraftLeavesTheLoadedFramesAlone) {
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {QPoint(0, 0)}, {10, 20, 110, 70}));
    ASSERT_EQ(save(), std::vector<QString>{saved_text});
    const QByteArray draft = file_bytes(draft_path);
    EXPECT_TRUE(draft.startsWith(bytes_of(frames::DRAFT_FRAME_SEPARATOR) + bytes_of(frames::DRAFT_SHAPES_MARKER) +
                                 gbk("矩形|0,0,|10,20,110,70|0||")));
    EXPECT_TRUE(draft.endsWith(gbk(",假,假,假,假,9,宋体=") + bytes_of(frames::SHAPE_PICTURES_MARKER)));

    // A frame is loaded after the save. As the draft has no frames part, opening it may replace
    // the shapes but not touch this frame or the board size.
    add_frame(noise(6, 6, 9), 40);
    board::owned_shape_state().shape_list.clear();
    const State before = state();
    EXPECT_TRUE(open(draft_path).empty());
    // The parts are compared one by one, since the shape list is meant to change and a comparison
    // of the whole state would fail.
    EXPECT_EQ(state().frames.size(), before.frames.size());
    EXPECT_EQ(state().working_file, before.working_file);
    EXPECT_EQ(main_board->size(), before.board);
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (board::Rect{10, 20, 110, 70}));
}

TEST_F(DraftTest, ShapesComeBackWithTheirPointsStylesAndFonts) {
    // Five points, one of them negative, in an order that must survive: a polygon with its points
    // sorted or cut short would be another figure.
    board::ShapeRecord polygon = shape(board::ShapeKind::polygon,
                                       {QPoint(1, 2), QPoint(30, 4), QPoint(25, 28), QPoint(5, 20), QPoint(-3, 9)},
                                       {-3, 2, 30, 28});
    polygon.style.draw_mode = 6;
    polygon.style.pen_width = 3;
    board::ShapeRecord line = shape(board::ShapeKind::line, {QPoint(1, 0), QPoint(39, 29)}, {0, 0, 39, 29});
    board::ShapeRecord bold = shape(board::ShapeKind::text, {QPoint(4, 5)}, {4, 5, 60, 25});
    // The text holds the record's own separators, a character whose second GBK byte is "|", a line
    // break and the frame separator, all in one string.
    bold.text = QStringLiteral("粗体|=,亅\r\n第二行 #!%^&$!*");
    bold.style.font = {900, true, false, true, false, 14, QStringLiteral("黑体")};
    board::ShapeRecord plain = shape(board::ShapeKind::text, {QPoint(6, 7)}, {6, 7, 50, 20});
    // Follows the bold text and sets other flags, so flags written in the wrong order, or carried
    // over from the record before, would show.
    plain.text = QStringLiteral("不粗");
    plain.style.font.italic = true;
    plain.style.font.strike_out = true;
    for (const board::ShapeRecord& record : {polygon, line, bold, plain})
        board::owned_shape_state().shape_list.append(record);
    // Copies, because the list is cleared before the draft is opened again.
    const std::vector<board::ShapeRecord> saved(board::owned_shape_state().shape_list.begin(),
                                                board::owned_shape_state().shape_list.end());

    ASSERT_EQ(save(), std::vector<QString>{saved_text});
    board::owned_shape_state().shape_list.clear();
    EXPECT_TRUE(open(draft_path).empty());
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 4);
    for (int i = 1; i <= 4; ++i) {
        const board::ShapeRecord& got = board::owned_shape_state().shape_list.at(i);
        const board::ShapeRecord& want = saved[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(got.kind, want.kind) << i;
        EXPECT_EQ(got.points, want.points) << i;
        EXPECT_EQ(got.bounds, want.bounds) << i;
        EXPECT_EQ(got.text, want.text) << i;
        EXPECT_EQ(got.style, want.style) << i;
    }
    EXPECT_TRUE(board::owned_shape_state().shape_list.at(3).style.font.bold);
    EXPECT_FALSE(board::owned_shape_state().shape_list.at(4).style.font.bold);
}

TEST_F(DraftTest, PictureShapesAreStoredAtTheirBoundsSizeNumberedInListOrder) {
    // Larger than its bounds: cut. Smaller: padded with the scratch board's grey. Its pixels
    // holding a marker: stored with one low bit changed.
    const QImage big = noise(30, 20, 4);
    QImage small = solid(4, 3, qRgb(0x21, 0x23, 0x25));
    // Bounds of 10 by 8 cut the 30 by 20 picture. The draft keeps the part that fits, so what lies
    // outside cannot come back.
    board::owned_shape_state().shape_list.append(picture_shape(big, {0, 0, 10, 8}));
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, {QPoint(0, 0)}, {1, 1, 5, 5}));
    board::owned_shape_state().shape_list.append(picture_shape(small, {2, 2, 8, 7}));
    // One row only, so its first pixel comes right behind the header in the file, whichever way
    // the rows run.
    QImage marked = solid(8, 1, qRgb(0, 0, 0));
    const QByteArray marker = bytes_of(frames::SHAPE_PICTURE_SEPARATOR);  // "^&%$" = 5E 26 25 24
    // BMP stores blue, green, red: the pixel (R, G, B) = (0x25, 0x26, 0x5E) then (x, x, 0x24).
    marked.setPixel(0, 0, qRgb(0x25, 0x26, 0x5E));
    // Blue is stored first, so this pixel gives the byte 24 directly after 5E 26 25 and completes
    // the separator across two pixels.
    marked.setPixel(1, 0, qRgb(0x00, 0x00, 0x24));
    board::owned_shape_state().shape_list.append(picture_shape(marked, {0, 0, 8, 1}));

    ASSERT_EQ(save(), std::vector<QString>{saved_text});
    const QByteArray draft = file_bytes(draft_path);
    const qsizetype pictures_at = draft.indexOf(bytes_of(frames::SHAPE_PICTURES_MARKER));
    ASSERT_GT(pictures_at, 0);
    const QByteArray records = draft.mid(0, pictures_at);
    // Pictures are numbered from 1 in list order; a shape without a picture gets 0 and takes no
    // number. The four shapes therefore have 1, 0, 2 and 3.
    EXPECT_TRUE(records.contains(gbk("|0,0,10,8|1||"))) << records.toStdString();
    EXPECT_TRUE(records.contains(gbk("|1,1,5,5|0||")));
    EXPECT_TRUE(records.contains(gbk("|2,2,8,7|2||")));
    EXPECT_TRUE(records.contains(gbk("|0,0,8,1|3||")));
    // The pictures marker is 5 bytes long; behind it the pictures follow, each closed by a
    // separator.
    const QByteArray pictures = draft.mid(pictures_at + 5);
    // Three pictures, three separators. If the pixels of the last one had kept theirs, the count
    // would be 4.
    EXPECT_EQ(count_of(pictures, frames::SHAPE_PICTURE_SEPARATOR), 3);
    EXPECT_TRUE(pictures.endsWith(marker));

    board::owned_shape_state().shape_list.clear();
    EXPECT_TRUE(open(draft_path).empty());
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 4);
    const QImage first = *board::owned_shape_state().shape_list.at(1).picture;
    EXPECT_EQ(first.size(), QSize(10, 8));
    EXPECT_EQ(first.pixel(9, 7), big.pixel(9, 7));
    const QImage third = *board::owned_shape_state().shape_list.at(3).picture;
    // The bounds 2, 2, 8, 7 give 6 by 5 pixels. The 4 by 3 picture ends at pixel (3, 2), so (5, 4)
    // lies in the padding.
    EXPECT_EQ(third.size(), QSize(6, 5));
    EXPECT_EQ(third.pixel(3, 2), small.pixel(3, 2));
    EXPECT_EQ(third.pixel(5, 4), qRgb(0xEB, 0xEB, 0xEB));
    const QImage fourth = *board::owned_shape_state().shape_list.at(4).picture;
    int changed = 0;
    for (int x = 0; x < 8; ++x) {
        const QRgb a = fourth.pixel(x, 0);
        const QRgb b = marked.pixel(x, 0);
        if (a == b) continue;
        ++changed;
        // Holds only if the difference has no bits apart from the lowest one of each channel. The
        // mask leaves the alpha byte out.
        EXPECT_EQ((a ^ b) & 0xFFFFFF, (a ^ b) & 0x010101u) << x;
    }
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(board::owned_shape_state().shape_list.at(2).picture);
}

TEST_F(DraftTest, ARecordWithoutPointsKeepsTheDefaultPoint) {
    // Earlier readers made such a shape with no point at all, which no drawing routine expects.
    const QByteArray draft = bytes_of(frames::DRAFT_FRAME_SEPARATOR) + bytes_of(frames::DRAFT_SHAPES_MARKER) +
                             gbk("直线||1,2,30,40|0||0,1,12,1,255,1,0,0,-16777216,0,假,假,假,假,9,宋体=") +
                             bytes_of(frames::SHAPE_PICTURES_MARKER);
    const QString path = folder.filePath(QStringLiteral("no_points.cg"));
    ASSERT_TRUE(frames_test::write_file(path, draft));
    EXPECT_TRUE(open(path).empty());
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).points,
              std::vector<QPoint>{QPoint(0, 0)});
    // The bounds must still be read right behind the empty points field, so the reader may not
    // skip a field that has nothing in it.
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, (board::Rect{1, 2, 30, 40}));
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).style.text_back_colour, 0xFF000000u);
}

TEST_F(DraftTest, CancelledDialogsDoNothing) {
    add_frame(noise(6, 5, 1), 30);
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::line, {QPoint(0, 0)}, {0, 0, 5, 5}));
    const State before = state();
    // An empty answer is queued ahead of the default path, so the save dialog counts as cancelled
    // although answer_path is set.
    answers.push_back(QString());
    EXPECT_TRUE(save().empty());
    EXPECT_FALSE(QFile::exists(draft_path));
    EXPECT_TRUE(open(QString()).empty());
    EXPECT_TRUE(state() == before);
}

TEST_F(DraftTest, AnEmptyFirstFrameKeepsTheBoardSize) {
    // The empty frame is a real entry in the table with a length of 0, and it must keep its place
    // through the save and the open.
    add_frame(QImage(), 10);  // no bytes: an empty frame
    add_frame(noise(12, 9, 5), 20);
    ASSERT_EQ(frames::frame_table.at(1).picture_length, 0);
    ASSERT_EQ(save(), std::vector<QString>{saved_text});
    ASSERT_TRUE(frames::reset_frame_store());
    EXPECT_TRUE(open(draft_path).empty());
    ASSERT_EQ(frames::frame_table.count(), 2);
    EXPECT_EQ(frames::frame_table.at(1).picture_length, 0);
    // The size is taken from the first frame alone. It has none, so the board stays at 40 by 30
    // and does not take the 12 by 9 of the second frame.
    EXPECT_EQ(main_board->size(), QSize(40, 30));
}

TEST_F(DraftTest, SaveRefusalsAndFailuresSaySoAndLeaveTheOldDraftWhole) {
    // With neither shapes nor frames the command refuses before it asks for a path, which is why
    // no dialog may have been shown.
    EXPECT_EQ(save(), std::vector<QString>{QStringLiteral("没有可保存的图形或帧")});
    EXPECT_EQ(messages.back().title, QStringLiteral("错误："));
    EXPECT_TRUE(dialogs.empty());

    const QByteArray old_draft = "an old draft";
    ASSERT_TRUE(frames_test::write_file(draft_path, old_draft));
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
    };
    // The offset 2^31 = 2147483648 is one more than a signed 32-bit field can hold. The second
    // case writes 54 + 64 * 192 = 12342 bytes of picture against a limit of 4096, so the save
    // breaks off in the middle. The limit is set after the frame is added, or the frame itself
    // could not be stored.
    const std::vector<Case> cases = {
        {"offset beyond 32 bits",
         [this] {
             add_frame(noise(4, 4, 1));
             frames::owned_frame_table().at(1).file_offset = std::int64_t{1} << 31;
         },
         QString::fromUtf8(frames::texts::draft_too_large)},
        {"disk full while writing",
         [this] {
             add_frame(noise(64, 64, 1));
             limit = std::make_unique<frames_test::FileSizeLimit>(4096);
         },
         QString::fromUtf8(frames::texts::draft_save_failed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board::owned_shape_state().shape_list.clear();
        ASSERT_TRUE(frames::reset_frame_store());
        c.arrange();
        const std::vector<QString> shown = save();
        // Lifted before the checks, because the next case has to write its own frame.
        limit.reset();
        EXPECT_EQ(shown, std::vector<QString>{c.message});
        EXPECT_EQ(file_bytes(draft_path), old_draft);
        // The pattern also matches names that go on after ".cg", so a half-written file left
        // beside the old draft would be found.
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.cg*")}, QDir::Files),
                  QStringList{QStringLiteral("work.cg")});
    }
}

TEST_F(DraftTest, DamagedDraftsSayWhatIsWrongAndChangeNothing) {
    // A good draft: two frames, a text holding the separator, a picture holding a marker.
    add_frame(noise(10, 6, 1), 100);
    add_frame(noise(12, 7, 2), 200);
    board::ShapeRecord text = shape(board::ShapeKind::text, {QPoint(1, 1)}, {1, 1, 30, 12});
    text.text = QString::fromLatin1("#!%^&$!*");
    board::owned_shape_state().shape_list.append(text);
    board::owned_shape_state().shape_list.append(picture_shape(noise(5, 4, 3), {0, 0, 5, 4}));
    ASSERT_EQ(save(), std::vector<QString>{saved_text});
    const QByteArray good = file_bytes(draft_path);
    // The draft begins with a copy of the working file, so the file's length is the position of
    // the first index entry.
    const qsizetype frames_end = frames::frame_file_length();
    // The search starts behind the frames part, so bytes of the frame pictures cannot be taken for
    // the marker.
    const qsizetype shapes_at = good.indexOf(bytes_of(frames::DRAFT_SHAPES_MARKER), frames_end);
    const qsizetype pictures_at = good.indexOf(bytes_of(frames::SHAPE_PICTURES_MARKER), shapes_at);
    ASSERT_GT(shapes_at, frames_end);
    ASSERT_GT(pictures_at, shapes_at);

    // The state to keep: other frames, another shape, another board size.
    ASSERT_TRUE(frames::reset_frame_store());
    add_frame(solid(3, 3, qRgb(9, 9, 9)), 70);
    board::owned_shape_state().shape_list.clear();
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::ellipse, {QPoint(0, 0)}, {0, 0, 9, 9}));
    const State before = state();

    const QString index = QString::fromUtf8(frames::texts::draft_damaged_index);
    const QString records = QString::fromUtf8(frames::texts::draft_damaged_shapes);
    const QString pictures = QString::fromUtf8(frames::texts::draft_damaged_pictures);
    // Overwrites bytes in a copy and keeps the length, so the rest of the draft stays where it was
    // and each case has one damaged place.
    auto with = [&](qsizetype at, const QByteArray& bytes) {
        QByteArray changed = good;
        changed.replace(at, bytes.size(), bytes);
        return changed;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    // In an index entry the offset takes bytes 0 to 3, its separator 4 to 6, the length 7 to 10,
    // and the key starts at 21. So + 4 hits a separator, + 7 the length and + 30 the inside of the
    // key. The first frame starts at 0, which makes byte 18 its BMP width. A length of 10 stays
    // inside the file but does not end at a separator, and it must be refused for that.
    const std::vector<Case> cases = {
        {"empty file", QByteArray(), QStringLiteral("打开失败！请确定文件是否正确。")},
        {"no separator at all", "GIF89a not a draft", QStringLiteral("打开失败！请确定文件是否正确。")},
        {"cut in the frames part", good.left(frames_end / 2), index},
        {"cut right behind the frames part", good.left(frames_end), index},
        {"cut inside an index entry", good.left(frames_end + 10), index},
        {"cut inside a key", good.left(frames_end + 30), index},
        {"cut inside the records", good.left(shapes_at + 12), records},
        {"cut before the pictures", good.left(pictures_at + 5), pictures},
        {"cut inside a picture", good.left(good.size() - 20), pictures},
        {"picture separator missing", good.left(good.size() - 4), pictures},
        {"offset past the frames part", with(frames_end, le32(static_cast<std::uint32_t>(frames_end))), index},
        {"length past the end", with(frames_end + 7, le32(0x7FFFFFF0)), index},
        {"negative length", with(frames_end + 7, le32(0xFFFFFFFF)), index},
        {"length not up to a separator", with(frames_end + 7, le32(10)), index},
        {"field separator damaged", with(frames_end + 4, "@*#"), index},
        {"point that is no number", with(shapes_at + 7 + gbk("文字|").size(), "x"), records},
        {"picture with a damaged header", with(pictures_at + 5, "XM"), pictures},
        {"first frame wider than a board may be", with(18, le32(16385)),
         QString::fromUtf8(frames::texts::draft_board_too_large)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One file name serves all cases and is written anew each time, apart from the good draft,
        // which is opened at the end.
        const QString path = folder.filePath(QStringLiteral("damaged.cg"));
        ASSERT_TRUE(frames_test::write_file(path, c.bytes));
        EXPECT_EQ(open(path), std::vector<QString>{c.message});
        EXPECT_EQ(messages.back().flags, platform::mb_icon_warning);
        // Frames, working file, shape kinds and board size must all be as before. The draft holds
        // a text and a picture, so even a partly replaced shape list would differ from the single
        // ellipse.
        EXPECT_TRUE(state() == before);
        EXPECT_EQ(board::owned_shape_state().shape_list.count(), 1);
    }
    // The good one still opens, its text with the separator included.
    EXPECT_TRUE(open(draft_path).empty());
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 2);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(1).text, QString::fromLatin1("#!%^&$!*"));
    EXPECT_EQ(frames::frame_table.count(), 2);
}

TEST_F(DraftTest, AFrameStoreThatCannotTakeTheFramesLeavesEverythingAsItWas) {
    add_frame(noise(64, 64, 1), 100);
    add_frame(noise(64, 64, 2), 200);
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::line, {QPoint(0, 0)}, {0, 0, 9, 9}));
    ASSERT_EQ(save(), std::vector<QString>{saved_text});
    ASSERT_TRUE(frames::reset_frame_store());
    add_frame(solid(3, 3, qRgb(9, 9, 9)), 70);
    board::owned_shape_state().shape_list.clear();
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::ellipse, {QPoint(0, 0)}, {0, 0, 9, 9}));
    const State before = state();
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // Each 64 by 64 frame needs 12342 bytes, so a limit of 8192 stops the copy within the first.
    // The other case lets the frames be written and fails at the very last step, when the new
    // store should take the place of the old.
    const std::vector<Case> cases = {
        {"disk full while the frames stream in",
         [this] { limit = std::make_unique<frames_test::FileSizeLimit>(8192); }},
        {"the swap fails", [] { frames::FrameStoreReplacement::fail_next_commit_for_tests(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const std::vector<QString> shown = open(draft_path);
        // Ends the limit of the first case; in the second there is none and the call does nothing.
        limit.reset();
        EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("写入帧文件失败")});
        EXPECT_TRUE(state() == before);
        EXPECT_EQ(board::owned_shape_state().shape_list.at(1).kind, board::ShapeKind::ellipse);
        // The progress display must also return to 0 when the open fails halfway.
        EXPECT_EQ(progress.value(), 0);
    }
    // The same draft opens once nothing stands in the way, so the failures above left neither the
    // draft nor the store unusable, and the failing swap was good for one commit.
    EXPECT_TRUE(open(draft_path).empty());
    EXPECT_EQ(frames::frame_table.count(), 2);
    EXPECT_EQ(main_board->size(), QSize(64, 64));
}

}  // namespace

namespace {

// The halves used below just fit: int_max / 2 - int_min / 2 = 1073741823 + 1073741824 =
// 2147483647, which is int_max itself. Sides any farther apart would overflow an int width.
constexpr int int_min = std::numeric_limits<int>::min();
constexpr int int_max = std::numeric_limits<int>::max();
// The farthest sides whose width and height still fit an int, as the board computes them.
constexpr board::Rect widest{int_min / 2, int_min / 2, int_max / 2, int_max / 2};

// Adds frames from raw bytes instead of images, so a case can store an empty picture and compare
// the bytes exactly after the round trip.
class DraftRoundTripTest : public DraftTest {
protected:
    // One frame stored as the given bytes with the given delay.
    void add_picture(const QByteArray& picture, int delay_ms) {
        // A fatal failure here leaves this helper but not the calling test, which goes on and then
        // fails at its own count of the frames.
        ASSERT_TRUE(frames::add_frame_picture(picture, 0, false, delay_ms));
        // Writes the delay straight into the last record, so the table holds exactly the value of
        // the case, negative ones and the limits of int included.
        frames::owned_frame_table().at(frames::owned_frame_table().count()).delay_ms = delay_ms;
    }
};

// Whatever the program lets the user make saves and opens again: every delay the delay box
// keeps, empty frames, every shape kind, picture shapes of any bounds.
TEST_F(DraftRoundTripTest, EveryValueTheProgramHoldsSavesAndOpensAgain) {
    const QImage small = noise(6, 4, 7);
    struct Case {
        const char* name;
        std::vector<std::pair<QByteArray, int>> frames;  // picture bytes, delay
        std::vector<board::ShapeRecord> shapes;
    };
    const QByteArray a = platform::encode_bmp24(noise(8, 5, 1));
    const QByteArray b = platform::encode_bmp24(noise(5, 9, 2));
    // Puts the limits of its type, or values near them, into the style. An unsigned 0xFFFFFFFF has
    // to pass through a signed field as -1 and 0x80000000 as -2147483648, and both must come back
    // unchanged. The font has no face name, so an empty last field is covered too.
    auto with_style = [](board::ShapeRecord record) {
        record.style = {int_min, int_max, -1, int_max, 0xFFFFFFFFu, int_min, 0x80000000u, 0u, 0xFF000000u,
                        {-3600, true, true, true, true, 0, QString()}};
        return record;
    };
    std::vector<board::ShapeRecord> every_kind;
    for (const board::ShapeKind kind : {board::ShapeKind::line, board::ShapeKind::arrow, board::ShapeKind::rectangle, board::ShapeKind::ellipse,
                                board::ShapeKind::freehand, board::ShapeKind::polygon, board::ShapeKind::text}) {
        // Each kind gets the same three points, whether it needs them or not: the draft must keep
        // the points it is given and not judge them by the kind.
        board::ShapeRecord record = shape(kind, {QPoint(1, 0), QPoint(-7, 30), QPoint(12, -4)}, {-5, 3, 20, 17});
        record.text = kind == board::ShapeKind::text ? QStringLiteral("文字|=") : QString();
        every_kind.push_back(record);
    }
    every_kind.push_back(picture_shape(small, {2, 3, 8, 7}));
    // A kind this program does not draw keeps its name through the open and the next save.
    every_kind.push_back(shape_named(QStringLiteral("云朵"), {QPoint(3, 4), QPoint(5, 6)}, {1, 2, 30, 40}));
    // A case without frames gives a shapes-only draft and one without shapes a frames-only draft.
    // For the pictures the bounds matter: 5, 5, 5, 9 is 0 wide, 10, 10, 2, 3 is -8 by -7, and 8001
    // by 8000 makes 64008000 pixels. Such a shape must still save, with its picture at its own
    // size.
    const std::vector<Case> cases = {
        {"a negative delay", {{a, -5}, {b, -1}}, {}},
        {"a delay of 0", {{a, 0}}, {}},
        {"the largest and the smallest delay", {{a, int_max}, {b, int_min}}, {}},
        {"empty frames only", {{QByteArray(), 40}, {QByteArray(), -40}}, {}},
        {"an empty frame first", {{QByteArray(), 10}, {a, 20}, {QByteArray(), 30}}, {}},
        {"every shape kind", {{a, 100}}, every_kind},
        {"styles at the limits of their fields", {}, {with_style(shape(board::ShapeKind::rectangle, {QPoint(0, 0)}, {1, 2, 3, 4}))}},
        {"the farthest points and bounds",
         {},
         {shape(board::ShapeKind::polygon, {QPoint(widest.left, widest.bottom), QPoint(widest.right, widest.top)}, widest),
          shape(board::ShapeKind::rectangle, {QPoint(0, 0)}, widest)}},
        {"a picture of width 0", {}, {picture_shape(small, {5, 5, 5, 9})}},
        {"a picture of height 0", {}, {picture_shape(small, {5, 5, 9, 5})}},
        {"a picture dragged past its other sides", {}, {picture_shape(small, {10, 10, 2, 3})}},
        {"a picture as wide as a picture may be", {}, {picture_shape(small, {0, 0, platform::kMaxPictureSide, 1})}},
        {"a picture wider than a picture may be", {}, {picture_shape(small, {0, 0, platform::kMaxPictureSide + 1, 2})}},
        {"a picture larger than a picture may be in all", {}, {picture_shape(small, {0, 0, 8001, 8000})}},
        {"a picture with the farthest bounds", {}, {picture_shape(small, widest)}},
        {"a picture shape without its picture", {}, {shape(board::ShapeKind::picture, {QPoint(0, 0)}, {0, 0, 0, 0})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(frames::reset_frame_store());
        board::owned_shape_state().shape_list.clear();
        for (const auto& [picture, delay] : c.frames) add_picture(picture, delay);
        for (const board::ShapeRecord& record : c.shapes)
            board::owned_shape_state().shape_list.append(record);
        ASSERT_EQ(save(), std::vector<QString>{saved_text});

        // Other work in between.
        ASSERT_TRUE(frames::reset_frame_store());
        // A shapes-only draft leaves loaded frames alone, so the other frame is added just where
        // the draft brings frames to replace it.
        if (!c.frames.empty()) add_frame(solid(3, 3, qRgb(9, 9, 9)), 70);
        board::owned_shape_state().shape_list.clear();
        EXPECT_TRUE(open(draft_path).empty());

        if (!c.frames.empty()) {
            ASSERT_EQ(frames::frame_table.count(), int(c.frames.size()));
            for (int n = 1; n <= frames::frame_table.count(); ++n) {
                // The case's list counts from 0 and the frame table from 1.
                const auto& [picture, delay] = c.frames[std::size_t(n - 1)];
                EXPECT_EQ(frames::read_frame_picture(n), picture) << n;
                EXPECT_EQ(frames::frame_table.at(n).delay_ms, delay) << n;
                EXPECT_EQ(frames::frame_table.at(n).picture_key, platform::digest_text(picture)) << n;
            }
        }
        ASSERT_EQ(board::owned_shape_state().shape_list.count(), int(c.shapes.size()));
        for (int i = 1; i <= board::owned_shape_state().shape_list.count(); ++i) {
            const board::ShapeRecord& got = board::owned_shape_state().shape_list.at(i);
            const board::ShapeRecord& want = c.shapes[std::size_t(i - 1)];
            EXPECT_EQ(got.kind, want.kind) << i;
            // For a kind that is not drawn the kind value alone says little; the stored name shows
            // that the next save would write the same word.
            EXPECT_EQ(got.stored_kind_name(), want.stored_kind_name()) << i;
            EXPECT_EQ(got.points, want.points) << i;
            EXPECT_EQ(got.bounds, want.bounds) << i;
            EXPECT_EQ(got.text, want.text) << i;
            EXPECT_EQ(got.style, want.style) << i;
            if (want.kind != board::ShapeKind::picture) continue;
            // Required even where the saved shape had no picture, as the open gives such a shape a
            // small one.
            ASSERT_TRUE(got.picture) << i;
            // Computed in 64 bits so that bounds far apart cannot overflow. For sides that were
            // crossed the result is negative, and the size test below then sends the shape to the
            // last branch.
            const std::int64_t width = std::int64_t{want.bounds.right} - want.bounds.left;
            const std::int64_t height = std::int64_t{want.bounds.bottom} - want.bounds.top;
            if (!want.picture) {
                // A picture shape saved without a picture comes back with one of a single pixel.
                EXPECT_EQ(got.picture->size(), QSize(1, 1)) << i;
            } else if (width >= 1 && height >= 1 && platform::picture_size_allowed(width, height)) {
                // On a canvas of its bounds' size.
                EXPECT_EQ(got.picture->size(), QSize(int(width), int(height))) << i;
                // The picture was cut or padded to the canvas, so the images as a whole may
                // differ; the top left pixel belongs to both.
                EXPECT_EQ(got.picture->pixel(0, 0), want.picture->pixel(0, 0)) << i;
            } else {
                // Bounds that make no canvas: the picture as it is.
                EXPECT_EQ(*got.picture, *want.picture) << i;
            }
        }
    }
}

// A draft of three frames (a BMP, a JPEG, a BMP) with the pictures given, written by hand: the
// frames part, and the index in list order. With an unlisted block in front, as drafts of other
// writers may have, the frames are read one by one rather than copied whole.
QByteArray draft_of(const std::vector<QByteArray>& pictures, bool unlisted_block) {
    // Collects the pictures, each with its separator. The unlisted block takes 4 + 8 = 12 bytes,
    // so with it the first picture starts at 12 instead of 0 and offsets no longer follow from the
    // lengths alone.
    QByteArray part;
    if (unlisted_block) part = "junk" + bytes_of(frames::DRAFT_FRAME_SEPARATOR);
    QByteArray index;
    int delay = 10;
    for (const QByteArray& picture : pictures) {
        // The entry is made before the picture is appended, because the size of the part at this
        // moment is the picture's offset. The key "k" is a digest of nothing; after the open the
        // table must hold the real digest instead.
        index += frames::draft_index_entry(part.size(), picture.size(), delay, "k");
        part += picture + bytes_of(frames::DRAFT_FRAME_SEPARATOR);
        delay += 10;
    }
    return part + index;
}

TEST_F(DraftTest, EveryFramePictureIsCheckedBeforeAnythingChanges) {
    const QByteArray first = platform::encode_bmp24(noise(12, 8, 1));
    const QByteArray jpeg = frames_test::encoded(noise(16, 16, 2), "jpeg");
    const QByteArray last = platform::encode_bmp24(noise(9, 7, 3));
    ASSERT_FALSE(jpeg.isEmpty());
    // Takes the picture by value and returns the altered copy, so calls can be nested to change
    // width and height, and the originals stay as they are for the other cases.
    auto changed = [](QByteArray picture, qsizetype at, const QByteArray& bytes) {
        picture.replace(at, bytes.size(), bytes);
        return picture;
    };
    const QString damaged = QString::fromUtf8(frames::texts::draft_damaged_pictures);
    const QString too_large = QString::fromUtf8(frames::texts::draft_board_too_large);
    struct Case {
        const char* name;
        std::vector<QByteArray> pictures;
        QString message;  // empty: opens
    };
    // Bytes 18 and 22 of a BMP hold width and height. A size of 8192 by 8192 is reported as too
    // large although the pixels for it are not there, so the size is judged before the length. A
    // width of 10 on the last picture needs 54 + 7 * 32 = 278 bytes, but it has 54 + 7 * 28 = 250,
    // so it counts as damaged. An empty frame is allowed.
    const std::vector<Case> cases = {
        {"as written", {first, jpeg, last}, QString()},
        {"an empty frame", {first, QByteArray(), last}, QString()},
        {"first picture's width and height read 8192",
         {changed(changed(first, 18, le32(8192)), 22, le32(8192)), jpeg, last}, too_large},
        {"last picture's width and height read 8192",
         {first, jpeg, changed(changed(last, 18, le32(8192)), 22, le32(8192))}, too_large},
        {"a side beyond the limit", {first, jpeg, changed(last, 22, le32(16385))}, too_large},
        {"a width whose rows do not fit the length", {first, jpeg, changed(last, 18, le32(10))}, damaged},
        {"a width of 0", {changed(first, 18, le32(0)), jpeg, last}, damaged},
        {"\"BM\" flipped", {first, jpeg, changed(last, 0, "MB")}, damaged},
        {"pixels cut short", {first, jpeg, last.left(last.size() - 30)}, damaged},
        {"a header cut short", {first, jpeg, last.left(20)}, damaged},
        {"a JPEG that does not decode", {first, jpeg.left(40), last}, damaged},
        {"bytes that are no picture", {first, "not a picture", last}, damaged},
    };
    // All cases run on both ways of reading the frames, which must accept and refuse the same
    // drafts with the same messages.
    for (bool unlisted_block : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (unlisted_block ? ", read frame by frame" : ", copied whole"));
            ASSERT_TRUE(frames::reset_frame_store());
            add_frame(solid(3, 3, qRgb(9, 9, 9)), 70);
            board::owned_shape_state().shape_list.clear();
            board::owned_shape_state().shape_list.append(
                shape(board::ShapeKind::ellipse, {QPoint(0, 0)}, {0, 0, 9, 9}));
            // A case that opened left the board at 12 by 8, the size a wrongly accepted draft
            // would set again. Going back to 40 by 30 makes such a change visible.
            main_board->set_board_size(40, 30);
            const State before = state();
            const QString path = folder.filePath(QStringLiteral("pictures.cg"));
            ASSERT_TRUE(frames_test::write_file(path, draft_of(c.pictures, unlisted_block)));
            const std::vector<QString> shown = open(path);
            // A refused draft must leave the state untouched even when the damage is in the last
            // picture, after two good ones have been read.
            if (!c.message.isEmpty()) {
                EXPECT_EQ(shown, std::vector<QString>{c.message});
                EXPECT_TRUE(state() == before);
                EXPECT_EQ(progress.value(), 0);
                continue;
            }
            EXPECT_TRUE(shown.empty());
            ASSERT_EQ(frames::frame_table.count(), 3);
            for (int n = 1; n <= 3; ++n) {
                // The stored bytes must equal those of the draft, the JPEG included: it is checked
                // by decoding but not converted to a BMP.
                EXPECT_EQ(frames::read_frame_picture(n), c.pictures[std::size_t(n - 1)]) << n;
                EXPECT_EQ(frames::frame_table.at(n).delay_ms, 10 * n) << n;
                EXPECT_EQ(frames::frame_table.at(n).picture_key,
                          platform::digest_text(c.pictures[std::size_t(n - 1)])) << n;
            }
            // The unlisted block stays behind.
            EXPECT_EQ(frames::frame_file_length(),
                      first.size() + c.pictures[1].size() + last.size() + 3 * 8);
            EXPECT_EQ(main_board->size(), QSize(12, 8));
        }
    }
}

}  // namespace
