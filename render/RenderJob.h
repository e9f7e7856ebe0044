#pragma once
// The options of ramelo-render read into a job: every check and its message, nothing drawn or
// written. The command (RenderCommand.h) runs what comes out.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "export/PngWriter.h"
#include "render/GrowRender.h"
#include "tree/TreeDrawer.h"
#include "tree/TreeParams.h"

namespace ramelo::render {

// The command's name, as its messages begin.
inline constexpr const char kCommandName[] = "ramelo-render";

// Exit codes of the command.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;         // a render or a write failed
constexpr int kExitUsage = 2;          // bad options or option values
constexpr int kExitInterrupted = 130;  // stopped by SIGINT or SIGTERM

// The largest picture the command makes, after scaling.
constexpr int kMaxSide = 32768;
constexpr int64_t kMaxPixels = int64_t(1) << 28;
constexpr int kMaxScale = 64;
constexpr int kMaxCount = 100000;

// Everything one run of the command does, as the options give it.
struct RenderJob {
    TreeParams params;
    int width = 796;  // the picture at scale 1, as the pass sees it
    int height = 402;
    // The culling area, the window's picture area (--area); the picture's size when negative.
    int areaWidth = -1;
    int areaHeight = -1;
    int scale = 1;
    uint32_t background = 0xFFFFFFFFu;  // ARGB; alpha 0 for a transparent picture
    bool seedGiven = false;
    uint64_t seed = 0;
    int count = 1;
    bool numbered = false;  // --count given: the file names are numbered
    QString output;
    GrowOptions grow;  // --grow: an animation of the tree growing
    int jobs = 0;      // --jobs: the workers; 0 for the machine's cores
    PngLevel pngLevel = PngLevel::Default;
};

// The most workers --jobs takes.
constexpr int kMaxJobs = 256;

// What the command line asks for: a job to run, or an end without one (help, version, an
// error), with what to print and the exit code.
struct ParsedCommand {
    std::optional<RenderJob> job;
    int exitCode = kExitOk;  // without a job
    QString out;             // without a job: for standard output (the help, the version)
    QString error;           // without a job: the error message, printed after the command's name
    bool helpHint = false;   // the error is the option parser's: a line points to --help
};

// Reads `arguments` (the program name first) into a job. Reads the --settings file, but draws
// and writes nothing and prints nothing.
ParsedCommand parseRenderCommand(const QStringList& arguments);

// The frame of the job's passes: its picture, culled against its area.
PassFrame passFrame(const RenderJob& job);

// The spread change as the window holds it once its slider has taken it: the slider, standing
// at `slider` thousandths, is set to Round(GR x 1000) held within 500 .. 1500, and a value that
// moves it comes back as that many thousandths (a value that leaves it where it stands keeps
// every digit). `slider` is left where the slider then stands.
long double sliderGR(long double gr, float& slider);
// Where the window's slider stands before the start-up load.
constexpr float kStartSliderGR = 920;

// `path` with "-NNNN" (at least four digits, more when `count` needs them) before its
// extension: tree.png, 3 of 12 -> tree-0003.png.
QString numberedPath(const QString& path, int index, int count);

}  // namespace ramelo::render
