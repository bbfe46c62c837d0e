/*
 * Paints moving flakes over the board's picture or over stored frames, one step of movement per
 * frame. Changing the flake type either asks for a file or previews a built-in picture. A run
 * decodes the flake, hands colour, wind and speed to the shared flake generator, makes the flakes
 * and then calls render_snow_frame once per step. The flakes live outside the window and each call
 * moves them on from where the last one left them, so the steps must run in frame order. The
 * results collect in an EffectFrameList that is committed once at the end.
 */
#include "frames/effects/effect_snow_window.h"

#include "board/main_board.h"
#include "frames/dialog_hooks.h"
#include "frames/effects/effect_frames.h"
#include "frames/effects/effect_generators.h"
#include "frames/effects/effect_window_support.h"
#include "frames/store/busy_guard.h"
#include "platform/board/colour.h"
#include "platform/codecs/bmp.h"
#include "platform/text/number.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_placement.h"
#include "ui_effect_snow_window.h"

#include <QEvent>
#include <QFile>
#include <QTimer>

#include <utility>

namespace frames {

QPointer<platform::DrawingBoard> snow_board;

namespace {

QString chosen_flake_file;

int box_number(const QLineEdit* box) { return platform::text_to_int(box->text()); }

// The built-in flake chosen by a type box text ("类型1".."类型3"), 0 for any other.
int builtin_flake_type(const QString& text) {
    for (int type = 1; type <= 3; ++type) {
        if (text == QStringLiteral("类型%1").arg(type)) return type;
    }
    // Callers read 0 as "not built in", which covers the user's own picture as well as an unknown
    // text.
    return 0;
}

// What each box may hold. A flake count, size and step count this large already make a run of
// minutes; the wind and the fall are pixels per frame, either way, across the largest board.
constexpr platform::NumberRange snow_ranges[] = {
    {"雪花数框", "数量", 0, 1000},
    {"速度框", "速度", -1000, 1000},
    {"编辑框1", "风速", -1000, 1000},
    {"编辑框2", "风速", -1000, 1000},
    {"雪花最小框", "雪花大小", 0, 500},
    {"雪花最大框", "雪花大小", 0, 500},
    {"帧数框", "帧数", 0, 1000},
    {"延迟框", "延迟", 0, effect_delay_limit_ms},
};

}  // namespace

const QString& custom_flake_file() { return chosen_flake_file; }

std::span<const platform::NumberRange> EffectSnowWindow::number_ranges() { return snow_ranges; }

EffectSnowWindow::EffectSnowWindow(QWidget* parent)
    : QWidget(parent, platform::tool_window_flags), ui_(std::make_unique<Ui::EffectSnowWindow>()) {
    ui_->setupUi(this);
    // A window of its design size.
    setFixedSize(size());
    platform::refuse_window_states(*this, Qt::WindowMaximized);
    fit_boxes_into_label(ui_->标签3, {ui_->编辑框1, ui_->编辑框2});
    fit_boxes_into_label(ui_->标签9, {ui_->延迟框});
    ui_->画板1->set_board_size(72, 72);
    if (platform::DrawingBoard* main = board::main_board()) {
        ui_->颜色选择器1->set_colour(main->background_colour());
    }
    // Connected after the control took the main board's colour, so that first setting does not run
    // the handler and repaint the board.
    connect(ui_->颜色选择器1, &platform::ColourControl::colour_changed, this, [this] {
        // Setting a board's background clears it: keep what it shows.
        if (platform::DrawingBoard* main = board::main_board()) {
            const QImage shown = effect_board_image();
            main->set_background_colour(ui_->颜色选择器1->colour());
            put_board_image(*main, shown);
            main->invalidate();
        }
    });
    // Written as a decimal number, the form in which a run reads the box back: 0xECECEC appears as
    // 15527148.
    connect(ui_->颜色选择器2, &platform::ColourControl::colour_changed, this, [this] {
        ui_->组合框1->setEditText(QString::number(ui_->颜色选择器2->colour()));
    });
    default_insertion_box(ui_->组合框4);
    remake_work_board(snow_board);
    ui_->帧数框->installEventFilter(this);
    connect(ui_->雪花类型框, &QComboBox::currentTextChanged, this,
            &EffectSnowWindow::flake_type_changed);
    // The flake the type box starts with shows at once; its sizes stay the form's.
    if (const int type = builtin_flake_type(ui_->雪花类型框->currentText()); type != 0) {
        const QByteArray flake = builtin_flake_picture(type);
        preview_flake(flake, type == 1 ? 0xECECEC : flake_corner_colour(flake), false);
    }
    connect(ui_->按钮1, &QPushButton::clicked, this, &EffectSnowWindow::add_snow_effect);
    connect(ui_->按钮2, &QPushButton::clicked, this, &QWidget::close);
}

EffectSnowWindow::~EffectSnowWindow() = default;

bool EffectSnowWindow::eventFilter(QObject* watched, QEvent* event) {
    // A press empties the frame count so a new number can be typed at once. The event still goes
    // on to the base class, so the box handles the click as usual.
    if (watched == ui_->帧数框 && event->type() == QEvent::MouseButtonPress) ui_->帧数框->clear();
    return QWidget::eventFilter(watched, event);
}

void EffectSnowWindow::flake_type_changed() {
    const QString text = ui_->雪花类型框->currentText();
    if (text == QStringLiteral("自定义")) {
        QString path;
        // Cancelling the dialog also forgets a file chosen earlier. No preview is drawn for the
        // user's own picture.
        chosen_flake_file = choose_file(0, path) ? path : QString();
        return;
    }
    const int type = builtin_flake_type(text);
    if (type == 0) return;
    const QByteArray flake = builtin_flake_picture(type);
    preview_flake(flake, type == 1 ? 0xECECEC : flake_corner_colour(flake));
}

// Uses the preview board as scratch space: draws the picture, reads the pixel at 0,0 and clears
// the board again. It therefore has to run before the preview itself is drawn, as it does when its
// result is passed to preview_flake.
std::uint32_t EffectSnowWindow::flake_corner_colour(const QByteArray& picture) {
    platform::DrawingBoard& preview = *ui_->画板1;
    draw_frame_picture(preview, picture);
    const std::uint32_t colour = platform::bgr_from_colour(preview.image().pixelColor(0, 0));
    preview.clear();
    return colour;
}

// The drawing happens 50 ms after the return, so the timer's function holds its own copies of the
// arguments. Having the window as context drops the call if the window is destroyed first.
void EffectSnowWindow::preview_flake(const QByteArray& picture, std::uint32_t colour, bool set_largest) {
    platform::DrawingBoard& preview = *ui_->画板1;
    preview.set_background_colour(0);
    // The black shows for a moment before the flake is drawn.
    QTimer::singleShot(50, this, [this, picture, colour, set_largest] {
        platform::DrawingBoard& board = *ui_->画板1;
        board.clear();
        const QImage image = platform::decode_picture(picture);
        if (image.isNull()) return;
        // Colour 0 means no transparency, so black cannot be chosen as the transparent colour
        // here.
        if (colour != 0) {
            ui_->颜色选择器2->set_colour(colour);
            board.draw_picture(image, 1, 1, image.width(), image.height(), colour);
        } else {
            board.draw_picture(image, 0, 0, image.width(), image.height());
        }
        board.invalidate();
        if (set_largest) ui_->雪花最大框->setText(QString::number(image.width()));
    });
}

// Layers from the bottom up: the board's picture, the frame's own picture if there is one, then
// the flakes. The flakes move on every call, so rendering a frame twice would put the snow one
// step ahead. snow_board must exist; add_snow_effect sees to that before the first call.
QByteArray EffectSnowWindow::render_snow_frame(const QImage& board_image,
                                               const QByteArray& frame_picture) {
    put_board_image(*snow_board, board_image);
    if (!frame_picture.isNull()) draw_frame_picture(*snow_board, frame_picture);
    move_and_draw_flakes(*snow_board, flake_picture_);
    return snow_board->image_bmp();
}

void EffectSnowWindow::add_snow_effect() {
    // Another long frame operation may be letting events run.
    if (!frame_command_allowed()) return;
    if (!platform::typed_numbers_in_range(this, number_ranges())) return;
    ui_->按钮1->setText(QStringLiteral("添加中…"));
    // Its destructor restores the caption on every way out, including the early returns below.
    struct CaptionBack {
        QPushButton* button;
        ~CaptionBack() { button->setText(QStringLiteral("添加")); }
    } caption_back{ui_->按钮1};

    // Flakes of an earlier run must not fall in this one.
    clear_flakes();
    const int d = box_number(ui_->延迟框);
    platform::DrawingBoard* main = board::main_board();
    if (!main) return;
    // The pointer turns null by itself when the board is destroyed, so a lost board is made again
    // here.
    if (!snow_board) remake_work_board(snow_board);
    // Taken before the main board's background changes, which clears it.
    const QImage board_image = effect_board_image();
    snow_board->clear();
    snow_board->set_background_colour(ui_->颜色选择器1->colour());
    main->set_background_colour(snow_board->background_colour());
    put_board_image(*main, board_image);
    main->invalidate();
    // The main board may have changed size since the window opened; the flakes made below are
    // spread over this size.
    snow_board->set_board_size(main->width(), main->height());

    const QString type_text = ui_->雪花类型框->currentText();
    const int type = builtin_flake_type(type_text);
    QByteArray flake_bytes;
    if (type > 0) {
        flake_bytes = builtin_flake_picture(type);
    } else if (!chosen_flake_file.isEmpty()) {
        QFile file(chosen_flake_file);
        if (file.open(QIODevice::ReadOnly)) flake_bytes = file.readAll();
    }
    flake_picture_ = platform::decode_picture(flake_bytes);
    // Must stay ahead of the corner pixel and the aspect division below, both of which need a
    // picture with at least one pixel.
    if (flake_picture_.isNull()) {
        platform::message_box(QStringLiteral("载入雪花图片失败！"), platform::mb_icon_warning,
                              QStringLiteral("错误"), this);
        return;
    }

    const QString transparent_text = ui_->组合框1->currentText();
    // Stays 0, meaning no transparent colour, when the box says "无". "自动获取" takes the flake's
    // top-left pixel, and any other text is read as a number.
    std::uint32_t flake_transparent_colour = 0;
    if (transparent_text == QStringLiteral("自动获取")) {
        flake_transparent_colour = platform::bgr_from_colour(flake_picture_.pixelColor(0, 0));
    } else if (transparent_text != QStringLiteral("无")) {
        flake_transparent_colour = static_cast<std::uint32_t>(platform::text_to_int(transparent_text));
    }

    int smallest = box_number(ui_->雪花最小框);
    int largest = box_number(ui_->雪花最大框);
    // The two boxes may be filled in either order: 30 and 10 become the range 10 to 30. The wind
    // pair below is treated alike.
    if (smallest > largest) std::swap(smallest, largest);
    int wind_min = box_number(ui_->编辑框1);
    int wind_max = box_number(ui_->编辑框2);
    if (wind_min > wind_max) std::swap(wind_min, wind_max);
    set_snow_settings(flake_transparent_colour, wind_min, wind_max, box_number(ui_->速度框));
    const int count = box_number(ui_->雪花数框);
    // Height over width, in floating point: a flake 20 wide and 30 high gives 1.5, where integer
    // division would give 1.
    const float aspect =
        static_cast<float>(flake_picture_.height()) / static_cast<float>(flake_picture_.width());

    // Seeding comes before the flakes are made, so that it governs their random values.
    seed_effect_random();
    make_flakes(count, smallest, largest, snow_board->width(), snow_board->height(), aspect);

    const EffectInsertion insertion = effect_insertion(ui_->组合框4->currentText());
    const int row = effect_frame_row();
    if (!effect_run_allowed(this, insertion, row, d, "请在帧列表选择要添加的位置")) return;

    const int steps = box_number(ui_->帧数框);
    // Attaching repaints stored frames and so needs a list that can rewrite them; the other
    // insertions only add new ones.
    EffectFrameList list(insertion == EffectInsertion::attach ? EffectFrameList::Mode::rewrite
                                                              : EffectFrameList::Mode::additions);
    if (insertion == EffectInsertion::attach) {
        // Rows count from 0 and list frames from 1. With row 2 selected of 5 frames and 4 steps,
        // frames 3, 4 and 5 are repainted and the fourth step is appended as frame 6.
        int n = row + 1;
        // Read before the loop, because the list's own count grows with each append.
        const int last = list.count();
        QByteArray last_base;  // the last frame before this run painted it
        for (int step = 0; step < steps; ++step) {
            if (n <= last) {
                list.release_before(n);
                const QByteArray picture = list.picture(n);
                // Kept before the flakes are painted on. Appended frames start from this picture;
                // starting from the painted one would leave its flakes standing still in them.
                if (n == last) last_base = picture;
                list.replace(n, render_snow_frame(board_image, picture));
                list.set_delay(n, d);
                ++n;
            } else {
                list.append(render_snow_frame(board_image, last_base), d);
                list.release_before(list.count() + 1);  // final: memory holds one frame
            }
        }
    } else {
        EffectPlacement placement(insertion, row);
        for (int step = 0; step < steps; ++step) {
            // The null picture makes the renderer skip the frame layer, so each new frame is the
            // board's picture with flakes.
            placement.add(list, render_snow_frame(board_image, QByteArray()), d);
        }
    }
    finish_effect(this, list.commit());
}

}  // namespace frames
