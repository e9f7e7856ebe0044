#pragma once
// Stopping ramelo-render at once on SIGINT or SIGTERM, leaving only whole files behind.

#include <QString>
#include <functional>

namespace ramelo::render {

// Blocks SIGINT and SIGTERM in the calling thread and in every thread it starts later, so that
// only the watcher of watchStopSignals() takes them. Call first thing in main(), before any
// thread exists.
void blockStopSignals();

// Starts (once) a thread that waits for SIGINT or SIGTERM. When one comes, it removes the
// temporary files of the saves in progress and holds back every commit
// (abandonUnfinishedFiles), prints `farewell()` on standard error and ends the program with
// exit code 130 at once, whatever the other threads are doing.
void watchStopSignals(std::function<QString()> farewell);

}  // namespace ramelo::render
