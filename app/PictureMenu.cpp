/*
 * Takes the window's picture out of the program: to the clipboard, into a drag, into files of
 * several kinds, or as a command line that draws it again. popUp runs the chosen entry under
 * guarded, and the saves ask for a path first and stop when none comes back. Copying and dragging
 * share mimeData, while the scaled, transparent and growing saves work from the window's display
 * list instead of its bitmap. For the command line, renderArguments turns the settings keys into
 * words through valueText, and renderCommandLine quotes them with shellWord.
 */
#include "app/PictureMenu.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QIODevice>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>
#include <QWidget>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "dialogs/ExportErrors.h"
#include "dialogs/MainWindowLink.h"
#include "dialogs/PictureExport.h"
#include "dialogs/UiSeam.h"
#include "export/AnimationFile.h"
#include "export/PictureFile.h"
#include "export/SvgWriter.h"
#include "render/Growth.h"
#include "render/PassOutput.h"
#include "settings/SettingsKeys.h"

namespace ramelo {

namespace {

// Joins several lambdas into one overload set, so that std::visit in valueText picks the lambda by
// the type of the field pointer.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// A real number as ramelo-render's --set reads it whatever the locale's decimal separator: the
// shortest digits that read back as the same double, with a power of ten ("87E-2" for 0.87).
QString realText(long double value) {
    if (!std::isfinite(static_cast<double>(value))) {
        return QStringLiteral("0");  // no value the window's controls can reach
    }
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value),
                                         std::chars_format::scientific);
    if (ec != std::errc()) return QStringLiteral("0");
    // The digits lose their point and the exponent is lowered to match: "8.7e-01" gives 87 and -1
    // - 1 = -2, so "87E-2"; 120 is "1.2e+02" and becomes "12E1".
    const std::string_view text(buf, size_t(end - buf));  // "-8.7e-01"
    const size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c == '-' || (c >= '0' && c <= '9')) digits += c;
    }
    int exponent = 0;
    // from_chars accepts a minus sign but no plus, so a plus is stepped over.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(),
                    exponent);
    const size_t significant = digits.size() - (digits[0] == '-' ? 1 : 0);
    exponent -= int(significant) - 1;
    QString out = QString::fromLatin1(digits.data(), qsizetype(digits.size()));
    if (exponent != 0) out += QStringLiteral("E%1").arg(exponent);
    return out;
}

// Writes one parameter in the form its type calls for: integers in decimal, flags as 1 or 0, real
// numbers through realText.
QString valueText(const TreeParams& params, const ParamKey& key) {
    return std::visit(Overloaded{
                          [&](int32_t TreeParams::*f) { return QString::number(params.*f); },
                          [&](bool TreeParams::*f) { return QString::number(params.*f ? 1 : 0); },
                          [&](long double TreeParams::*f) { return realText(params.*f); },
                          [&](int64_t TreeParams::*f) {
                              // Only the low 32 bits are written, padded to eight digits: 255
                              // gives 0x000000FF. The prefix stays outside toUpper, which would
                              // turn its x into X.
                              return QStringLiteral("0x") +
                                     QStringLiteral("%1")
                                         .arg(uint32_t(params.*f), 8, 16, QLatin1Char('0'))
                                         .toUpper();
                          },
                      },
                      key.field);
}

// Leaves a word alone when it holds nothing but the listed characters; an empty word does not
// match and comes out as a pair of quotes. Inside single quotes a quote cannot be escaped, so each
// one closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
QString shellWord(const QString& word) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./=:@%+,-]+$"));
    if (plain.match(word).hasMatch()) return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Stops a long save from its progress callback.
struct Cancelled {};

// Passes an encoder's writes on to the file, reports each to `progress` (which keeps its dialog
// going) and fails every write once the user has cancelled.
class ProgressDevice : public QIODevice {
  public:
    // Unbuffered, so that the encoder's writes reach writeData as they are made and a cancel takes
    // effect at the next one. The file and the progress are held by reference and must outlive the
    // device.
    ProgressDevice(QIODevice& file, Progress& progress) : file_(file), progress_(progress) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return file_.isSequential(); }
    // Both positions move together: the base class keeps its own, and writeData writes at the
    // file's.
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && file_.seek(pos); }
    qint64 size() const override { return file_.size(); }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        if (progress_.cancelled()) {
            setErrorString(QStringLiteral("cancelled"));
            return -1;
        }
        const qint64 written = file_.write(data, len);
        // The count starts at 2 with the first write, because saveScaled has already reported 1
        // for the drawing.
        progress_.setDone(++writes_ + 1);
        return written;
    }

  private:
    QIODevice& file_;
    Progress& progress_;
    int writes_ = 0;
};

QString mimeSvg() {
    return QStringLiteral("image/svg+xml");
}

}  // namespace

QStringList renderArguments(const TreeParams& params, uint64_t seed, const PassFrame& frame,
                            const QString& output) {
    QStringList words{QStringLiteral("ramelo-render")};
    for (ParamSection section :
         {ParamSection::Ramelo, ParamSection::Option, ParamSection::Application}) {
        for (const ParamKey* key : keysOf(section)) {
            words << QStringLiteral("--set")
                  << QString::fromLatin1(key->name) + QLatin1Char('=') + valueText(params, *key);
        }
    }
    const auto size = [](long long w, long long h) {
        return QStringLiteral("%1x%2").arg(w).arg(h);
    };
    words << QStringLiteral("--seed") << QString::number(seed);
    words << QStringLiteral("--size") << size(frame.pictureWidth(), frame.pictureHeight());
    const long long areaWidth = static_cast<long long>(frame.areaWidth);
    const long long areaHeight = static_cast<long long>(frame.areaHeight);
    // The area is compared after its fraction is cut off, so a difference of less than a pixel
    // adds no --area.
    if (areaWidth != frame.pictureWidth() || areaHeight != frame.pictureHeight()) {
        words << QStringLiteral("--area") << size(areaWidth, areaHeight);
    }
    words << QStringLiteral("-o") << output;
    return words;
}

QString renderCommandLine(const TreeParams& params, uint64_t seed, const PassFrame& frame,
                          const QString& output) {
    QStringList words = renderArguments(params, seed, frame, output);
    // Quoting comes only here; renderArguments returns the bare words, for a caller that needs no
    // shell.
    for (QString& word : words) word = shellWord(word);
    return words.join(QLatin1Char(' '));
}

// Sets only the names the save dialogs first offer. The window must outlive this object, and
// lastFrame is kept as a callback so that copyCommandLine gets the frame current at that moment.
PictureMenu::PictureMenu(MainWindowLink& window, std::function<PassFrame()> lastFrame)
    : window_(window), lastFrame_(std::move(lastFrame)) {
    pictureDialog_.DefaultExt = QStringLiteral("png");
    pictureDialog_.FileName = QStringLiteral("MyTree01.png");
    // Slot 0 is 2x and slot 1 is 4x, the order saveScaled relies on.
    for (int i = 0; i < 2; ++i) {
        scaledDialog_[i].DefaultExt = QStringLiteral("png");
        scaledDialog_[i].FileName = QStringLiteral("MyTree01@%1x.png").arg(i == 0 ? 2 : 4);
    }
    transparentDialog_.DefaultExt = QStringLiteral("png");
    transparentDialog_.FileName = QStringLiteral("MyTree01-transparent.png");
    growthDialog_.DefaultExt = QStringLiteral("gif");
    growthDialog_.FileName = QStringLiteral("MyTree01-growing.gif");
}

// Destroying dragFolder_ removes the temporary folder together with the PNG that drag() put there,
// so a drop target can read that file only while this object lives.
PictureMenu::~PictureMenu() = default;

QWidget* PictureMenu::parent() const {
    return window_.widget();
}

QString PictureMenu::ask(SaveDialog& dialog) {
    return dialog.Execute(parent()) ? dialog.FileName : QString();
}

// The caller gets a new object without a parent and has to hand it on; copyPicture gives it to the
// clipboard, which takes ownership. The SVG is left out when the writer returns nothing, and the
// image is still offered.
QMimeData* PictureMenu::mimeData(const QString& file) const {
    auto* data = new QMimeData;
    const QImage& picture = window_.picture();
    data->setImageData(picture);
    const DisplayList& pass = window_.lastPass();
    const QByteArray svg = svgDocument(pass.ops, SvgStyle::startOf(pass));
    if (!svg.isEmpty()) data->setData(mimeSvg(), svg);
    if (!file.isEmpty()) data->setUrls({QUrl::fromLocalFile(file)});
    return data;
}

void PictureMenu::copyPicture() {
    QGuiApplication::clipboard()->setMimeData(mimeData());
}

void PictureMenu::savePicture() {
    const QString path = ask(pictureDialog_);
    if (!path.isEmpty()) exportShownPicture(window_, path, parent());
}

void PictureMenu::saveScaled(int scale) {
    const QString path = ask(scaledDialog_[scale == 4 ? 1 : 0]);
    if (path.isEmpty()) return;
    // The pass as it stands now: the window repaints while the progress dialog is up.
    const DisplayList pass = window_.lastPass();
    const render::PassOutput output{0xFFFFFFFFu, scale};
    std::optional<SaveFailure> failure;
    // An SVG path goes straight to writePass, without a progress dialog.
    if (isSvgPath(path)) {
        failure = render::writePass(pass, output, path);
    } else {
        // Drawn, then encoded through a device that keeps the dialog going and fails the write
        // once the user cancels: the file is then discarded whole (an old one stays).
        const std::unique_ptr<Progress> progress =
            ui().progress(parent(), tr("Saving the picture at %1x…").arg(scale), 0);
        const QImage image = render::drawPassOps(pass, pass.ops, output);
        progress->setDone(1);
        // A cancel during the drawing ends here, before savePicture is called.
        if (progress->cancelled()) return;
        // A null image leaves nothing to encode, so writePass takes the pass and its result is the
        // one reported. The ramelo:: qualifier is needed because the plain name finds this class's
        // own savePicture.
        failure = image.isNull() ? render::writePass(pass, output, path)
                                 : ramelo::savePicture(
                                       image, path, encodePicture, [&progress](QIODevice& file) {
                                           return std::make_unique<ProgressDevice>(file, *progress);
                                       });
        // After a cancel the failure comes from ProgressDevice refusing the write, so no error box
        // is shown for it.
        if (progress->cancelled()) return;
    }
    if (failure) ui().error(parent(), exportErrorText(*failure));
}

void PictureMenu::saveTransparent() {
    const QString path = ask(transparentDialog_);
    if (path.isEmpty()) return;
    const std::optional<PictureFormat> format = pictureFormatFor(path);
    // A path with no known format compares unequal to all three and is refused too, before
    // anything is written.
    if (!isSvgPath(path) && format != PictureFormat::Png && format != PictureFormat::Tiff &&
        format != PictureFormat::Webp) {
        ui().error(parent(), tr("A transparent background needs a PNG, TIFF, WebP or SVG file: "
                                "\"%1\" cannot hold one.")
                                 .arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (const SaveResult failure =
            render::writePass(window_.lastPass(), render::PassOutput{0, 1}, path)) {
        ui().error(parent(), exportErrorText(*failure));
    }
}

void PictureMenu::saveGrowth() {
    const QString path = ask(growthDialog_);
    if (path.isEmpty()) return;
    // As in saveTransparent, an unknown ending gives no format and is refused.
    const std::optional<AnimationFormat> format = animationFormatFor(path);
    if (format != AnimationFormat::Gif && format != AnimationFormat::Webp) {
        ui().error(parent(), tr("A growth animation is a GIF or WebP file, not \"%1\".")
                                 .arg(QDir::toNativeSeparators(path)));
        return;
    }
    // The pass is copied and the level count read before the progress dialog opens, so both belong
    // to the same tree even if the window draws another meanwhile.
    const DisplayList pass = window_.lastPass();
    const int32_t levels = window_.params().NB;
    // The same options give the dialog its frame count and the writer its frames, which keeps the
    // total and the steps in agreement.
    const render::GrowOptions options;
    const std::unique_ptr<Progress> progress = ui().progress(
        parent(), tr("Saving the growth animation…"), Growth::frameCount(levels, options.tween));
    int done = 0;
    try {
        render::writeGrowth(pass, levels, options, render::PassOutput{}, path, [&] {
            progress->setDone(++done);
            // The callback has no return value to stop with, so a throw carries the cancel out
            // through writeGrowth. Exceptions other than the two caught below pass on to the
            // caller, which is guarded when popUp started the save.
            if (progress->cancelled()) throw Cancelled{};
        });
    } catch (const Cancelled&) {
        // Nothing was written, and a file of that name is as it was.
    } catch (const PictureSaveError& e) {
        ui().error(parent(), exportErrorText(e.failure()));
    }
}

// The seed is written in decimal, the same form renderArguments gives after --seed.
void PictureMenu::copySeed() {
    QGuiApplication::clipboard()->setText(QString::number(window_.shownSeed()));
}

void PictureMenu::copyCommandLine() {
    QGuiApplication::clipboard()->setText(renderCommandLine(
        window_.params(), window_.shownSeed(), lastFrame_(), QStringLiteral("tree.png")));
}

void PictureMenu::popUp(const QPoint& at) {
    QMenu menu(parent());
    menu.setObjectName(QStringLiteral("PictureMenu"));
    // Pairs each action with its work; separators are added to the menu alone and have no entry
    // here.
    std::vector<std::pair<QAction*, std::function<void()>>> entries;
    const auto add = [&](const QString& text, std::function<void()> run) {
        entries.emplace_back(menu.addAction(text), std::move(run));
    };
    add(tr("Copy picture"), [this] { copyPicture(); });
    menu.addSeparator();
    add(tr("Save picture…"), [this] { savePicture(); });
    add(tr("Save at 2x…"), [this] { saveScaled(2); });
    add(tr("Save at 4x…"), [this] { saveScaled(4); });
    add(tr("Save with a transparent background…"), [this] { saveTransparent(); });
    add(tr("Save growth animation…"), [this] { saveGrowth(); });
    menu.addSeparator();
    add(tr("Copy seed"), [this] { copySeed(); });
    add(tr("Copy as command line"), [this] { copyCommandLine(); });
    QAction* chosen = ui().popUp(menu, at);
    // The chosen action is matched by pointer, so a null or unlisted one runs nothing. The work
    // starts after the menu call has returned, and guarded shows an error box if it throws.
    for (const auto& [action, run] : entries) {
        if (action == chosen) guarded(parent(), run);
    }
}

void PictureMenu::drag() {
    // The folder is made at the first drag and reused, so later drags write to the same file name;
    // a folder that could not be created is tried again.
    if (!dragFolder_ || !dragFolder_->isValid()) {
        dragFolder_ = std::make_unique<QTemporaryDir>();
    }
    const QString file = dragFolder_->filePath(QStringLiteral("MyTree01.png"));
    // The file has to exist before the drag begins, because the drop gets only its URL; when the
    // save fails there is no drag.
    if (const SaveResult failure = ramelo::savePicture(window_.picture(), file)) {
        ui().error(parent(), exportErrorText(*failure));
        return;
    }
    const QImage& picture = window_.picture();
    // The drag image fits a 128 by 128 box with its proportions kept: a picture of 800 by 400 is
    // shown as 128 by 64.
    ui().drag(parent(), mimeData(file),
              picture.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace ramelo
