#pragma once
// Recording the screen into frames and playing the frames back on the board.
//
// The main window's timer "时钟_录制" drives both: while recording, each tick takes one picture
// of the target (recording_targets.h), drops it when it equals the previous stored one, and
// otherwise appends it to the frame store with the time gathered since the last stored frame as
// its delay; while playing, each tick shows the next frame and waits that frame's delay. The
// record and pause buttons are the recording panel's; the toolbar's "播放", "停止" and "暂停"
// and the menu item "播放/停止(&E)" drive playback.
//
// Thread: the user-interface thread only.
#include "frames/main_window_parts.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

namespace platform { class SoundRecorder; }

namespace frames {

// Where recording and playback stand. Every decision of the record, pause and playback
// routines reads it; the captions of the record and pause buttons are set from it.
enum class RecordingState : std::int16_t {
    idle,
    recording,
    recording_paused,  // a recording whose timer is stopped until "继续(&T)"
    playing,
    playback_paused,  // a playback whose timer is stopped; it is still playing
    preview,          // the next capture is only shown on the board, then idle again
};

// The recording timer's user as a number: 0 idle; 1 recording; 2 playing; 3 preview.
enum RecordMode : std::int16_t { mode_idle = 0, mode_recording = 1, mode_playing = 2, mode_preview = 3 };

// The recording's state. Owned by recording.cpp: elsewhere it is read through
// recording_status() and changed only through the routines of this header.
struct RecordingStatus {
    RecordingState state = RecordingState::idle;
    // Recording: the number the next stored frame of this recording gets. Playing: the frame
    // the next tick shows.
    int frame_counter = 0;
    // Milliseconds on the monotonic clock when the recording started.
    std::int64_t record_start = 0;
    // The picture of the last frame stored by this recording (empty at its start).
    QByteArray last_capture;
    // Milliseconds gathered since the last stored frame: the real interval of every tick.
    int pending_delay = 0;
    // Stop after this many frames / when the stored pictures reach this many megabytes; 0 = none.
    int frame_limit = 0;
    int size_limit_mb = 0;
    // Bytes of the pictures stored by this recording.
    double recorded_bytes = 0;
    // The recording timer's interval while recording, at least 1 ms.
    int capture_interval = 1;
    // The cursor canvas: where a capture is composed with the cursor; its size.
    int capture_width = 0;
    int capture_height = 0;
    QImage cursor_canvas;
    // When set, the next capture resizes the board to the captured picture (and clears the flag).
    bool fit_flag = false;
};

const RecordingStatus& recording_status();
// The state as the number the timer's tick dispatches on.
RecordMode mode();
// From the start of playback until it is stopped (also while it is paused).
bool playing();

// From idle only: the next capture is a preview. False (and nothing changes) otherwise.
bool begin_preview();
// A preview that did not come to a capture ends: idle again. Nothing in any other state.
void end_preview();
// The next capture resizes the board to its picture.
void fit_next_capture();
// The recording panel is gone: a recording it showed ends without storing more (the timer stops).
void recording_panel_destroyed();

// The recording panel's options as it shows them now. The recording reads them through a source
// the panel installs while it lives; without a panel every box is empty and unchecked.
struct RecordingOptions {
    QString frames_per_second;    // "组合框_秒帧"
    QString frame_limit;          // "组合框_帧数"
    QString size_limit;           // "限大小"
    bool record_cursor = false;   // "选择框_记光标"
    bool record_board = false;    // "选择框_录画板"
    bool record_sound = false;    // "选择框_录音"
    bool loop_playback = false;   // "选择框_循环"
};
void set_recording_options_source(std::function<RecordingOptions()> source);
RecordingOptions recording_options();
// Told when the record and pause buttons are to show the state anew (recording started,
// stopped, paused or continued); the panel installs it while it lives and sets its captions.
void set_recording_state_listener(std::function<void()> listener);

// Captions of the panel's buttons.
inline constexpr const char* record_caption = "录制(&L)";
inline constexpr const char* stop_caption = "停止(&L)";
inline constexpr const char* pause_caption = "暂停(&T)";
inline constexpr const char* continue_caption = "继续(&T)";
inline constexpr const char* nothing_to_play_text = "没有可播放的动画";

// The capture interval a frames-per-second text asks for: "2秒" 2000, "0.5秒" 500, "3" 333,
// "25" 40; a text that is not a positive number ("自定", "0", "-5") gives 1.
int capture_interval_from_text(const QString& text);
// The same for the panel's box "组合框_秒帧".
int capture_interval_from_panel();

// "大小：" + megabytes rounded to two decimals + "Mb"; "时长：" + minutes + "分" + seconds + "秒".
QString recorded_size_text(double bytes);
QString elapsed_time_text(std::int64_t elapsed_ms);

// The panel's button "录制钮", the hot key "录制": starts a recording when none runs, otherwise
// stops it.
void record_button();
// True while a recording runs (paused or not).
bool recording_running();
// The panel's button "暂停钮", the hot key "暂停": pauses or continues a running recording.
void pause_button_click();
// The panel's button "圈选", the menu item "圈选录制区域(&B)" and the hot key "圈选": the region
// chosen becomes the target and is previewed.
void select_record_region();
// The panel's button "选择窗口" and the menu item "选择录制窗口": starts a pick or cancels it.
void pick_record_window();
// The tick of the window-picking timer "时钟_找句柄".
void window_pick_tick();
// The menu item "截图为帧(&D)", the hot key "截图": one picture of the target as a new frame,
// only while idle.
void capture_one_frame();
// Takes and handles one capture according to mode.
void capture_frame();
// The recording timer's tick: records in mode 1, plays in mode 2.
void recording_timer_tick();
// Loads the picture and draws it onto the main board at (0, 0).
void draw_capture_on_board(const QByteArray& picture);

// Playback: play or continue (toolbar 14), pause (16), stop (15), and the menu item
// "播放/停止(&E)" (plays while stopped, else stops).
void play_playback();
void pause_playback();
void stop_playback();
void play_stop_menu();

// The cursor canvas is released (recording panel destroyed).
void release_cursor_canvas();

// The microphone recorder "录音1", made on first use.
platform::SoundRecorder& sound_recorder();

// Services that are missing: the program tells the user (installed at start-up; tests fake it).
enum class MissingService { x_display, sound_server, frame_file };
extern std::function<void(MissingService)> missing_service_hook;

// Registers the main window's parts, connects the two timers' ticks and installs the toolbar's
// playback hooks and the stop hook of the exports. Safe to call again with other parts.
void install_recording(const RecordingParts& parts);

// For tests: the monotonic clock in milliseconds (an empty function restores the real one).
void set_clock_for_tests(std::function<std::int64_t()> clock);
// For tests and benches: puts the state where a test needs it, leaving the timer, the buttons
// and the frames alone.
void set_recording_state_for_tests(RecordingState state);
// For tests and benches: the recording's state back to a fresh program's (cursor canvas too).
void reset_recording_for_tests();
// For benches: drops the last stored picture, so that it holds no memory between runs.
void forget_last_capture();

}  // namespace frames
