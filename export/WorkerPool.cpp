/*
 * Work runs on std::threads that sleep on one condition variable, and the state they share changes
 * under one mutex. runInOrder() lets workers claim indices from a counter while the calling thread
 * consumes the results by index, which in turn moves the window of indices that may start.
 * TaskQueue keeps its threads between calls: give() queues a task and may start a thread, work()
 * takes tasks from the front, and wait() sleeps until the count of unfinished ones is 0.
 * Exceptions are stored under the lock and rethrown on a caller's thread.
 */
#include "export/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace ramelo {

int machineWorkers() {
    // hardware_concurrency() may return 0 where the number is not known.
    return std::max(1, int(std::thread::hardware_concurrency()));
}

void runInOrder(int count, int workers, int ahead, const std::function<void(int)>& produce,
                const std::function<bool(int)>& consume) {
    if (count <= 0) return;
    workers = std::clamp(workers, 1, count);
    if (workers == 1) {
        for (int i = 0; i < count; ++i) {
            produce(i);
            if (!consume(i)) return;
        }
        return;
    }
    // A window smaller than the number of workers would keep some of them idle. With 4 workers and
    // ahead 2 it becomes 4: indices 0 to 3 may start at once, index 4 once index 0 is consumed.
    ahead = std::max(ahead, workers);

    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;      // the next index to produce
    int consumed = 0;  // indices below this one have been consumed
    bool stop = false;
    std::vector<char> ready(size_t(count), 0);
    std::vector<std::exception_ptr> errors(static_cast<size_t>(count));

    const auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || next >= count || next < consumed + ahead; });
            if (stop || next >= count) return;
            const int i = next++;
            // produce() runs unlocked, or the workers would take turns.
            lock.unlock();
            std::exception_ptr error;
            try {
                produce(i);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            errors[size_t(i)] = error;
            ready[size_t(i)] = 1;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers));
    std::exception_ptr failure;
    try {
        for (int w = 0; w < workers; ++w) threads.emplace_back(work);
    } catch (...) {  // a thread that cannot be started: the ones that run do the work
        // A failure counts only if no thread runs, since then nothing would ever become ready.
        if (threads.empty()) failure = std::current_exception();
    }

    for (int i = 0; i < count && !failure; ++i) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return ready[size_t(i)] != 0; });
            failure = errors[size_t(i)];
            if (failure) break;
        }
        bool more = false;
        try {
            // If consume() throws, more stays false, so the run stops as if it had returned false.
            more = consume(i);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(mutex);
        consumed = i + 1;
        if (!more) stop = true;
        changed.notify_all();
        if (!more) break;
    }
    {
        std::lock_guard lock(mutex);
        // After a failed produce() consumed no longer moves, so workers waiting for the window
        // would sleep for ever and join() would hang without this.
        stop = true;
        changed.notify_all();
    }
    // The workers use this function's locals by reference, so they must have ended before it
    // returns or throws.
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}

TaskQueue::TaskQueue(int workers, int limit)
    : workers_(std::max(1, workers)), limit_(std::max(1, limit)) {}

TaskQueue::~TaskQueue() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return unfinished_ == 0; });
        closing_ = true;
        changed_.notify_all();
    }
    for (std::thread& t : threads_) t.join();
}

void TaskQueue::give(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return error_ || unfinished_ < limit_; });
    if (error_) std::rethrow_exception(error_);
    queue_.push_back(std::move(task));
    ++unfinished_;
    // A thread is added only while there are fewer than unfinished tasks: with 4 workers allowed,
    // 2 running and a third task unfinished, a third thread starts.
    if (int(threads_.size()) < std::min(workers_, unfinished_)) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (...) {
            if (threads_.empty()) {  // no thread at all: the task runs here
                // The lock has been held since the push, so the last entry is this call's task.
                std::function<void()> t = std::move(queue_.back());
                queue_.pop_back();
                lock.unlock();
                std::exception_ptr error;
                try {
                    t();
                } catch (...) {
                    error = std::current_exception();
                }
                lock.lock();
                if (error && !error_) error_ = error;
                --unfinished_;
                changed_.notify_all();
                return;
            }
        }
    }
    changed_.notify_all();
}

void TaskQueue::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return unfinished_ == 0; });
    // error_ is never cleared, so later calls of wait() and give() throw it again.
    if (error_) std::rethrow_exception(error_);
}

void TaskQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;  // closing
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        // After an error the queued tasks are dropped but still counted down, so that wait() can
        // return.
        const bool skip = bool(error_);
        lock.unlock();
        std::exception_ptr error;
        if (!skip) {
            try {
                task();
            } catch (...) {
                error = std::current_exception();
            }
        }
        // What the task captured is destroyed before the count goes down, so it is gone when
        // wait() returns.
        task = nullptr;
        lock.lock();
        if (error && !error_) error_ = error;
        --unfinished_;
        changed_.notify_all();
    }
}

}  // namespace ramelo
