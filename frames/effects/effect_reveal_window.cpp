/*
 * Composes a run of frames in which a picture file grows or slides into place over a fixed
 * background. The constructor fills the controls from the canvas and the stored effect position.
 * Adding then checks the input, prepares the background board, stores the position, decodes the
 * file and composes one frame per step on a second board. The finished steps go through an
 * EffectPlacement into an EffectFrameList, which is committed once at the end. The early returns
 * come before that list exists, so they leave the frames as they were.
 */
#include "frames/effects/effect_reveal_window.h"

#include "board/main_board.h"
#include "board/shapes/shape_model.h"
#include "board/work_boards.h"
#include "frames/dialog_hooks.h"
#include "frames/effects/effect_frames.h"
#include "frames/effects/effect_window_support.h"
#include "frames/frames_texts.h"
#include "frames/store/busy_guard.h"
#include "platform/codecs/bmp.h"
#include "platform/text/number.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_placement.h"
#include "ui_effect_reveal_window.h"

#include <QFile>
#include <QRadioButton>

namespace frames {

QPointer<platform::DrawingBoard> background_board;
QPointer<platform::DrawingBoard> reveal_board;

namespace {

// What each box may hold: a position on the largest board, a frame count and a total time that
// make a run of minutes at most.
constexpr platform::NumberRange reveal_ranges[] = {
    {"编辑框X", "位置", -effect_position_limit, effect_position_limit},
    {"编辑框Y", "位置", -effect_position_limit, effect_position_limit},
    {"帧数框", "帧数", 0, 1000},
    {"编辑框", "显示速度", 0, 600000},
};

// The board the presets measure and "画板图片" copies: the canvas, or the main board without one.
platform::DrawingBoard* canvas_board() {
    // Null when there is neither a canvas nor a main board, so callers test the result before
    // using it.
    if (board::work_boards().board_canvas) return board::work_boards().board_canvas.data();
    return board::main_board();
}

}  // namespace

std::span<const platform::NumberRange> EffectRevealWindow::number_ranges() { return reveal_ranges; }

EffectRevealWindow::EffectRevealWindow(QWidget* parent)
    : QWidget(parent, platform::tool_window_flags), ui_(std::make_unique<Ui::EffectRevealWindow>()) {
    // Has to come first: the controls exist only after it, and the size fixed below is the one the
    // form sets.
    ui_->setupUi(this);
    // A window of its design size.
    setFixedSize(size());
    platform::refuse_window_states(*this, Qt::WindowMaximized);
    fit_boxes_into_label(ui_->标签1, {ui_->编辑框X, ui_->编辑框Y});
    fit_boxes_into_label(ui_->标签5, {ui_->编辑框});
    set_position_boxes(board::shape_state().effect_position.x(),
                       board::shape_state().effect_position.y());
    if (platform::DrawingBoard* canvas = canvas_board()) {
        ui_->颜色选择器1->set_colour(canvas->background_colour());
    }
    ui_->组合框3->setCurrentText(QString::fromUtf8(effect_frame_row() >= 0 ? insertion_before_text
                                                                           : insertion_append_text));
    // Connected after the boxes are filled, so opening the window cannot run a preset over the
    // stored position.
    connect(ui_->组合框1, &QComboBox::currentIndexChanged, this, &EffectRevealWindow::preset_changed);
    connect(ui_->按钮3, &QPushButton::clicked, this, &EffectRevealWindow::choose_picture);
    connect(ui_->按钮1, &QPushButton::clicked, this, &EffectRevealWindow::add_reveal_effect);
    connect(ui_->按钮2, &QPushButton::clicked, this, &QWidget::close);
}

EffectRevealWindow::~EffectRevealWindow() = default;

void EffectRevealWindow::set_position_boxes(int x, int y) {
    ui_->编辑框X->setText(QString::number(x));
    ui_->编辑框Y->setText(QString::number(y));
}

// Goes by the text of the preset, not its index; a text that matches none leaves the boxes alone.
// Halves are rounded down: on a board of 301 by 200 the centre preset writes 150 and 100, and the
// bottom right one 301 and 200. The size of the picture plays no part.
void EffectRevealWindow::preset_changed(int) {
    platform::DrawingBoard* canvas = canvas_board();
    const int bw = canvas ? canvas->width() : 0;
    const int bh = canvas ? canvas->height() : 0;
    const QString preset = ui_->组合框1->currentText();
    if (preset == QStringLiteral("左上角")) set_position_boxes(0, 0);
    else if (preset == QStringLiteral("右上角")) set_position_boxes(bw, 0);
    else if (preset == QStringLiteral("左下角")) set_position_boxes(0, bh);
    else if (preset == QStringLiteral("右下角")) set_position_boxes(bw, bh);
    else if (preset == QStringLiteral("水平中心")) set_position_boxes(bw / 2, 0);
    else if (preset == QStringLiteral("垂直中心")) set_position_boxes(0, bh / 2);
    else if (preset == QStringLiteral("画板中心")) set_position_boxes(bw / 2, bh / 2);
}

void EffectRevealWindow::choose_picture() {
    QString path = ui_->路径框->text();
    // The path box changes only when the dialog reports a choice; cancelling keeps the old path.
    if (choose_file(0, path,
                    QStringLiteral("图片文件(gif,jpg,bmp)|*.gif;*.jpg;*.bmp|位图文件(*.bmp)|*.bmp|"
                                   "gif文件(*.gif)|*.gif|jpg文件(*.jpg)|*.jpg"))) {
        ui_->路径框->setText(path);
    }
}

RevealVariant EffectRevealWindow::chosen_variant() const {
    // An entry's index is cast straight to RevealVariant, so this order has to match the
    // enumerators. For example 移动_左右 is entry 8 and yields the variant with value 8. A new button
    // needs its place here and a larger bound in the loop below.
    const QRadioButton* buttons[] = {
        ui_->缩放_上至下, ui_->缩放_下至上, ui_->缩放_左至右, ui_->缩放_右至左, ui_->缩放_左上角,
        ui_->缩放_右上角, ui_->缩放_左下角, ui_->缩放_右下角, ui_->移动_左右,   ui_->移动_上下,
        ui_->移动_右至左, ui_->移动_下至上, ui_->缩放_左右,   ui_->缩放_上下,   ui_->缩放_四面,
    };
    for (int i = 0; i < 15; ++i) {
        if (buttons[i]->isChecked()) return static_cast<RevealVariant>(i);
    }
    return RevealVariant::zoom_top_down;
}

QByteArray render_reveal_frame(platform::DrawingBoard& board, const QImage& background,
                               const QImage& picture, RevealVariant variant, QPoint anchor,
                               int frame_count, int i) {
    // The whole background is put back first, so nothing of the previous step shows through.
    put_board_image(board, background);
    const RevealRect rect = reveal_rect(variant, anchor.x(), anchor.y(), picture.width(),
                                        picture.height(), frame_count, i);
    // A rectangle without area is skipped, which leaves a frame of plain background.
    if (rect.width > 0 && rect.height > 0) {
        board.draw_picture(picture, rect.left, rect.top, rect.width, rect.height);
    }
    return board.image_bmp();
}

void EffectRevealWindow::add_reveal_effect() {
    // Another long frame operation may be letting events run.
    if (!frame_command_allowed()) return;
    if (!platform::typed_numbers_in_range(this, number_ranges())) return;
    const QString path = ui_->路径框->text();
    if (path.isEmpty()) {
        platform::message_box(QStringLiteral("请指定要添加的图片"), platform::mb_ok, QString(), this);
        return;
    }
    platform::DrawingBoard* background = remake_work_board(background_board);
    if (!background) return;
    if (ui_->组合框2->currentText() == QStringLiteral("颜色")) {
        // A background picture is removed before the colour is set, so the run starts from the
        // plain colour.
        background->set_background_picture(QByteArray());
        background->set_background_colour(ui_->颜色选择器1->colour());
    } else if (platform::DrawingBoard* canvas = canvas_board()) {
        // Copies what the canvas shows now. Without a canvas or main board this branch is skipped
        // and the board stays as it was remade.
        put_board_image(*background, canvas->image());
    }

    const EffectInsertion insertion = effect_insertion(ui_->组合框3->currentText());
    const int row = effect_frame_row();
    if (!effect_run_allowed(this, insertion, row, 0, "请在帧列表选择要插入的位置")) return;
    // Stored only once the run is allowed, so a refusal keeps the old position. The boxes of this
    // window do not write it back while typing; the loop below reads it from here as the anchor.
    board::set_effect_position(QPoint(platform::text_to_int(ui_->编辑框X->text()),
                                      platform::text_to_int(ui_->编辑框Y->text())));

    QByteArray bytes;
    QFile file(path);
    // A file that does not open leaves the bytes empty; the test of the decoded picture is the
    // only check on the outcome.
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    const QImage picture = platform::decode_picture(bytes);
    if (picture.isNull()) {
        platform::message_box(QString::fromUtf8(texts::effect_picture_unreadable),
                              platform::mb_icon_warning, QString(), this);
        return;
    }
    const int frame_count = platform::text_to_int(ui_->帧数框->text());
    // The division below drops the remainder: 1000 over 30 frames gives 33 each, 990 in all.
    const int total = platform::text_to_int(ui_->编辑框->text());
    // Below one frame only the final frame is made, and it takes the whole time.
    const int delay = frame_count >= 1 ? total / frame_count : total;
    const RevealVariant variant = chosen_variant();

    platform::DrawingBoard* composer = remake_work_board(reveal_board);
    // A deep copy taken once, from which each step starts again.
    const QImage background_image = background->image().copy();
    EffectFrameList list(EffectFrameList::Mode::additions);
    EffectPlacement placement(insertion, row);
    // A typed 0 still makes one step, but reveal_rect receives the typed 0 and not 1.
    const int frames_made = std::max(frame_count, 1);
    for (int i = 1; i <= frames_made; ++i) {
        placement.add(list,
                      render_reveal_frame(*composer, background_image, picture, variant,
                                          board::shape_state().effect_position, frame_count, i),
                      delay);
    }
    finish_effect(this, list.commit());
}

}  // namespace frames
