/*
 * Carries an effect run's changes from a working list of frames to the store. In rewrite mode the
 * list starts as frame numbers and delays, reads pictures on demand, streams finished frames into
 * the replacement and swaps it in at commit(). In additions mode each insertion goes straight to
 * the live table, and commit() only decides whether to roll back. attach_effect_steps and
 * EffectPlacement both work from front to back and release what lies behind them, so a painter or
 * caller must not go back to an earlier frame.
 */
#include "frames/effects/effect_frames.h"

#include "frames/dialog_hooks.h"
#include "frames/editing/frame_panel.h"
#include "frames/store/busy_guard.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_table.h"
#include "platform/text/number.h"
#include "platform/ui/message_box.h"
#include "ui_frame_panel.h"

#include <QTreeWidget>
#include <QWidget>

#include <algorithm>

namespace frames {

EffectInsertion effect_insertion(const QString& text) {
    if (text == QString::fromUtf8(insertion_after_text)) return EffectInsertion::after_selected;
    if (text == QString::fromUtf8(insertion_attach_text)) return EffectInsertion::attach;
    if (text == QString::fromUtf8(insertion_before_text)) return EffectInsertion::before_selected;
    return EffectInsertion::append;
}

bool insertion_needs_selection(EffectInsertion insertion) {
    return insertion != EffectInsertion::append;
}

int effect_frame_row() {
    QTreeWidget* list = frame_panel()->ui()->帧列表框;
    QTreeWidgetItem* current = list->currentItem();
    // An item can stay current after its selection is cleared, so both are tested; otherwise new
    // frames could go next to a row that is not shown as selected.
    if (!current || !current->isSelected()) return -1;
    return list->indexOfTopLevelItem(current);
}

EffectFrameList::EffectFrameList(Mode mode) : mode_(mode) {
    if (mode_ == Mode::additions) {
        additions_.emplace();
        ok_ = frame_file_open();
        return;
    }
    out_.emplace();
    ok_ = out_->ok();
    // Only numbers and delays are copied; pictures stay in the store until asked for, which keeps
    // a long list small in memory.
    for (int n = 1; n <= frame_table.count(); ++n) {
        pending_.push_back({n, QByteArray(), frame_table.at(n).delay_ms});
    }
}

int EffectFrameList::count() const {
    if (mode_ == Mode::additions) return frame_table.count();
    return released_ + static_cast<int>(pending_.size());
}

EffectFrameList::Entry& EffectFrameList::entry(int n) {
    check_frame_number(n, released_ + 1, count());
    // Released frames have left the deque: with released_ at 3, frame 4 is pending_[0]. A number
    // outside the pending frames would make at() throw.
    return pending_.at(static_cast<std::size_t>(n - released_ - 1));
}

const EffectFrameList::Entry& EffectFrameList::entry(int n) const {
    check_frame_number(n, released_ + 1, count());
    return pending_.at(static_cast<std::size_t>(n - released_ - 1));
}

int EffectFrameList::delay(int n) const {
    if (mode_ == Mode::additions) return frame_table.at(n).delay_ms;
    return entry(n).delay;
}

void EffectFrameList::set_delay(int n, int delay_ms) {
    if (mode_ == Mode::additions) {
        ok_ = false;
        return;
    }
    Entry& e = entry(n);
    // Giving a frame the delay it already has is no change, so a run doing only that still leaves
    // the store alone.
    changed_ = changed_ || e.delay != delay_ms;
    e.delay = delay_ms;
}

QByteArray EffectFrameList::picture(int n) const {
    if (mode_ == Mode::additions) return read_frame_picture(n);
    const Entry& e = entry(n);
    // stored remains a valid number in frame_table however far insertions shift n, because a
    // rewrite run does not touch the table before commit().
    return e.stored > 0 ? read_frame_picture(e.stored) : e.picture;
}

void EffectFrameList::replace(int n, const QByteArray& picture) {
    if (mode_ == Mode::additions) {
        ok_ = false;
        return;
    }
    Entry& e = entry(n);
    e.stored = 0;
    e.picture = picture;
    changed_ = true;
}

void EffectFrameList::insert(int position, const QByteArray& picture, int delay_ms) {
    if (!check_frame_number(position, released_ + 1, count() + 1)) return;
    if (delay_ms == 0) delay_ms = delay_box_delay();
    if (mode_ == Mode::additions) {
        // After the first failure the short circuit skips further writes, and ok_ stays false so
        // that commit() takes back the frames added before it.
        ok_ = ok_ && add_frame_picture(picture, position, false, delay_ms);
        changed_ = true;
        return;
    }
    // Position count() + 1 gives pending_.end(), an append. With 3 frames released, position 5 is
    // index 1, right behind frame 4.
    pending_.insert(pending_.begin() + (position - released_ - 1), Entry{0, picture, delay_ms});
    changed_ = true;
}

void EffectFrameList::release_before(int n) {
    if (mode_ == Mode::additions) return;
    n = std::min(n, count() + 1);
    // Nothing is streamed before the first change: a run may still change nothing at all.
    while (changed_ && released_ + 1 < n) {
        Entry& e = pending_.front();
        // After a failure frames are still dropped and counted, only no longer written, so the
        // numbering holds while the caller finishes its run.
        if (ok_) {
            const QByteArray stored = e.stored > 0 ? read_frame_picture(e.stored) : QByteArray();
            // A stored picture that reads back empty is a failed read, not an empty frame.
            if (e.stored > 0 && stored.isEmpty() && frame_table.at(e.stored).picture_length > 0) {
                ok_ = false;
            } else {
                ok_ = out_->add(e.stored > 0 ? stored : e.picture, e.delay);
            }
        }
        pending_.pop_front();
        ++released_;
    }
}

bool EffectFrameList::commit() {
    if (mode_ == Mode::additions) {
        if (ok_) return true;
        additions_->roll_back();
        return false;
    }
    if (!changed_) return true;
    release_before(count() + 1);
    return ok_ && out_->commit();
}

namespace {

// Whole multiples of d below D (1·d, 2·d, … < D).
int pieces_below(int frame_delay, int d) { return frame_delay > d ? (frame_delay - 1) / d : 0; }

}  // namespace

int attach_effect_steps(EffectFrameList& list, int first, int delay_ms, int steps,
                        const EffectPainter& paint) {
    const int d = delay_ms;
    // A delay of 0 would divide by zero in pieces_below.
    if (steps <= 0 || d < 1 || first < 1 || first > list.count()) return 0;
    int n = first;
    bool past_end = false;
    int last_shown = 0;
    // The last frame as it was before the run painted it: steps past the end are drawn on it,
    // so they never carry an earlier step's drawing.
    QByteArray end_base;
    bool have_end_base = false;
    auto base_of_last = [&] {
        if (!have_end_base) {
            end_base = list.picture(list.count());
            have_end_base = true;
        }
        return end_base;
    };
    // Only once the run is past the end: nothing touches those frames again, so they are final.
    auto append_step = [&](int step, int frame_delay) {
        list.append(paint(step, base_of_last()), frame_delay);
        last_shown = list.count();
        list.release_before(list.count() + 1);
    };
    auto paint_frame = [&](int m, int step) {
        // The untouched picture must be kept before paint replaces it; by the time later steps
        // need it, the frame may have been released.
        if (m == list.count()) base_of_last();
        const QByteArray before = list.picture(m);
        list.replace(m, paint(step, before));
        last_shown = m;
        return before;
    };

    for (int step = 0; step < steps; ++step) {
        if (past_end) {
            append_step(step, d);
            continue;
        }
        list.release_before(n);
        const QByteArray kept = paint_frame(n, step);
        const int frame_delay = list.delay(n);
        // With d = 100, a 250 ms frame gives k = 2 and so three pieces, a 200 ms frame k = 1 and
        // two pieces; a 100 ms frame gives 0 and stays whole.
        const int k = pieces_below(frame_delay, d);
        const bool last = n == list.count();
        if (k > 0 && !last) {
            // The copies hold the picture without this step, so following steps start from a fresh
            // one, and copies that no step reaches show the frame as it was.
            for (int i = 1; i <= k; ++i) list.insert(n + i, kept, d);
            list.set_delay(n, d);
            ++n;
        } else if (k > 0) {
            const QByteArray with_step = paint(step, kept);
            for (int i = 0; i < k; ++i) list.append(with_step, d);
            last_shown = list.count();
            list.set_delay(n, d);
            ++n;
        } else if (last) {
            // No frame follows to share the step with, so a short last frame is lengthened
            // instead: with d = 100, 40 ms becomes 100.
            if (frame_delay < d) list.set_delay(n, d);
            past_end = true;
        } else {
            // With d = 100, delays of 40, 40 and 40 add up to 120, so all three frames take this
            // step. A long frame met while adding up is not cut: 30 followed by 500 ends the step
            // at 530.
            int t = frame_delay;
            while (t < d && n < list.count()) {
                ++n;
                paint_frame(n, step);
                t += list.delay(n);
            }
            if (t >= d) {
                if (n < list.count()) {
                    ++n;
                } else {
                    past_end = true;
                }
            } else {
                past_end = true;
                const int last_delay = list.delay(list.count());
                if (t == 0) t = last_delay;
                // The list ended before the step was long enough: with d = 100, delays of 30 and
                // 40 give t = 70, and one more 40 ms frame brings it to 110. A last delay of 0
                // would never raise t, hence the second test.
                while (t < d && last_delay > 0) {
                    append_step(step, last_delay);
                    t += last_delay;
                }
            }
        }
    }
    return last_shown;
}

EffectPlacement::EffectPlacement(EffectInsertion insertion, int selected_row) {
    // Rows count from 0 and frames from 1: row 2 is frame 3, so new frames start at 4 after it or
    // at 3 before it. The attach choice falls to the default and appends.
    const int p = selected_row + 1;
    switch (insertion) {
    case EffectInsertion::after_selected:
        append_ = false;
        next_ = p + 1;
        break;
    case EffectInsertion::before_selected:
        append_ = false;
        next_ = p;
        break;
    default:
        append_ = true;
        break;
    }
}

int EffectPlacement::next_position(const EffectFrameList& list) const {
    return append_ ? list.count() + 1 : std::min(next_, list.count() + 1);
}

void EffectPlacement::add(EffectFrameList& list, const QByteArray& picture, int delay_ms) {
    const int position = next_position(list);
    list.insert(position, picture, delay_ms);
    // Frames before the new one are final now.
    list.release_before(position);
    // Moving on by one keeps the new frames in run order: three frames added before frame 3 become
    // 3, 4 and 5, and the selected frame ends up as 6.
    next_ = position + 1;
}

void finish_effect(QWidget* window, bool committed) {
    if (!committed) {
        report_frame_write_failure();
        return;
    }
    frames_changed();
    platform::message_box(QStringLiteral("添加完毕"), platform::mb_icon_information, QString(),
                          window);
    // Windows made by open_effect_window carry WA_DeleteOnClose, so closing also leads to
    // deletion; a caller should be done with the window when this returns.
    if (window) window->close();
}

}  // namespace frames
