// ramelo-render run as a program: reproducible seeds, scaling, every format, the parameter
// sources, and the exit codes of bad usage and failed writes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "export/SvgWriter.h"
#include "render/RenderCommand.h"
#include "settings/IniFile.h"
#include "settings/SettingsKeys.h"
#include "tests/export/SvgTestSupport.h"
#include "tests/render/RenderRun.h"
#include "tests/support/SmallDisk.h"
#include "tree/DisplayList.h"
#include "tree/RandomSource.h"
#include "tree/TreeDrawer.h"

namespace ramelo {
namespace {

// The SVG the program writes for these parameters and seed, made here in the test.
QByteArray expectedSvg(const TreeParams& params, uint64_t seed, int width = 796, int height = 402) {
    // Takes the drawing core's own path: the tree is recorded as operations and these are turned
    // into a document. The default 796 x 402 has to equal the program's default size, since
    // several tests compare runs without --size against it.
    RecordingCanvas canvas;
    SeededRandom random(seed);
    drawTree(params, PassFrame::forPicture(width, height), canvas, random);
    return svgDocument(canvas.ops());
}

// Files a and b share a seed and must agree byte for byte; c has the next seed up, which shows
// that even neighbouring seeds part.
TEST_F(RenderCommandTest, SameSeedGivesTheSameFileAndOtherSeedsOtherTrees) {
    for (const QString ext : {"png", "svg"}) {
        for (const QString name : {"a", "b"}) {
            const Outcome r =
                run({"-o", name + "." + ext, "--seed", "123456789", "--set", "Leaf=1"});
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            // A seed was given, so there is nothing to report; a seed taken from the clock would
            // be printed here.
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        }
        ASSERT_EQ(run({"-o", "c." + ext, "--seed", "123456790", "--set", "Leaf=1"}).exitCode, 0);
        EXPECT_FALSE(bytes("a." + ext).isEmpty());
        EXPECT_EQ(bytes("a." + ext), bytes("b." + ext)) << ext.toStdString();
        EXPECT_NE(bytes("a." + ext), bytes("c." + ext)) << ext.toStdString();
    }
    // The very tree of the drawing core with that seed, and a different tree (not only
    // different bytes) for the other seed.
    TreeParams params;
    // Leaf=1 on the command line is this field. The expected tree must carry the same setting, as
    // leaves add operations to the recording.
    params.LFOn = true;
    EXPECT_EQ(bytes("a.svg"), expectedSvg(params, 123456789));
    const test::ParsedSvg a = test::parseSvg(bytes("a.svg"));
    const test::ParsedSvg c = test::parseSvg(bytes("c.svg"));
    EXPECT_NE(a.elements, c.elements);
}

TEST_F(RenderCommandTest, ClockSeedIsPrintedAndMakesTheTreeAgain) {
    const Outcome first = run({"-o", "clock.svg"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The program picks its own seed here, so the test reads it back from standard error. The
    // group captures the digits alone, ready to be passed to --seed in the second run.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("seed (\\d+)")).match(first.err);
    ASSERT_TRUE(m.hasMatch()) << first.err.toStdString();
    ASSERT_EQ(run({"-o", "again.svg", "--seed", m.captured(1)}).exitCode, 0);
    EXPECT_EQ(bytes("clock.svg"), bytes("again.svg"));
}

TEST_F(RenderCommandTest, ScaleTwoIsTheSameTreeTwiceAsLarge) {
    // One list of options serves each run of this test, so that the scale is the one thing that
    // changes between the paired files.
    const QStringList tree = {"--seed", "42",     "--set",   "WindingBranch=1", "--set",
                              "Leaf=1", "--size", "300x200", "--set",           "TreeLength=60"};
    ASSERT_EQ(run(QStringList{"-o", "one.png"} + tree).exitCode, 0);
    ASSERT_EQ(run(QStringList{"-o", "two.png", "--scale", "2"} + tree).exitCode, 0);
    ASSERT_EQ(run(QStringList{"-o", "one.svg"} + tree).exitCode, 0);
    ASSERT_EQ(run(QStringList{"-o", "two.svg", "--scale", "2"} + tree).exitCode, 0);

    // The geometry: the same elements, only the document's size doubled.
    const test::ParsedSvg one = test::parseSvg(bytes("one.svg"));
    const test::ParsedSvg two = test::parseSvg(bytes("two.svg"));
    ASSERT_TRUE(one.ok && two.ok);
    // Equal elements mean that the coordinates stay in unscaled units; the doubling shows in the
    // document's size alone, 300 x 200 becoming 600 x 400.
    EXPECT_EQ(two.elements, one.elements);
    EXPECT_EQ(two.width, 600);
    EXPECT_EQ(two.height, 400);

    // The picture: the scale-2 picture brought down to half its size looks like scale 1.
    const QImage small(path("one.png"));
    const QImage large(path("two.png"));
    ASSERT_EQ(large.size(), QSize(600, 400));
    const QImage halved =
        large.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Edges smoothed at 600 x 400 and then averaged down do not give exactly the pixels drawn at
    // 300 x 200, so the pictures are held to small limits and not to equality.
    const test::PictureDifference d = test::compare(small, halved);
    EXPECT_LT(d.meanAbs, 0.5);
    EXPECT_LT(d.farShare, 0.001);
    // ... and unlike another tree.
    ASSERT_EQ(run(QStringList{"-o", "other.png"} + tree + QStringList{"--seed", "43"}).exitCode, 0);
    // The list already holds --seed 42 and the 43 is appended after it, so this check relies on
    // the later value winning. If the first one won, the picture would be the same tree and the
    // difference too small.
    EXPECT_GT(test::compare(QImage(path("other.png")), small).farShare, 0.01);
}

TEST_F(RenderCommandTest, EveryFormatIsWrittenAndReadsBack) {
    const QStringList tree = {"--seed",       "7",      "--set",   "Leaf=1", "--set",
                              "TypeOfLeaf=2", "--size", "240x160", "--set",  "TreeLength=50",
                              "--scale",      "2"};
    // The PNG is lossless and serves as the measure for the other formats. At scale 2 the 240 x
    // 160 picture has to come out as 480 x 320.
    ASSERT_EQ(run(QStringList{"-o", "ref.png"} + tree).exitCode, 0);
    const QImage ref(path("ref.png"));
    ASSERT_EQ(ref.size(), QSize(480, 320));

    struct Format {
        const char* name;
        double meanAbs;  // how far the format may lie from the PNG (lossy encoders, palettes)
    };
    // The limit 0 demands the PNG's exact pixels, for the lossless formats. Names such as t.JPEG
    // and t.Png also check that the letter case of the ending does not matter.
    for (const Format f :
         {Format{"t.jpg", 2}, Format{"t.JPEG", 2}, Format{"t.tif", 0}, Format{"t.tiff", 0},
          Format{"t.gif", 0.5}, Format{"t.bmp", 0}, Format{"t.webp", 2}, Format{"t.Png", 0}}) {
        const Outcome r = run(QStringList{"-o", f.name} + tree);
        ASSERT_EQ(r.exitCode, 0) << f.name << ": " << r.err.toStdString();
        QImageReader reader(path(f.name));
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << f.name << ": " << reader.errorString().toStdString();
        EXPECT_EQ(back.size(), ref.size()) << f.name;
        EXPECT_LE(test::compare(back, ref).meanAbs, f.meanAbs) << f.name;
    }
    ASSERT_EQ(run(QStringList{"-o", "t.svg"} + tree).exitCode, 0);
    // The document is drawn here by the test's own rasteriser, and its size must already include
    // the scale of 2. Edges may be smoothed a little differently, which the limit below allows
    // for.
    const QImage svg = test::rasterise(bytes("t.svg"));
    EXPECT_EQ(svg.size(), ref.size());
    const test::PictureDifference d = test::compare(svg, ref);
    EXPECT_LT(d.meanAbs, 0.1);
    // The measured difference is printed on request, as help when the limit above has to be set
    // again; the variable has no effect on the result.
    if (std::getenv("RAMELO_PICTURE_DIFF"))
        std::fprintf(stderr, "svg render: mean %.4f max %d\n", d.meanAbs, d.maxAbs);
}

TEST_F(RenderCommandTest, BackgroundsOpaqueAndTransparent) {
    const QStringList tree = {"--seed", "1", "--size", "200x150", "--set", "TreeLength=40"};
    struct Case {
        const char* file;
        const char* background;
        // The colour expected at the top left pixel. An alpha of 0 also selects the transparent
        // branch of the check below.
        QRgb corner;
    };
    for (const Case c :
         {Case{"w.png", "white", 0xFFFFFFFFu}, Case{"t.png", "transparent", 0u},
          Case{"t.tif", "Transparent", 0u}, Case{"t.webp", "transparent", 0u},
          Case{"c.jpg", "#3366cc", 0xFF3366CCu}, Case{"c.png", "#3366CC", 0xFF3366CCu}}) {
        const Outcome r = run(QStringList{"-o", c.file, "--background", c.background} + tree);
        ASSERT_EQ(r.exitCode, 0) << c.file << ": " << r.err.toStdString();
        const QImage back(path(c.file));
        ASSERT_FALSE(back.isNull()) << c.file;
        // The corner stands for the whole background, so the tree must stay clear of it; a longer
        // tree or a smaller picture could upset that.
        const QRgb got = back.pixel(0, 0);
        if (qAlpha(c.corner) == 0) {
            // Where alpha is 0 the colour has no meaning and may differ between formats, so it is
            // not compared.
            EXPECT_EQ(qAlpha(got), 0) << c.file;
            // The middle column, ten rows above the bottom edge of the 150, lies on the trunk. It
            // shows that the transparency is confined to the background and that the picture is
            // not simply empty.
            EXPECT_EQ(qAlpha(back.pixel(100, 140)), 255) << c.file << ": the trunk is opaque";
        } else {
            // The margin of 3 is for the JPEG case, whose encoder may shift a flat colour
            // slightly; the PNG cases pass through the same check.
            EXPECT_NEAR(qRed(got), qRed(c.corner), 3) << c.file;
            EXPECT_NEAR(qGreen(got), qGreen(c.corner), 3) << c.file;
            EXPECT_NEAR(qBlue(got), qBlue(c.corner), 3) << c.file;
        }
    }
    ASSERT_EQ(run(QStringList{"-o", "t.svg", "--background", "transparent"} + tree).exitCode, 0);
    ASSERT_EQ(run(QStringList{"-o", "c.svg", "--background", "#3366cc"} + tree).exitCode, 0);
    // SVG has no pixels to read, so both documents are drawn first. The colour can then be
    // compared exactly, since no lossy encoder lies between.
    EXPECT_EQ(qAlpha(test::rasterise(bytes("t.svg")).pixel(0, 0)), 0);
    EXPECT_EQ(test::rasterise(bytes("c.svg")).pixel(0, 0), 0xFF3366CCu);
}

TEST_F(RenderCommandTest, CountWritesNumberedFilesWithConsecutiveSeeds) {
    const Outcome r = run({"-o", "tree.svg", "--count", "3", "--seed", "500"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << "no progress bar when standard error is no terminal";
    EXPECT_EQ(files(), (QStringList{"tree-0001.svg", "tree-0002.svg", "tree-0003.svg"}));
    for (int i = 0; i < 3; ++i) {
        // File i + 1 holds seed 500 + i: tree-0003.svg is the tree of seed 502. Any one picture of
        // a batch can therefore be made again alone with --seed.
        EXPECT_EQ(bytes(QStringLiteral("tree-000%1.svg").arg(i + 1)),
                  expectedSvg(TreeParams{}, 500 + uint64_t(i)));
    }
    // The largest seed wraps round to 0.
    ASSERT_EQ(run({"-o", "w.svg", "--count", "2", "--seed", "18446744073709551615"}).exitCode, 0);
    // The first seed is 2^64 - 1, and one more in 64-bit unsigned arithmetic is 0. The batch goes
    // on with that seed and does not stop with an error.
    EXPECT_EQ(bytes("w-0002.svg"), expectedSvg(TreeParams{}, 0));

    // The number goes before the last dot of the file name; the dots in the directory and in
    // "tree.v2" are left alone. It has at least four digits and grows with the count: 12 of 3
    // becomes 0012, while 7 of 12345 takes five digits, 00007.
    EXPECT_EQ(render::numberedPath(QStringLiteral("a.b/tree.v2.png"), 12, 3),
              QStringLiteral("a.b/tree.v2-0012.png"));
    EXPECT_EQ(render::numberedPath(QStringLiteral("t.png"), 7, 12345),
              QStringLiteral("t-00007.png"));
}

TEST_F(RenderCommandTest, ParametersComeFromSettingsSlotPresetAndSetInThatOrder) {
    QFile ini(path("RAMELO1.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(
        "[Window]\nWidth=300\n"  // the window placement plays no part
        "[Ramelo]\nTreeWidth=40\nNumOfBranch=7\nGRate=1.1\n"
        "[Option]\nWindingBranch=1\n"
        "[Application]\nTreeColor=$FF0000FF\nLeafSize=9\n"
        "[Memory3]\nMemo=three\nTreeWidth=8\nNumOfBranch=4\nBranchWidth=80\n"
        "[Memory4]\nTreeWidth=8\n");
    // Closing flushes the text to disk; the program reads the file as a separate process and might
    // otherwise find it incomplete.
    ini.close();

    TreeParams fromFile;
    fromFile.TW = 40;
    fromFile.NB = 7;
    // The suffix keeps the number from being rounded to double before it is stored.
    fromFile.GR = 1.1L;
    fromFile.WB = true;
    fromFile.TrColor = colourField(0xFF0000FFu);
    fromFile.LeafSize = 9;
    ASSERT_EQ(run({"-o", "file.svg", "--seed", "3", "--settings", "RAMELO1.ini"}).exitCode, 0);
    EXPECT_EQ(bytes("file.svg"), expectedSvg(fromFile, 3));

    // A slot replaces the fifteen shape values (with the slot defaults), not the colours.
    TreeParams fromSlot = fromFile;
    // The defaults go in first and the slot's own values after them, for the copy would overwrite
    // values set earlier. A shape value that Memory3 does not name thus comes from the defaults
    // and not from the [Ramelo] section.
    fromSlot.copyShapeFrom(TreeParams{});
    fromSlot.TW = 8;
    fromSlot.NB = 4;
    fromSlot.BW = 80;
    ASSERT_EQ(
        run({"-o", "slot.svg", "--seed", "3", "--settings", "RAMELO1.ini", "--slot", "3"}).exitCode,
        0);
    EXPECT_EQ(bytes("slot.svg"), expectedSvg(fromSlot, 3));

    // --set comes last and reads values as the settings file does (hexadecimal, quotes, blanks,
    // colour names, any letter case of the key).
    TreeParams preset = fromFile;
    // The expected values are laid down in the order the program must follow: file, then preset,
    // then --set. Preset "c" is index 2, counted from A as 0, and 0x1A is the 26 set next.
    // Swapping the steps would let the preset undo the single values.
    applyPreset(preset, 2);
    preset.TW = 26;
    preset.LFOn = true;
    preset.LfColor = colourField(0xFFu);  // clRed: the number $FF
    preset.NB = 6;
    const Outcome r = run({"-o", "set.svg", "--seed", "3", "--settings", "RAMELO1.ini", "--preset",
                           "c", "--set", "TreeWidth=0x1A", "--set", "leaf= \"1\" ", "--set",
                           "LeafColor=clRed", "--set", "NumOfBranch=6", "--size", "400x300"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(bytes("set.svg"), expectedSvg(preset, 3, 400, 300));
}

// A batch on many workers leaves what one worker leaves: the same bytes in every file, and
// after a failure the same whole files before it and nothing after it.
TEST_F(RenderCommandTest, ABatchOnManyWorkersWritesWhatOneWorkerWrites) {
    struct Case {
        QString ext;
        QStringList extra;
    };
    const std::vector<Case> cases = {
        {"png", {}},
        {"png", {"--background", "transparent", "--png-level", "small"}},
        {"svg", {}},
        {"gif", {"--preset", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.ext + " " + c.extra.join(' ')).toStdString());
        const QStringList batch =
            QStringList{"--count", "9", "--seed", "40", "--size", "300x200"} + c.extra;
        ASSERT_EQ(run(QStringList{"-o", "one." + c.ext, "--jobs", "1"} + batch).exitCode, 0);
        ASSERT_EQ(run(QStringList{"-o", "many." + c.ext, "--jobs", "6"} + batch).exitCode, 0);
        for (int i = 1; i <= 9; ++i) {
            const QString n = QStringLiteral("-%1.").arg(i, 4, 10, QLatin1Char('0')) + c.ext;
            ASSERT_FALSE(bytes("one" + n).isEmpty());
            EXPECT_EQ(bytes("many" + n), bytes("one" + n)) << n.toStdString();
        }
    }
    for (const QString& name : files()) ASSERT_TRUE(QFile::remove(path(name)));

    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("f-0005.png")));
    const Outcome failed = run({"-o", "f.png", "--count", "40", "--jobs", "8", "--seed", "1"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err, QStringLiteral("ramelo-render: cannot create \"%1\": %2\n")
                              .arg(path("f-0005.png"), qt_error_string(EISDIR)));
    EXPECT_EQ(files(),
              (QStringList{"f-0001.png", "f-0002.png", "f-0003.png", "f-0004.png", "f-0005.png"}));
}

TEST_F(RenderCommandTest, SetTakesADecimalPointOrCommaInEveryLanguage) {
    TreeParams half;
    half.GR = 0.5L;
    const QByteArray expected = expectedSvg(half, 3);
    for (const char* language : {"de_DE.UTF-8", "C.UTF-8", "fr_FR.UTF-8", "ja_JP.UTF-8"}) {
        for (const char* value : {"GRate=0.5", "GRate=0,5"}) {
            SCOPED_TRACE(std::string(language) + " " + value);
            const Outcome r =
                run({"-o", "g.svg", "--seed", "3", "--set", value}, QString::fromLatin1(language));
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_EQ(bytes("g.svg"), expected);
        }
    }
}

// A value on the command line loses the blanks the settings file takes off, and no others: an
// ideographic space is part of the value in both places, so neither reads a number there.
TEST_F(RenderCommandTest, SetTrimsAValueAsTheSettingsFileDoes) {
    QFile ini(path("RAMELO1.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Ramelo]\nTreeWidth=\u300040\nTreeLength= \t150\t\n").toUtf8());
    ini.close();
    TreeParams fromFile;
    fromFile.TL = 150;  // TreeWidth stays at its default
    ASSERT_EQ(run({"-o", "file.svg", "--seed", "3", "--settings", "RAMELO1.ini"}).exitCode, 0);
    EXPECT_EQ(bytes("file.svg"), expectedSvg(fromFile, 3));

    const Outcome wide =
        run({"-o", "wide.svg", "--seed", "3", "--set", QStringLiteral("TreeWidth=\u300040")});
    EXPECT_EQ(wide.exitCode, 2);
    EXPECT_TRUE(wide.err.contains(QStringLiteral("TreeWidth"))) << wide.err.toStdString();
    const Outcome tabs = run({"-o", "tabs.svg", "--seed", "3", "--set", "TreeLength= \t150\t"});
    ASSERT_EQ(tabs.exitCode, 0) << tabs.err.toStdString();
    EXPECT_EQ(bytes("tabs.svg"), expectedSvg(fromFile, 3));
}

TEST_F(RenderCommandTest, BadUsageExitsWithTwoAndWritesNothing) {
    QFile ini(path("s.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Memory2]\nMemo=\nTreeWidth=5\n");
    ini.close();
    const QStringList before = files();
    const QList<QStringList> cases = {
        {"--bogus", "-o", "x.png"},
        {"--seed", "1"},  // no output
        {"-o"},
        {"-o", "x.png", "extra"},
        {"-o", "x.xyz"},
        {"-o", "noextension"},
        {"-o", "x.png", "--size", "0x10"},
        {"-o", "x.png", "--size", "10x"},
        {"-o", "x.png", "--size", "-5x10"},
        {"-o", "x.png", "--size", "30000x30000"},
        {"-o", "x.png", "--area", "800"},
        {"-o", "x.png", "--area", "-1x409"},
        {"-o", "x.png", "--area", "800x40000"},
        {"-o", "x.png", "--size", "1000x1000", "--scale", "40"},
        {"-o", "x.webp", "--size", "16384x10"},  // larger than WebP holds
        {"-o", "x.webp", "--size", "8192x10", "--scale", "2"},
        {"-o", "x.png", "--scale", "0"},
        {"-o", "x.png", "--scale", "1.5"},
        {"-o", "x.png", "--background", "red"},
        {"-o", "x.png", "--background", "#12345"},
        {"-o", "x.jpg", "--background", "transparent"},
        {"-o", "x.bmp", "--background", "transparent"},
        {"-o", "x.gif", "--background", "transparent"},
        {"-o", "x.png", "--seed", "-1"},
        {"-o", "x.png", "--seed", "18446744073709551616"},
        {"-o", "x.png", "--seed", "12ab"},
        {"-o", "x.png", "--count", "0"},
        {"-o", "x.png", "--count", "many"},
        {"-o", "x.png", "--jobs", "0"},
        {"-o", "x.png", "--jobs", "257"},
        {"-o", "x.png", "--jobs", "two"},
        {"-o", "x.png", "--png-level", "max"},
        {"-o", "x.png", "--slot", "1"},  // no settings file to read it from
        {"-o", "x.png", "--settings", "s.ini", "--slot", "11"},
        {"-o", "x.png", "--settings", "s.ini", "--slot", "2"},  // a slot without a name
        {"-o", "x.png", "--settings", "s.ini", "--slot", "1", "--preset", "A"},
        {"-o", "x.png", "--settings", "missing.ini"},
        {"-o", "x.png", "--preset", "E"},
        {"-o", "x.png", "--set", "TreeWidth"},
        {"-o", "x.png", "--set", "=5"},
        {"-o", "x.png", "--set", "Width=5"},  // a window key, no tree parameter
        {"-o", "x.png", "--set", "TreeWidth=26px"},
        {"-o", "x.png", "--set", "GRate=fast"},
        {"-o", "x.png", "--set", "TreeColor=notacolour"},
    };
    for (const QStringList& args : cases) {
        const Outcome r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
    }
    EXPECT_EQ(files(), before);
}

TEST(RenderSlider, SpreadChangeAsTheWindowsSliderTakesIt) {
    const long double inf = std::numeric_limits<long double>::infinity();
    struct Case {
        long double gr;
        float sliderBefore;
        long double expected;
        float sliderAfter;
    } cases[] = {
        {0.87025L, render::kStartSliderGR, 870.0L / 1000, 870},
        {0.87L, render::kStartSliderGR, 870.0L / 1000,
         870},                                            // not the file's 0.87 in double precision
        {0.9204L, render::kStartSliderGR, 0.9204L, 920},  // leaves the slider where it stands
        {0.87025L, 870, 0.87025L, 870},                   // a favourite read back after that
        {1.6L, render::kStartSliderGR, 1.5L, 1500},
        {0.1L, render::kStartSliderGR, 0.5L, 500},
        {-2.0L, render::kStartSliderGR, 0.5L, 500},
        // Round() of what has no 64-bit integer gives the lowest one, as the window's does.
        {inf, render::kStartSliderGR, 0.5L, 500},
        {-inf, render::kStartSliderGR, 0.5L, 500},
        {std::numeric_limits<long double>::quiet_NaN(), render::kStartSliderGR, 0.5L, 500},
    };
    for (const Case& c : cases) {
        float slider = c.sliderBefore;
        EXPECT_EQ(render::sliderGR(c.gr, slider), c.expected) << static_cast<double>(c.gr);
        EXPECT_EQ(slider, c.sliderAfter) << static_cast<double>(c.gr);
    }
}

TEST_F(RenderCommandTest, SettingsFileSpreadChangeIsRoundedAndSetIsNot) {
    QFile ini(path("s.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Ramelo]\nGRate=0.86475\nNumOfBranch=9\n");
    ini.close();
    const auto svg = [&](QStringList args) {
        EXPECT_EQ(run(args << "--seed"
                           << "4"
                           << "-o"
                           << "t.svg")
                      .exitCode,
                  0);
        return bytes("t.svg");
    };
    const QByteArray fromFile = svg({"--settings", "s.ini"});
    // Any value of the same thousandths draws the same tree; --set comes after and stays as given.
    ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ini.write("[Ramelo]\nGRate=0.865\nNumOfBranch=9\n");
    ini.close();
    EXPECT_EQ(svg({"--settings", "s.ini"}), fromFile);
    EXPECT_NE(svg({"--settings", "s.ini", "--set", "GRate=0.86475"}), fromFile);
}

// True for an empty text as well, so a caller that needs a message has to check for one
// separately.
bool isAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
}

TEST_F(RenderCommandTest, UnwritablePathsExitWithOneAndLeaveNothingBehind) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("taken.png")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("taken.svg")));
    QFile readOnly(path("readonly.png"));
    ASSERT_TRUE(readOnly.open(QIODevice::WriteOnly));
    readOnly.write("the old picture");
    readOnly.close();
    const auto mode = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(readOnly.setPermissions(mode));
    const QStringList before = files();
    struct Case {
        QString out;
        QString cause;
    };
    const std::vector<Case> cases = {
        {"missing/x.png", qt_error_string(ENOENT)}, {"missing/x.svg", qt_error_string(ENOENT)},
        {"taken.png", qt_error_string(EISDIR)},     {"taken.svg", qt_error_string(EISDIR)},
        {"readonly.png", qt_error_string(EACCES)},  // also for root: the mode is kept
    };
    for (const Case& c : cases) {
        const Outcome r = run({"-o", c.out, "--seed", "1"});
        EXPECT_EQ(r.exitCode, 1) << c.out.toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(
            r.err,
            QStringLiteral("ramelo-render: cannot create \"%1\": %2\n").arg(path(c.out), c.cause));
    }
    EXPECT_EQ(bytes("readonly.png"), "the old picture");
    EXPECT_EQ(QFile::permissions(path("readonly.png")) & 0x7077, mode);
    // A batch stops at the first file it cannot write; the files before it are whole.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("b-0002.png")));
    const Outcome batch = run({"-o", "b.png", "--count", "3", "--seed", "1"});
    EXPECT_EQ(batch.exitCode, 1) << batch.err.toStdString();
    EXPECT_FALSE(QImage(path("b-0001.png")).isNull());
    QStringList after = before + QStringList{"b-0001.png", "b-0002.png"};
    after.sort();
    EXPECT_EQ(files(), after);
}

// Onto a full disk, or one that fills up on the way, in every format: exit 1 with the cause in
// English, the old file byte for byte, no temporary file; a batch leaves no empty files.
TEST_F(RenderCommandTest, AFullDiskExitsWithOneAndKeepsTheOldFile) {
    test::SmallDisk disk(4096);
    // Mounting a small disk is not possible on every machine; there the test is skipped with the
    // reason and does not fail.
    if (!disk.mounted()) GTEST_SKIP() << disk.reason().toStdString();
    const QStringList names = {"t.jpg", "t.tif", "t.gif", "t.png", "t.bmp", "t.webp", "t.svg"};
    for (const QString& name : names) {
        QFile old(disk.path(name));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old " + name.toUtf8());
    }
    // Large enough that no format fits into the room left.
    const QStringList tree = {"--seed", "5", "--size", "1200x900", "--preset", "B"};
    // With no room the write fails at its start; with 8192 left it can begin and then runs out.
    // The second is the harder case, as a partly written temporary file has to be cleared away.
    for (const qint64 room : {qint64(0), qint64(8192)}) {
        ASSERT_TRUE(disk.fill(room));
        for (const QString& name : names) {
            SCOPED_TRACE((name + " with room " + QString::number(room)).toStdString());
            const Outcome r = run(QStringList{"-o", disk.path(name)} + tree);
            EXPECT_EQ(r.exitCode, 1);
            // Only the end is compared, so that other lines may come before the error; the line
            // itself must name the file, the cause and the fact that the old file stands.
            EXPECT_TRUE(r.err.endsWith(
                QStringLiteral("ramelo-render: cannot write \"%1\": %2; nothing was replaced\n")
                    .arg(disk.path(name), qt_error_string(ENOSPC))))
                << r.err.toStdString();
            EXPECT_TRUE(isAscii(r.err)) << r.err.toStdString();
            QFile old(disk.path(name));
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), "old " + name.toUtf8());
        }
        const Outcome batch = run(QStringList{"-o", disk.path("b.png"), "--count", "5"} + tree);
        EXPECT_EQ(batch.exitCode, 1);
        // Hidden files are listed too, since a temporary file left behind might have a name that
        // starts with a dot.
        QStringList left = QDir(disk.root()).entryList(QDir::Files | QDir::Hidden);
        // The filler is the test's own file taking up the space, so it does not count as something
        // the program left.
        left.removeOne(QStringLiteral("filler"));
        QStringList expected = names;
        expected.sort();
        EXPECT_EQ(left, expected);
        // The filler has to go before the next round, which fills the disk afresh to leave a
        // different amount of room.
        ASSERT_TRUE(QFile::remove(disk.path(QStringLiteral("filler"))));
    }
}

TEST_F(RenderCommandTest, StopSignalEndsABatchBetweenWholeFiles) {
    // The process is started directly because the signal has to reach it while it runs; the helper
    // used elsewhere hands back a finished outcome.
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    p.start(QStringLiteral(RAMELO_RENDER_EXE),
            {"-o", "s.png", "--count", "2000", "--seed", "1", "--size", "200x150"});
    ASSERT_TRUE(p.waitForStarted());
    QElapsedTimer waited;
    // Waiting for the first file makes sure that the batch is under way when the signal comes. The
    // minute is a bound for a failing program and not a delay that is normally met.
    waited.start();
    while (!QFile::exists(path("s-0001.png")) && waited.elapsed() < 60000) QThread::msleep(5);
    p.terminate();  // SIGTERM
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), render::kExitInterrupted);
    const QStringList written = files();
    ASSERT_FALSE(written.isEmpty());
    // Fewer files than asked for shows that the signal, and not the end of the work, stopped the
    // run.
    EXPECT_LT(written.size(), 2000);
    for (int i = 0; i < written.size(); ++i) {
        // The names must run on from 0001 without a gap. A temporary file in the listing would
        // fail here by its name, and a picture cut short would fail to load below.
        EXPECT_EQ(written[i], QStringLiteral("s-%1.png").arg(i + 1, 4, 10, QLatin1Char('0')));
        EXPECT_FALSE(QImage(path(written[i])).isNull()) << written[i].toStdString();
    }
}

// A stop signal that comes after a file took its place but before the command heard of it
// (made certain by stopping right after that commit): the file counts as written, and a command
// whose every file is written ends with 0.
TEST_F(RenderCommandTest, AStopRightAfterACommitCountsThatFileAsWritten) {
    const struct {
        int stopAfter;
        QStringList output;
        int exitCode;
        const char* message;  // the end of standard error; empty: nothing said
        int files;
    } cases[] = {
        {1, {"-o", "one.png"}, 0, "", 1},
        {2,
         {"-o", "s.png", "--count", "3"},
         render::kExitInterrupted,
         "ramelo-render: stopped before \"s-0003.png\" was complete (2 of 3 files written)\n",
         2},
        {3, {"-o", "s.png", "--count", "3"}, 0, "", 3},
        // PNG frames, twelve a file: the first file is whole after the twelfth.
        {12,
         {"-o", "g.png", "--grow", "--count", "2", "--preset", "A"},
         render::kExitInterrupted,
         "(1 of 2 files written)\n",
         12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.join(' ').toStdString());
        QTemporaryDir dir;
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(RENDER_STOP_CHILD),
                QStringList{QString::number(c.stopAfter)} + c.output +
                    QStringList{"--seed", "1", "--size", "120x90"});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exitCode);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (*c.message) {
            EXPECT_TRUE(err.endsWith(QString::fromUtf8(c.message))) << err.toStdString();
        } else {
            EXPECT_FALSE(err.contains("stopped")) << err.toStdString();
        }
        const QStringList written = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(written.size(), c.files) << written.join(' ').toStdString();
        for (const QString& name : written) {
            EXPECT_FALSE(QImage(dir.filePath(name)).isNull()) << name.toStdString();
        }
    }
}

// A stop signal during one long render: the command ends at once with 130, the file being
// written is discarded and the old file keeps its bytes. SIGINT while the tree is drawn, SIGTERM
// while the picture is being written; the largest TIFF, whose writing once took longest to stop,
// within half a second.
TEST_F(RenderCommandTest, StopSignalEndsALongRenderAtOnceAndWritesNothing) {
    struct Case {
        int signal;
        bool duringWrite;  // wait for the temporary file before the signal
        const char* name;
        const char* size;
        qint64 withinMs;
    };
    for (const Case c : {Case{SIGINT, false, "big.png", "8000x8000", 1000},
                         Case{SIGTERM, true, "big.png", "8000x8000", 1000},
                         Case{SIGTERM, true, "big.tif", "16384x16384", 500}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.signal));
        const QString name = QString::fromLatin1(c.name);
        QFile old(path(name));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old picture");
        old.close();
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        // No seed given: the one taken from the clock is printed once the options are read.
        p.start(QStringLiteral(RAMELO_RENDER_EXE),
                {"-o", name, "--preset", "B", "--size", QString::fromLatin1(c.size)});
        ASSERT_TRUE(p.waitForStarted());
        p.setReadChannel(QProcess::StandardError);
        ASSERT_TRUE(p.waitForReadyRead(60000));
        QElapsedTimer waited;
        waited.start();
        if (c.duringWrite) {
            while (files().size() < 2 && waited.elapsed() < 60000) QThread::msleep(2);
            ASSERT_EQ(files().size(), 2) << "no temporary file seen";
        }
        ASSERT_EQ(p.state(), QProcess::Running) << "the render ended before the signal";
        QElapsedTimer stopping;
        stopping.start();
        ASSERT_EQ(::kill(pid_t(p.processId()), c.signal), 0);
        ASSERT_TRUE(p.waitForFinished(10000));
        // The sanitizers slow every step between the signal and the exit several times over.
        const qint64 within =
            c.withinMs * (qEnvironmentVariableIntValue("RAMELO_SANITIZED") ? 3 : 1);
        EXPECT_LT(stopping.elapsed(), within) << "ms from the signal to the end";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), render::kExitInterrupted);
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("stopped"));
        EXPECT_EQ(files(), QStringList{name});
        EXPECT_EQ(bytes(name), "the old picture");
        QFile::remove(path(name));
    }
}

TEST_F(RenderCommandTest, EveryKeyAtHostileValuesFinishes) {
    // Each tree settings key alone at the extremes of its field, at the default size: every run
    // ends with a picture. The limit only catches a hang (a run once took minutes); the times
    // are printed, the machine may be busy.
    const char* values[] = {"0", "-1", "-2147483648", "2147483647", "1000000"};
    QString slowest;
    qint64 slowestMs = 0;
    int runs = 0;
    for (ParamSection group :
         {ParamSection::Ramelo, ParamSection::Option, ParamSection::Application}) {
        for (const ParamKey* key : keysOf(group)) {
            for (const char* value : values) {
                const QString set = QString::fromLatin1(key->name) + u'=' + QLatin1String(value);
                QElapsedTimer timer;
                timer.start();
                const Outcome r = run({"--seed", "7", "--set", set, "-o", "t.bmp"});
                const qint64 ms = timer.elapsed();
                EXPECT_EQ(r.exitCode, 0) << set.toStdString() << ": " << r.err.toStdString();
                EXPECT_LT(ms, 60000) << set.toStdString();
                if (ms > slowestMs) {
                    slowestMs = ms;
                    slowest = set;
                }
                ++runs;
            }
        }
    }
    EXPECT_GE(runs, 32 * 5);
    std::printf("%d runs, the slowest %s in %lld ms\n", runs, qPrintable(slowest),
                static_cast<long long>(slowestMs));
}

TEST_F(RenderCommandTest, HelpAndVersion) {
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The longer help is checked by its exit code alone, the ordinary one by its text as well.
    EXPECT_EQ(run({"--help-all"}).exitCode, 0);
    for (const char* option : {"--output", "--settings", "--slot", "--preset", "--set", "--size",
                               "--scale", "--background", "--seed", "--count", "--version"}) {
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;
    }
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("ramelo-render ")))
        << version.out.toStdString();
    // Help and version end the program before any output file is created.
    EXPECT_TRUE(files().isEmpty());
}

}  // namespace
}  // namespace ramelo

namespace ramelo::test {
namespace {

// A settings file as large as may be read, holding nothing but line breaks, read by a renderer
// that may have 1.5 GB of address space (a small machine): it draws with the defaults instead of
// asking for room for every possible line at once.
TEST(RenderSettingsFile, BlankLinesUpToTheSizeLimitReadInLittleMemory) {
    if (qEnvironmentVariableIntValue("RAMELO_SANITIZED")) {
        GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("RAMELO1.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, '\n');
        while (f.size() + block.size() <= kMaxSettingsFileBytes)
            ASSERT_EQ(f.write(block), block.size());
    }
    const auto renderWithin = [&](unsigned long long megabytes, const QString& out) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setChildProcessModifier([megabytes] {
            const rlimit limit{megabytes << 20, megabytes << 20};
            setrlimit(RLIMIT_AS, &limit);
        });
        p.start(QStringLiteral(RAMELO_RENDER_EXE),
                {"--settings", ini, "-o", out, "--size", "200x150"});
        EXPECT_TRUE(p.waitForFinished(120000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
        return std::make_pair(p.exitCode(), err);
    };
    EXPECT_EQ(renderWithin(1500, QStringLiteral("t.png")).first, 0);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("t.png"))));
    // With less room than the file's text needs, the command says so and fails, never aborts.
    const auto [code, err] = renderWithin(700, QStringLiteral("u.png"));
    if (code != 0) {
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(err.contains(QStringLiteral("not enough memory"))) << err.toStdString();
    }
}

// A WebP picture that the address space leaves room to draw but not to encode: the command
// says that memory ran out (whether in the copy the encoder takes or in the encoder itself), as
// for the other formats, and leaves no file. A PNG of the same size fits, which shows that the
// limit leaves room for the drawing (on one worker: every thread's stack takes address space).
TEST(RenderMemory, AWebpEncoderOutOfMemorySaysSo) {
    if (qEnvironmentVariableIntValue("RAMELO_SANITIZED")) {
        GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto renderWithin = [&](const QString& out) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setChildProcessModifier([] {
            const rlimit limit{rlim_t(280) << 20, rlim_t(280) << 20};
            setrlimit(RLIMIT_AS, &limit);
        });
        p.start(QStringLiteral(RAMELO_RENDER_EXE),
                {"-o", out, "--size", "4000x4000", "--seed", "1", "--preset", "B", "--jobs", "1"});
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        return std::make_pair(p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError()));
    };
    EXPECT_EQ(renderWithin(QStringLiteral("t.png")).first, 0);
    const auto [code, err] = renderWithin(QStringLiteral("t.webp"));
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, QStringLiteral("ramelo-render: not enough memory to write \"%1\"\n")
                       .arg(dir.filePath(QStringLiteral("t.webp"))));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.png"});
}

}  // namespace
}  // namespace ramelo::test
