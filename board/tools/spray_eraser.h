#pragma once
// The spray, which paints random dots round the pointer while the button is held and turns
// them into one picture shape per stroke, and the eraser, a square that follows the pointer and
// clears its area out of the board and every shape. Thread: the user-interface thread only.
#include <QObject>

#include <cstdint>

namespace board {

// The grey the canvas is cleared to while spraying: the spray picture's transparent colour.
inline constexpr std::uint32_t SPRAY_BACKGROUND = 0xEBEBEB;
// The spray's timer interval while the button is held.
inline constexpr int spray_interval_ms = 10;
// The eraser timer's one placement tick.
inline constexpr int eraser_interval_ms = 50;

// The random numbers of the spray: a fixed seed (tests) or none (choosing the tool).
void seed_spray_random(std::uint32_t seed);
void reseed_spray_random();

// The spray's press (the common end of a press follows), its timer tick and its release.
void spray_press(int x, int y);
void spray_tick();
void spray_release();
// The colour a tick paints in: the panel's spray colour, else the stored one.
std::uint32_t spray_colour();

// The eraser's placement tick (it stops its timer), the board's move with the eraser tool and
// the square's own press and release.
void eraser_tick();
void eraser_board_move(int x, int y);
void eraser_left_down();
void eraser_left_up();
// Clears the square's area on the board and cuts it out of every shape.
void erase_under_square();

// The square takes its presses and releases and passes its moves on to the board.
void attach_eraser_square(QObject* square);

}  // namespace board
