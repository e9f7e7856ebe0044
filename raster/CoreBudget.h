#pragma once
// Whether the machine has a core to spare for a second band thread: on a busy machine a
// hand-over to a thread costs a scheduler time slice, more than the band saves.

#include <cstdint>
#include <functional>
#include <mutex>

namespace ramelo::raster {

// One look at the machine's load.
struct LoadLook {
    enum class Kind {
        Runnable,     // threads of other work runnable right now (averaged over looks)
        LoadAverage,  // a load average, taken as it is
        Unknown,
    };
    Kind kind = Kind::Unknown;
    double value = 0;
};

// The count of threads running or ready to run right now (/proc/loadavg) less the one that
// reads it: unlike the load average, this counts neither the program's own earlier passes
// (which, while a slider is dragged, would make a quiet machine look busy within seconds) nor
// work that ended a minute ago. Where that count is not readable, the 1-minute load average.
LoadLook readMachineLoad();

class CoreBudget {
  public:
    using Reader = std::function<LoadLook()>;

    explicit CoreBudget(Reader reader = readMachineLoad, unsigned cores = defaultCores());

    // True while at most the core count less one threads of other work are runnable, averaged
    // over the last few looks; looks again at most every 100 ms.
    bool coreToSpare();
    // The same at a given time in milliseconds (for tests).
    bool coreToSpareAt(int64_t nowMs);

    // The one budget of the process, reading the machine's load.
    static CoreBudget& machine();
    static unsigned defaultCores();

  private:
    double otherRunnable();

    Reader reader_;
    unsigned cores_;
    std::mutex m_;
    int64_t checkedAt_ = INT64_MIN / 2;
    bool spare_ = true;
    double average_ = 0.0;
};

}  // namespace ramelo::raster
