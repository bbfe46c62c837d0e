/*
 * Computes what the effects draw: snow steps, typing positions and reveal rectangles. Snow keeps
 * its settings and flakes in one shared record, so it serves one run at a time: settings are
 * stored, flakes made, and each move_and_draw_flakes call then advances and draws them by one
 * step. The random draws share one generator, so for a given seed the order of calls decides the
 * result. Both typing functions use the same walk over GBK bytes, so a character index means the
 * same in each. reveal_rect depends on its arguments alone.
 */
#include "frames/effects/effect_generators.h"

#include "platform/board/colour.h"
#include "platform/codecs/bmp.h"
#include "platform/text/gbk.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTime>

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <utility>

namespace frames {

namespace {

// Until seed_effect_random is called, the engine has its default seed and gives the same sequence
// in every process.
std::mt19937 generator;
std::optional<unsigned> fixed_seed;

}  // namespace

int effect_random(int low, int high) {
    // uniform_int_distribution requires low <= high; reversed bounds would be undefined behaviour.
    if (low > high) std::swap(low, high);
    return std::uniform_int_distribution<int>(low, high)(generator);
}

void seed_effect_random() {
    // The fixed seed is read only here, so setting one does not affect the sequence already
    // running.
    generator.seed(fixed_seed ? *fixed_seed
                              : static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
}

void fix_effect_seed_for_tests(std::optional<unsigned> seed) { fixed_seed = seed; }

namespace {
SnowRun snow;
}  // namespace

const SnowRun& snow_run() { return snow; }

void set_snow_settings(std::uint32_t flake_transparent_colour, int wind_min, int wind_max, int fall_speed) {
    snow.flake_transparent_colour = flake_transparent_colour;
    snow.wind_min = wind_min;
    snow.wind_max = wind_max;
    snow.fall_speed = fall_speed;
}

void clear_flakes() { snow.flakes.clear(); }

void set_flakes_for_tests(std::vector<FlakeRecord> flakes) { snow.flakes = std::move(flakes); }

QByteArray builtin_flake_picture(int type) {
    struct Flake {
        int width;
        int height;
        std::uint32_t background;  // 0x00BBGGRR
    };
    static constexpr Flake kinds[] = {{40, 45, 0xECECEC}, {40, 37, 0xEEEEF9}, {30, 35, 0xEEEEF9}};
    if (type < 1 || type > 3) return {};
    const Flake& kind = kinds[type - 1];
    QImage image(kind.width, kind.height, QImage::Format_RGB32);
    image.fill(platform::colour_from_bgr(kind.background));
    QPainter painter(&image);
    // Without antialiasing no blended edge pixels arise, so the picture holds only white and the
    // background colour, and making that one colour transparent leaves no fringe.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::white, type == 3 ? 2 : 3, Qt::SolidLine, Qt::RoundCap));
    // Six arms from the middle, each with two side branches; kept off the border so that the
    // top-left pixel stays background.
    const QPointF centre(kind.width / 2.0, kind.height / 2.0);
    // Half the shorter side less a margin of 3: the 40 × 45 picture gets arms of 17, the 30 × 35
    // one arms of 12.
    const double arm = std::min(kind.width, kind.height) / 2.0 - 3;
    for (int k = 0; k < 6; ++k) {
        // k = 0 points straight up and each further arm is 60 degrees on; the sine is negated
        // below because y grows downwards.
        const double angle = k * std::numbers::pi / 3 + std::numbers::pi / 2;
        const QPointF direction(std::cos(angle), -std::sin(angle));
        painter.drawLine(centre, centre + direction * arm);
        const QPointF fork = centre + direction * (arm * 0.55);
        for (int side : {-1, 1}) {
            const double branch = angle + side * std::numbers::pi / 4;
            painter.drawLine(fork, fork + QPointF(std::cos(branch), -std::sin(branch)) * (arm * 0.35));
        }
    }
    painter.end();
    return platform::encode_bmp24(image);
}

void make_flakes(int count, int min_width, int max_width, int board_width, int board_height,
                 float aspect) {
    snow.flakes.clear();
    for (int i = 0; i < count; ++i) {
        FlakeRecord flake;
        // Each draw is its own statement, which fixes their order; as arguments of a single call
        // they could be evaluated in any order, and a seeded run would not be repeatable. Both
        // bounds are included, so a flake may start exactly on the right or bottom edge.
        flake.x = effect_random(0, board_width);
        flake.y = effect_random(0, board_height);
        flake.width = effect_random(min_width, max_width);
        // With an aspect of 1.125, a width of 10 gives 11.25 and so a height of 11.
        flake.height = static_cast<std::int32_t>(aspect * static_cast<float>(flake.width));
        snow.flakes.push_back(flake);
    }
}

void move_and_draw_flakes(platform::DrawingBoard& board, const QImage& flake_picture) {
    // Drawn once per step, so all flakes share the same gust; only a positive wind adds 0 to 2
    // pixels per flake below.
    const int wind = effect_random(snow.wind_min, snow.wind_max);
    // Since 0 stands for opaque drawing, pure black cannot be chosen as the transparent colour.
    const std::optional<std::uint32_t> transparent =
        snow.flake_transparent_colour != 0 ? std::optional<std::uint32_t>(snow.flake_transparent_colour)
                                      : std::nullopt;
    for (FlakeRecord& flake : snow.flakes) {
        const int drift = wind > 0 ? wind + effect_random(0, 2) : wind;
        flake.x -= drift;  // a positive wind blows to the left
        flake.y += snow.fall_speed;
        board.draw_picture(flake_picture, flake.x, flake.y, flake.width, flake.height, transparent);
        // Tested after drawing, so the new place shows from the next step. A flake of height 12 is
        // put at y = -11, and with a fall speed of 5 it is next drawn at -6, sliding in from the
        // top.
        if (flake.y > board.height()) {
            flake.x = effect_random(0, board.width());
            flake.y = 1 - flake.height;
        }
        // Only the left edge wraps round; a flake carried off to the right by a negative wind gets
        // a new x when it falls past the bottom.
        if (flake.x + flake.width < 0) flake.x = board.width() + 1;
    }
}

namespace {

// "宋体" at points s as the boards draw it: their font substitutions, 96 dpi, no antialiasing.
QFont measuring_font(int points) {
    platform::DrawingBoard probe;
    platform::BoardFont font;
    font.face = QStringLiteral("宋体");
    font.size = points;
    probe.set_font(font);
    return probe.board_font();
}

}  // namespace

int measure_char_width(int points) {
    return QFontMetrics(measuring_font(points)).horizontalAdvance(QLatin1Char('a'));
}

int measure_char_height(int points) { return QFontMetrics(measuring_font(points)).height(); }

namespace {

QStringList typing_lines(const QString& text) {
    // Splitting at LF and dropping one CR before it treats both line-end styles alike. Empty text
    // gives one empty line, in which no character is visited.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    return lines;
}

// Calls visit(line index, character bytes, byte offset) for every character in order.
template <typename Visit>
void for_each_character(const QString& text, Visit visit) {
    const QStringList lines = typing_lines(text);
    for (int l = 0; l < lines.size(); ++l) {
        const QByteArray bytes = platform::to_gbk(lines[l]);
        qsizetype offset = 0;
        while (offset < bytes.size()) {
            const auto lead = static_cast<unsigned char>(bytes[offset]);
            // A lead byte with nothing after it counts as a single byte, so the walk never reads
            // past the line's end.
            const qsizetype size = lead >= 0x81 && lead <= 0xFE && offset + 1 < bytes.size() ? 2 : 1;
            visit(l, bytes.mid(offset, size), offset);
            offset += size;
        }
    }
}

}  // namespace

std::vector<TypedCharacter> typed_characters(const QString& text, QPoint origin, int char_step,
                                             int line_step) {
    std::vector<TypedCharacter> typed;
    for_each_character(text, [&](int line, const QByteArray& bytes, qsizetype offset) {
        // The byte offset, not the character count, sets x: "a中b" has offsets 0, 1 and 3, so with
        // a step of 8 the characters stand 0, 8 and 24 to the right of the origin.
        typed.push_back({platform::from_gbk(bytes),
                         QPoint(origin.x() + static_cast<int>(offset) * char_step,
                                origin.y() + line * line_step)});
    });
    return typed;
}

QString typed_text_through(const QString& text, int index) {
    QString typed;
    int count = 0;
    int current_line = 0;
    for_each_character(text, [&](int line, const QByteArray& bytes, qsizetype) {
        // The walk cannot be stopped early, so characters after index are passed over here.
        if (count > index) return;
        // Breaks are written only once a character of a later line is typed: for "ab", an empty
        // line and "cd", index 1 gives "ab" and index 2 adds two breaks and "c". Breaks at the end
        // of the text are therefore left out.
        for (; current_line < line; ++current_line) typed += QStringLiteral("\r\n");
        typed += platform::from_gbk(bytes);
        ++count;
    });
    return typed;
}

namespace {

int truncated(double value) { return static_cast<int>(std::trunc(value)); }

}  // namespace

RevealRect reveal_rect(RevealVariant variant, int x, int y, int width, int height,
                       int frame_count, int i) {
    using V = RevealVariant;
    const int w = width;
    const int h = height;
    // The last frame is handled apart because whole-number steps fall short: a width of 100 in 30
    // frames has steps of 3 and would end at 90. This also keeps a count of 0 away from the
    // divisions below.
    if (frame_count < 1 || i >= frame_count) {
        switch (variant) {
        case V::zoom_bottom_up:
        case V::zoom_bottom_left:
        case V::move_bottom_up:
            return {x, y - h, w, h};
        case V::zoom_right_left:
        case V::zoom_top_right:
        case V::move_right_left:
            return {x - w, y, w, h};
        case V::zoom_bottom_right:
            return {x - w, y - h, w, h};
        case V::zoom_horizontal:
            return {truncated(x - w / 2.0), y, w, h};
        case V::zoom_vertical:
            return {x, truncated(y - h / 2.0), w, h};
        case V::zoom_four_sides:
            return {truncated(x - w / 2.0), truncated(y - h / 2.0), w, h};
        default:
            return {x, y, w, h};
        }
    }
    // With more frames than pixels the step is 0, so a zoom has no extent along that side until
    // the final frame.
    const int sx = w / frame_count;
    const int sy = h / frame_count;
    const int wi = i * sx;
    const int hi = i * sy;
    switch (variant) {
    case V::zoom_top_down: return {x, y, w, hi};
    case V::zoom_bottom_up: return {x, y - hi, w, hi};
    case V::zoom_left_right: return {x, y, wi, h};
    case V::zoom_right_left: return {x - wi, y, wi, h};
    case V::zoom_top_left: return {x, y, wi, hi};
    case V::zoom_top_right: return {x - wi, y, wi, hi};
    case V::zoom_bottom_left: return {x, y - hi, wi, hi};
    case V::zoom_bottom_right: return {x - wi, y - hi, wi, hi};
    // The moves keep the full size and shift only the position: with x = 50, width 100 and 4
    // frames, left is -25, 0 and 25, then 50 in the final frame.
    case V::move_left_right: return {x - w + wi, y, w, h};
    case V::move_top_down: return {x, y - h + hi, w, h};
    case V::move_right_left: return {x - wi, y, w, h};
    case V::move_bottom_up: return {x, y - hi, w, h};
    // The step is halved as a double so that odd steps stay centred on x: with sx = 3 and i = 5
    // the shift is 7.5, where whole-number halving would give only 5.
    case V::zoom_horizontal: return {truncated(x - i * (sx / 2.0)), y, wi, h};
    case V::zoom_vertical: return {x, truncated(y - i * (sy / 2.0)), w, hi};
    case V::zoom_four_sides:
        return {truncated(x - i * (sx / 2.0)), truncated(y - i * (sy / 2.0)), wi, hi};
    }
    return {x, y, w, h};
}

}  // namespace frames
