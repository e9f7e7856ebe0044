#pragma once
// Writing out one recorded drawing pass: as a picture or SVG file at a whole-number scale, or
// as an animation of the tree growing. The command-line renderer writes the passes it draws,
// the window the pass on screen; both go through here, so that the same operations give the
// same file.

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

#include "export/PngWriter.h"
#include "export/ReplacingFile.h"
#include "render/GrowRender.h"
#include "tree/DisplayList.h"

namespace ramelo::render {

struct PassOutput {
    uint32_t background = 0xFFFFFFFFu;  // ARGB; alpha 0 for a transparent picture
    int scale = 1;                      // the same tree drawn this many times larger
    PngLevel pngLevel = PngLevel::Default;
    // The threads a large PNG, a GIF's palette work or a lossless WebP's frames are encoded on;
    // 0 for the machine's cores. The file is the same whatever the number.
    int threads = 0;
};

// The picture that `ops` leave on a fresh canvas of `output`'s background, drawn `output.scale`
// times larger, starting from the settings `pass` started from. A null image when it cannot be
// allocated.
QImage drawPassOps(const DisplayList& pass, const std::vector<DrawOp>& ops,
                   const PassOutput& output);

// Writes the whole pass to `path` in the format of its extension (SVG from the operations, any
// other format from the picture). Nothing when written, otherwise why not (OutOfMemory when the
// picture cannot be allocated); nothing half-written is left behind.
[[nodiscard]] SaveResult writePass(const DisplayList& pass, const PassOutput& output,
                                   const QString& path);
// writePass without the commit: the file written whole and synced, waiting for the caller to
// put it in place (a batch writes on several threads and commits in order).
[[nodiscard]] PreparedFile preparePass(const DisplayList& pass, const PassOutput& output,
                                       const QString& path);

// Writes the pass growing to `path`: an animated GIF or WebP, or numbered PNG frames (path
// "grow.png" gives grow-0001.png, ...), one frame per level from the trunk alone up to
// `lastLevel` (with `options.tween` frames between two levels), the last frame the whole pass.
// Frames are drawn one at a time and handed to the encoder at once; `frameDone` is called after
// each. Throws PictureSaveError when a frame cannot be drawn or the file cannot be written; an
// exception from `frameDone` ends the animation with no file written (an old one untouched).
void writeGrowth(const DisplayList& pass, int32_t lastLevel, const GrowOptions& options,
                 const PassOutput& output, const QString& path,
                 const std::function<void()>& frameDone);

}  // namespace ramelo::render
