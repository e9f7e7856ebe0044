#pragma once
// The one thread of the rasteriser besides the caller's: it draws the lower band of a batch
// pass, the lower band of a streamed pass as its batches come, and clears a large picture
// while the tree is worked out. One job at a time; whatever a job throws is kept and handed to
// the caller by wait(), so a failure on either thread reaches the caller as an error.

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ramelo::raster {

struct Batch;

class BandWorker {
  public:
    BandWorker() = default;
    ~BandWorker();  // waits for a job still running, then ends the thread
    BandWorker(const BandWorker&) = delete;
    BandWorker& operator=(const BandWorker&) = delete;

    // Runs `job` on the worker's thread (made at the first job). A job still running is
    // waited for first, and its failure thrown here.
    void start(std::function<void()> job);
    // Waits until the job has ended; throws what it threw. Returns at once when idle.
    void wait();
    // A job has been started and not yet waited for.
    bool busy() const { return busy_; }

  private:
    void loop();

    std::thread thread_;
    std::mutex m_;
    std::condition_variable wake_;  // the thread waits here for a job
    std::condition_variable done_;  // the caller waits here for the job's end
    // Guarded by m_:
    std::function<void()> job_;
    bool quit_ = false;
    bool finished_ = true;
    std::exception_ptr failure_;
    // The caller's own record (only the caller's thread touches it).
    bool busy_ = false;
};

// The batches of a streamed pass, handed from the caller's thread to the worker's.
class BatchQueue {
  public:
    void reset();
    void push(const Batch* batch);
    void close();
    // Waits for the batches handed over since the last take and puts them into `next`; false
    // once the queue is closed and nothing is left. It looks for them for a moment before it
    // sleeps: the batches of a pass come every few tens of microseconds, and waking a sleeping
    // thread costs the thread that hands them a system call each time.
    bool take(std::vector<const Batch*>& next);

  private:
    std::mutex m_;
    std::condition_variable wake_;
    std::vector<const Batch*> handed_;
    size_t taken_ = 0;
    bool closed_ = false;
    bool waiting_ = false;  // the worker sleeps on wake_
    // What take() looks at before it locks: how many batches were handed over, and whether
    // the queue is closed (both also written under m_).
    std::atomic<size_t> count_{0};
    std::atomic<bool> shut_{false};
};

}  // namespace ramelo::raster
