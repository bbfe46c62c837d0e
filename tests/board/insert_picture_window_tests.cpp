// The window "加入图片": a picture file becomes a picture shape at the board's top-left, with
// its own size or a typed one and an optional transparent colour read from any picture format.
#include "board/board_canvases.h"
#include "board/board_texts.h"
#include "board/panel/insert_picture_window.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_rendering.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/tool_state.h"
#include "platform/ui/colour_control.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/number_range.h"
#include "support/board_test_support.h"
#include "ui_insert_picture_window.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using board::Rect;
using namespace board_test;

// Returns the file bytes of the image without touching the disk, so a test can hand them to
// write() or straight to top_left_colour(). A quality of -1 is Qt's default for the format. The
// result of save() is not passed on: a format Qt cannot write gives an empty array, which a caller
// can test for.
QByteArray encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// 4 x 4 PNG: the top-left pixel see-through red, a red column 2 and blue elsewhere.
QImage png_picture() {
    // ARGB32 is not premultiplied, so the pixel with alpha 0 still carries its red value. That
    // hidden red is what the top-left colour test reads back.
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));
    for (int y = 0; y < 4; ++y) image.setPixel(2, y, qRgba(255, 0, 0, 255));
    image.setPixel(0, 0, qRgba(255, 0, 0, 0));
    return image;
}

// Each test gets fresh boards and a temporary folder of its own. The tool state and the answerers
// are global, though, so SetUp and TearDown put them back by hand to stop one test leaking into
// the next.
class InsertPicture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        board::owned_tool_state().current_tool = board::Tool::none;
    }
    void TearDown() override {
        platform::set_file_dialog_answerer(nullptr);
        platform::ColourControl::set_chooser_for_tests({});
        board::owned_tool_state().current_tool = board::Tool::none;
    }
    // Returns the full path of the new file. The QFile closes when it goes out of scope, so the
    // bytes are on disk before a window opens the path. The check is an EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Fills the window as the user would and presses "确定".
    void confirm(const QString& path, const QString& colour, const QString& w, const QString& h) {
        // 编辑框1 takes the path, 组合框1 the colour, 编辑框3 the width and 编辑框4 the height. The colour is
        // set as edit text, so it may be a number that is not in the list.
        board::InsertPictureWindow window(boards.window.get());
        window.ui()->编辑框1->setText(path);
        window.ui()->组合框1->setEditText(colour);
        window.ui()->编辑框3->setText(w);
        window.ui()->编辑框4->setText(h);
        window.ui()->按钮_确定->click();
        // The window must close as accepted even when no picture was added, as with a missing file
        // or a picture that is too large. Sizes outside their range keep it open, so a test for
        // those cannot go through this helper.
        EXPECT_EQ(window.result(), QDialog::Accepted);
    }

    Boards boards;
    QTemporaryDir folder;
};

TEST_F(InsertPicture, WindowStartsEmptyWithTheControlsItNeeds) {
    board::InsertPictureWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("加入图片"));
    EXPECT_EQ(window.size(), QSize(443, 368));
    EXPECT_TRUE(window.ui()->编辑框1->text().isEmpty());
    EXPECT_EQ(window.ui()->组合框1->currentText(), QStringLiteral("无"));
    ASSERT_EQ(window.ui()->组合框1->count(), 2);
    EXPECT_EQ(window.ui()->组合框1->itemText(1), QStringLiteral("左上角色"));
    EXPECT_EQ(window.ui()->标签3->text(), QStringLiteral("画出宽度：          高度"));
    EXPECT_EQ(window.ui()->图片框1->size(), QSize(341, 253));
}

TEST_F(InsertPicture, PngWithASeeThroughTopLeftPixelLeavesThatColourOut) {
    const QString path = write("corner.png", encoded(png_picture(), "PNG"));
    // Grey differs from both colours in the picture, so a pixel that was left out can be told from
    // one that was drawn.
    boards.main->set_background_colour(0x00C0C0C0);
    confirm(path, QStringLiteral("左上角色"), QString(), QString());
    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
    // The shape list counts from 1, so with one shape in it the new picture is at(1).
    const board::ShapeRecord& added = board::owned_shape_state().shape_list.at(1);
    EXPECT_EQ(added.kind, board::ShapeKind::picture);
    EXPECT_EQ(added.bounds, (Rect{0, 0, 4, 4}));
    // A picture shape keeps its transparent colour in the x of its first point. Here that is the
    // red of the top-left pixel, found although the pixel's alpha is 0.
    EXPECT_EQ(added.first_point(), board::Point(int(red), 0));
    const QImage& shown = boards.main->screen();
    EXPECT_EQ(pixel(shown, 0, 0), 0x00C0C0C0u);  // see-through
    EXPECT_EQ(pixel(shown, 2, 1), 0x00C0C0C0u);  // the transparent colour
    EXPECT_EQ(pixel(shown, 1, 1), blue);
    EXPECT_EQ(pixel(shown, 3, 3), blue);
    // The picture covers x from 0 to 3, so x = 4 is the first column beside it and must keep the
    // background.
    EXPECT_EQ(pixel(shown, 4, 0), 0x00C0C0C0u);
    // A redraw by the shape's own rules gives the same pixels.
    board::redraw_board(0);
    EXPECT_EQ(pixel(boards.main->image(), 2, 1), board::work_boards().board_canvas->background_colour());
    EXPECT_EQ(pixel(boards.main->image(), 1, 1), blue);
    // The board as it was before the picture went on is kept for the tools.
    EXPECT_EQ(pixel(board::work_boards().back_buffer->image(), 1, 1), 0x00C0C0C0u);
}

TEST_F(InsertPicture, TopLeftColourIsReadFromEveryPictureFormat) {
    // The three channels differ (0x30, 0x60, 0x90), so a reader that swapped red and blue would be
    // off by 96 and fail.
    const QImage solid = solid_picture(16, 16, 0x00306090);
    const std::pair<const char*, QByteArray> cases[] = {
        {"BMP", encoded(solid, "BMP")},
        {"PNG", encoded(solid, "PNG")},
        {"JPEG", encoded(solid, "JPEG", 100)},
        {"TIFF", encoded(solid, "TIFF")},
    };
    for (const auto& [format, bytes] : cases) {
        SCOPED_TRACE(format);
        // An empty array means this Qt build could not write the format; stopping here keeps that
        // apart from a wrong colour.
        ASSERT_FALSE(bytes.isEmpty());
        const int colour = board::top_left_colour(bytes);
        for (int shift : {0, 8, 16}) {
            // JPEG is lossy even at quality 100, so each channel may be off by up to 3.
            EXPECT_NEAR((colour >> shift) & 0xFF, (0x00306090 >> shift) & 0xFF, 3);
        }
    }
    // The failure value lies outside the 24-bit colours, so it cannot be mistaken for black, which
    // is 0.
    EXPECT_EQ(board::top_left_colour(QByteArray("no picture")), -1);
}

TEST_F(InsertPicture, SizesAndColoursAsTyped) {
    const QString path = write("blue.png", encoded(solid_picture(30, 20, blue), "PNG"));
    struct Case {
        const char* name;
        QString colour, w, h;
        Rect bounds;
        int transparent;
    };
    // With an empty width the typed height of 77 is ignored and the picture keeps its 30 x 20. A
    // typed height of 0 is taken as it stands and gives a shape without height. A typed colour of
    // 0 is stored just like 无, so black cannot be picked out as transparent.
    const Case cases[] = {
        {"own size", QStringLiteral("无"), QString(), QStringLiteral("77"), Rect{0, 0, 30, 20}, 0},
        {"stretched", QStringLiteral("255"), QStringLiteral("60"), QStringLiteral("10"),
         Rect{0, 0, 60, 10}, 255},
        {"no height", QStringLiteral("无"), QStringLiteral("100"), QStringLiteral("0"),
         Rect{0, 0, 100, 0}, 0},
        {"black is none", QStringLiteral("0"), QStringLiteral("30"), QStringLiteral("20"),
         Rect{0, 0, 30, 20}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the fixture's boards. Without the reset the second case would count two
        // shapes and at(1) would still be the first one; without the clear, the case with no
        // height would find blue left over from an earlier case.
        Boards::reset_state();
        boards.main->clear();
        confirm(path, c.colour, c.w, c.h);
        ASSERT_EQ(board::owned_shape_state().shape_list.count(), 1);
        EXPECT_EQ(board::owned_shape_state().shape_list.at(1).bounds, c.bounds);
        EXPECT_EQ(board::owned_shape_state().shape_list.at(1).first_point().x(), c.transparent);
        // A shape of height 0 is still added to the list but paints nothing, so the corner stays
        // white.
        const bool drawn = c.bounds.height() > 0;
        EXPECT_EQ(pixel(boards.main->screen(), 0, 0), drawn ? blue : white);
    }
}

TEST_F(InsertPicture, NothingIsAddedForAMissingFileOrBytesThatAreNoPicture) {
    confirm(QString(), QStringLiteral("无"), QString(), QString());
    confirm(folder.filePath("missing.png"), QStringLiteral("无"), QString(), QString());
    // Asking for the top-left colour here also covers bytes from which no colour can be read; that
    // must not produce a shape either.
    confirm(write("text.png", "not a picture"), QStringLiteral("左上角色"), QString(), QString());
    confirm(folder.path(), QStringLiteral("无"), QString(), QString());  // a folder
    EXPECT_TRUE(board::owned_shape_state().shape_list.empty());
}

TEST_F(InsertPicture, PicturesOrSizesBeyondTheBoardLimitsAreRefusedWithAMessage) {
    std::vector<QString> messages;
    platform::set_message_box_answerer([&messages](const QString& text, int, const QString&) {
        messages.push_back(text);
        return int(platform::answer_ok);
    });
    // One row of 16385 pixels is far below the 64 million allowed further down, so this picture is
    // refused for the length of its side, not for its area.
    const QString wide = write("wide.png", encoded(solid_picture(16385, 1, blue), "PNG"));
    const QString small = write("small.png", encoded(solid_picture(4, 4, blue), "PNG"));
    confirm(wide, QStringLiteral("无"), QString(), QString());
    // The file is only 4 x 4; the typed size of 100 million pixels is what gets refused.
    confirm(small, QStringLiteral("无"), QStringLiteral("10000"), QStringLiteral("10000"));
    EXPECT_TRUE(board::owned_shape_state().shape_list.empty());
    ASSERT_EQ(messages.size(), 2u);
    for (const QString& text : messages) {
        EXPECT_EQ(text, QString::fromUtf8(board::texts::picture_too_large));
    }
    confirm(small, QStringLiteral("无"), QStringLiteral("8000"), QStringLiteral("8000"));
    EXPECT_EQ(board::owned_shape_state().shape_list.count(),
              1);  // 64 million pixels are still allowed
    // The answerer holds a reference to the local messages, and TearDown does not clear this hook,
    // so it has to be removed before the test returns.
    platform::set_message_box_answerer(nullptr);
}

TEST_F(InsertPicture, SizesPastTheirRangeAreRefusedAndTheWindowStaysOpen) {
    std::vector<QString> messages;
    platform::set_message_box_answerer([&messages](const QString& text, int, const QString&) {
        messages.push_back(text);
        return int(platform::answer_ok);
    });
    const QString small = write("small.png", encoded(solid_picture(4, 4, blue), "PNG"));
    // Every edit box of the form is a size with a range, or the path.
    QFile form(QStringLiteral(WELKMOOR_SOURCE_DIR "/board/panel/insert_picture_window.ui"));
    ASSERT_TRUE(form.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(form.readAll());
    QStringList ranged;
    for (const platform::NumberRange& range : board::InsertPictureWindow::number_ranges()) ranged << range.box;
    // Captures the object name of each line edit in the form. A new edit box without an entry in
    // number_ranges() therefore fails the test until it gets a range. The pattern relies on class
    // standing directly before name in the form's XML.
    static const QRegularExpression edit_box(QStringLiteral("<widget class=\"QLineEdit\" name=\"([^\"]+)\""));
    for (const QRegularExpressionMatch& match : edit_box.globalMatch(text)) {
        EXPECT_TRUE(ranged.contains(match.captured(1)) || match.captured(1) == QStringLiteral("编辑框1"))
            << match.captured(1).toStdString();
    }
    for (const platform::NumberRange& range : board::InsertPictureWindow::number_ranges()) {
        // Widening to 64 bits keeps the step past a limit from overflowing when that limit is the
        // largest or smallest int. The two long values do not fit in 64 bits either, so they cover
        // text whose conversion fails, where Qt returns 0 instead of a large number.
        for (const QString& value : {QString::number(qint64{range.maximum} + 1), QString::number(qint64{range.minimum} - 1),
                                     QStringLiteral("99999999999999999999999"),
                                     QStringLiteral("-99999999999999999999999")}) {
            SCOPED_TRACE(std::string(range.box) + " = " + value.toStdString());
            messages.clear();
            board::InsertPictureWindow window(boards.window.get());
            window.ui()->编辑框1->setText(small);
            window.ui()->编辑框3->setText(QStringLiteral("4"));
            window.ui()->编辑框4->setText(QStringLiteral("4"));
            // Both sizes were valid until this line replaces one of them, so exactly one message
            // is expected, the one for this range.
            window.findChild<QLineEdit*>(QString::fromUtf8(range.box))->setText(value);
            window.ui()->按钮_确定->click();
            EXPECT_EQ(window.result(), 0) << "still open";
            EXPECT_EQ(messages, std::vector<QString>{platform::number_range_message(range)});
            EXPECT_TRUE(board::owned_shape_state().shape_list.empty());
        }
    }
    platform::set_message_box_answerer(nullptr);
}

TEST_F(InsertPicture, BrowseFillsPathPreviewAndSizeThenTheSelectToolShowsHandles) {
    const QString path = write("wide.png", encoded(solid_picture(320, 240, green), "PNG"));
    platform::FileDialogRequest asked;
    platform::set_file_dialog_answerer([&](const platform::FileDialogRequest& request) {
        asked = request;
        return path;
    });
    // A selected rectangle already stands at position 1, so the picture becomes shape 2 and the
    // test can tell whether the selection moved to it.
    board::owned_shape_state().shape_list.append(
        shape(board::ShapeKind::rectangle, Rect{400, 300, 420, 320}));
    board::owned_shape_state().selected_shape = 1;
    board::owned_tool_state().current_tool = board::Tool::select;

    board::InsertPictureWindow window(boards.window.get());
    window.insert_picture_browse();
    EXPECT_FALSE(asked.save);
    EXPECT_EQ(asked.filter,
              QStringLiteral("图片文件(gif,jpg,png,bmp)|*.gif;*.jpg;*.png;*.bmp|位图文件(*.bmp)|"
                             "*.bmp|gif文件(*.gif)|*.gif|jpg文件(*.jpg)|*.jpg|png文件(*.png)|*.png"));
    EXPECT_EQ(window.ui()->编辑框1->text(), path);
    EXPECT_EQ(window.ui()->编辑框3->text(), QStringLiteral("320"));
    EXPECT_EQ(window.ui()->编辑框4->text(), QStringLiteral("240"));
    EXPECT_FALSE(window.ui()->图片框1->pixmap().isNull());
    window.insert_picture_ok();

    ASSERT_EQ(board::owned_shape_state().shape_list.count(), 2);
    EXPECT_EQ(board::owned_shape_state().shape_list.at(2).bounds, (Rect{0, 0, 320, 240}));
    EXPECT_EQ(board::owned_shape_state().selected_shape, 1);  // the new picture is not selected
    // The selection rectangle and its handles go round the new picture although selected_shape
    // still names the rectangle.
    EXPECT_EQ(board::selection_state().selected_rect, (Rect{0, 0, 320, 240}));
    EXPECT_TRUE(board::selection_state().handles_shown);
}

TEST_F(InsertPicture, ChosenColourIsWrittenAsADecimalNumber) {
    board::InsertPictureWindow window;
    std::optional<std::uint32_t> answer;
    platform::ColourControl::set_chooser_for_tests(
        [&answer](std::uint32_t, QWidget*) { return answer; });
    // The chooser reads answer by reference, so it must be set before the click. An empty optional
    // stands for a cancelled dialog.
    const auto choose = [&](std::optional<std::uint32_t> colour) {
        answer = colour;
        QTest::mouseClick(window.ui()->颜色选择器1, Qt::LeftButton);
    };
    choose(0x302010);
    // The box gets the decimal form: 0x302010 is written as 3153936.
    EXPECT_EQ(window.ui()->组合框1->currentText(), QString::number(0x302010));
    EXPECT_EQ(window.ui()->颜色选择器1->colour(), 0x302010u);
    // Black is a real answer and must be written as 0, not taken for a cancelled dialog.
    choose(0);
    EXPECT_EQ(window.ui()->组合框1->currentText(), QStringLiteral("0"));
    // A cancelled dialog leaves the box as it was.
    window.ui()->组合框1->setEditText(QStringLiteral("左上角色"));
    choose(std::nullopt);
    EXPECT_EQ(window.ui()->组合框1->currentText(), QStringLiteral("左上角色"));
}

TEST_F(InsertPicture, CancelledBrowseChangesNothing) {
    // An empty path is how the dialog reports that it was cancelled.
    platform::set_file_dialog_answerer([](const platform::FileDialogRequest&) { return QString(); });
    board::InsertPictureWindow window;
    window.ui()->编辑框1->setText(QStringLiteral("/typed/by/hand.png"));
    window.insert_picture_browse();
    EXPECT_EQ(window.ui()->编辑框1->text(), QStringLiteral("/typed/by/hand.png"));
    EXPECT_TRUE(window.ui()->编辑框3->text().isEmpty());
}

}  // namespace
