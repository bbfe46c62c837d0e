#include "platform/codecs/gif_schedule.h"

#include "platform/codecs/gif_blocks.h"
#include "platform/sys/diagnostics.h"

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

// Times in the encoder's diagnostics count from the program's start.
const auto diagnostics_epoch = std::chrono::steady_clock::now();

}  // namespace

void GifEncoder::State::start_workers(int count) {
    stop = false;
    for (int i = 0; i < count; ++i) workers.emplace_back([this] { work_loop(); });
}

void GifEncoder::State::stop_workers() {
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    work.notify_all();
    for (std::thread& t : workers) t.join();
    workers.clear();
}

// Placement goes in frame order: each frame is coded against the screen that the frames
// before it leave, in each band of rows. Analysis and compression run on any number of
// frames at once, compression of older frames first, so finished frames reach the writer
// early.
GifEncoder::State::Task GifEncoder::State::next_task() {
    for (const GifJobPtr& job : jobs) {
        if (job->index != next_to_place) continue;
        if (job->stage != GifStage::analysed) break;
        // A repair reads the whole screen: every band must have placed the frames before.
        bool ready = true;
        if (screen.owes_repair(*job))
            for (int k = 0; k < screen.bands() && ready; ++k) ready = band_next[static_cast<std::size_t>(k)] == job->index;
        if (!ready) break;
        job->stage = GifStage::placing;
        return {job, GifStage::placing};
    }
    for (int k = 0; k < screen.bands(); ++k) {
        if (band_busy[static_cast<std::size_t>(k)]) continue;
        for (const GifJobPtr& job : jobs) {
            if (job->index != band_next[static_cast<std::size_t>(k)]) continue;
            if (job->stage != GifStage::placing_rows) break;
            band_busy[static_cast<std::size_t>(k)] = 1;
            return {job, GifStage::placing_rows, k};
        }
    }
    for (const GifJobPtr& job : jobs) {
        if (job->stage == GifStage::placed) {
            job->stage = GifStage::compressing;
            return {job, GifStage::compressing};
        }
    }
    for (const GifJobPtr& job : jobs) {
        if (job->stage == GifStage::raw) {
            job->stage = GifStage::converting;
            return {job, GifStage::converting};
        }
    }
    // A frame knows its previous once the frame before is reduced.
    int known = 0;
    for (const GifJobPtr& job : jobs) {
        if (job->before && job->before->stage > GifStage::converting) {
            job->previous = job->before->source;
            job->before.reset();
        }
        if (job->stage > GifStage::converting && !job->before && known == job->index - jobs.front()->index) ++known;
    }
    for (const GifJobPtr& job : jobs) {
        if (job->before || job->stage != GifStage::waiting) continue;
        // The first frame waits for the frames its global table looks ahead to.
        const int count = static_cast<int>(jobs.size());
        const bool ready = job->index == 0 ? (count >= lookahead || finishing) && known >= std::min(lookahead, count)
                                           : global.palette != nullptr;
        if (ready) {
            job->stage = GifStage::analysing;
            return {job, GifStage::analysing};
        }
    }
    return {};
}

void GifEncoder::State::work_loop() {
    std::unique_lock lock(mutex);
    for (;;) {
        Task task;
        work.wait(lock, [&] { return stop || (task = next_task()).job != nullptr; });
        if (stop) return;
        const GifJobPtr job = task.job;
        const GifStage stage = task.stage;
        // Several bands of a frame may be placed at once: its failure is read here only.
        const bool failed_before = job->failed;
        std::vector<GifJobPtr> ahead;
        if (stage == GifStage::analysing && job->index == 0) {
            for (std::size_t i = 1; i < jobs.size() && static_cast<int>(i) < lookahead; ++i) ahead.push_back(jobs[i]);
        }
        lock.unlock();
        const auto ts = std::chrono::steady_clock::now();
        bool ok = true;
        try {
            if (failed_before) {
                // A frame that failed is only carried to the writer, which reports it.
            } else if (stage == GifStage::converting) {
                ok = reduce_frame(*job, settings.width, settings.height);
            } else if (stage == GifStage::analysing) {
                if (job->index == 0)
                    analyse_first(*job, ahead);
                else
                    analyse(*job, global);
            } else if (stage == GifStage::placing) {
                screen.begin_placement(*job);
            } else if (stage == GifStage::placing_rows) {
                screen.place_band(*job, task.band);
            } else {
                finish_placement(*job);
                compress(*job, settings.interlaced);
            }
        } catch (...) {
            ok = false;  // out of memory, in practice
        }
        if (diagnostics_enabled()) {
            const auto since = [](std::chrono::steady_clock::time_point at) {
                return long(std::chrono::duration_cast<std::chrono::microseconds>(at - diagnostics_epoch).count());
            };
            diagnostic("GIF encoder: stage %d frame %d: %ld..%ld us", int(stage), job->index, since(ts),
                       since(std::chrono::steady_clock::now()));
        }
        lock.lock();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - ts).count();
        busy_seconds[static_cast<std::size_t>(stage)] += took;
        if (stage == GifStage::placing_rows) band_seconds[static_cast<std::size_t>(task.band)] += took;
        if (!ok) job->failed = true;
        if (stage == GifStage::converting) {
            job->stage = GifStage::waiting;
            if (job == last_job) last_source = job->source;
        } else if (stage == GifStage::analysing) {
            job->stage = GifStage::analysed;
            if (job->index == 0) make_header(*job);
        } else if (stage == GifStage::placing) {
            job->stage = GifStage::placing_rows;
            job->bands_left = screen.bands();
            ++next_to_place;
        } else if (stage == GifStage::placing_rows) {
            band_busy[static_cast<std::size_t>(task.band)] = 0;
            ++band_next[static_cast<std::size_t>(task.band)];
            if (--job->bands_left == 0) job->stage = GifStage::placed;
        } else {
            job->stage = GifStage::done;
        }
        work.notify_all();
        progress.notify_all();
    }
}

void GifEncoder::State::make_header(const GifJob& first) {
    global.palette = first.palette ? first.palette : make_palette({0}, true);
    global.first_error = first.first_error;
    header = file_header(settings, *global.palette);
}

bool GifEncoder::State::write(const QByteArray& bytes) {
    if (failed) return false;
    const auto start = std::chrono::steady_clock::now();
    if (!writer(bytes.constData(), bytes.size())) {
        failed = true;
        error = QStringLiteral("the GIF file could not be written");
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::lock_guard lock(mutex);
    writing_seconds += took;
    return !failed;
}

// Frames in flight: a few, or until the global table is made as many as it looks ahead to.
std::size_t GifEncoder::State::in_flight_limit() const {
    return static_cast<std::size_t>(global.palette ? max_jobs : std::max(max_jobs, lookahead));
}

// Writes the finished frames at the front; with `all`, waits for every frame, otherwise
// until no more than the in-flight limit remain.
void GifEncoder::State::flush(bool all) {
    std::unique_lock lock(mutex);
    for (;;) {
        while (!jobs.empty() && jobs.front()->stage == GifStage::done) {
            GifJobPtr job = jobs.front();
            jobs.pop_front();
            lock.unlock();
            if (job->failed && !failed) {
                failed = true;
                error = QStringLiteral("not enough memory to encode the GIF frames");
            }
            if (!header_written) {
                write(header);
                header_written = true;
            }
            write(job->bytes);
            lock.lock();
        }
        if (jobs.size() <= (all ? 0 : in_flight_limit())) return;
        progress.wait(lock);
    }
}

}  // namespace platform
