/*
 * Answers whether one more thread would find a free core, by weighing the load from a reader
 * against the core count. The answer is kept for 100 ms under a lock, which also guards the
 * running average, so frequent callers seldom read the system.
 */
#include "raster/CoreBudget.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace ramelo::raster {

LoadLook readMachineLoad() {
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        double l1, l5, l15;
        int running = 0, total = 0;
        const bool read =
            std::fscanf(f, "%lf %lf %lf %d/%d", &l1, &l5, &l15, &running, &total) == 5;
        std::fclose(f);
        // The reading thread counts as runnable itself, so it is taken off: "3/412" gives 2.
        if (read) return {LoadLook::Kind::Runnable, static_cast<double>(std::max(0, running - 1))};
    }
    double load[1] = {0.0};
    if (getloadavg(load, 1) == 1) return {LoadLook::Kind::LoadAverage, load[0]};
    return {};
}

CoreBudget::CoreBudget(Reader reader, unsigned cores) : reader_(std::move(reader)), cores_(cores) {}

unsigned CoreBudget::defaultCores() {
    return std::thread::hardware_concurrency();
}

CoreBudget& CoreBudget::machine() {
    static CoreBudget budget;
    return budget;
}

double CoreBudget::otherRunnable() {
    const LoadLook look = reader_ ? reader_() : LoadLook{};
    switch (look.kind) {
        case LoadLook::Kind::Runnable:
            // A short running average: one look catches a passing compiler as easily as it
            // misses one.
            average_ = average_ * 0.75 + look.value * 0.25;
            return average_;
        case LoadLook::Kind::LoadAverage:
            // Already averaged over a minute, so not smoothed again.
            return look.value;
        case LoadLook::Kind::Unknown:
            break;
    }
    // With no reading, the core count alone decides.
    return 0.0;
}

bool CoreBudget::coreToSpareAt(int64_t nowMs) {
    std::lock_guard lk(m_);
    if (nowMs - checkedAt_ >= 100) {
        checkedAt_ = nowMs;
        // With 4 cores, a load of 3.0 passes and 3.1 fails. An undetectable core count is 0, which
        // gives false.
        spare_ = cores_ >= 2 && otherRunnable() + 1.0 <= cores_;
    }
    return spare_;
}

bool CoreBudget::coreToSpare() {
    using Clock = std::chrono::steady_clock;
    return coreToSpareAt(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
            .count());
}

}  // namespace ramelo::raster
