#pragma once
// The effects' drawing, free of windows: the snow flakes and their steps, the typing layout,
// and where the reveal effect draws its picture in each frame. Random numbers come from one
// generator that a test can seed. Thread: the user-interface thread only.
#include "platform/board/drawing_board.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace frames {

// --- Random numbers ---------------------------------------------------------------------------
// A whole number from low to high, both included (bounds given in reverse order are swapped).
int effect_random(int low, int high);
// Seeds the generator from the clock, or with the seed tests fixed.
void seed_effect_random();
// For tests: every later seed_effect_random uses this seed (nullopt: the clock again).
void fix_effect_seed_for_tests(std::optional<unsigned> seed);

// --- Snow --------------------------------------------------------------------------------------
struct FlakeRecord {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// A snow run's flakes and settings. Owned by effect_generators.cpp, read through snow_run(): the
// snow window sets the settings (set_snow_settings), make_flakes and move_and_draw_flakes change
// the flakes.
struct SnowRun {
    std::vector<FlakeRecord> flakes;
    std::uint32_t flake_transparent_colour = 0;  // 0x00BBGGRR; 0: flakes are drawn opaque
    int wind_min = 0;
    int wind_max = 0;
    int fall_speed = 0;
};
const SnowRun& snow_run();
void set_snow_settings(std::uint32_t flake_transparent_colour, int wind_min, int wind_max, int fall_speed);
// No flakes (a new run starts).
void clear_flakes();
// For tests: the flakes the next step moves.
void set_flakes_for_tests(std::vector<FlakeRecord> flakes);

// The built-in flake pictures "类型1".."类型3" as 24-bit BMP bytes (type 1..3; empty else): a
// white six-armed crystal on a uniform background, the colour of the top-left pixel.
QByteArray builtin_flake_picture(int type);

// Empties flakes and makes count flakes at random places on a board of that size, each of a
// random width in min_width..max_width and a height of aspect × width (truncated). The random
// numbers are taken per flake in the order x, y, width.
void make_flakes(int count, int min_width, int max_width, int board_width, int board_height,
                 float aspect);

// One snow step: every flake moves by the wind and the fall speed and is drawn on board; flakes
// that left the board at the bottom or on the left come back from the next step on.
void move_and_draw_flakes(platform::DrawingBoard& board, const QImage& flake_picture);

// --- Typing ------------------------------------------------------------------------------------
// Width and height of the letter "a" in "宋体" at points s, on the board's 96 dpi.
int measure_char_width(int points);
int measure_char_height(int points);

// One typed character: its text and where it is written.
struct TypedCharacter {
    QString text;
    QPoint at;
};

// The characters of text in typing order. Lines end at line breaks; a character is one GBK
// byte, or two when the first begins a double-byte character, and moves the next one right by
// its byte count × char_step; each line starts line_step below the one before.
std::vector<TypedCharacter> typed_characters(const QString& text, QPoint origin, int char_step,
                                             int line_step);

// The text typed up to and including character index (the lines finished before it end with
// CR LF), as the attach mode writes it in one go.
QString typed_text_through(const QString& text, int index);

// --- Picture reveal ---------------------------------------------------------------------------
// The fifteen variants, in the order their radio buttons are tested.
enum class RevealVariant {
    zoom_top_down,
    zoom_bottom_up,
    zoom_left_right,
    zoom_right_left,
    zoom_top_left,
    zoom_top_right,
    zoom_bottom_left,
    zoom_bottom_right,
    move_left_right,
    move_top_down,
    move_right_left,
    move_bottom_up,
    zoom_horizontal,
    zoom_vertical,
    zoom_four_sides,
};

struct RevealRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const RevealRect&) const = default;
};

// Where frame i (1-based) of frame_count shows a picture of width × height anchored at (x, y);
// frame frame_count (and any frame of a count below 1) is the final one, the whole picture.
RevealRect reveal_rect(RevealVariant variant, int x, int y, int width, int height,
                       int frame_count, int i);

}  // namespace frames
