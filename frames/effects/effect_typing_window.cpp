/*
 * Turns a text into frames that show one more character each. The window checks its input,
 * prepares the typing board and derives the character and line steps from the font. It then either
 * paints the growing text onto stored frames or lets it build up on the board and adds a copy per
 * character. An optional last pass writes the whole text on the frames that follow the effect, and
 * one commit ends the run.
 */
#include "frames/effects/effect_typing_window.h"

#include "board/shapes/shape_model.h"
#include "frames/effects/effect_frames.h"
#include "frames/effects/effect_generators.h"
#include "frames/effects/effect_text_boxes.h"
#include "frames/effects/effect_window_support.h"
#include "frames/store/busy_guard.h"
#include "platform/text/number.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_placement.h"
#include "ui_effect_typing_window.h"

namespace frames {

QPointer<platform::DrawingBoard> typing_board;

namespace {

// What each box may hold: a position on the largest board, a font size and spacings in pixels
// that a board can show.
constexpr platform::NumberRange typing_ranges[] = {
    {"编辑框X", "位置", -effect_position_limit, effect_position_limit},
    {"编辑框Y", "位置", -effect_position_limit, effect_position_limit},
    {"编辑框1", "延迟", 0, effect_delay_limit_ms},
    {"大小框", "字体大小", 1, 1000},
    {"字距框", "字距", -1000, 1000},
    {"行距框", "行距", -1000, 1000},
};

}  // namespace

std::span<const platform::NumberRange> EffectTypingWindow::number_ranges() { return typing_ranges; }

EffectTypingWindow::EffectTypingWindow(QWidget* parent)
    : QWidget(parent, platform::tool_window_flags), ui_(std::make_unique<Ui::EffectTypingWindow>()) {
    ui_->setupUi(this);
    // A window of its design size.
    setFixedSize(size());
    platform::refuse_window_states(*this, Qt::WindowMaximized);
    fit_boxes_into_label(ui_->标签1, {ui_->编辑框X, ui_->编辑框Y});
    fit_boxes_into_label(ui_->标签2, {ui_->编辑框1});
    fit_boxes_into_label(ui_->标签6, {ui_->字距框});
    fit_boxes_into_label(ui_->标签7, {ui_->行距框});
    fill_text_effect_boxes(ui_->编辑框X, ui_->编辑框Y, ui_->编辑框1, ui_->颜色选择器1, ui_->大小框,
                           ui_->组合框2);
    default_insertion_box(ui_->组合框1);
    connect(ui_->按钮1, &QPushButton::clicked, this, &EffectTypingWindow::add_typing_effect);
    connect(ui_->按钮2, &QPushButton::clicked, this, &QWidget::close);
}

EffectTypingWindow::~EffectTypingWindow() = default;

// Works on the board left by the last make_text_board call; without one the result is an empty
// array.
QByteArray render_typing_frame(const QByteArray& frame_picture, const QString& text) {
    return typing_board ? render_text_frame(*typing_board, frame_picture, text) : QByteArray();
}

void EffectTypingWindow::add_typing_effect() {
    // Another long frame operation may be letting events run.
    if (!frame_command_allowed()) return;
    if (!platform::typed_numbers_in_range(this, number_ranges())) return;
    const QString text = ui_->效果文字框->toPlainText();
    if (text.isEmpty()) {
        platform::message_box(QStringLiteral("输入要添加打字效果的文本"), platform::mb_icon_warning,
                              QString(), this);
        return;
    }
    // Comes before the measuring below, which takes the font size from this board.
    platform::DrawingBoard* board = make_text_board(typing_board, ui_->大小框, ui_->组合框2);
    if (!board) return;
    board->set_text_colour(ui_->颜色选择器1->colour());
    const int points = board->font_size();
    // The typed spacing is added to the measured size less a fixed amount. A width of 16 with
    // spacing 5 steps 20 pixels to the next character; a height of 20 with spacing 10 steps 26 to
    // the next line.
    const int char_step = measure_char_width(points) + platform::text_to_int(ui_->字距框->text()) - 1;
    const int line_step = measure_char_height(points) + platform::text_to_int(ui_->行距框->text()) - 4;
    const int d = platform::text_to_int(ui_->编辑框1->text());

    const EffectInsertion insertion = effect_insertion(ui_->组合框1->currentText());
    const int row = effect_frame_row();
    if (!effect_run_allowed(this, insertion, row, d, "请在帧列表选择要添加的位置")) return;

    const std::vector<TypedCharacter> characters =
        typed_characters(text, board::shape_state().effect_position, char_step, line_step);
    // The whole text drawn on the frames after the effect changes stored frames.
    const bool whole_text_after =
        ui_->选择框1->isChecked() && insertion != EffectInsertion::append;
    // Rewrite mode is also needed when new frames are inserted but the later, stored ones get the
    // whole text.
    EffectFrameList list(insertion == EffectInsertion::attach || whole_text_after
                             ? EffectFrameList::Mode::rewrite
                             : EffectFrameList::Mode::additions);
    // Frames count from 1, so 0 means no effect frame was made and the last pass is skipped.
    int last_effect_frame = 0;
    if (insertion == EffectInsertion::attach) {
        // One step per character. Each stored frame has its own picture, so the text typed so far
        // is written afresh over each instead of building up on the board.
        last_effect_frame = attach_effect_steps(
            list, row + 1, d, static_cast<int>(characters.size()),
            [&text](int step, const QByteArray& picture) {
                return render_typing_frame(picture, typed_text_through(text, step));
            });
    } else {
        EffectPlacement placement(insertion, row);
        for (const TypedCharacter& character : characters) {
            // The board is not cleared between characters, so "abc" gives frames showing a, ab and
            // abc.
            board->text_out(character.at.x(), character.at.y(), character.text);
            // Asked before the add, while the next position is still that of this character's
            // frame.
            last_effect_frame = placement.next_position(list);
            placement.add(list, board->image_bmp(), d);
        }
    }
    if (whole_text_after && last_effect_frame > 0) {
        const QString whole = typed_text_through(text, static_cast<int>(characters.size()));
        // Starts right behind the effect: if it ended at frame 5 of 8, frames 6, 7 and 8 get the
        // whole text. Their delays are not touched.
        for (int n = last_effect_frame + 1; n <= list.count(); ++n) {
            // Earlier frames are finished by now, so they need not be held while the pass moves
            // on.
            list.release_before(n);
            list.replace(n, render_typing_frame(list.picture(n), whole));
        }
    }
    finish_effect(this, list.commit());
}

}  // namespace frames
