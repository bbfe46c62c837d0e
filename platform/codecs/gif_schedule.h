#pragma once
// The GIF encoder's pipeline: the frames in flight, the worker threads and the order in which
// they take the stages (reduce and analyse: gif_analysis.h; place: gif_placement.h; compress:
// gif_blocks.h), and the writing of finished frames, in frame order, on the driving thread.
//
// Thread: the driving thread adds frames and writes (flush); the workers take tasks under
// `mutex`. A job belongs to the one worker running its stage, except for placement, where the
// workers place different bands of screen rows at once.
#include "platform/codecs/gif_analysis.h"
#include "platform/codecs/gif_encoder.h"
#include "platform/codecs/gif_job.h"
#include "platform/codecs/gif_placement.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

struct GifEncoder::State {
    GifSettings settings;
    GifWriter writer;
    bool running = false;
    bool failed = false;
    QString error;
    int added = 0;
    int max_jobs = 2;        // frames in flight once the global table is made
    int lookahead = 1;       // frames the global table is made from (the first and those after it)
    bool finishing = false;  // no more frames will come
    QImage last_source;
    std::shared_ptr<GifJob> last_job;  // the frame added last, while it may still be reduced
    bool header_written = false;

    std::mutex mutex;
    // Seconds spent in each stage, summed over the frames (under mutex).
    std::array<double, kGifStages> busy_seconds{};
    std::vector<double> band_seconds;  // placing_rows, per band
    double writing_seconds = 0;
    std::condition_variable work;
    std::condition_variable progress;
    std::deque<GifJobPtr> jobs;  // in frame order; the front is the next to be written
    int next_to_place = 0;
    // Placement is cut into the screen's bands of rows: a frame's rows touch only their own
    // rows of the screen, so a band of the next frame may be placed as soon as the same band
    // of this one is. band_next[k] is the frame band k places next, band_busy[k] whether it
    // is at work.
    std::vector<int> band_next;
    std::vector<char> band_busy;
    bool stop = false;
    std::vector<std::thread> workers;

    // Set when the first frame has been analysed.
    GifGlobalTable global;
    QByteArray header;

    // What the decoder shows after the frames placed so far; only placement touches it.
    GifScreen screen;

    ~State() { stop_workers(); }

    void start_workers(int count);
    void stop_workers();

    struct Task {
        GifJobPtr job;
        GifStage stage = GifStage::done;
        int band = -1;  // placing_rows
    };
    // Under mutex: the next stage of a frame that may run now, or none.
    Task next_task();
    void work_loop();
    // Under mutex, once the first frame is analysed: its palette becomes the global table.
    void make_header(const GifJob& first);

    // Driving thread.
    bool write(const QByteArray& bytes);
    std::size_t in_flight_limit() const;
    void flush(bool all);
};

}  // namespace platform
