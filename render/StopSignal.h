#pragma once
// Stopping ramelo-render at once on SIGINT or SIGTERM, leaving only whole files behind.

#include <QString>
#include <functional>

namespace ramelo::render {

// Blocks SIGINT and SIGTERM in the calling thread and in every thread it starts later, so that
// only the watcher of watchStopSignals() takes them. Call first thing in main(), before any
// thread exists.
void blockStopSignals();

// What the program says and returns when a stop signal ends it.
struct StopReport {
    QString message;  // printed on standard error unless empty
    int exitCode;
};

// Starts (once) a thread that waits for SIGINT or SIGTERM. When one comes, it removes the
// temporary files of the saves in progress and holds back every commit
// (abandonUnfinishedFiles), so that committedFileCount() is final; then it prints the message
// of `farewell()` on standard error and ends the program with its exit code at once, whatever
// the other threads are doing.
void watchStopSignals(std::function<StopReport()> farewell);

}  // namespace ramelo::render
