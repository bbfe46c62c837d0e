#pragma once
// Messages of the frame commands for failures that have no text of their own elsewhere, in the
// program's style. frames/ cannot see the application's table of texts, so these live here;
// each is defined once.
namespace frames::texts {

inline constexpr const char* hint_title = "提示信息";
// Asked for by every insert without a current row (frames and pictures alike).
inline constexpr const char* choose_insert_place = "请在帧列表框选择插入位置";
// A frames-per-second text that gives no usable rate ("0", "自定", a rate the format cannot hold).
inline constexpr const char* invalid_frame_rate = "每秒帧数无效，请重新输入。";
// A sound file the movie format cannot carry; the movie is then saved without sound.
inline constexpr const char* unsupported_sound = "不支持该声音文件的格式，动画将不带声音保存。";

// Drafts: a file that is a draft but damaged, and saves that could not be made.
inline constexpr const char* draft_unreadable = "打开失败！无法读取草稿文件。";
inline constexpr const char* draft_damaged_index = "打开失败！草稿的帧索引已损坏。";
inline constexpr const char* draft_damaged_shapes = "打开失败！草稿的图形数据已损坏。";
inline constexpr const char* draft_damaged_pictures = "打开失败！草稿中的图片已损坏。";
inline constexpr const char* draft_board_too_large = "打开失败！草稿的画面尺寸超出范围。";
inline constexpr const char* draft_too_large = "帧文件超过2GB，无法保存为草稿。";
inline constexpr const char* draft_save_failed = "保存草稿失败，原有的文件未被改动。";

// "插入图片" and "添加图片": a chosen file that is no picture, or too large for a frame (%1: its
// path); nothing of the choice is added.
inline constexpr const char* picture_file_unusable = "载入图片失败！文件不是可读的图片，没有添加任何帧：\n%1";
inline constexpr const char* picture_file_too_large = "图片太大，无法作为帧加入，没有添加任何帧：\n%1";

// Effects: an attach delay below the timer's floor, and a picture file that cannot be read.
inline constexpr const char* effect_delay_too_small = "效果延迟至少为10毫秒，请重新输入。";
inline constexpr const char* effect_picture_unreadable = "载入图片失败！";
// The transfer to an image editor stopped before a paste: the keys would have gone elsewhere.
inline constexpr const char* editor_focus_lost = "PS窗口已不在前台，转移已停止。";
inline constexpr const char* editor_window_gone = "PS窗口已关闭，转移已停止。";
// Frames without a picture are not pasted (%1: how many).
inline constexpr const char* frames_not_transferred = "有%1帧不是图片，没有转移。";

}  // namespace frames::texts
