#pragma once
// Work spread over a few threads of our own and handed back in order: the batches of the
// command-line renderer, the strips of a large PNG and the frames of an animation. Plain
// std::threads, started per call: Qt's global thread pool waits for ever where a thread cannot
// be started, and the callers here want a bound on the work in flight.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ramelo {

// The number of workers to use when none is asked for: the machine's cores, at least 1.
int machineWorkers();

// Runs produce(i) for every i from 0 to count - 1 on `workers` threads, at most `ahead` indices
// beyond the last one consumed (so that what the results hold stays bounded), and consume(i)
// on the calling thread in the order of i, each once produce(i) has returned. consume
// returning false stops the run: no further produce starts, those under way finish, and
// nothing further is consumed. An exception from produce(i) is thrown on the calling thread
// when i's turn to be consumed comes, after every worker has stopped; one from consume is
// passed on the same way. With one worker (or one index) everything runs on the calling
// thread, produce(i) then consume(i), in turn.
void runInOrder(int count, int workers, int ahead, const std::function<void(int)>& produce,
                const std::function<bool(int)>& consume);

// Runs the tasks it is given on up to `workers` threads of its own (started as they are
// needed), at most `limit` of them given and not yet finished at once: give() waits for room.
// wait() returns once every task given has run and throws the first exception a task threw
// (give() throws it too, once it has happened, and runs nothing more).
class TaskQueue {
  public:
    TaskQueue(int workers, int limit);
    ~TaskQueue();  // waits for the tasks given; their exceptions are dropped
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    void give(std::function<void()> task);
    void wait();

  private:
    void work();

    int workers_;
    int limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    int unfinished_ = 0;  // given and not yet finished
    bool closing_ = false;
    std::exception_ptr error_;
    std::vector<std::thread> threads_;
};

}  // namespace ramelo
