#pragma once
// What the four effect windows share: where their frames go, the frame list as a run changes
// it, the attach procedure that paints effect steps over existing frames keeping their timing,
// and the end of an add. Every run is all or nothing: a run that only adds frames stores them
// one by one and takes them all back should one fail (FrameAdditions); a run that changes stored
// frames streams the changed list, in list order, into a FrameStoreReplacement swapped in at the
// end. Either way a failed write leaves the frames exactly as they were.
// Thread: the user-interface thread only.
#include "frames/store/frame_store_batch.h"
#include "frames/store/frame_store_replacement.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

class QWidget;

namespace frames {

// The insertion box's choice.
enum class EffectInsertion { after_selected, attach, append, before_selected };

// The texts of the insertion boxes.
inline constexpr const char* insertion_after_text = "选中帧后";
inline constexpr const char* insertion_attach_text = "附加到选中帧及后面帧";
inline constexpr const char* insertion_append_text = "帧列表后";
inline constexpr const char* insertion_before_text = "选中帧前";

// The choice a box text names; any other text appends.
EffectInsertion effect_insertion(const QString& text);
// Whether the choice needs a selected frame.
bool insertion_needs_selection(EffectInsertion insertion);

// The frame list's current row (0-based), -1 when no row is selected or there is no panel.
int effect_frame_row();

// An attach run cuts frames into pieces of the effect delay; below the timer's floor one long
// frame would become thousands of pieces (and 0 would never end), so such delays are refused.
inline constexpr int min_effect_delay_ms = 10;

// The frame list during an effect run. It starts as frame_table; frames are numbered from 1 as
// in the list. Frames before the one given to release_before are final and streamed out, so
// memory holds only the frames the run still works on; they may not be touched afterwards.
// Nothing of the stored frames changes before commit().
class EffectFrameList {
public:
    // additions: the run only inserts and appends frames, each stored at once (replace and
    // set_delay are then refused and fail the run). rewrite: any change, streamed.
    enum class Mode { rewrite, additions };
    explicit EffectFrameList(Mode mode = Mode::rewrite);
    EffectFrameList(const EffectFrameList&) = delete;
    EffectFrameList& operator=(const EffectFrameList&) = delete;

    int count() const;
    int delay(int n) const;
    void set_delay(int n, int delay_ms);
    // Frame n's picture as the run has left it (empty when it cannot be read).
    QByteArray picture(int n) const;
    void replace(int n, const QByteArray& picture);
    // The new frame becomes frame position (released frames excepted, 1..count() + 1); a delay
    // of 0 takes the frame panel's delay box value.
    void insert(int position, const QByteArray& picture, int delay_ms);
    void append(const QByteArray& picture, int delay_ms) { insert(count() + 1, picture, delay_ms); }
    // Frames 1..n-1 are final.
    void release_before(int n);
    // False once a read or write failed.
    bool ok() const { return ok_; }
    // Streams what is left and swaps the new list in; false (nothing changed) on any failure.
    // A run that changed nothing leaves the store alone and succeeds.
    bool commit();

private:
    struct Entry {
        int stored = 0;      // frame number in frame_table, 0 for a picture of the run
        QByteArray picture;  // the run's picture when stored is 0
        int delay = 0;
    };
    Entry& entry(int n);
    const Entry& entry(int n) const;

    Mode mode_;
    std::optional<FrameStoreReplacement> out_;
    std::optional<FrameAdditions> additions_;
    std::deque<Entry> pending_;
    int released_ = 0;
    bool ok_ = false;
    bool changed_ = false;
};

// Draws effect step `step` (0-based) over a frame's picture and gives the new picture.
using EffectPainter = std::function<QByteArray(int step, const QByteArray& picture)>;

// Paints steps 0..steps-1 over frame first and the frames after it, each step covering frames
// whose delays add up to at least delay_ms: a longer frame is cut into pieces of delay_ms that
// take the following steps, shorter ones share a step until their sum reaches delay_ms, and steps
// left after the last frame become new frames appended at the end, made from the last frame as it
// was before the run painted it. Returns the number of the last frame showing a step (0 when no
// step was made). delay_ms must be at least 1.
int attach_effect_steps(EffectFrameList& list, int first, int delay_ms, int steps,
                        const EffectPainter& paint);

// Where a run's new frames go: the first goes to first_position(), each next right after it.
class EffectPlacement {
public:
    // selected_row as effect_frame_row() gives it.
    EffectPlacement(EffectInsertion insertion, int selected_row);
    // Stores one new frame at the next place.
    void add(EffectFrameList& list, const QByteArray& picture, int delay_ms);
    // The number the next new frame gets (count + 1 when it is appended).
    int next_position(const EffectFrameList& list) const;

private:
    bool append_ = true;
    int next_ = 0;
};

// The end of a successful run: the list refreshed, "添加完毕" shown, the window closed. A run
// whose commit failed reports the failed write instead and leaves the window open.
void finish_effect(QWidget* window, bool committed);

}  // namespace frames
