#include "frames/effects/effect_colour_text_window.h"

#include "board/shapes/shape_model.h"
#include "frames/effects/effect_frames.h"
#include "frames/effects/effect_text_boxes.h"
#include "frames/effects/effect_window_support.h"
#include "frames/store/busy_guard.h"
#include "platform/text/number.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_placement.h"
#include "ui_effect_colour_text_window.h"

namespace frames {

QPointer<platform::DrawingBoard> colour_text_board;

namespace {

// What each box may hold: a position on the largest board and a font size a board can show.
constexpr platform::NumberRange colour_text_ranges[] = {
    {"编辑框X", "位置", -effect_position_limit, effect_position_limit},
    {"编辑框Y", "位置", -effect_position_limit, effect_position_limit},
    {"编辑框1", "延迟", 0, effect_delay_limit_ms},
    {"大小框", "字体大小", 1, 1000},
};
// A colour added to the list: 0x00BBGGRR.
constexpr platform::NumberRange colour_value_ranges[] = {{"色值框", "颜色值", 0, 0xFFFFFF}};

}  // namespace

std::span<const platform::NumberRange> EffectColourTextWindow::number_ranges() { return colour_text_ranges; }
std::span<const platform::NumberRange> EffectColourTextWindow::colour_value_range() { return colour_value_ranges; }

EffectColourTextWindow::EffectColourTextWindow(QWidget* parent)
    : QWidget(parent, platform::tool_window_flags), ui_(std::make_unique<Ui::EffectColourTextWindow>()) {
    ui_->setupUi(this);
    // A window of its design size.
    setFixedSize(size());
    platform::refuse_window_states(*this, Qt::WindowMaximized);
    fit_boxes_into_label(ui_->标签1, {ui_->编辑框X, ui_->编辑框Y});
    fit_boxes_into_label(ui_->标签2, {ui_->编辑框1});
    fill_text_effect_boxes(ui_->编辑框X, ui_->编辑框Y, ui_->编辑框1, ui_->颜色选择器1, ui_->大小框,
                           ui_->组合框2);
    default_insertion_box(ui_->组合框1);
    connect(ui_->颜色选择器1, &platform::ColourControl::colour_changed, this, [this] {
        ui_->列表框1->addItem(QString::number(ui_->颜色选择器1->colour()));
    });
    connect(ui_->按钮3, &QPushButton::clicked, this, &EffectColourTextWindow::add_colour_value);
    connect(ui_->按钮1, &QPushButton::clicked, this, &EffectColourTextWindow::add_colour_text_effect);
    connect(ui_->按钮2, &QPushButton::clicked, this, &QWidget::close);
}

EffectColourTextWindow::~EffectColourTextWindow() = default;

void EffectColourTextWindow::add_colour_value() {
    if (ui_->色值框->text().isEmpty()) {
        platform::message_box(QStringLiteral("请输入要变的颜色值"), platform::mb_ok, QString(), this);
        return;
    }
    if (!platform::typed_numbers_in_range(this, colour_value_range())) return;
    ui_->列表框1->addItem(ui_->色值框->text());
}

QByteArray render_colour_text_frame(const QByteArray& frame_picture, const QString& text) {
    return colour_text_board ? render_text_frame(*colour_text_board, frame_picture, text)
                             : QByteArray();
}

void EffectColourTextWindow::add_colour_text_effect() {
    // Another long frame operation may be letting events run.
    if (!frame_command_allowed()) return;
    if (!platform::typed_numbers_in_range(this, number_ranges())) return;
    const QString text = ui_->效果文字框->toPlainText();
    if (text.isEmpty()) {
        platform::message_box(QStringLiteral("请输入要变色的文字"), platform::mb_icon_warning,
                              QString(), this);
        return;
    }
    platform::DrawingBoard* board = make_text_board(colour_text_board, ui_->大小框, ui_->组合框2);
    if (!board) return;
    const int d = platform::text_to_int(ui_->编辑框1->text());
    const EffectInsertion insertion = effect_insertion(ui_->组合框1->currentText());
    const int row = effect_frame_row();
    if (!effect_run_allowed(this, insertion, row, d, "请在帧列表选择要添加的位置")) return;

    std::vector<std::uint32_t> colours;
    for (int i = 0; i < ui_->列表框1->count(); ++i) {
        colours.push_back(static_cast<std::uint32_t>(platform::text_to_int(ui_->列表框1->item(i)->text())));
    }
    EffectFrameList list(insertion == EffectInsertion::attach ? EffectFrameList::Mode::rewrite
                                                              : EffectFrameList::Mode::additions);
    if (insertion == EffectInsertion::attach) {
        attach_effect_steps(list, row + 1, d, static_cast<int>(colours.size()),
                            [&](int step, const QByteArray& picture) {
                                colour_text_board->set_text_colour(colours[step]);
                                return render_colour_text_frame(picture, text);
                            });
    } else {
        EffectPlacement placement(insertion, row);
        for (std::uint32_t colour : colours) {
            board->set_text_colour(colour);
            board->text_out(board::shape_state().effect_position.x(),
                            board::shape_state().effect_position.y(), text);
            placement.add(list, board->image_bmp(), d);
        }
    }
    finish_effect(this, list.commit());
}

}  // namespace frames
