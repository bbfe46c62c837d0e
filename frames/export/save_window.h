#pragma once
// The save window "保存动画": the user picks an animation format (GIF, SWF, AVI, EXE), sets its
// options and saves. The export runs inside the save button's handler; while it runs the frame
// store is busy (busy_guard.h), so the window, the frame commands and the hot keys are blocked.
// Thread: the user-interface thread only.
#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Ui { class SaveWindow; }
namespace platform { class GifEncoder; }

namespace frames {

// How the loop box's text sets the GIF's loop extension: a whole number above 0 loops that
// many times, "无限次" endlessly (count 0), anything else writes no loop extension.
struct LoopSetting {
    bool loop = false;
    int count = 0;
};
LoopSetting loop_setting_from_text(const QString& text);

// Bits per pixel a frame is reduced to for the selected row of the colour-depth list; 0 means
// no conversion (no row, "默认", 24 bits).
int colour_depth_for_row(int row);

// Gives picture bytes the main board's size: a picture of another size (an empty frame
// included) is drawn at (0, 0) on the cleared board canvas and replaced by the canvas's image,
// so a smaller picture is padded at the right and bottom and a larger one cut there. A picture
// of the board's size stays as it is.
void compose_export_frame(QByteArray& picture);
// The same, giving the composed picture as an image (null when there is no board).
QImage compose_export_image(const QByteArray& picture);

// An AVI movie's frame duration as its headers hold it: every frame lasts scale / rate seconds.
struct AviFrameRate {
    std::uint32_t rate = 0;
    std::uint32_t scale = 0;
};
// The recording panel's frames-per-second text as an AVI rate: a whole number n above 0 is n
// frames per second (rate n, scale 1); a number of seconds ending in "秒" is one frame every
// that many seconds, in milliseconds ("2秒" is rate 1000, scale 2000; "0.5秒" rate 1000, scale
// 500). Nothing for a text that gives no positive rate ("0", "自定", "-5", "0秒").
std::optional<AviFrameRate> avi_frame_rate_from_text(const QString& text);

// The save window's frame-rate box as the SWF movie's frames per second: a real number above 0
// and below 256 that the movie's 8.8 fixed-point rate can hold (at least 1/512). Nothing
// otherwise ("0", "256", "abc").
std::optional<double> swf_frame_rate_from_text(const QString& text);

// The AVI export's progress after frame current of total: the main window's progress bar,
// whose maximum the export sets to 100, shows current * 100 / total.
void avi_progress_callback(int total, int current);

// The frame loop of the exports: for i from 1 to count, lets pending events run, reads frame
// i's picture and hands it to each, which composes it (compose_export_frame or
// compose_export_image) and writes it. Stops and gives false when each does, or when frame i
// no longer exists.
bool export_frame_loop(int count, const std::function<bool(int i, const QByteArray& picture)>& each);

// Where the GIF export's loop spends the driving thread's time, in seconds, for measuring:
// reading each frame's picture (with the events let run before it), composing it, and queuing
// it on the encoder (which waits there while its workers are all busy).
struct GifExportSeconds {
    double reading = 0, composing = 0, queuing = 0;
};

// The GIF export's frames, as the save button writes them: every frame of the store in order
// (export_frame_loop) queued on encoder, which the caller has begun and finishes. A picture of
// the board's size goes as its bytes, to be decoded on the encoder's threads; any other is
// composed first (compose_export_image). Each carries its delay, the colour depth to reduce it
// to (colour_depth_for_row; 0 keeps its colours) and whether to dither; the progress bar
// counts the frames. False when a frame cannot be composed or queued, or the loop stops.
// seconds, when given, gets each step's time added.
bool export_gif_frames(platform::GifEncoder& encoder, int depth, bool dither,
                       GifExportSeconds* seconds = nullptr);

class SaveWindow : public QDialog {
    Q_OBJECT
public:
    explicit SaveWindow(QWidget* parent = nullptr);
    ~SaveWindow() override;

    Ui::SaveWindow* ui() const { return ui_.get(); }

    // The save button: stops a running recording, then exports with the checked format.
    void save();

public slots:
    // Closing is refused while an export runs.
    void reject() override;

private:
    void apply_format_radios();
    void gif_branch();
    // The other formats' branches; each returns when it has written its file or given up.
    // The movies are written frame by frame straight from the frame store into their writers,
    // so no folder of picture files is needed (nor made, nor deleted).
    void avi_branch();
    void swf_branch();
    void exe_branch();

    std::unique_ptr<Ui::SaveWindow> ui_;
    // False while the constructor fills the controls, so that filling writes no setting back.
    bool ready_ = false;
};

// "保存动画(&A)": the save window, modal, over parent.
void open_save_window(QWidget* parent);

}  // namespace frames
