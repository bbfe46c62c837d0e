#include "frames/editing/frame_delay_editing.h"

#include "frames/dialog_hooks.h"
#include "frames/editing/frame_commands.h"
#include "frames/editing/frame_list.h"
#include "frames/store/busy_guard.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_store_batch.h"
#include "frames/store/frame_table.h"
#include "platform/text/number.h"
#include "platform/ui/arrow_edit.h"
#include "platform/ui/message_box.h"
#include "platform/ui/status_bar.h"
#include "ui_frame_panel.h"

#include <QLineEdit>
#include <QPushButton>

#include <charconv>
#include <cmath>

namespace frames {

namespace {

bool edited = false;

constexpr double factor_step = 0.1;
// A factor this close to 0 changes nothing.
constexpr double least_factor = 0.0000001;
constexpr const char* choose_frame_to_modify = "请选择要修改的帧";
constexpr const char* press_enter_hint = "输入完按回车键";

}  // namespace

bool delay_box_edited() { return edited; }

void reset_delay_editing_for_tests() { edited = false; }

QString stepped_factor_text(const QString& text, int argument) {
    double value = platform::text_to_real(text);
    value = argument == 1 ? value + factor_step : value - factor_step;
    const auto stored = static_cast<float>(value);
    // The shortest text that reads back as the same single-precision number ("0.1", "0.2").
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, stored);
    return QString::fromLatin1(digits, result.ptr - digits);
}

int scaled_delay(double delay, float factor) {
    const double d = std::trunc(delay);
    const double scaled = std::trunc(std::fabs(d + d * static_cast<double>(factor)));
    // Also catches a result too large for any integer.
    if (!(scaled < max_scaled_delay)) return max_scaled_delay;
    return static_cast<int>(scaled);
}

void apply_delay_to_selected() {
    if (!frame_command_allowed()) return;
    // The rows are taken once and no event runs in between: nothing can delete frames under us.
    const std::vector<int> rows = frame_list_selected_rows();
    const QString text = delay_box_text();
    const int delay = platform::text_to_int(text);
    for (const int row : rows) {
        if (row >= frame_table.count()) break;
        set_frame_list_delay_text(row, text);
        set_frame_delay(row + 1, delay);
    }
}

void step_delay_factor(int argument) {
    platform::ArrowEdit* box = delay_factor_box();
    if (!box) return;
    box->set_text(stepped_factor_text(box->text(), argument));
}

void scale_all_delays() {
    if (!edited) return;
    if (!frame_command_allowed()) return;
    const platform::ArrowEdit* box = delay_factor_box();
    // Without a panel there is no row to scale.
    const auto factor = box ? static_cast<float>(platform::text_to_real(box->text())) : 0.0f;
    const int rows = std::min(frame_list_row_count(), frame_table.count());
    if (rows > 0 && std::fabs(factor) > least_factor) {
        for (int row = 0; row < rows; ++row) {
            // What the list shows: a delay typed into the box is in its cells already.
            const int delay = scaled_delay(platform::text_to_real(frame_list_delay_text(row)), factor);
            set_frame_list_delay_text(row, QString::number(delay));
            set_frame_delay(row + 1, delay);
        }
    }
    edited = false;
}

void modify_current_frame() {
    if (!frame_command_allowed()) return;
    const int row = frame_list_current_row();
    // current_frame can lag behind the list; the frame is the one of the row the user sees.
    if (row < 0 || row >= frame_table.count()) {
        platform::message_box(QString::fromUtf8(choose_frame_to_modify), platform::mb_icon_information);
        return;
    }
    const int n = row + 1;
    if (!replace_frame_picture_with_key(n, board_content())) {
        report_frame_write_failure();
        return;
    }
    set_current_frame(n);
}

void connect_delay_editing(Ui::FramePanel& ui, QWidget& panel) {
    ui.增减框->set_text(QStringLiteral("0"));
    // Only the user's typing: the program fills the box when the current row changes.
    QObject::connect(ui.延迟框, &QLineEdit::textEdited, &panel, [] { apply_delay_to_selected(); });
    QObject::connect(ui.增减框, &platform::ArrowEdit::text_changed, &panel, [] { edited = true; });
    QObject::connect(ui.增减框, &platform::ArrowEdit::stepped, &panel,
                     [](int direction) { step_delay_factor(direction == 1 ? 1 : 0); });
    QObject::connect(ui.增减框, &platform::ArrowEdit::focus_gained, &panel, [&ui] {
        ui.状态条1->set_panel_text(0, QString::fromUtf8(press_enter_hint));
    });
    QObject::connect(ui.增减框, &platform::ArrowEdit::enter_pressed, &panel, [] {
        edited = true;
        scale_all_delays();
    });
    QObject::connect(ui.增减框, &platform::ArrowEdit::focus_lost, &panel, [] { scale_all_delays(); });
    QObject::connect(ui.按钮1, &QPushButton::clicked, &panel, [] { modify_current_frame(); });
}

}  // namespace frames
