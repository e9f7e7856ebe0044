#pragma once
// Work spread over a few threads of our own and handed back in order: the batches of the
// command-line renderer, the strips of a large PNG and the frames of an animation. Plain
// std::threads, started per call: Qt's global thread pool waits for ever where a thread cannot
// be started, and the callers here want a bound on the work in flight.

#include <functional>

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

}  // namespace ramelo
