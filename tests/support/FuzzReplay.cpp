// Runs a fuzz harness over every file of a corpus folder (the saved inputs), so the ordinary
// test run checks them without libFuzzer. With MAX_SECONDS, an input that takes longer fails
// the run: a hang limit, far above what any saved input takes.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER [MAX_SECONDS]\n", argv[0]);
        return 2;
    }
    const double limit = argc == 3 ? std::atof(argv[2]) : 0;
    int count = 0, slow = 0;
    double slowest = 0;
    std::string slowestName;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        const auto start = std::chrono::steady_clock::now();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > slowest) {
            slowest = seconds;
            slowestName = entry.path().filename().string();
        }
        if (limit > 0 && seconds > limit) {
            std::fprintf(stderr, "%s took %.1f s, over the limit of %g s\n", entry.path().c_str(),
                         seconds, limit);
            ++slow;
        }
        ++count;
    }
    std::printf("%d inputs replayed; the slowest, %s, took %.3f s\n", count, slowestName.c_str(),
                slowest);
    return count > 0 && slow == 0 ? 0 : 1;
}
