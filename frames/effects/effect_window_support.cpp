#include "frames/effects/effect_window_support.h"

#include "board/main_board.h"
#include "frames/frames_texts.h"
#include "platform/codecs/bmp.h"
#include "platform/ui/message_box.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace frames {

QImage effect_board_image() {
    platform::DrawingBoard* main = board::main_board();
    return main ? main->image().copy() : QImage();
}

platform::DrawingBoard* remake_work_board(QPointer<platform::DrawingBoard>& slot) {
    delete slot.data();
    platform::DrawingBoard* main = board::main_board();
    if (!main) return nullptr;
    slot = main->make_copy().release();  // freed with main's parent, or by the next remake
    slot->set_draw_unit(0);
    return slot;
}

void put_board_image(platform::DrawingBoard& board, const QImage& image) {
    if (image.isNull()) return;
    board.image() = image.convertToFormat(board.image().format());
    board.screen() = board.image();
}

void draw_frame_picture(platform::DrawingBoard& board, const QByteArray& picture) {
    const QImage image = platform::decode_picture(picture);
    if (!image.isNull()) board.draw_picture(image, 0, 0, image.width(), image.height());
}

bool effect_run_allowed(QWidget* window, EffectInsertion insertion, int row, int delay_ms,
                        const char* missing_selection) {
    if (insertion_needs_selection(insertion) && row < 0) {
        platform::message_box(QString::fromUtf8(missing_selection), platform::mb_ok, QString(),
                              window);
        return false;
    }
    if (insertion == EffectInsertion::attach && delay_ms < min_effect_delay_ms) {
        platform::message_box(QString::fromUtf8(texts::effect_delay_too_small),
                              platform::mb_icon_warning, QString(), window);
        return false;
    }
    return true;
}

namespace {

// Where each run of two or more blanks in text starts and ends (character positions, end
// past the run).
std::vector<std::pair<qsizetype, qsizetype>> blank_run_positions(const QString& text) {
    std::vector<std::pair<qsizetype, qsizetype>> runs;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != u' ') {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && text[end] == u' ') ++end;
        if (end - i >= 2) runs.emplace_back(i, end);
        i = end;
    }
    return runs;
}

// The pixel start and end of each run of two or more blanks in text.
std::vector<std::pair<int, int>> blank_runs(const QString& text, const QFontMetrics& metrics) {
    std::vector<std::pair<int, int>> runs;
    for (const auto& [start, end] : blank_run_positions(text)) {
        runs.emplace_back(metrics.horizontalAdvance(text.left(start)), metrics.horizontalAdvance(text.left(end)));
    }
    return runs;
}

// The position of the last blank of run k, or -1.
qsizetype blank_run_end(const QString& text, std::size_t k) {
    const auto runs = blank_run_positions(text);
    return k < runs.size() ? runs[k].second - 1 : -1;
}

// The width a box needs to show its text, and at least four digits, whole.
int box_width_for_digits(const QWidget* box) {
    const auto* edit = qobject_cast<const QLineEdit*>(box);
    const QFontMetrics metrics(box->font());
    int text_width = metrics.horizontalAdvance(QStringLiteral("0000"));
    if (edit) text_width = std::max(text_width, metrics.horizontalAdvance(edit->text()));
    const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
    // The edit box's own margins beside the text, and the cursor.
    constexpr int text_margins = 2 * 2 + 2;
    return text_width + 2 * frame + text_margins;
}

}  // namespace

void fit_boxes_into_label(QLabel* label, std::initializer_list<QWidget*> boxes) {
    QString text = label->text();
    const QFontMetrics metrics(label->font());
    const int left = label->x();
    // A run too narrow for its box's number grows by blanks, so that the box never hides a digit
    // nor the text after it.
    std::size_t k = 0;
    for (QWidget* box : boxes) {
        const int needed = box_width_for_digits(box) + 2;
        for (;;) {
            const auto runs = blank_runs(text, metrics);
            if (k >= runs.size() || runs[k].second - runs[k].first >= needed) break;
            text.insert(blank_run_end(text, k), u' ');
        }
        ++k;
    }
    if (text != label->text()) label->setText(text);
    label->resize(metrics.horizontalAdvance(text) + 4, label->height());
    const auto runs = blank_runs(text, metrics);
    k = 0;
    for (QWidget* box : boxes) {
        if (k < runs.size()) {
            const auto [start, end] = runs[k];
            box->setGeometry(left + start + 1, box->y(), std::max(24, end - start - 2), box->height());
        } else {
            box->move(left + label->width() + 2, box->y());
        }
        ++k;
    }
}

void default_insertion_box(QComboBox* box) {
    if (effect_frame_row() < 0) box->setCurrentText(QString::fromUtf8(insertion_append_text));
}

}  // namespace frames
