#include "raster/BandWorker.h"

#include <chrono>
#include <utility>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace ramelo::raster {

namespace {

// Tells the processor that this thread waits in a loop (the other hardware thread of its core
// gets the core's resources meanwhile).
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

BandWorker::~BandWorker() {
    try {
        wait();
    } catch (...) {
        // Nobody is left to tell: the canvas that owned the job is going away.
    }
    if (thread_.joinable()) {
        {
            std::lock_guard lk(m_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
}

void BandWorker::start(std::function<void()> job) {
    wait();
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    {
        std::lock_guard lk(m_);
        job_ = std::move(job);
        finished_ = false;
        failure_ = nullptr;
    }
    busy_ = true;
    wake_.notify_one();
}

void BandWorker::wait() {
    if (!busy_) return;
    std::unique_lock lk(m_);
    done_.wait(lk, [&] { return finished_; });
    busy_ = false;
    const std::exception_ptr failure = std::exchange(failure_, nullptr);
    lk.unlock();
    if (failure) std::rethrow_exception(failure);
}

void BandWorker::loop() {
    std::unique_lock lk(m_);
    for (;;) {
        wake_.wait(lk, [&] { return quit_ || job_; });
        if (quit_) return;
        std::function<void()> job = std::move(job_);
        job_ = nullptr;
        lk.unlock();
        std::exception_ptr failure;
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        job = nullptr;  // what the job holds goes before the caller hears of its end
        lk.lock();
        failure_ = failure;
        finished_ = true;
        done_.notify_all();
    }
}

void BatchQueue::reset() {
    std::lock_guard lk(m_);
    handed_.clear();
    taken_ = 0;
    closed_ = false;
    count_.store(0, std::memory_order_release);
    shut_.store(false, std::memory_order_release);
}

void BatchQueue::push(const Batch* batch) {
    std::lock_guard lk(m_);
    handed_.push_back(batch);
    count_.store(handed_.size(), std::memory_order_release);
    if (waiting_) wake_.notify_one();
}

void BatchQueue::close() {
    std::lock_guard lk(m_);
    closed_ = true;
    shut_.store(true, std::memory_order_release);
    wake_.notify_one();
}

bool BatchQueue::take(std::vector<const Batch*>& next) {
    // At most this long on the lookout (a pass hands a batch every 10 to 50 microseconds).
    constexpr auto kLookout = std::chrono::microseconds(200);
    // taken_ is the worker's own: only take() changes it, and reset() between passes.
    auto idle = [&] {
        return count_.load(std::memory_order_acquire) == taken_ &&
               !shut_.load(std::memory_order_acquire);
    };
    if (idle()) {
        const auto until = std::chrono::steady_clock::now() + kLookout;
        do {
            for (int i = 0; i < 64 && idle(); ++i) spinPause();
            // Where both threads share one processor, the other one gets it meanwhile.
            if (idle()) std::this_thread::yield();
        } while (idle() && std::chrono::steady_clock::now() < until);
    }
    std::unique_lock lk(m_);
    while (taken_ == handed_.size() && !closed_) {
        waiting_ = true;
        wake_.wait(lk);
        waiting_ = false;
    }
    next.assign(handed_.begin() + static_cast<std::ptrdiff_t>(taken_), handed_.end());
    taken_ = handed_.size();
    return !next.empty() || !closed_;
}

}  // namespace ramelo::raster
