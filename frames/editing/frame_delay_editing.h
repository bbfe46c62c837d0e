#pragma once
// Delay editing in the lower part of the frame panel: the delay box "延迟框" sets the delay of
// the selected frames as the user types, the multiplier "增减框" scales every delay by a factor
// (applied on Enter or when the box loses the focus), and "修改当前帧" stores the board's
// content in the current frame. Thread: the user-interface thread only.
#include <QString>

class QWidget;
namespace Ui { class FramePanel; }

#include <cstdint>

namespace frames {

// Set from any change of the multiplier's text until the factor is applied. Owned by
// frame_delay_editing.cpp: only the multiplier's signals and scale_all_delays change it.
bool delay_box_edited();
// For tests: the flag clear, as at program start.
void reset_delay_editing_for_tests();

// The delay box's text, as typed, to every selected frame (its "延迟" cell and delay_ms).
void apply_delay_to_selected();
// Steps the multiplier's text by 0.1: up when argument is 1, down otherwise.
void step_delay_factor(int argument);
// Applies the multiplier's factor to every frame's delay while delay_box_edited is set, then
// clears the flag.
void scale_all_delays();
// The current row's frame takes the board's content (without selection handles) and its key.
void modify_current_frame();

// The factor text after one step from text (single precision, as the box keeps it).
QString stepped_factor_text(const QString& text, int argument);
// delay scaled by factor: the integer part of |d + d × factor| with the factor in single
// precision, clamped to 0..max_scaled_delay.
int scaled_delay(double delay, float factor);
// What a GIF's 16-bit delay in hundredths of a second can hold, in milliseconds.
inline constexpr int max_scaled_delay = 655350;

// Wires the delay box, multiplier and button of the panel's form (the panel's constructor);
// the connections live as long as panel.
void connect_delay_editing(Ui::FramePanel& form, QWidget& panel);

}  // namespace frames
