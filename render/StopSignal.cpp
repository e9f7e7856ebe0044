#include "render/StopSignal.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include "export/ReplacingFile.h"

namespace ramelo::render {

namespace {

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void blockStopSignals() {
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void watchStopSignals(std::function<StopReport()> farewell) {
    static std::once_flag started;
    std::call_once(started, [&] {
        blockStopSignals();
        // A plain thread rather than a signal handler: it may take locks, remove files and
        // print freely, and the drawing and the encoders need not look for a flag.
        std::thread([farewell = std::move(farewell)] {
            const sigset_t set = stopSignals();
            int signal = 0;
            while (sigwait(&set, &signal) != 0) {
            }
            abandonUnfinishedFiles();
            const StopReport report = farewell();
            if (!report.message.isEmpty()) {
                const QByteArray text = report.message.toUtf8();
                std::fprintf(stderr, "%s\n", text.constData());
            }
            std::fflush(stderr);
            _exit(report.exitCode);
        }).detach();
    });
}

}  // namespace ramelo::render
