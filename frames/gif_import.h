#pragma once
// Animated GIFs into the frame store, replacing every frame there: "打开GIF动画(&F)" takes the
// frames as the file stores them; the split window "GIF动画分解" plays the GIF and takes each
// frame as it shows, the whole screen at that moment. Either way the file is decoded whole
// first, so a damaged file changes nothing; a file that merely lacks its trailer keeps the
// complete frames before the end. The board takes the GIF's screen size and each delay in
// hundredths becomes delay × 10 ms. Thread: the user-interface thread only.
#include "platform/codecs/gif_decoder.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace Ui { class GifSplitWindow; }

namespace frames {

// The GIF opened in the split window; emptied whenever the window is created.
extern QString gif_path;

// "打开GIF动画(&F)".
void open_gif();

// Replaces the frames with pictures (BMP bytes are made from them) and their delays in
// hundredths, sizes the board to width × height, and shows the result. The pictures are
// released as they are stored. With a frame_shown function (the split) pending events run once
// per frame, frame_shown(i) is called before frame i (0-based) is stored and the progress bar
// counts the frames. False when a frame could not be written (the user has then been told; the
// frames written before it stay).
bool replace_frames_with_gif(int width, int height, std::vector<QImage>& pictures,
                             const std::vector<int>& delays_hundredths,
                             const std::function<void(int)>& frame_shown = {});

class GifSplitWindow : public QWidget {
    Q_OBJECT
public:
    explicit GifSplitWindow(QWidget* parent = nullptr);
    ~GifSplitWindow() override;

    Ui::GifSplitWindow* ui() const { return ui_.get(); }

    // "打开GIF动画": chooses gif_path and plays it in the animation box.
    void open_for_split();
    // "开始分解": stores every frame as the animation box shows it; closes the window when done.
    void split();

    // The frame the animation box shows (0-based), -1 when it plays nothing.
    int shown_frame() const { return shown_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void show_frame(int index);
    void next_frame();

    std::unique_ptr<Ui::GifSplitWindow> ui_;
    platform::DecodedGif animation_;
    QTimer player_;
    int shown_ = -1;
};

// "分解GIF动画(&G)": the split window (one at a time, not modal).
GifSplitWindow* open_gif_split_window(QWidget* parent);

}  // namespace frames
