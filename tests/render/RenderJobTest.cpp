// The options read into a job with nothing run: which check answers a bad command line, and
// that the limits themselves are taken.
#include <gtest/gtest.h>

#include <functional>

#include "render/RenderJob.h"

namespace ramelo::render {
namespace {

// The program's name is put in front, as parseRenderCommand takes the argument list with it. The
// option lists in the tests therefore start at the first real option.
ParsedCommand parse(const QStringList& options) {
    return parseRenderCommand(QStringList{QStringLiteral("ramelo-render")} + options);
}

// Each row's message is compared whole, so a row whose options break two rules would show a change
// in the order of the checks. The row with both --slot and --preset names a settings file in a
// folder that should not exist, and the answer is still the conflict between the two options.
TEST(RenderJobParse, EachBadCommandLineIsToldByTheCheckItBreaks) {
    struct Case {
        QStringList options;
        int exitCode;
        const char* error;
    };
    // The sizes sit just past a limit. 16385x16384 has both sides under 32768 but makes 268451840
    // pixels, 16384 over the total. 8193x8192 with --scale 2 is judged after scaling, as
    // 16386x16384. "0x10" is read as width 0 and height 10, not as a hexadecimal number.
    const Case cases[] = {
        {{"-o", "x.png", "--slot", "1"},
         kExitUsage,
         "--slot needs the --settings file to read it from"},
        {{"-o", "x.png", "--slot", "1", "--preset", "A", "--settings", "/nonexistent/s.ini"},
         kExitUsage,
         "--slot and --preset both set the tree's shape: give one"},
        {{"-o", "x.png", "--frame-ms", "100"}, kExitUsage, "--frame-ms goes with --grow"},
        {{"-o", "x.webp", "--quality", "80"}, kExitUsage, "--quality goes with --grow"},
        {{"-o", "x.gif", "--grow", "--quality", "80"},
         kExitUsage,
         "--quality is for a webp animation"},
        {{"-o", "x.bmp", "--grow"},
         kExitUsage,
         "\"x.bmp\": --grow writes gif, webp or png (numbered frames)"},
        {{"-o", "x.png", "--jobs", "257"},
         kExitUsage,
         "--jobs must be a whole number from 1 to 256, not \"257\""},
        {{"-o", "x.png", "--size", "0x10"},
         kExitUsage,
         "--size: the width must be a whole number from 1 to 32768, not \"0\""},
        {{"-o", "x.png", "--size", "16385x16384"},
         kExitUsage,
         "a 16385x16384 picture is too large (at most 32768 pixels a side and 268435456 pixels "
         "in all)"},
        {{"-o", "x.png", "--size", "8193x8192", "--scale", "2"},
         kExitUsage,
         "a 16386x16384 picture is too large (at most 32768 pixels a side and 268435456 pixels "
         "in all)"},
        {{"-o", "x.jpg", "--background", "transparent"},
         kExitUsage,
         "a transparent background needs png, tif, tiff, webp or svg; \"x.jpg\" cannot hold one"},
        {{"--seed", "1"}, kExitUsage, "no output file: give -o FILE"},
        {{"-o", "x.png", "--set", "TreeWidth=26px"},
         kExitUsage,
         "--set: \"26px\" is not a valid value for TreeWidth"},
    };
    for (const Case& c : cases) {
        const ParsedCommand r = parse(c.options);
        const std::string line = c.options.join(' ').toStdString();
        EXPECT_FALSE(r.job.has_value()) << line;
        EXPECT_EQ(r.exitCode, c.exitCode) << line;
        EXPECT_EQ(r.error.toStdString(), c.error) << line;
        // A message about a known option stands alone; the pointer to --help comes with the
        // unknown option below.
        EXPECT_FALSE(r.helpHint) << line;
        EXPECT_TRUE(r.out.isEmpty()) << line;
    }

    // An option the parser does not know is its own error, with the pointer to --help.
    const ParsedCommand unknown = parse({"-o", "x.png", "--bogus"});
    EXPECT_FALSE(unknown.job.has_value());
    EXPECT_EQ(unknown.exitCode, kExitUsage);
    // Only the option's name is looked for, so the wording around it may change.
    EXPECT_TRUE(unknown.error.contains(QStringLiteral("bogus"))) << unknown.error.toStdString();
    EXPECT_TRUE(unknown.helpHint);
}

TEST(RenderJobParse, TheLimitsThemselvesAreTaken) {
    struct Case {
        QStringList options;
        // Looks only at the fields that the row's own options set.
        std::function<void(const RenderJob&)> check;
    };
    // 16384x16384 is exactly 268435456 pixels, and 4096x4096 at scale 4 reaches the same total.
    // The seed is the largest unsigned 64-bit number, which a signed type could not hold. A
    // six-digit colour gets full alpha in the top byte: #00ff80 becomes 0xFF00FF80.
    const Case cases[] = {
        {{"-o", "x.png", "--size", "16384x16384"},
         [](const RenderJob& j) {
             EXPECT_EQ(j.width, 16384);
             EXPECT_EQ(j.height, 16384);
         }},
        {{"-o", "x.png", "--size", "4096x4096", "--scale", "4"},
         [](const RenderJob& j) { EXPECT_EQ(j.scale, 4); }},
        {{"-o", "x.png", "--area", "0x0"},
         [](const RenderJob& j) {
             EXPECT_EQ(j.areaWidth, 0);
             EXPECT_EQ(j.areaHeight, 0);
         }},
        {{"-o", "x.png", "--jobs", "256", "--count", "100000"},
         [](const RenderJob& j) {
             EXPECT_EQ(j.jobs, 256);
             EXPECT_EQ(j.count, 100000);
             EXPECT_TRUE(j.numbered);
         }},
        {{"-o", "x.png", "--seed", "18446744073709551615"},
         [](const RenderJob& j) {
             EXPECT_TRUE(j.seedGiven);
             EXPECT_EQ(j.seed, 18446744073709551615ull);
         }},
        {{"-o", "x.webp", "--grow", "--quality", "0", "--tween", "0"},
         [](const RenderJob& j) {
             EXPECT_TRUE(j.grow.enabled);
             EXPECT_EQ(j.grow.quality, 0);
         }},
        {{"-o", "x.png", "--background", "#00ff80"},
         [](const RenderJob& j) { EXPECT_EQ(j.background, 0xFF00FF80u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const ParsedCommand r = parse(c.options);
        // This must be a fatal check, as the lines below read the job.
        ASSERT_TRUE(r.job.has_value()) << r.error.toStdString();
        // Every row has to begin with "-o" and the file name, since the name is taken from index
        // 1.
        EXPECT_EQ(r.job->output, c.options[1]);
        c.check(*r.job);
    }
}

}  // namespace
}  // namespace ramelo::render
