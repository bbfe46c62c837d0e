/*
 * Turns frames into one GIF file at a time: the driving thread queues a job for each frame, worker
 * threads encode the jobs, and the bytes go out through a writer. Both sides share State, whose
 * mutex guards the job queue. The calls go begin, then add_frame for each frame, then finish,
 * which stops the workers and leaves the encoder ready for another begin.
 */
#include "platform/codecs/gif_encoder.h"

#include "platform/codecs/gif_analysis.h"
#include "platform/codecs/gif_blocks.h"
#include "platform/codecs/gif_schedule.h"

#include <QIODevice>

#include <algorithm>
#include <new>
#include <thread>

namespace platform {

GifEncoder::GifEncoder() : state_(std::make_unique<State>()) {}

GifEncoder::~GifEncoder() = default;

bool GifEncoder::begin(const GifSettings& settings, GifWriter writer) {
    State& s = *state_;
    // Tested before anything is reset, so a refused call leaves the running file's settings and
    // jobs as they were.
    if (s.running) {
        s.error = QStringLiteral("a GIF file is already being written");
        return false;
    }
    if (settings.width < 1 || settings.width > 65535 || settings.height < 1 || settings.height > 65535) {
        s.error = QStringLiteral("the GIF size is out of range");
        return false;
    }
    if (!writer) {
        s.error = QStringLiteral("no writer for the GIF file");
        return false;
    }
    s.settings = settings;
    s.writer = std::move(writer);
    s.failed = false;
    s.error.clear();
    s.added = 0;
    s.last_source = QImage();
    s.header_written = false;
    s.jobs.clear();
    s.next_to_place = 0;
    s.busy_seconds = {};
    s.writing_seconds = 0;
    s.global = {};
    s.header.clear();
    try {
        s.screen.reset(settings.width, settings.height);
    } catch (const std::bad_alloc&) {
        s.error = QStringLiteral("not enough memory to encode the GIF frames");
        return false;
    }

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int threads = settings.threads > 0 ? settings.threads : static_cast<int>(cores);
    // A job holds its frame and about as much again while it is worked on.
    const double frame_bytes = 4.0 * settings.width * settings.height;
    // At 1920 x 1080 a frame is 8,294,400 bytes, so by_memory is 38 and the look-ahead 8; with 8
    // threads max_jobs is 10. For a huge screen by_memory can be 0, and max_jobs still stays at 2.
    const int by_memory = static_cast<int>((768.0 * 1024 * 1024) / (2.5 * frame_bytes));
    // The look-ahead depends on the frame size only, so the file does not depend on the threads.
    // The global table looks ahead over as many frames as fit in a fixed budget.
    constexpr double kLookaheadBytes = 64.0 * 1024 * 1024;
    s.lookahead = std::clamp(static_cast<int>(kLookaheadBytes / frame_bytes), 1, 64);
    s.max_jobs = std::max(2, std::min(threads + 2, by_memory));
    // Bands of at least a few dozen rows, about one per thread: more only add hand-overs.
    constexpr int kRowsPerBand = 32, kMostBands = 8;
    // With 8 threads, 1080 rows give 33, cut to 8 bands; 100 rows give 3, and fewer than 32 rows
    // give 0, raised to 1.
    s.screen.set_bands(std::clamp(settings.height / kRowsPerBand, 1, std::clamp(threads, 1, kMostBands)));
    const auto bands = static_cast<std::size_t>(s.screen.bands());
    s.band_next.assign(bands, 0);
    s.band_busy.assign(bands, 0);
    s.band_seconds.assign(bands, 0.0);
    s.finishing = false;
    s.start_workers(threads);
    s.running = true;
    return true;
}

bool GifEncoder::begin(const GifSettings& settings, QIODevice* device) {
    if (!device) {
        state_->error = QStringLiteral("no writer for the GIF file");
        return false;
    }
    // The device is held by bare pointer, so it must outlive the writing, up to the end of finish.
    // A short write counts as a failure.
    return begin(settings, [device](const char* data, qsizetype size) {
        return device->write(data, size) == size;
    });
}

bool GifEncoder::add_frame(const GifFrame& frame) {
    State& s = *state_;
    if (!s.running) {
        s.error = QStringLiteral("no GIF file has been begun");
        return false;
    }
    if (s.failed) return false;
    const bool encoded = frame.image.isNull() && !frame.picture.isEmpty();
    QImage image;
    if (!encoded) {
        image = screen_sized(frame.image, s.settings.width, s.settings.height);
        if (image.isNull()) {
            s.failed = true;
            s.error = QStringLiteral("not enough memory to encode the GIF frames");
            return false;
        }
    }
    auto job = std::make_shared<GifJob>();
    job->index = s.added++;
    job->source = image;
    if (encoded) job->encoded = frame.picture;
    job->delay = std::clamp(frame.delay_hundredths, 0, 65535);
    job->dither = frame.dither;
    job->depth = frame.colour_depth;
    // A raw job is decoded or reduced by a worker first; any other keeps the default stage,
    // waiting, as its source is final already.
    if (job->depth != 0 || encoded) job->stage = GifStage::raw;
    {
        // One lock covers the stage test and the link that depends on it, as workers move jobs on
        // meanwhile. The test relies on raw and converting coming first in GifStage.
        std::lock_guard lock(s.mutex);
        // The previous frame as the frames are coded: reduced, once its worker has reduced it.
        if (s.last_job && s.last_job->stage <= GifStage::converting) {
            job->before = s.last_job;
        } else {
            job->previous = s.last_source;
        }
        // A raw job's source is not yet the picture that will be coded, so it is not remembered
        // here.
        if (job->stage != GifStage::raw) s.last_source = image;
        s.last_job = job;
        s.jobs.push_back(std::move(job));
    }
    s.work.notify_one();
    s.flush(false);
    return !s.failed;
}

GifStageSeconds GifEncoder::stage_seconds() const {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    GifStageSeconds t;
    t.reducing = s.busy_seconds[static_cast<std::size_t>(GifStage::converting)];
    t.analysing = s.busy_seconds[static_cast<std::size_t>(GifStage::analysing)];
    // In order: the repairs, and the busiest band's rows; all placement work: every band's.
    const double repairing = s.busy_seconds[static_cast<std::size_t>(GifStage::placing)];
    // Repairs of 1 s and bands of 2, 3 and 2 s make placing 4 s and placing_work 8 s. Before the
    // first begin there are no bands, and max_element would have nothing to point at.
    t.placing = repairing + (s.band_seconds.empty() ? 0.0 : *std::max_element(s.band_seconds.begin(), s.band_seconds.end()));
    t.placing_work = repairing + s.busy_seconds[static_cast<std::size_t>(GifStage::placing_rows)];
    t.compressing = s.busy_seconds[static_cast<std::size_t>(GifStage::compressing)];
    t.writing = s.writing_seconds;
    return t;
}

bool GifEncoder::finish() {
    State& s = *state_;
    if (!s.running) {
        s.error = QStringLiteral("no GIF file has been begun");
        return false;
    }
    {
        std::lock_guard lock(s.mutex);
        s.finishing = true;
    }
    s.work.notify_all();
    s.flush(true);
    // The workers stop before the fields below are released, as this is done without the mutex.
    s.stop_workers();
    s.running = false;
    s.last_source = QImage();
    s.last_job.reset();
    s.screen.clear();
    if (!s.header_written && !s.failed) {
        // No frames: the screen alone.
        s.write(screen_header(s.settings));
        s.header_written = true;
    }
    s.write(QByteArray(1, ';'));
    s.global = {};
    return !s.failed;
}

QString GifEncoder::error() const { return state_->error; }

int GifEncoder::frames_added() const { return state_->added; }

}  // namespace platform
