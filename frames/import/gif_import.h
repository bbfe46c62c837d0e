#pragma once
// Animated GIFs into the frame store, replacing every frame there: "打开GIF动画(&F)" and the split
// window "GIF动画分解" both store each frame as the whole screen it shows (disposal applied). The
// file is decoded once, frame by frame, straight into the frame store's all-or-nothing
// replacement, so memory holds a frame or two whatever the number of frames, and a damaged file
// or a full disk leaves the frames as they were; a file that merely lacks its trailer keeps the
// complete frames before the end. The board takes the GIF's screen size and each delay in
// hundredths becomes delay × 10 ms. Thread: the user-interface thread only.
#include "frames/store/frame_store_replacement.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui { class GifSplitWindow; }

namespace frames {

// "打开GIF动画(&F)".
void open_gif();

class GifSplitWindow : public QWidget {
    Q_OBJECT
public:
    explicit GifSplitWindow(QWidget* parent = nullptr);
    ~GifSplitWindow() override;

    Ui::GifSplitWindow* ui() const { return ui_.get(); }

    // "打开GIF动画": chooses gif_path, decodes it once into a replacement of the frame store
    // (not yet committed) and plays it from there.
    void open_for_split();
    // "开始分解": shows every frame in turn and swaps the decoded frames in; closes the window
    // when done.
    void split();

    // The frame the animation box shows (0-based), -1 when it plays nothing.
    int shown_frame() const { return shown_; }
    // The GIF opened in this window; empty until one is chosen.
    const QString& gif_path() const { return gif_path_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void show_frame(int index);
    void next_frame();
    int frame_count() const;
    // The button's caption follows.
    void set_splitting(bool splitting);

    std::unique_ptr<Ui::GifSplitWindow> ui_;
    std::unique_ptr<FrameStoreReplacement> animation_;
    QString gif_path_;
    int width_ = 0;
    int height_ = 0;
    QTimer player_;
    int shown_ = -1;
    // From the start of a split until its frames are in.
    bool splitting_ = false;
};

// "分解GIF动画(&G)": the split window (one at a time, not modal).
GifSplitWindow* open_gif_split_window(QWidget* parent);

}  // namespace frames
