#pragma once
// Messages of the board commands for failures that have no text of their own elsewhere, in the
// program's style. board/ cannot see the application's table of texts, so these live here;
// each is defined once.
namespace board::texts {

// A layer command with nothing selected, where the command had no wording of its own.
inline constexpr const char* select_shape_to_move_down = "请选择要下移的图形。";
inline constexpr const char* select_shape_to_move_bottom = "请选择要移至底层的图形。";
// A rotation whose picture would pass the size the board can hold.
inline constexpr const char* rotated_picture_too_large = "旋转后的图片太大，无法旋转。";
// A picture (a file, the clipboard's, or a size typed for one) beyond what a board can hold.
inline constexpr const char* picture_too_large = "图片太大，无法加入画板。";

}  // namespace board::texts
