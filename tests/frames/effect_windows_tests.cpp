// The four effect windows driven through their controls: what they copy in, what they refuse,
// and the frames they make.
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_state_owner.h"
#include "frames/effects/effect_colour_text_window.h"
#include "frames/effects/effect_generators.h"
#include "frames/effects/effect_reveal_window.h"
#include "frames/effects/effect_snow_window.h"
#include "frames/effects/effect_typing_window.h"
#include "frames/effects/effect_window_support.h"
#include "frames/frames_texts.h"
#include "frames_test_support.h"
#include "platform/board/colour.h"
#include "platform/ui/colour_control.h"
#include "platform/ui/number_range.h"
#include "support/waiting.h"
#include "ui_effect_colour_text_window.h"
#include "ui_effect_reveal_window.h"
#include "ui_effect_snow_window.h"
#include "ui_effect_typing_window.h"
#include "ui_frame_panel.h"

#include <QFile>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

namespace {

using frames_test::solid;

// A click on a colour control whose dialog answers colour.
void choose_colour(platform::ColourControl* control, std::uint32_t colour) {
    platform::ColourControl::set_chooser_for_tests(
        [colour](std::uint32_t, QWidget*) { return std::optional<std::uint32_t>(colour); });
    QTest::mouseClick(control, Qt::LeftButton);
    platform::ColourControl::set_chooser_for_tests({});
}

class EffectWindowsTest : public frames_test::FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        // A fatal failure in the base set-up returns only from that function. Without this check
        // the lines below would go on to use boards that may not exist.
        if (HasFatalFailure()) return;
        make_boards(QSize(200, 120));
        main_board->set_background_colour(0xFFFFFF);
        canvas->set_background_colour(0xFFFFFF);
        // Shared state that the windows read when they open, so it has to be set before a test
        // creates one.
        board::owned_shape_state().effect_position = QPoint(0, 0);
        frames::fix_effect_seed_for_tests(5);
    }
    void TearDown() override {
        frames::fix_effect_seed_for_tests(std::nullopt);
        FramesTest::TearDown();
    }

    // Frames of the board's size in plain colours, and frame row (0-based) selected.
    void add_frames(int count, int delay = 100) {
        // The blue part differs from frame to frame, so the pictures can be told apart.
        for (int i = 0; i < count; ++i) add_frame(solid(200, 120, qRgb(200, 200, 10 * i)), delay);
    }
    void select_row(int row) {
        QTreeWidget* list = frames::frame_panel()->ui()->帧列表框;
        // Brings the panel's list up to date with the store, since the rows are looked up right
        // after.
        frames::frames_changed();
        ASSERT_GT(list->topLevelItemCount(), row);
        list->setCurrentItem(list->topLevelItem(row));
        // Qt keeps the current item and the selection apart, so both are set.
        list->topLevelItem(row)->setSelected(true);
    }
    static QImage frame_image(int n) { return platform::decode_picture(frames::read_frame_picture(n)); }
    // Looks for an exact match and ignores the alpha byte. Blended edge pixels of drawn text do
    // not count.
    static bool has_colour(const QImage& image, QRgb colour) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
            }
        }
        return false;
    }
    // A copy, so it keeps the state before a run while the table changes.
    std::vector<frames::FrameRecord> records() const {
        return {frames::frame_table.begin(), frames::frame_table.end()};
    }
};

TEST_F(EffectWindowsTest, TextWindowsStartAtTheEffectPositionAndWriteItBack) {
    board::owned_shape_state().effect_position = QPoint(120, 45);
    frames::EffectTypingWindow typing;
    EXPECT_EQ(typing.ui()->编辑框X->text(), "120");
    EXPECT_EQ(typing.ui()->编辑框Y->text(), "45");
    EXPECT_EQ(typing.ui()->组合框1->currentText(), "帧列表后");  // no frame selected
    // Text that is no number counts as 0. The position is written back as soon as the box changes,
    // without closing the window, and y keeps its 45.
    typing.ui()->编辑框X->setText(QStringLiteral("x"));
    EXPECT_EQ(board::owned_shape_state().effect_position, QPoint(0, 45));

    board::owned_shape_state().effect_position = QPoint(7, 8);
    frames::EffectRevealWindow reveal;
    EXPECT_EQ(reveal.ui()->编辑框X->text(), "7");
    EXPECT_EQ(reveal.ui()->组合框3->currentText(), "帧列表后");
    // Choosing a variant also moves the position to the point it is revealed from. For the bottom
    // right corner that is the board's size, 200 x 120.
    reveal.ui()->组合框1->setCurrentText(QStringLiteral("右下角"));
    EXPECT_EQ(reveal.ui()->编辑框X->text(), "200");
    EXPECT_EQ(reveal.ui()->编辑框Y->text(), "120");
}

TEST_F(EffectWindowsTest, ChosenColoursGoWhereTheirPickersSay) {
    frames::EffectColourTextWindow colour;
    // The picker is also an input: each chosen colour is added to the list as a decimal number,
    // 65280 being pure green.
    choose_colour(colour.ui()->颜色选择器1, 255);
    choose_colour(colour.ui()->颜色选择器1, 65280);
    ASSERT_EQ(colour.ui()->列表框1->count(), 2);
    EXPECT_EQ(colour.ui()->列表框1->item(1)->text(), "65280");

    main_board->set_brush_colour(0x0000FF);
    // Something drawn on the board makes it possible to see whether a new background wipes it.
    main_board->rectangle(0, 0, 20, 20);
    // copy() makes a deep copy, so later painting on the board cannot touch the picture kept for
    // comparison.
    const QImage shown = main_board->image().copy();
    frames::EffectSnowWindow snow;
    choose_colour(snow.ui()->颜色选择器2, 0x123456);
    EXPECT_EQ(snow.ui()->组合框1->currentText(), QString::number(0x123456));
    // The board takes the background at once and keeps what it shows.
    choose_colour(snow.ui()->颜色选择器1, 0x00FF00);
    EXPECT_EQ(main_board->background_colour(), 0x00FF00u);
    EXPECT_EQ(main_board->image(), shown);
}

TEST_F(EffectWindowsTest, TheFlakeShowsWhenTheWindowOpens) {
    frames::EffectSnowWindow window;
    platform::DrawingBoard& preview = *window.ui()->画板1;
    // Type 1 is drawn at (1, 1) without its background: white arms on black.
    const auto white_shown = [&preview] {
        const QImage image = preview.image();
        // Both conditions are needed. A black corner alone would also be true of a preview where
        // no flake has appeared, and white alone would not show that the flake's background was
        // left out.
        if (image.pixelColor(1, 1) != QColor(Qt::black)) return false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if ((image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) return true;
            }
        }
        return false;
    };
    // The preview may come after the constructor has returned, so the test waits for it with the
    // event loop running.
    EXPECT_TRUE(QTest::qWaitFor(white_shown, 30000));
    // Opening the window previews type 1 but leaves the size boxes alone, whereas choosing a type
    // fills them in.
    EXPECT_EQ(window.ui()->雪花最大框->text(), "15") << "the form's sizes stay";
}

// The box lies over a run of spaces inside the label's text, between the caption and the unit. It
// must be wide enough for "1000" yet cover neither word, which depends on the font, so the limits
// are measured and not fixed.
TEST_F(EffectWindowsTest, BoxesInALabelShowFourDigitsWholeAndLeaveTheTextAfterThem) {
    frames::EffectRevealWindow reveal;
    frames::EffectSnowWindow snow;
    const std::pair<QLineEdit*, QLabel*> boxes[] = {
        {reveal.ui()->编辑框, reveal.ui()->标签5},  // "显示速度：        毫秒"
        {snow.ui()->延迟框, snow.ui()->标签9},
    };
    for (const auto& [box, label] : boxes) {
        box->setText(QStringLiteral("1000"));
        const QFontMetrics metrics(box->font());
        const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
        // The usable width is what remains after the frame on both sides and 4 pixels for the line
        // edit's inner margins.
        EXPECT_GE(box->width() - 2 * frame - 4, metrics.horizontalAdvance(QStringLiteral("1000")))
            << box->objectName().toStdString();
        const QString text = label->text();
        const qsizetype after = text.indexOf(QStringLiteral("毫秒"));
        ASSERT_GT(after, 0);
        // Confirms that there is nothing but spaces between the caption and the unit. The two
        // limits below rely on that.
        EXPECT_EQ(text.left(after).trimmed(), text.left(text.indexOf(u' ')).trimmed());
        // The box has to end before the unit begins, and the check after it has it start no
        // earlier than the caption ends.
        EXPECT_LE(box->geometry().right(), label->x() + QFontMetrics(label->font()).horizontalAdvance(text.left(after)))
            << box->objectName().toStdString();
        EXPECT_GE(box->x(), label->x() + QFontMetrics(label->font()).horizontalAdvance(text.left(text.indexOf(u' '))));
    }
}

TEST_F(EffectWindowsTest, ChoosingAFlakeTypePreviewsIt) {
    frames::EffectSnowWindow window;
    window.ui()->雪花类型框->setCurrentText(QStringLiteral("类型3"));
    // The largest size becomes 30, the width of the built-in flake of type 3. It is used as the
    // sign that the preview has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.ui()->雪花最大框->text() == "30"; }, test_support::patience_ms));
    // The window takes the colour to leave out from the flake's top left pixel.
    EXPECT_EQ(window.ui()->颜色选择器2->colour(), 0xEEEEF9u);
    // Drawn at (1, 1) with its background left out: the corner stays black.
    EXPECT_EQ(window.ui()->画板1->image().pixelColor(1, 1), QColor(Qt::black));
}

// Each block makes one or two runs that must be refused with their own message. The windows live
// in separate scopes, and the messages are compared at the end as one list, so the order of the
// blocks matters.
TEST_F(EffectWindowsTest, ChecksComeBeforeAnyFrame) {
    add_frames(3);
    const auto before = records();
    select_row(1);
    {
        // An attach delay under the timer's floor.
        frames::EffectTypingWindow typing;
        // With a frame selected the window starts on attaching, the choice to which the delay
        // check in this block applies.
        EXPECT_EQ(typing.ui()->组合框1->currentText(), "附加到选中帧及后面帧");
        typing.ui()->效果文字框->setPlainText(QStringLiteral("ab"));
        typing.ui()->编辑框1->setText(QStringLiteral("5"));
        typing.add_typing_effect();
    }
    {
        frames::EffectTypingWindow typing;
        typing.add_typing_effect();  // no text
    }
    // The list's current item is cleared along with the selection, so the panel has no frame to
    // offer as a position.
    frames::frame_panel()->ui()->帧列表框->clearSelection();
    frames::frame_panel()->ui()->帧列表框->setCurrentItem(nullptr);
    {
        frames::EffectColourTextWindow colour;
        // A position that needs a selected frame, while none is selected any more.
        colour.ui()->组合框1->setCurrentText(QStringLiteral("选中帧后"));
        colour.ui()->效果文字框->setPlainText(QStringLiteral("ab"));
        colour.add_colour_text_effect();
        colour.add_colour_value();  // empty colour box
        EXPECT_EQ(colour.ui()->列表框1->count(), 0);
    }
    {
        frames::EffectRevealWindow reveal;
        reveal.add_reveal_effect();  // no picture
        // The file exists but holds no picture, which has a message of its own, apart from an
        // empty path.
        reveal.ui()->路径框->setText(write_in_folder("bad.bmp", "not a picture"));
        reveal.add_reveal_effect();
    }
    {
        frames::EffectSnowWindow snow;
        answers = {QString()};  // "自定义" cancelled
        snow.ui()->雪花类型框->setCurrentText(QStringLiteral("自定义"));
        snow.add_snow_effect();
        // The button still has its starting text, so the refused run has not left the window
        // looking busy.
        EXPECT_EQ(snow.ui()->按钮1->text(), "添加");
    }
    // Seven refused runs give seven messages. Cancelling the custom flake and then running the
    // effect leads to a single one between them.
    const std::vector<QString> expected = {
        QString::fromUtf8(frames::texts::effect_delay_too_small),
        "输入要添加打字效果的文本",
        "请在帧列表选择要添加的位置",
        "请输入要变的颜色值",
        "请指定要添加的图片",
        QString::fromUtf8(frames::texts::effect_picture_unreadable),
        "载入雪花图片失败！",
    };
    EXPECT_EQ(message_texts(), expected);
    EXPECT_EQ(messages.back().title, "错误");
    // The number of frames must be right before the loop reads frames 1 to 3.
    ASSERT_EQ(frames::frame_table.count(), 3);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(frames::frame_table.at(n).picture_key, before[n - 1].picture_key);
}

TEST_F(EffectWindowsTest, ColourTextAppendsOneFramePerColour) {
    // Large, wide letters help the strokes contain pixels of the pure colour, since has_colour
    // does not accept blended ones.
    main_board->set_font_size(20);
    frames::EffectColourTextWindow window;
    window.ui()->效果文字框->setPlainText(QStringLiteral("WWW"));
    window.ui()->编辑框1->setText(QStringLiteral("70"));
    window.ui()->编辑框X->setText(QStringLiteral("10"));
    window.ui()->编辑框Y->setText(QStringLiteral("10"));
    // Colours are typed as decimal numbers with red in the lowest byte: 255 is red, 65280 green
    // and 16711680 blue. The frames must follow in the same order.
    for (const char* colour : {"255", "65280", "16711680"}) {
        window.ui()->色值框->setText(QString::fromLatin1(colour));
        window.add_colour_value();
    }
    window.add_colour_text_effect();
    ASSERT_EQ(frames::frame_table.count(), 3);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(has_colour(frame_image(n), colours[n - 1])) << n;
        EXPECT_EQ(frames::frame_table.at(n).delay_ms, 70);
    }
    EXPECT_EQ(message_texts().back(), "添加完毕");
    EXPECT_EQ(messages.back().flags, platform::mb_icon_information);
}

// An empty colour list is not an error: the run goes through no colours and still reports that it
// has finished.
TEST_F(EffectWindowsTest, AnEmptyColourListMakesNoFrameButFinishes) {
    frames::EffectColourTextWindow window;
    window.ui()->效果文字框->setPlainText(QStringLiteral("a"));
    window.add_colour_text_effect();
    EXPECT_EQ(frames::frame_table.count(), 0);
    EXPECT_EQ(message_texts(), std::vector<QString>{"添加完毕"});
}

TEST_F(EffectWindowsTest, EffectsCopyTheBoardWithoutItsSelectionHandles) {
    main_board->set_brush_colour(0x0000FF);
    // The handle is drawn in red, so a frame taken from what is shown would have red at (55, 55)
    // and not the board's white.
    main_board->screen_rectangle(50, 50, 60, 60);  // a handle: on what is shown only
    frames::EffectColourTextWindow window;
    window.ui()->效果文字框->setPlainText(QStringLiteral("a"));
    // Put straight into the list, so the test does not depend on the colour value box.
    window.ui()->列表框1->addItem(QStringLiteral("0"));
    window.add_colour_text_effect();
    ASSERT_EQ(frames::frame_table.count(), 1);
    EXPECT_EQ(frame_image(1).pixelColor(55, 55), QColor(Qt::white));
}

TEST_F(EffectWindowsTest, TypingWithWholeTextOnTheFramesAfter) {
    add_frames(4);
    // Three characters after frame 2 give three new frames, and the old frames 3 and 4 move on to
    // 6 and 7.
    select_row(1);
    frames::EffectTypingWindow window;
    window.ui()->组合框1->setCurrentText(QStringLiteral("选中帧后"));
    window.ui()->效果文字框->setPlainText(QStringLiteral("abc"));
    window.ui()->颜色选择器1->set_colour(0x0000FF);
    // Turns on drawing the finished text on the frames behind the effect as well.
    window.ui()->选择框1->setChecked(true);
    // Read before the run, because afterwards number 3 is the first typed frame.
    const QImage old3 = frame_image(3);
    window.add_typing_effect();
    ASSERT_EQ(frames::frame_table.count(), 7);
    // Frames 3 to 5 are the effect; 6 and 7 (the old 3 and 4) carry the whole text.
    EXPECT_TRUE(has_colour(frame_image(3), qRgb(255, 0, 0)));
    EXPECT_TRUE(has_colour(frame_image(6), qRgb(255, 0, 0)));
    EXPECT_TRUE(has_colour(frame_image(7), qRgb(255, 0, 0)));
    // A point far from the text at (0, 0): the old picture must still be there, so the text is
    // drawn over the frame and does not replace it.
    EXPECT_EQ(frame_image(6).pixelColor(150, 100), old3.pixelColor(150, 100));
    EXPECT_FALSE(has_colour(frame_image(1), qRgb(255, 0, 0)));
}

TEST_F(EffectWindowsTest, TypingAttachKeepsTheFrameTiming) {
    add_frame(solid(200, 120, qRgb(0, 0, 0)), 300);
    add_frame(solid(200, 120, qRgb(0, 0, 0)), 100);
    // The choice box is left alone, since a selected frame makes the window start on attaching.
    select_row(0);
    frames::EffectTypingWindow window;
    window.ui()->效果文字框->setPlainText(QStringLiteral("abcd"));
    window.ui()->编辑框1->setText(QStringLiteral("100"));
    window.add_typing_effect();
    // 300 ms becomes three pieces of 100 ms for a, b and c; d on the second frame.
    ASSERT_EQ(frames::frame_table.count(), 4);
    const int delays[] = {100, 100, 100, 100};
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(frames::frame_table.at(n).delay_ms, delays[n - 1]) << n;
    EXPECT_EQ(message_texts().back(), "添加完毕");
}

TEST_F(EffectWindowsTest, AFailedWriteIsReportedAndChangesNothing) {
    add_frames(3);
    const auto before = records();
    select_row(0);
    frames::EffectTypingWindow window;
    // Shown first, because isVisible() would be false for a window that was never shown and the
    // later check would mean nothing.
    window.show();
    window.ui()->效果文字框->setPlainText(QStringLiteral("abcdef"));
    window.ui()->编辑框1->setText(QStringLiteral("50"));
    frames::fail_frame_file_write_for_tests(3);
    window.add_typing_effect();
    frames::fail_frame_file_write_for_tests(0);
    // Exactly one message, so the report of success does not follow the failure.
    EXPECT_EQ(message_texts(), std::vector<QString>{"写入帧文件失败"});
    // The window stays open, with its settings still there for another try.
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(frames::frame_table.count(), 3);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(frames::frame_table.at(n).picture_key, before[n - 1].picture_key);
        EXPECT_EQ(frames::frame_table.at(n).delay_ms, before[n - 1].delay_ms);
    }
}

// Here the frames are appended, so undoing means taking new frames away again. Both the table and
// the file length must be back where they were.
TEST_F(EffectWindowsTest, AFailedAdditionTakesBackTheFramesAddedBefore) {
    add_frames(2);
    const auto before = records();
    // The length with the two first frames in it, which is the point the file has to return to.
    const std::int64_t length = frames::frame_file_length();
    frames::EffectColourTextWindow window;
    window.ui()->效果文字框->setPlainText(QStringLiteral("a"));
    for (const char* colour : {"255", "65280", "16711680"}) window.ui()->列表框1->addItem(QString::fromLatin1(colour));
    frames::fail_frame_file_write_for_tests(2);
    window.add_colour_text_effect();
    frames::fail_frame_file_write_for_tests(0);
    EXPECT_EQ(message_texts(), std::vector<QString>{"写入帧文件失败"});
    ASSERT_EQ(frames::frame_table.count(), 2);
    EXPECT_EQ(frames::frame_file_length(), length);
    for (int n = 1; n <= 2; ++n) EXPECT_EQ(frames::frame_table.at(n).picture_key, before[n - 1].picture_key);
}

// Snow takes one frame per step and does not join short ones. From frame 8, five steps repaint 8,
// 9 and 10 and add 11 and 12. Joining 40 ms frames up to 60 ms would have put the first step on
// two frames of 40. Every frame of the run gets the typed delay.
TEST_F(EffectWindowsTest, SnowOverTheLastFramesGoesOnPastTheEnd) {
    add_frames(10, 40);
    const auto before = records();
    select_row(7);
    frames::EffectSnowWindow window;
    window.ui()->帧数框->setText(QStringLiteral("5"));
    window.ui()->延迟框->setText(QStringLiteral("60"));
    window.add_snow_effect();
    ASSERT_EQ(frames::frame_table.count(), 12);
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(frames::frame_table.at(n).picture_key, before[n - 1].picture_key);
    for (int n = 8; n <= 12; ++n) {
        EXPECT_EQ(frames::frame_table.at(n).delay_ms, 60) << n;
        // Frames 11 and 12 are new and have no earlier key to compare with.
        if (n <= 10) EXPECT_NE(frames::frame_table.at(n).picture_key, before[n - 1].picture_key) << n;
    }
}

// With no frame selected the text is appended, so no frame follows the effect and the whole-text
// option has nothing to draw on. The two frames before it must not be painted instead.
TEST_F(EffectWindowsTest, TypingWholeTextAfterAppendedFramesDrawsNothing) {
    add_frames(2);
    const auto before = records();
    frames::EffectTypingWindow window;
    window.ui()->效果文字框->setPlainText(QStringLiteral("ab"));
    window.ui()->选择框1->setChecked(true);
    window.add_typing_effect();
    ASSERT_EQ(frames::frame_table.count(), 4);
    for (int n = 1; n <= 2; ++n) EXPECT_EQ(frames::frame_table.at(n).picture_key, before[n - 1].picture_key);
}

TEST_F(EffectWindowsTest, RevealComposesOnItsOwnBoard) {
    QImage picture = solid(100, 50, qRgb(255, 0, 0));
    const QString path = write_in_folder("p.bmp", platform::encode_bmp24(picture));
    // Green differs from the white chosen in the window, so composing on the canvas would show in
    // its picture or in the frames.
    canvas->set_background_colour(0x00FF00);  // what crop and stamp read later
    const QByteArray canvas_before = canvas->image_bmp();
    frames::EffectRevealWindow window;
    window.ui()->路径框->setText(path);
    window.ui()->编辑框X->setText(QStringLiteral("20"));
    window.ui()->编辑框Y->setText(QStringLiteral("30"));
    window.ui()->颜色选择器1->set_colour(0xFFFFFF);
    window.add_reveal_effect();
    ASSERT_EQ(frames::frame_table.count(), 10);
    EXPECT_EQ(canvas->image_bmp(), canvas_before);
    for (int n = 1; n <= 10; ++n) {
        const QImage frame = frame_image(n);
        // The picture opens from the top by 50 / 10 = 5 rows per frame. In frame 1 rows 30 to 34
        // are red and row 35 is still background, so the last revealed row and the one below it
        // mark the edge exactly.
        EXPECT_EQ(frame.pixelColor(20, 30 + 5 * n - 1), QColor(Qt::red)) << n;
        if (n < 10) EXPECT_EQ(frame.pixelColor(20, 30 + 5 * n), QColor(Qt::white)) << n;
        EXPECT_EQ(frames::frame_table.at(n).delay_ms, 100);
    }
}

// A count of 0 must not lead to a division by zero or an empty run: it makes the one finished
// frame. That frame stays for 1000 ms, not the 100 ms of the frames in a ten-frame run.
TEST_F(EffectWindowsTest, RevealWithoutFramesMakesTheFinalOne) {
    const QString path = write_in_folder("p.bmp", platform::encode_bmp24(solid(10, 10, qRgb(255, 0, 0))));
    frames::EffectRevealWindow window;
    window.ui()->路径框->setText(path);
    window.ui()->帧数框->setText(QStringLiteral("0"));
    window.add_reveal_effect();
    ASSERT_EQ(frames::frame_table.count(), 1);
    EXPECT_EQ(frames::frame_table.at(1).delay_ms, 1000);
}

TEST_F(EffectWindowsTest, SnowKeepsTheBoardAndMakesFramesPastTheEndFromTheUnpaintedFrame) {
    add_frames(2);
    // Taken before the run, because frame 2 itself is repainted by the first step.
    const QImage last_before = frame_image(2);
    select_row(1);
    main_board->set_brush_colour(0xFF0000);
    // Gives the board content of its own, so that the check after the run would notice a board
    // left changed or cleared.
    main_board->rectangle(0, 0, 10, 10);
    const QImage board_before = main_board->image().copy();
    frames::EffectSnowWindow window;
    window.ui()->雪花数框->setText(QStringLiteral("3"));
    window.ui()->帧数框->setText(QStringLiteral("3"));
    window.ui()->编辑框1->setText(QStringLiteral("5"));
    window.ui()->编辑框2->setText(QStringLiteral("0"));  // reversed bounds
    window.ui()->雪花最小框->setText(QStringLiteral("15"));
    window.ui()->雪花最大框->setText(QStringLiteral("8"));
    window.ui()->颜色选择器1->set_colour(0xFFFFFF);
    window.add_snow_effect();
    EXPECT_EQ(message_texts(), std::vector<QString>{"添加完毕"});
    ASSERT_EQ(frames::frame_table.count(), 4);
    EXPECT_EQ(main_board->image(), board_before);

    // The same run through the routines with the same seed: frame 2 has the first step, the
    // frames past the end the later steps over frame 2 as it was, never over its first flakes.
    frames::seed_effect_random();
    // The bounds are in order here, while the window was given 15 and 8. Equal frames show that
    // the window treats reversed sizes the same way.
    frames::make_flakes(3, 8, 15, 200, 120, 45.0f / 40.0f);
    const QImage flake = platform::decode_picture(frames::builtin_flake_picture(1));
    platform::DrawingBoard reference;
    reference.set_board_size(200, 120);
    for (int step = 1; step <= 3; ++step) {
        // The background is laid afresh for each step, so flakes of earlier steps do not pile up.
        // Only their positions carry over, in the shared snow run.
        frames::put_board_image(reference, board_before);
        reference.draw_picture(last_before, 0, 0, 200, 120);
        // Wind, fall speed and transparent colour are still those the window's run has set, as the
        // test does not set them itself.
        frames::move_and_draw_flakes(reference, flake);
        // Step 1 is frame 2, hence the + 1. The reference goes through the same kind of encoding
        // and decoding as a stored frame, so the images can be compared whole.
        EXPECT_EQ(frame_image(step + 1), platform::decode_picture(reference.image_bmp())) << step;
        EXPECT_EQ(frames::frame_table.at(step + 1).delay_ms, 100);
    }
}

// The edit boxes of a form, from its .ui file.
QStringList edit_boxes_of_form(const char* form) {
    // The folder comes from a macro set by the build, so the form is read from the source tree and
    // not from the built program.
    QFile file(QStringLiteral(WELKMOOR_SOURCE_DIR "/frames/effects/") + QString::fromUtf8(form));
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. An unreadable form reports a failure and gives no names.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << form;
    const QString text = QString::fromUtf8(file.readAll());
    QStringList names;
    // Relies on the class attribute coming directly before the name, as Qt's form files write it.
    static const QRegularExpression edit_box(QStringLiteral("<widget class=\"QLineEdit\" name=\"([^\"]+)\""));
    for (const QRegularExpressionMatch& match : edit_box.globalMatch(text)) names << match.captured(1);
    return names;
}

// Two checks in one: each edit box in a form has a range or is listed as no number, and a value
// outside a range stops the run with one message before anything changes. A new edit box in one of
// these forms fails the test until it is put in one of the two groups.
TEST_F(EffectWindowsTest, EveryNumberBoxRefusesTheFirstValuePastEachLimitBeforeAnyWork) {
    add_frames(2);
    select_row(0);
    // Each frame's key and delay, and their number.
    const auto frames_now = [] {
        std::vector<std::pair<QString, int>> seen;
        for (const frames::FrameRecord& record : frames::frame_table) seen.emplace_back(record.picture_key, record.delay_ms);
        return seen;
    };
    const auto before = frames_now();
    frames::EffectSnowWindow snow;
    frames::EffectTypingWindow typing;
    frames::EffectColourTextWindow colour_text;
    frames::EffectRevealWindow reveal;
    // Text and a colour are filled in so that the ranges are what stops a run, not a missing
    // entry.
    typing.ui()->效果文字框->setPlainText(QStringLiteral("ab"));
    colour_text.ui()->效果文字框->setPlainText(QStringLiteral("ab"));
    colour_text.ui()->列表框1->addItem(QStringLiteral("255"));
    // One row per button to press. The span refers to ranges owned by the window's class and
    // copies nothing.
    struct Form {
        const char* file;
        QWidget* window;
        std::span<const platform::NumberRange> ranges;
        std::function<void()> run;
        // Boxes that this row's ranges do not cover: either they hold no number at all, or another
        // button checks them.
        QStringList not_numbers;
    };
    // The colour text form appears twice, as its value box is checked when a colour is added and
    // its other boxes when the effect is run.
    const Form forms[] = {
        {"effect_snow_window.ui", &snow, frames::EffectSnowWindow::number_ranges(), [&] { snow.add_snow_effect(); }, {}},
        {"effect_typing_window.ui", &typing, frames::EffectTypingWindow::number_ranges(),
         [&] { typing.add_typing_effect(); }, {}},
        {"effect_colour_text_window.ui", &colour_text, frames::EffectColourTextWindow::number_ranges(),
         [&] { colour_text.add_colour_text_effect(); }, {QStringLiteral("色值框")}},
        {"effect_colour_text_window.ui", &colour_text, frames::EffectColourTextWindow::colour_value_range(),
         [&] { colour_text.add_colour_value(); }, {QStringLiteral("编辑框X"), QStringLiteral("编辑框Y"),
                                                   QStringLiteral("编辑框1"), QStringLiteral("大小框")}},
        {"effect_reveal_window.ui", &reveal, frames::EffectRevealWindow::number_ranges(),
         [&] { reveal.add_reveal_effect(); }, {QStringLiteral("路径框")}},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.file);
        // Every edit box of the form is a number with a range, or no number at all.
        QStringList ranged;
        for (const platform::NumberRange& range : form.ranges) ranged << QString::fromUtf8(range.box);
        for (const QString& name : edit_boxes_of_form(form.file)) {
            EXPECT_TRUE(ranged.contains(name) || form.not_numbers.contains(name)) << name.toStdString();
        }
        // What the form starts with passes.
        messages.clear();
        EXPECT_TRUE(platform::typed_numbers_in_range(form.window, form.ranges));
        EXPECT_TRUE(messages.empty());
        for (const platform::NumberRange& range : form.ranges) {
            // The range names its box by object name, so renaming a box in the form without
            // changing the range fails here.
            auto* box = form.window->findChild<QLineEdit*>(QString::fromUtf8(range.box));
            ASSERT_NE(box, nullptr) << range.box;
            const QString kept = box->text();
            const QString past[] = {
                QString::number(qint64{range.maximum} + 1),
                QString::number(qint64{range.minimum} - 1),
                QStringLiteral("99999999999999999999999"),
                QStringLiteral("-99999999999999999999999"),
            };
            for (const QString& value : past) {
                SCOPED_TRACE(std::string(range.box) + " = " + value.toStdString());
                messages.clear();
                box->setText(value);
                // Counted before each run, because the second row of this form would add to the
                // list if a bad value got through.
                const int listed = colour_text.ui()->列表框1->count();
                form.run();
                ASSERT_EQ(messages.size(), 1u);
                EXPECT_EQ(messages[0].text, platform::number_range_message(range));
                EXPECT_EQ(frames_now(), before);
                EXPECT_EQ(colour_text.ui()->列表框1->count(), listed);
                // The snow button keeps its starting text, so a refused value does not start a
                // run.
                EXPECT_EQ(snow.ui()->按钮1->text(), QStringLiteral("添加"));
            }
            // The box gets its good value back. Otherwise the next box's run could be stopped by
            // this one and report the wrong range.
            box->setText(kept);
        }
    }
    // Fixes the wording once by hand, since the loop compares messages with the output of the same
    // function.
    EXPECT_EQ(platform::number_range_message({"x", "数量", 0, 1000}), QStringLiteral("数量应在 0 到 1000 之间。"));
}

}  // namespace
