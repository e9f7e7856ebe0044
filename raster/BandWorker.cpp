#include "raster/BandWorker.h"

#include <utility>

namespace ramelo::raster {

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
}

void BatchQueue::push(const Batch* batch) {
    std::lock_guard lk(m_);
    handed_.push_back(batch);
    if (waiting_) wake_.notify_one();
}

void BatchQueue::close() {
    std::lock_guard lk(m_);
    closed_ = true;
    wake_.notify_one();
}

bool BatchQueue::take(std::vector<const Batch*>& next) {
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
