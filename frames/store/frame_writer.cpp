#include "frames/store/frame_writer.h"

#include "frames/store/frame_store_io.h"
#include "frames/store/frame_table_owner.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace frames {

namespace {

struct Job {
    QByteArray picture;
    FrameRecord record;
};

struct Finished {
    FrameRecord record;
    bool written = false;
};

// The writer thread and what it shares with the user-interface thread, all under mutex.
class Writer {
public:
    ~Writer() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        work.notify_all();
        if (thread.joinable()) thread.join();
    }

    void queue(const QByteArray& picture, const FrameRecord& record) {
        std::unique_lock lock(mutex);
        if (!thread.joinable()) thread = std::thread([this] { run(); });
        if (failed) return;  // the frames behind a failed write are not stored
        // Waiting for a slot is waiting for the writes: a held writer goes on.
        ++waiters;
        work.notify_all();
        done.wait(lock, [this] { return int(todo.size()) + (writing ? 1 : 0) < frame_write_queue_length; });
        --waiters;
        todo.push_back({picture, record});
        lock.unlock();
        work.notify_one();
    }

    // The finished writes in order; with wait, only once nothing is queued or in writing. A
    // failure among them is waited out too, so that the frames dropped behind it are gone
    // before writing is allowed again.
    std::deque<Finished> take(bool wait) {
        std::unique_lock lock(mutex);
        bool has_failure = false;
        for (const Finished& f : finished) has_failure = has_failure || !f.written;
        if (wait || has_failure) {
            ++waiters;
            work.notify_all();
            done.wait(lock, [this] { return todo.empty() && !writing; });
            --waiters;
            failed = false;
        }
        return std::exchange(finished, {});
    }

    int outstanding() {
        std::lock_guard lock(mutex);
        return int(todo.size() + finished.size()) + (writing ? 1 : 0);
    }

    void hold(bool on) {
        {
            std::lock_guard lock(mutex);
            held = on;
        }
        work.notify_all();
    }

private:
    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return stopping || (!todo.empty() && (!held || waiters > 0)); });
            if (todo.empty()) return;  // stopping, and every queued frame is written
            Job job = std::move(todo.front());
            todo.pop_front();
            if (failed) {
                done.notify_all();
                continue;
            }
            writing = true;
            lock.unlock();
            const bool ok = append_frame_block_from_writer(job.picture, job.record);
            job.picture = QByteArray();  // the picture's memory goes back before the next waits
            lock.lock();
            writing = false;
            if (!ok) failed = true;
            finished.push_back({std::move(job.record), ok});
            done.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable work;  // the writer waits for jobs
    std::condition_variable done;  // the user-interface thread waits for slots or the end
    std::deque<Job> todo;
    std::deque<Finished> finished;
    bool writing = false;
    bool failed = false;
    bool held = false;
    bool stopping = false;
    int waiters = 0;
    std::thread thread;
};

Writer& writer() {
    static Writer instance;
    return instance;
}

// Frames queued whose records are not yet in the table.
int outstanding = 0;
bool failure_seen = false;

void settle_hook() { settle_frame_writes(); }

void deliver(bool wait) {
    if (outstanding == 0) return;
    std::deque<Finished> results = writer().take(wait);
    // The table's own calls would come back here.
    frame_table_settle_hook = nullptr;
    for (Finished& f : results) {
        if (f.written) {
            owned_frame_table().append(f.record);
        } else {
            failure_seen = true;
        }
    }
    outstanding = writer().outstanding();
    frame_table_settle_hook = outstanding > 0 ? settle_hook : nullptr;
}

}  // namespace

void queue_frame_write(const QByteArray& picture, const FrameRecord& record) {
    writer().queue(picture, record);
    outstanding = writer().outstanding();
    if (outstanding > 0) frame_table_settle_hook = settle_hook;
}

void collect_frame_writes() { deliver(false); }

void settle_frame_writes() { deliver(true); }

bool take_frame_write_failure() { return std::exchange(failure_seen, false); }

void hold_frame_writes_for_tests(bool hold) { writer().hold(hold); }

int outstanding_frame_writes_for_tests() { return writer().outstanding(); }

}  // namespace frames
