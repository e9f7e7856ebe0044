// The command line of ramelo-render: its options, their checks and messages, and the job they
// ask for. It stays one file so that every option, its check and its message can be read side by
// side; RenderCommand.cpp runs the job.

#include "render/RenderJob.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>

#include "export/AnimationFile.h"
#include "export/PictureFile.h"
#include "export/SvgWriter.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "settings/ValueText.h"

#ifndef RAMELO_VERSION
// Used when the build defines no version of its own. It has to be a string literal, since
// parseRenderCommand wraps it in QLatin1String for --version.
#define RAMELO_VERSION "0"
#endif

namespace ramelo::render {

namespace {

// Bad options or values: the message says what is wrong.
class UsageError : public std::runtime_error {
  public:
    // The text goes through std::string as UTF-8 and comes back with fromStdString in
    // parseRenderCommand, so file names with other letters survive in the message.
    explicit UsageError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Reads a decimal number and checks it against both bounds, which are themselves allowed. Blanks
// around the number are ignored; an empty text or a number too large for an int clears `ok` and
// gives the same message as one out of range. `what` names the option at the head of that message.
int parseInt(const QString& text, int low, int high, const QString& what) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok || v < low || v > high) {
        // The user's text is filled in last: a later arg() would take a "%1" typed by the user for
        // a place marker.
        throw UsageError(QStringLiteral("%1 must be a whole number from %2 to %3, not \"%4\"")
                             .arg(what)
                             .arg(low)
                             .arg(high)
                             .arg(text));
    }
    return v;
}

// Unlike parseInt, this takes no blanks and no sign: the pattern wants digits from end to end.
// toULongLong then catches what the pattern cannot, a number past 64 bits such as
// 18446744073709551616.
uint64_t parseSeed(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    bool ok = false;
    const uint64_t v = text.toULongLong(&ok, 10);
    if (!digits.match(text).hasMatch() || !ok) {
        throw UsageError(
            QStringLiteral(
                "--seed must be a whole number from 0 to 18446744073709551615, not \"%1\"")
                .arg(text));
    }
    return v;
}

// WIDTHxHEIGHT of --size (from 1) or --area (from 0).
void parseDimensions(const QString& option, const QString& text, int least, int& width,
                     int& height) {
    // The pattern admits digits alone, so "-5x10" fails here as a wrong form, while "0x10" passes
    // it and is judged by `least`: refused for --size, accepted for --area.
    static const QRegularExpression form(QStringLiteral("^([0-9]+)[xX]([0-9]+)$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) {
        throw UsageError(
            QStringLiteral("%1 must be WIDTHxHEIGHT in pixels (e.g. 796x402), not \"%2\"")
                .arg(option, text));
    }
    // Width and height go through parseInt one after the other, so a number too long for an int is
    // caught there, and the message says which of the two is wrong.
    width = parseInt(m.captured(1), least, kMaxSide, option + QStringLiteral(": the width"));
    height = parseInt(m.captured(2), least, kMaxSide, option + QStringLiteral(": the height"));
}

// Gives ARGB. A #RRGGBB colour is made opaque by setting the top byte: "#FF8000" becomes
// 0xFFFF8000. So "transparent" is the one value whose alpha is not 0xFF, which makeJob relies on
// when it checks the file format.
uint32_t parseBackground(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("white"), Qt::CaseInsensitive) == 0) return 0xFFFFFFFFu;
    if (t.compare(QLatin1String("transparent"), Qt::CaseInsensitive) == 0) return 0;
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (hex.match(t).hasMatch()) return 0xFF000000u | t.mid(1).toUInt(nullptr, 16);
    throw UsageError(
        QStringLiteral("--background must be white, transparent or #RRGGBB, not \"%1\"").arg(text));
}

void applySetting(const QString& assignment, TreeParams& params) {
    // The first '=' splits the text, so a value may hold further ones. The test below catches both
    // a missing '=' (-1) and an empty name (0).
    const qsizetype eq = assignment.indexOf(QLatin1Char('='));
    if (eq <= 0) {
        throw UsageError(QStringLiteral("--set needs NAME=VALUE with a settings key, not \"%1\"")
                             .arg(assignment));
    }
    const QString name = trimIniBlanks(assignment.left(eq)).toString();
    const ParamKey* key = findParamKey(name);
    if (!key) {
        throw UsageError(QStringLiteral("--set: \"%1\" is not a tree settings key").arg(name));
    }
    // Blanks and quotes go as in the settings file, so a value means the same in either place.
    const QString value = iniValueAsRead(assignment.mid(eq + 1)).toString();
    if (!setParamFromText(params, *key, value)) {
        // Both texts go into one arg() call, which fills the places in a single pass; a "%2"
        // inside the user's value is therefore left as typed.
        throw UsageError(QStringLiteral("--set: \"%1\" is not a valid value for %2")
                             .arg(value, QString::fromLatin1(key->name)));
    }
}

// The options as objects: parseRenderCommand registers them, and makeJob and readGrowOptions look
// values up through the same objects, so an option's spelling stands in one place. A new member
// must also join the addOptions list, or the parser will not know it. An option with a value name
// takes a value; one without is a plain switch.
struct Options {
    QCommandLineOption output{{QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("The file to write; its extension chooses the "
                                             "format: jpg, jpeg, tif, tiff, gif, png, bmp, webp, "
                                             "svg."),
                              QStringLiteral("FILE")};
    QCommandLineOption settings{QStringLiteral("settings"),
                                QStringLiteral("Read the tree from the sections Ramelo, Option "
                                               "and Application of this settings file, as the "
                                               "window does at start-up: GRate rounded to "
                                               "thousandths (the slider and value box of the "
                                               "spread change), within 0.5 to 1.5."),
                                QStringLiteral("FILE")};
    // The range in this text is written by hand; the check is the parseInt call in makeJob, and
    // the two have to change together.
    QCommandLineOption slot{QStringLiteral("slot"),
                            QStringLiteral("Take the tree's shape from favourite slot N (1 to "
                                           "10) of the --settings file."),
                            QStringLiteral("N")};
    QCommandLineOption preset{QStringLiteral("preset"),
                              QStringLiteral("Take the tree's shape from preset A, B, C or D."),
                              QStringLiteral("A|B|C|D")};
    QCommandLineOption set{QStringLiteral("set"),
                           QStringLiteral("Set one value by its settings key, read as the "
                                          "settings file reads it (e.g. TreeWidth=30); "
                                          "repeatable, applied last."),
                           QStringLiteral("NAME=VALUE")};
    // The default named here is the one RenderJob holds in `width` and `height`, which stay as
    // they are when the option is missing.
    QCommandLineOption size{QStringLiteral("size"),
                            QStringLiteral("The picture size in pixels (default 796x402, the "
                                           "picture of an 800x600 window)."),
                            QStringLiteral("WxH")};
    QCommandLineOption area{QStringLiteral("area"),
                            QStringLiteral("The picture area the branches are culled against, "
                                           "as the window's (default: the picture size); a "
                                           "window's picture area can be larger than its "
                                           "picture."),
                            QStringLiteral("WxH")};
    QCommandLineOption scale{QStringLiteral("scale"),
                             QStringLiteral("Draw the same tree K times larger (a whole number, "
                                            "default 1)."),
                             QStringLiteral("K")};
    QCommandLineOption background{
        QStringLiteral("background"),
        QStringLiteral("white (default), transparent (png, tif, tiff, webp and svg only) or "
                       "#RRGGBB."),
        QStringLiteral("COLOUR")};
    QCommandLineOption seed{QStringLiteral("seed"),
                            QStringLiteral("Seed the random source with N: the same seed, "
                                           "parameters and size give the same picture. Without "
                                           "it a seed is taken from the clock and printed."),
                            QStringLiteral("N")};
    QCommandLineOption count{QStringLiteral("count"),
                             QStringLiteral("Write N trees with the seeds N0, N0+1, ..., the "
                                            "file names numbered (tree-0001.png, ...)."),
                             QStringLiteral("N")};
    // The one option here without a value name, so it is a switch and takes no argument.
    QCommandLineOption grow{QStringLiteral("grow"),
                            QStringLiteral("Write the tree growing, level by level: an animated "
                                           "gif or webp, or numbered png frames.")};
    QCommandLineOption frameMs{QStringLiteral("frame-ms"),
                               QStringLiteral("With --grow, each frame's time in "
                                              "milliseconds (default 150)."),
                               QStringLiteral("N")};
    QCommandLineOption holdMs{QStringLiteral("hold-ms"),
                              QStringLiteral("With --grow, how long the whole tree is held, "
                                             "in milliseconds (default 1500)."),
                              QStringLiteral("N")};
    QCommandLineOption tween{QStringLiteral("tween"),
                             QStringLiteral("With --grow, K frames between two levels in "
                                            "which the new branches grow (default 0)."),
                             QStringLiteral("K")};
    QCommandLineOption quality{QStringLiteral("quality"),
                               QStringLiteral("With --grow to webp, lossy at quality N (0 to "
                                              "100) instead of lossless."),
                               QStringLiteral("N")};
    QCommandLineOption jobs{QStringLiteral("jobs"),
                            QStringLiteral("Use N workers: --count draws and writes up to N "
                                           "files at once, a large png or an animation is "
                                           "encoded on N threads (default: the machine's "
                                           "cores). The files are the same whatever N."),
                            QStringLiteral("N")};
    QCommandLineOption pngLevel{QStringLiteral("png-level"),
                                QStringLiteral("png compression: fast, default (a little "
                                               "slower, smaller) or small (several times "
                                               "slower, a few per cent smaller still)."),
                                QStringLiteral("fast|default|small")};
};

// --grow and the options that only go with it.
void readGrowOptions(const QCommandLineParser& parser, const Options& o, int64_t width,
                     int64_t height, RenderJob& job) {
    // Without --grow, the options that depend on it are refused rather than ignored: "--tween 3"
    // alone ends with "--tween goes with --grow". names()[0] is the full name, as these four have
    // no short form.
    if (!parser.isSet(o.grow)) {
        for (const QCommandLineOption* option : {&o.frameMs, &o.holdMs, &o.tween, &o.quality}) {
            if (parser.isSet(*option)) {
                throw UsageError(QStringLiteral("--%1 goes with --grow").arg(option->names()[0]));
            }
        }
        return;
    }
    job.grow.enabled = true;
    // Needs job.output, so makeJob must have filled it in before calling here. A format a still
    // picture may have, such as svg or jpg, can still be refused at this point.
    const std::optional<AnimationFormat> format = animationFormatFor(job.output);
    if (!format) {
        throw UsageError(QStringLiteral("\"%1\": --grow writes gif, webp or png (numbered frames)")
                             .arg(job.output));
    }
    // `width` and `height` are the sizes after --scale, as that is what the encoder would get.
    if (*format == AnimationFormat::Webp && std::max(width, height) > kMaxWebpSide) {
        throw UsageError(QStringLiteral("a %1x%2 animated WebP is too large (at most %3 pixels a "
                                        "side)")
                             .arg(width)
                             .arg(height)
                             .arg(kMaxWebpSide));
    }
    // The timing and tween values are written just when their option is given; otherwise
    // GrowOptions keeps its own defaults.
    if (parser.isSet(o.frameMs)) {
        job.grow.frameMs = parseInt(parser.value(o.frameMs), kMinFrameMs, kMaxFrameMs,
                                    QStringLiteral("--frame-ms"));
    }
    if (parser.isSet(o.holdMs)) {
        job.grow.holdMs =
            parseInt(parser.value(o.holdMs), kMinFrameMs, kMaxHoldMs, QStringLiteral("--hold-ms"));
    }
    if (parser.isSet(o.tween)) {
        job.grow.tween = parseInt(parser.value(o.tween), 0, kMaxTween, QStringLiteral("--tween"));
    }
    if (parser.isSet(o.quality)) {
        // The format decides, not the value: a gif or png animation with --quality is an error
        // even when the number is in range.
        if (*format != AnimationFormat::Webp) {
            throw UsageError(QStringLiteral("--quality is for a webp animation"));
        }
        job.grow.quality = parseInt(parser.value(o.quality), 0, 100, QStringLiteral("--quality"));
    }
}

// Builds the job in an order that matters: the output path comes first because the format checks
// read it, the scaled size next because the side limits need it, and the tree's parameters last.
// The first problem found is thrown and the half-built job is dropped, so the caller gets a whole
// job or none.
RenderJob makeJob(const QCommandLineParser& parser, const Options& o) {
    if (!parser.positionalArguments().isEmpty()) {
        throw UsageError(QStringLiteral("unexpected argument \"%1\"")
                             .arg(parser.positionalArguments().constFirst()));
    }
    RenderJob job;
    // An option given with an empty value, as in -o "", counts as set, so the value is tested as
    // well.
    if (!parser.isSet(o.output) || parser.value(o.output).isEmpty()) {
        throw UsageError(QStringLiteral("no output file: give -o FILE"));
    }
    job.output = parser.value(o.output);

    if (parser.isSet(o.size))
        parseDimensions(QStringLiteral("--size"), parser.value(o.size), 1, job.width, job.height);
    // Zero is allowed here, unlike for --size. A missing option leaves both sides at -1, which
    // passFrame takes as "use the picture's size".
    if (parser.isSet(o.area)) {
        parseDimensions(QStringLiteral("--area"), parser.value(o.area), 0, job.areaWidth,
                        job.areaHeight);
    }
    if (parser.isSet(o.scale)) {
        job.scale = parseInt(parser.value(o.scale), 1, kMaxScale, QStringLiteral("--scale"));
    }
    // 64-bit, because the product of two allowed sides does not fit an int: 32768 x 32768 is 2^30,
    // but sides not yet checked can reach 32768 x 64 each, or 2^42 in all.
    const int64_t w = int64_t(job.width) * job.scale;
    const int64_t h = int64_t(job.height) * job.scale;
    // The side limit alone is not enough. 32768x8192 is exactly 2^28 pixels and passes; 32768x8193
    // has both sides within bounds and is refused for its area.
    if (w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) {
        throw UsageError(QStringLiteral("a %1x%2 picture is too large (at most %3 pixels a side "
                                        "and %4 pixels in all)")
                             .arg(w)
                             .arg(h)
                             .arg(kMaxSide)
                             .arg(kMaxPixels));
    }
    if (parser.isSet(o.background)) job.background = parseBackground(parser.value(o.background));

    // Runs before the still-picture checks, so with --grow a wrong extension gets the message that
    // lists the animation formats. The checks below then apply to an animation too.
    readGrowOptions(parser, o, w, h, job);
    const bool svg = isSvgPath(job.output);
    const std::optional<PictureFormat> format = pictureFormatFor(job.output);
    // After this test `format` holds a value whenever `svg` is false. The tests below dereference
    // it on that ground, so they must stay after this one and keep asking `svg` first.
    if (!svg && !format) {
        throw UsageError(QStringLiteral("\"%1\": the extension names no format this command "
                                        "writes (jpg, jpeg, tif, tiff, gif, png, bmp, webp, svg)")
                             .arg(job.output));
    }
    if (!svg && std::max(w, h) > maxPictureSide(*format)) {
        throw UsageError(QStringLiteral("a %1x%2 picture is too large for %3 (at most %4 pixels "
                                        "a side)")
                             .arg(w)
                             .arg(h)
                             .arg(pictureFormatName(*format))
                             .arg(maxPictureSide(*format)));
    }
    // The top byte is the alpha. The formats named here are the ones that may keep it; any other
    // bitmap format, gif included, is turned down instead of losing the transparency unnoticed.
    if ((job.background >> 24) != 0xFF && !svg && *format != PictureFormat::Png &&
        *format != PictureFormat::Tiff && *format != PictureFormat::Webp) {
        throw UsageError(QStringLiteral("a transparent background needs png, tif, tiff, webp or "
                                        "svg; \"%1\" cannot hold one")
                             .arg(job.output));
    }

    // "--jobs 0" is refused, though 0 is what the field holds without the option, where it stands
    // for the machine's cores.
    if (parser.isSet(o.jobs)) {
        job.jobs = parseInt(parser.value(o.jobs), 1, kMaxJobs, QStringLiteral("--jobs"));
    }
    if (parser.isSet(o.pngLevel)) {
        const std::optional<PngLevel> level = pngLevelFor(parser.value(o.pngLevel));
        if (!level) {
            throw UsageError(QStringLiteral("--png-level must be fast, default or small, not "
                                            "\"%1\"")
                                 .arg(parser.value(o.pngLevel)));
        }
        job.pngLevel = *level;
    }

    // seedGiven is kept apart from the seed because 0 is a seed like any other. It has to be set
    // before the slot is read below, where it makes --seed win over the slot's own seed.
    if (parser.isSet(o.seed)) {
        job.seedGiven = true;
        job.seed = parseSeed(parser.value(o.seed));
    }
    if (parser.isSet(o.count)) {
        // Set for "--count 1" as well: that writes tree-0001.png, while no --count writes
        // tree.png.
        job.numbered = true;
        job.count = parseInt(parser.value(o.count), 1, kMaxCount, QStringLiteral("--count"));
    }

    // The parameters: the defaults, the settings file, a slot or a preset, then --set.
    if (parser.isSet(o.slot) && !parser.isSet(o.settings)) {
        throw UsageError(QStringLiteral("--slot needs the --settings file to read it from"));
    }
    if (parser.isSet(o.slot) && parser.isSet(o.preset)) {
        throw UsageError(QStringLiteral("--slot and --preset both set the tree's shape: give one"));
    }
    if (parser.isSet(o.settings)) {
        const QString path = parser.value(o.settings);
        const QFileInfo info(path);
        // A missing or unreadable file is caught here as bad usage, exit code 2. An exception
        // while the file is being read is no UsageError and ends with exit code 1.
        if (!info.isFile() || !info.isReadable()) {
            throw UsageError(QStringLiteral("cannot read the settings file \"%1\"").arg(path));
        }
        readTreeParams(TIniFile(path), job.params);
        // The window pushes the values into its controls at start-up, and again when it reads
        // a favourite back; its spread slider keeps only thousandths.
        float slider = kStartSliderGR;
        // `slider` lives on to the second call below, so a slot's value is compared with where the
        // file's value left the slider, not with the start position. A spread change from --preset
        // or --set comes later and is not rounded this way.
        job.params.GR = sliderGR(job.params.GR, slider);
        if (parser.isSet(o.slot)) {
            const int n = parseInt(parser.value(o.slot), 1, 10, QStringLiteral("--slot"));
            // Slots count from 1 and the names from 0: "--slot 10" looks at name 9 and reads the
            // section Memory10. A slot without a name counts as empty.
            if (loadSlotNames(path)[size_t(n - 1)].isEmpty()) {
                throw UsageError(
                    QStringLiteral("favourite slot %1 of \"%2\" is empty").arg(n).arg(path));
            }
            // A slot that keeps its tree's seed draws that very tree, unless --seed says else.
            const std::optional<uint64_t> slotSeed =
                loadSlot(path, QStringLiteral("Memory%1").arg(n), job.params);
            // From here on the slot's seed is treated as if given on the command line; with
            // --count it is the seed of the first tree.
            if (slotSeed && !job.seedGiven) {
                job.seedGiven = true;
                job.seed = *slotSeed;
            }
            job.params.GR = sliderGR(job.params.GR, slider);
        }
    }
    if (parser.isSet(o.preset)) {
        const QString p = parser.value(o.preset).trimmed().toUpper();
        // The length is tested first, so p[0] is not touched when the text is empty. Lower case is
        // accepted: "b" becomes "B" and gives preset 1.
        if (p.size() != 1 || p[0] < u'A' || p[0] > u'D') {
            throw UsageError(QStringLiteral("--preset must be A, B, C or D, not \"%1\"")
                                 .arg(parser.value(o.preset)));
        }
        applyPreset(job.params, p[0].unicode() - u'A');
    }
    // values() returns every --set, where value() would give just the last. They are applied in
    // order, so for a repeated key the later one wins.
    for (const QString& assignment : parser.values(o.set)) applySetting(assignment, job.params);
    // Has to stay last: moved up, it would miss values that a slot, a preset or --set brings in
    // afterwards.
    applyBranchCeiling(job.params);
    return job;
}

// The values of a key for --set: what the window's controls allow (the command itself takes
// any value the settings file would).
QString valuesOf(const ParamKey& key) {
    struct Values {
        ParamField field;
        const char* text;
    };
    static const Values table[] = {
        {&TreeParams::TW, "1 to 60: trunk width, pixels"},
        {&TreeParams::TL, "3 to 400: trunk length, pixels"},
        {&TreeParams::BL, "10 to 150: side-branch length, per cent"},
        {&TreeParams::BW, "1 to 150: spread angle, degrees"},
        {&TreeParams::GR, "0.5 to 1.5: change of the spread per level"},
        {&TreeParams::CBL, "10 to 300: centre-branch length, per cent"},
        {&TreeParams::NB, "0 to MaxNumOfBranch: levels (at most 14, 9 three-way)"},
        {&TreeParams::LFOn, "0 or 1: leaves or flowers at the tips"},
        {&TreeParams::LT, "1 green leaves, 2 flowers, 3 autumn leaves"},
        {&TreeParams::BLVar, "0 or 1: length variation"},
        {&TreeParams::BWVar, "0 or 1: spread variation"},
        {&TreeParams::RandDiv, "0 or 1: occasional breaks"},
        {&TreeParams::ND, "1 alternating, 2 two-way, 3 three-way"},
        {&TreeParams::BDir, "0 no bias, 1 upwards, 2 downwards"},
        {&TreeParams::WB, "0 or 1: winding branches"},
        {&TreeParams::MaxNB, "0 to 14: growth limit, levels"},
        {&TreeParams::LeafSize, "at most 20 either sign: leaf radius, pixels"},
        {&TreeParams::DrawRange, "pixels: drawing margin"},
    };
    for (const Values& v : table) {
        if (v.field == key.field) {
            return QString::fromLatin1(v.text);
        }
    }
    return key.kind() == KeyKind::Colour ? QStringLiteral("colour: $AARRGGBB") : QString();
}

// What --help adds after the options: the keys of --set and the exit status.
QString helpEpilogue() {
    QString text = QStringLiteral("\nKeys for --set, with the values the window allows:\n");
    for (ParamSection section :
         {ParamSection::Ramelo, ParamSection::Option, ParamSection::Application}) {
        for (const ParamKey* key : keysOf(section)) {
            const QString name = QString::fromLatin1(key->name) + QStringLiteral("=");
            // The width -22 pads on the right: "TreeWidth=" is filled up to 22 characters, so the
            // descriptions start in one column.
            text += QStringLiteral("  %1 %2\n").arg(name, -22).arg(valuesOf(*key));
        }
    }
    // The numbers repeat the kExit constants of the header by hand; a changed code has to be
    // changed here too.
    text += QStringLiteral(
        "\nExit status:\n"
        "  0    done\n"
        "  1    a render or write failed\n"
        "  2    bad usage\n"
        "  130  stopped by SIGINT or SIGTERM (Ctrl+C): the file being written is dropped\n");
    return text;
}

}  // namespace

// Help and version are answered before makeJob runs, so they work without an output file.
// `parsed.job` is set on the last path alone, when makeJob returns.
ParsedCommand parseRenderCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws a tree with Ramelo's drawing core and writes it to FILE."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const Options o;
    parser.addOptions({o.output, o.settings, o.slot, o.preset, o.set, o.size, o.area, o.scale,
                       o.background, o.seed, o.count, o.grow, o.frameMs, o.holdMs, o.tween,
                       o.quality, o.jobs, o.pngLevel});

    ParsedCommand parsed;
    // parse() reports a failure back, where process() would print the message and end the program
    // itself. An unknown option next to --help therefore gives the error, not the help.
    if (!parser.parse(arguments)) {
        parsed.exitCode = kExitUsage;
        parsed.error = parser.errorText();
        parsed.helpHint = true;
        return parsed;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        parsed.out = parser.helpText() + helpEpilogue();
        return parsed;
    }
    if (parser.isSet(version)) {
        parsed.out = QStringLiteral("%1 %2\n").arg(QLatin1String(kCommandName),
                                                   QLatin1String(RAMELO_VERSION));
        return parsed;
    }
    try {
        parsed.job = makeJob(parser, o);
    } catch (const UsageError& e) {
        parsed.exitCode = kExitUsage;
        parsed.error = QString::fromStdString(e.what());
    } catch (const std::bad_alloc&) {
        parsed.exitCode = kExitFailed;
        parsed.error = QStringLiteral("not enough memory to read the settings");
    } catch (const std::exception& e) {  // a settings file that cannot be read
        parsed.exitCode = kExitFailed;
        parsed.error = QString::fromStdString(e.what());
    }
    return parsed;
}

// The sizes are those at scale 1: the scale is left out because the pass computes its geometry
// unscaled. An area of 0 is a given area and is used; a negative one keeps what forPicture set.
PassFrame passFrame(const RenderJob& job) {
    PassFrame frame = PassFrame::forPicture(job.width, job.height);
    if (job.areaWidth >= 0 && job.areaHeight >= 0) {
        frame.areaWidth = static_cast<float>(job.areaWidth);
        frame.areaHeight = static_cast<float>(job.areaHeight);
    }
    return frame;
}

// From the start position 920, 0.8567 becomes Round(856.7) = 857, moves the slider and returns as
// 0.857. A following 0.8571 also gives 857, finds the slider there already and returns unchanged.
long double sliderGR(long double gr, float& slider) {
    // The slider's range, in thousandths; a value that is not a number puts it at its start.
    constexpr float kLow = 500, kHigh = 1500;
    const float pushed = static_cast<float>(Round(gr * 1000));
    // The test for NaN comes first because std::clamp would hand a NaN straight through: its
    // comparisons with both bounds are false.
    const float v = std::isnan(pushed) ? kLow : std::clamp(pushed, kLow, kHigh);
    // An exact comparison is sound here, as whole numbers of this size are held exactly in a
    // float.
    if (v == slider) return gr;
    slider = v;
    return static_cast<long double>(v) / 1000;
}

// The folder is cut from the path as given, and the dot is looked for in the file name alone, so
// "v1.2/tree" becomes "v1.2/tree-0003". With several dots the last one starts the extension:
// "a.b.png" gives "a.b-0003.png".
QString numberedPath(const QString& path, int index, int count) {
    const QString fileName = QFileInfo(path).fileName();
    const QString folder = path.left(path.size() - fileName.size());
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    const QString extension = dot < 0 ? QString() : fileName.mid(dot);
    // The width comes from the count, not the index, so a run's names are equally long and sort in
    // order: a count of 100000 gives six digits, from tree-000001.png.
    const int digits = std::max<int>(4, int(QString::number(count).size()));
    return folder + stem + QLatin1Char('-') +
           QStringLiteral("%1").arg(index, digits, 10, QLatin1Char('0')) + extension;
}

}  // namespace ramelo::render
