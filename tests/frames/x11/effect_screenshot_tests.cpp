// One screenshot per effect: a frame each effect window made, shown on a board on the X server
// and grabbed from the screen, against the same frame drawn through the effect's own routine
// with the same seed.
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_state_owner.h"
#include "frames/effects/effect_colour_text_window.h"
#include "frames/effects/effect_generators.h"
#include "frames/effects/effect_reveal_window.h"
#include "frames/effects/effect_snow_window.h"
#include "frames/effects/effect_text_boxes.h"
#include "frames/effects/effect_typing_window.h"
#include "frames/effects/effect_window_support.h"
#include "frames/frames_test_support.h"
#include "support/waiting.h"
#include "ui_effect_colour_text_window.h"
#include "ui_effect_reveal_window.h"
#include "ui_effect_snow_window.h"
#include "ui_effect_typing_window.h"
#include "ui_frame_panel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using frames_test::solid;

constexpr int board_width = 200;
constexpr int board_height = 120;

class EffectScreenshotTest : public frames_test::FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        if (HasFatalFailure()) return;
        make_boards(QSize(board_width, board_height));
        main_board->set_background_colour(0xFFFFFF);
        main_board->set_brush_colour(0x00C0FF);
        main_board->rectangle(5, 5, 60, 40);
        board_image = main_board->image().copy();
        board::owned_shape_state().effect_position = QPoint(30, 20);
        frames::fix_effect_seed_for_tests(21);
    }
    void TearDown() override {
        frames::fix_effect_seed_for_tests(std::nullopt);
        FramesTest::TearDown();
    }

    // Frame n as the screen shows it on a board of its own, once the screen shows expected (or
    // the test's patience ran out).
    static QImage screenshot(int n, const QImage& expected) {
        platform::DrawingBoard viewer;
        viewer.setWindowFlag(Qt::FramelessWindowHint);
        viewer.set_board_size(board_width, board_height);
        frames::put_board_image(viewer, platform::decode_picture(frames::read_frame_picture(n)));
        viewer.move(40, 40);
        viewer.show();
        if (!QTest::qWaitForWindowExposed(&viewer, test_support::patience_ms)) return {};
        viewer.invalidate();
        QScreen* screen = QGuiApplication::primaryScreen();
        QImage shot;
        test_support::wait_until([&] {
            const QPoint at = viewer.mapToGlobal(QPoint(0, 0));
            shot = screen->grabWindow(0, at.x(), at.y(), board_width, board_height)
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
            return shot == expected;
        });
        return shot;
    }
    static QImage rgb32(const QByteArray& picture) {
        return platform::decode_picture(picture).convertToFormat(QImage::Format_RGB32);
    }

    QImage board_image;
};

TEST_F(EffectScreenshotTest, Snow) {
    frames::EffectSnowWindow window;
    window.ui()->雪花数框->setText(QStringLiteral("12"));
    window.ui()->帧数框->setText(QStringLiteral("2"));
    window.ui()->颜色选择器1->set_colour(0xFFFFFF);
    window.add_snow_effect();
    ASSERT_EQ(frames::frame_table.count(), 2);

    frames::seed_effect_random();
    frames::make_flakes(12, 8, 15, board_width, board_height, 45.0f / 40.0f);
    const QImage flake = platform::decode_picture(frames::builtin_flake_picture(1));
    platform::DrawingBoard reference;
    reference.set_board_size(board_width, board_height);
    for (int step = 0; step < 2; ++step) {
        frames::put_board_image(reference, board_image);
        frames::move_and_draw_flakes(reference, flake);
    }
    const QImage expected = rgb32(reference.image_bmp());
    EXPECT_EQ(screenshot(2, expected), expected);
}

TEST_F(EffectScreenshotTest, Typing) {
    main_board->set_text_colour(0x0000FF);
    main_board->set_font_size(14);
    frames::EffectTypingWindow window;
    window.ui()->效果文字框->setPlainText(QStringLiteral("ab\nc"));
    window.add_typing_effect();
    ASSERT_EQ(frames::frame_table.count(), 3);

    std::unique_ptr<platform::DrawingBoard> reference = main_board->make_copy();
    frames::put_board_image(*reference, board_image);
    const int points = reference->font_size();
    for (const frames::TypedCharacter& typed : frames::typed_characters(
             QStringLiteral("ab\nc"), board::owned_shape_state().effect_position,
             frames::measure_char_width(points), frames::measure_char_height(points))) {
        reference->text_out(typed.at.x(), typed.at.y(), typed.text);
    }
    const QImage expected = rgb32(reference->image_bmp());
    EXPECT_EQ(screenshot(3, expected), expected);
}

TEST_F(EffectScreenshotTest, ColourText) {
    add_frame(solid(board_width, board_height, qRgb(230, 230, 250)), 100);
    QTreeWidget* list = frames::frame_panel()->ui()->帧列表框;
    frames::frames_changed();
    list->setCurrentItem(list->topLevelItem(0));
    list->topLevelItem(0)->setSelected(true);
    const QByteArray original = frames::read_frame_picture(1);
    main_board->set_font_size(18);
    frames::EffectColourTextWindow window;
    window.ui()->效果文字框->setPlainText(QStringLiteral("变色"));
    window.ui()->列表框1->addItem(QStringLiteral("32768"));
    window.add_colour_text_effect();
    ASSERT_EQ(frames::frame_table.count(), 1);

    ASSERT_TRUE(frames::colour_text_board);
    frames::colour_text_board->set_text_colour(32768);
    const QImage expected = rgb32(frames::render_colour_text_frame(original, QStringLiteral("变色")));
    EXPECT_EQ(screenshot(1, expected), expected);
}

TEST_F(EffectScreenshotTest, PictureReveal) {
    QImage picture = solid(80, 40, qRgb(255, 0, 0));
    for (int x = 0; x < 80; x += 4) picture.setPixel(x, x / 2, qRgb(0, 0, 0));
    const QString path = write_in_folder("reveal.bmp", platform::encode_bmp24(picture));
    frames::EffectRevealWindow window;
    window.ui()->路径框->setText(path);
    window.ui()->帧数框->setText(QStringLiteral("4"));
    window.ui()->缩放_四面->setChecked(true);
    window.ui()->组合框2->setCurrentText(QStringLiteral("画板图片"));
    window.ui()->编辑框X->setText(QStringLiteral("100"));
    window.ui()->编辑框Y->setText(QStringLiteral("60"));
    window.add_reveal_effect();
    ASSERT_EQ(frames::frame_table.count(), 4);

    platform::DrawingBoard reference;
    reference.set_board_size(board_width, board_height);
    const QImage expected = rgb32(frames::render_reveal_frame(
        reference, canvas->image(), picture, frames::RevealVariant::zoom_four_sides, QPoint(100, 60), 4, 2));
    EXPECT_EQ(screenshot(2, expected), expected);
}

}  // namespace
