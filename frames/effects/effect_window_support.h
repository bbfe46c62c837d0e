#pragma once
// Pieces the four effect windows share: the board picture they start from, their work boards
// and the checks before a run.
// Thread: the user-interface thread only.
#include "frames/effects/effect_frames.h"
#include "platform/board/drawing_board.h"
#include "platform/codecs/picture_limits.h"
#include "platform/ui/number_range.h"

#include <QImage>
#include <QPointer>
#include <QComboBox>
#include <QLabel>

#include <initializer_list>

namespace frames {

// Limits the effect windows' boxes share. A position past the largest board lies on none; the
// longest delay is the longest a GIF frame can hold (65535 hundredths of a second).
inline constexpr int effect_position_limit = platform::kMaxPictureSide;
inline constexpr int effect_delay_limit_ms = 655350;

// What the main board shows, without the selection handles (its image layer); a null image
// when there is no main board.
QImage effect_board_image();

// A work board: a new run-time copy of the main board in slot (the previous one freed), in board
// pixels. Null when there is no main board.
platform::DrawingBoard* remake_work_board(QPointer<platform::DrawingBoard>& slot);

// Puts image on board whole at (0, 0).
void put_board_image(platform::DrawingBoard& board, const QImage& image);
// Draws picture bytes at (0, 0) in their own size.
void draw_frame_picture(platform::DrawingBoard& board, const QByteArray& picture);

// The checks every run makes before its first frame: a selected frame when the choice needs
// one (missing_selection is the message then), and an attach delay of at least
// min_effect_delay_ms. False after the message was shown.
bool effect_run_allowed(QWidget* window, EffectInsertion insertion, int row, int delay_ms,
                        const char* missing_selection);

// Places boxes into the blank runs of a label's text ("位置：x        y": the first box after the
// x, the second after the y), as the forms were drawn: box k takes blank run k, a box beyond the
// runs goes right after the text. A run too narrow for four digits (or the box's text) gets
// blanks added, so that a box shows "1000" whole and never covers the text after it.
void fit_boxes_into_label(QLabel* label, std::initializer_list<QWidget*> boxes);

// Fills an insertion box as the windows' created events do: with no selected frame row,
// "帧列表后".
void default_insertion_box(QComboBox* box);

}  // namespace frames
