// The picture beyond the panel: its menu, the clipboard, a drag out, the window's shortcuts,
// and the command line that draws the picture again with ramelo-render.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QUrl>
#include <deque>

#include "app/PictureMenu.h"
#include "export/SvgWriter.h"
#include "tests/app/AppFixture.h"

namespace ramelo::test {
namespace {

// Answers the modal windows of the picture's actions: the menu chooses the entry named in
// `choose`, each file-save dialog takes the next answer, a progress dialog is cancelled once
// `cancelAt` steps are done, and a drag is kept to be looked at.
class MenuUi : public RecordingUi {
  public:
    // Returns the entry whose text equals `choose`, character for character, so the names in the
    // tests carry the same "…" as the menu. Only the menu's direct entries are searched. An
    // unmatched name fails the test here, where the cause is plain, and not later through a
    // missing file.
    QAction* popUp(QMenu& menu, const QPoint&) override {
        menus.push_back(menu.objectName());
        for (QAction* action : menu.actions()) {
            if (action->text() == choose) return action;
        }
        if (!choose.isEmpty()) ADD_FAILURE() << "no entry " << choose.toStdString();
        return nullptr;
    }
    // Notes each question as "name|extension" before looking for an answer, so a dialog that is
    // then cancelled is recorded too. `asked` is not cleared between saves: the second dialog of a
    // test is at index 1.
    std::optional<QString> saveFileName(QWidget*, const QString& fileName,
                                        const QString& defaultExt) override {
        asked.push_back(fileName + QLatin1Char('|') + defaultExt);
        // With no answer left the dialog counts as cancelled, the same as a std::nullopt put in
        // the queue. The check also keeps front() from being called on an empty queue.
        if (answers.empty()) return std::nullopt;
        const std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Reports into the MenuUi that made it, so it must not outlive it. The step to cancel at is
    // copied when the dialog is made; changing `cancelAt` affects only later dialogs.
    class CancelAt : public Progress {
      public:
        CancelAt(MenuUi& ui, int at) : ui_(ui), at_(at) {}
        void setDone(int done) override {
            done_ = done;
            ui_.progressSteps.push_back(done);
        }
        // Zero means never cancel. Without the first condition a dialog with `at_` 0 would be
        // cancelled before any step, as 0 >= 0 holds.
        bool cancelled() override { return at_ > 0 && done_ >= at_; }

      private:
        MenuUi& ui_;
        int at_;
        int done_ = 0;
    };
    // Records the announced number of steps, which the growth test compares with the steps really
    // reported.
    std::unique_ptr<Progress> progress(QWidget*, const QString&, int steps) override {
        progressTotals.push_back(steps);
        return std::make_unique<CancelAt>(*this, cancelAt);
    }
    // Takes ownership of `data` and frees that of an earlier drag. It returns at once with no drag
    // loop, so a test can go on sending mouse events and then read what was dragged.
    void drag(QWidget*, QMimeData* data, const QImage& icon) override {
        dragged.reset(data);
        dragIcon = icon;
    }

    QString choose;
    std::deque<std::optional<QString>> answers;
    QStringList asked;
    QStringList menus;
    // Step at which progress dialogs report a cancel; 0 lets them run to the end. It stays set
    // until the test changes it.
    int cancelAt = 0;
    std::vector<int> progressTotals;
    std::vector<int> progressSteps;
    std::unique_ptr<QMimeData> dragged;
    QImage dragIcon;
};

// A frame whose sides and title bar take exactly what the picture leaves of the window: the
// picture area is the picture's own size, 796 x 402 in an 800 x 600 window.
class ExactFrameForm : public TForm1 {
  public:
    using TForm1::TForm1;

  protected:
    // The margins are zero until the window is visible, so a test that needs the exact area calls
    // showExposed() first. The sides take 2 + 2 of 800 and leave 796; top and bottom take 25 + 4
    // of 600, and of the remaining 571 rows the picture has 402.
    QMargins frameMargins() const override {
        return isVisible() ? QMargins(2, 25, 2, 4) : QMargins();
    }
};

// Puts `ui` in place of the real windows for each test, and offers two ways to the same picture:
// run() goes through the menu, while render() runs the separate program. Most comparisons set the
// results of the two side by side.
class PictureMenuTest : public AppTest {
  protected:
    // Runs the menu's entry `text` on window `w`.
    void run(TForm1& w, const QString& text) {
        ui.choose = text;
        w.pictureMenu().popUp(QPoint());
        // Cleared so that a menu opened later by an event does not choose this entry again.
        ui.choose.clear();
    }

    // Runs ramelo-render with `words` (without the program's name) in the test's folder.
    QString render(const QStringList& words) {
        QProcess process;
        // Output names given as plain file names land in the folder that file() points into.
        process.setWorkingDirectory(dir_.path());
        process.start(QStringLiteral(RAMELO_RENDER_EXE), words);
        EXPECT_TRUE(process.waitForFinished(60000));
        // The message is built only when the check fails, so on success the error output is still
        // unread and the next line returns it.
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromLocal8Bit(process.readAllStandardError());
    }

    // The window's own command for its picture with `extra` options, writing `output`.
    QStringList commandFor(TForm1& w, const QString& output, const QStringList& extra = {}) {
        // The list begins with the program's name, which QProcess takes separately; left in, it
        // would be passed as an argument. The words are made from the window's state at the time
        // of the call, so the window must not be redrawn between a save and the command it is
        // compared with.
        QStringList words = renderArguments(w.P, w.shownSeed(), w.lastFrame(), output);
        words.removeFirst();
        return words + extra;
    }

    // Brings images to one pixel format before they are compared: QImage treats images of
    // different formats as unequal even where they look alike. A file that cannot be read gives a
    // null image, and two null images are equal, so a check of the size or of a pixel is worth
    // keeping beside a comparison of two files.
    static QImage asArgb(const QString& path) {
        return QImage(path).convertToFormat(QImage::Format_ARGB32);
    }

    QString file(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // Declared before `scopedMenu_`, so it is destroyed after it and outlives the seam that refers
    // to it.
    MenuUi ui;
    ScopedUiSeam scopedMenu_{ui};
};

TEST_F(PictureMenuTest, CommandLineRunInAShellWritesTheWindowsPictureExactly) {
    // Every random option, leaves and application settings of the file's own: all of it must
    // reach the command.
    writeIni(
        "[Application]\r\nTreeColor=$FF123456\r\nLeafSize=5\r\nDrawRange=9\r\n"
        "[Option]\r\nRandomTree=1\r\nWindingBranch=1\r\nLeaf=1\r\nTypeOfLeaf=2\r\n");
    // The settings are read from the file at construction, so it has to be written before this
    // line.
    ExactFrameForm w(iniPath());
    showExposed(w);
    w.CornerButtonRedraw->click();
    // The absence of --area checked below depends on this: the option is left out only where the
    // area equals the picture's size.
    ASSERT_EQ(w.Image1->size(), QSize(796, 402));
    run(w, QStringLiteral("Copy as command line"));
    const QString line = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(line.startsWith(QStringLiteral("ramelo-render --set TreeWidth=20 ")));
    // The spaces around the expected words are part of the check: they show that the value ends
    // there. The colour changes its notation from the file's $FF123456 to 0xFF123456, and 87E-2 is
    // 0.87 written without a decimal point.
    EXPECT_TRUE(line.contains(QStringLiteral(" --set TreeColor=0xFF123456 ")));
    EXPECT_TRUE(line.contains(QStringLiteral(" --set GRate=87E-2 ")));
    EXPECT_TRUE(line.contains(QStringLiteral(" --seed %1 ").arg(w.shownSeed())));
    EXPECT_TRUE(line.endsWith(QStringLiteral(" --size 796x402 -o tree.png")));
    EXPECT_FALSE(line.contains(QStringLiteral("--area"))) << "the area is the picture's size";

    QProcess shell;
    shell.setWorkingDirectory(dir_.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The line names the program without a path, so its folder goes first in PATH; the rest of
    // PATH is kept behind it.
    env.insert(QStringLiteral("PATH"), QFileInfo(QStringLiteral(RAMELO_RENDER_EXE)).path() +
                                           QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    shell.setProcessEnvironment(env);
    // The whole line is one argument of `sh -c`, so the shell itself splits and unquotes it, as it
    // would for a user who pastes it.
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), line});
    ASSERT_TRUE(shell.waitForFinished(60000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    EXPECT_EQ(asArgb(file("tree.png")), w.picture().convertToFormat(QImage::Format_ARGB32));
}

TEST_F(PictureMenuTest, CommandLineGivesTheCullingAreaWhereItIsNotThePicturesSize) {
    FramedForm w(iniPath());  // 16 x 39 of frame: the area is 784 x 392, the picture 796 x 402
    showExposed(w);
    const QStringList words =
        renderArguments(w.P, w.shownSeed(), w.lastFrame(), QStringLiteral("x.png"));
    // The program's name is still at index 0 here, so an option that is present has an index above
    // 0, and a missing one gives -1. The value is the word after the option.
    const qsizetype size = words.indexOf(QStringLiteral("--size"));
    const qsizetype area = words.indexOf(QStringLiteral("--area"));
    ASSERT_GT(size, 0);
    ASSERT_GT(area, 0);
    EXPECT_EQ(words.value(size + 1), QStringLiteral("796x402"));
    EXPECT_EQ(words.value(area + 1),
              QStringLiteral("%1x%2").arg(w.Image1->width()).arg(w.Image1->height()));
    EXPECT_EQ(words.value(area + 1), QStringLiteral("784x392"));
}

TEST_F(PictureMenuTest, ScaledAndTransparentSavesAreTheRenderersOfTheSameTree) {
    ExactFrameForm w(iniPath());
    showExposed(w);
    w.Button4->click();  // "D": winding, translucent leaves
    // The answers are used up in the order of the four runs below, and the transparent save runs
    // twice to cover both a pixel format and SVG.
    ui.answers = {file("x2.png"), file("x4.webp"), file("clear.tif"), file("clear.svg")};
    run(w, QStringLiteral("Save at 2x…"));
    run(w, QStringLiteral("Save at 4x…"));
    run(w, QStringLiteral("Save with a transparent background…"));
    run(w, QStringLiteral("Save with a transparent background…"));
    ASSERT_TRUE(ui.errors.empty()) << ui.errors.front().toStdString();
    EXPECT_TRUE(ui.asked.value(0).endsWith(QStringLiteral("MyTree01@2x.png|png")))
        << ui.asked.value(0).toStdString();

    render(
        commandFor(w, QStringLiteral("r2.png"), {QStringLiteral("--scale"), QStringLiteral("2")}));
    render(
        commandFor(w, QStringLiteral("r4.webp"), {QStringLiteral("--scale"), QStringLiteral("4")}));
    const QStringList clear{QStringLiteral("--background"), QStringLiteral("transparent")};
    render(commandFor(w, QStringLiteral("rc.tif"), clear));
    render(commandFor(w, QStringLiteral("rc.svg"), clear));
    const QImage x2 = asArgb(file("x2.png"));
    // Twice 796 x 402; the 4x save below is 3184 x 1608.
    EXPECT_EQ(x2.size(), QSize(1592, 804));
    EXPECT_EQ(x2, asArgb(file("r2.png")));
    EXPECT_EQ(asArgb(file("x4.webp")).size(), QSize(3184, 1608));
    EXPECT_EQ(asArgb(file("x4.webp")), asArgb(file("r4.webp")));
    const QImage transparent = asArgb(file("clear.tif"));
    // A corner with no tree in it must have alpha 0. Without this the comparison on the next line
    // would also pass if both programs had painted a background.
    EXPECT_EQ(qAlpha(transparent.pixel(0, 0)), 0);
    EXPECT_EQ(transparent, asArgb(file("rc.tif")));
    QFile a(file("clear.svg")), b(file("rc.svg"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

// Each run takes one answer, so the errors come in the order of the names: the JPEG for
// transparency, then PNG and BMP for the animation.
TEST_F(PictureMenuTest, AFormatThatCannotHoldTheSaveIsRefusedAndWritesNothing) {
    TForm1 w(iniPath());
    ui.answers = {file("clear.jpg"), file("grow.png"), file("grow.bmp")};
    run(w, QStringLiteral("Save with a transparent background…"));
    run(w, QStringLiteral("Save growth animation…"));
    run(w, QStringLiteral("Save growth animation…"));
    ASSERT_EQ(ui.errors.size(), 3u);
    EXPECT_TRUE(ui.errors[0].contains(QStringLiteral("PNG, TIFF, WebP or SVG")));
    EXPECT_TRUE(ui.errors[1].contains(QStringLiteral("GIF or WebP")));
    // "grow-0001.png" is in the list so that an animation written as numbered PNG files would be
    // noticed too.
    for (const char* name : {"clear.jpg", "grow.png", "grow-0001.png", "grow.bmp"}) {
        EXPECT_FALSE(QFile::exists(file(name))) << name;
    }
}

TEST_F(PictureMenuTest, GrowthAnimationIsTheRenderersAndACancelLeavesNothingWritten) {
    ExactFrameForm w(iniPath());
    showExposed(w);
    w.Button3->click();  // "C": twelve levels, flowers
    ui.answers = {file("grow.gif")};
    run(w, QStringLiteral("Save growth animation…"));
    ASSERT_TRUE(ui.errors.empty()) << ui.errors.front().toStdString();
    EXPECT_TRUE(ui.asked.value(0).endsWith(QStringLiteral("MyTree01-growing.gif|gif")))
        << ui.asked.value(0).toStdString();
    // Twelve levels give 13 frames, one more than the levels; the dialog announces 13 steps, gets
    // 13 reports, and the file holds 13 images.
    EXPECT_EQ(ui.progressTotals, std::vector<int>{13});
    EXPECT_EQ(ui.progressSteps.size(), 13u);
    render(commandFor(w, QStringLiteral("r.gif"), {QStringLiteral("--grow")}));
    QFile mine(file("grow.gif")), theirs(file("r.gif"));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly));
    const QByteArray bytes = mine.readAll();
    EXPECT_EQ(bytes, theirs.readAll());
    QImageReader reader(file("grow.gif"));
    EXPECT_EQ(reader.imageCount(), 13);

    // Cancelled after three frames: the old file stays as it was, and nothing else is left.
    const QStringList before = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    // The same name as before, so the cancelled save is aimed at a file that already exists.
    ui.answers = {file("grow.gif")};
    ui.cancelAt = 3;
    // The 13 steps of the finished save are still in the list and would spoil the comparison
    // below.
    ui.progressSteps.clear();
    run(w, QStringLiteral("Save growth animation…"));
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(ui.progressSteps, (std::vector<int>{1, 2, 3}));
    // Opened anew because a handle kept from before could still show the old contents after the
    // file had been replaced by another of the same name.
    mine.close();
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), bytes);
    // Hidden files are listed as well, so a temporary file left behind under a dotted name would
    // make the lists differ.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), before);

    // A larger picture cancelled once it is drawn, or while it is being written, is not
    // written either, and no error is shown.
    for (const int at : {1, 3}) {
        SCOPED_TRACE(at);
        // Filled again in each round, as the round before has used up its answer.
        ui.answers = {file("x4.png")};
        ui.cancelAt = at;
        ui.progressSteps.clear();
        run(w, QStringLiteral("Save at 4x…"));
        // No step may be reported after the cancel: with `at` 3 the reports stop at the third.
        EXPECT_EQ(ui.progressSteps.size(), size_t(at));
        EXPECT_FALSE(QFile::exists(file("x4.png")));
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), before);
        EXPECT_TRUE(ui.errors.empty());
    }
}

TEST_F(PictureMenuTest, ClipboardAndDragCarryThePictureAndItsSvg) {
    TForm1 w(iniPath());
    showExposed(w);
    w.Button2->click();
    const QImage picture = w.picture().convertToFormat(QImage::Format_ARGB32);
    // The expected SVG is built from the drawing operations of the window's last pass. Nothing
    // below redraws the window, so the clipboard and the drag must both give these same bytes.
    const QByteArray svg = svgDocument(w.lastPass().ops, SvgStyle::startOf(w.lastPass()));

    w.activateWindow();
    // Shortcuts reach only an active window, and activation may come later than the request for
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(qvariant_cast<QImage>(copied->imageData()).convertToFormat(QImage::Format_ARGB32),
              picture);
    EXPECT_EQ(copied->data(QStringLiteral("image/svg+xml")), svg);

    // This replaces the clipboard's contents, so `copied` must not be used from here on.
    run(w, QStringLiteral("Copy seed"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::number(w.shownSeed()));

    // A press on the picture and a move of the drag distance: a drag of a PNG file.
    const QPoint at(100, 100);
    QTest::mousePress(w.Image1, Qt::LeftButton, Qt::NoModifier, at);
    // One pixel beyond the drag distance, so the move counts as a drag and not as a shaky click.
    QTest::mouseMove(w.Image1, at + QPoint(QApplication::startDragDistance() + 1, 0));
    QTest::mouseRelease(w.Image1, Qt::LeftButton, Qt::NoModifier,
                        at + QPoint(QApplication::startDragDistance() + 1, 0));
    ASSERT_NE(ui.dragged, nullptr);
    ASSERT_EQ(ui.dragged->urls().size(), 1);
    // The drag carries the path of a file on disk, which is read while the window and the dragged
    // data still exist.
    const QString dropped = ui.dragged->urls().front().toLocalFile();
    EXPECT_TRUE(dropped.endsWith(QStringLiteral(".png")));
    EXPECT_EQ(QImageReader(dropped).format(), "png");
    EXPECT_EQ(asArgb(dropped), picture);
    EXPECT_EQ(ui.dragged->data(QStringLiteral("image/svg+xml")), svg);
    EXPECT_FALSE(ui.dragIcon.isNull());
}

TEST_F(PictureMenuTest, TheMenuOpensOnThePictureAndFromTheKeyboardOnly) {
    TForm1 w(iniPath());
    showExposed(w);
    // Sends the event straight to the widget and returns after it has been handled, so `ui.menus`
    // can be checked at once. The reason matters: the panel gets no menu from the mouse, while a
    // button on it does from the keyboard.
    const auto contextMenu = [&](QWidget* target, QContextMenuEvent::Reason reason) {
        const QPoint at(10, 10);
        QContextMenuEvent event(reason, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
    };
    contextMenu(w.Image1, QContextMenuEvent::Mouse);
    EXPECT_EQ(ui.menus, QStringList{QStringLiteral("PictureMenu")});
    contextMenu(w.Panel2, QContextMenuEvent::Mouse);  // the panel has no menu of its own
    EXPECT_EQ(ui.menus.size(), 1);
    contextMenu(w.CornerButtonDraw, QContextMenuEvent::Keyboard);  // the Menu key
    EXPECT_EQ(ui.menus.size(), 2);
}

TEST_F(PictureMenuTest, ShortcutsSaveAndCloseWithTheExitSaveAndF1ShowsTheAboutBox) {
    // Held by pointer because the loop below replaces the window for each key.
    auto w = std::make_unique<TForm1>(iniPath());
    showExposed(*w);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ui.answers = {file("shortcut")};  // no extension: the dialog's PNG
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(ui.asked.value(0).endsWith(QStringLiteral("MyTree01.png|png")))
        << ui.asked.value(0).toStdString();
    EXPECT_EQ(asArgb(file("shortcut.png")), w->picture().convertToFormat(QImage::Format_ARGB32));
    // The next save proposes the file just written.
    ui.answers = {std::nullopt};
    // The cancelled dialog still records its proposal, which is all this step needs.
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ui.asked.value(1), file("shortcut.png") + QStringLiteral("|png"));

    QTest::keyClick(w.get(), Qt::Key_F1);
    ASSERT_EQ(ui.infos.size(), 1u);
    EXPECT_TRUE(ui.infos[0].contains(QStringLiteral("Ramelo for Windows")));

    for (const Qt::Key key : {Qt::Key_Q, Qt::Key_W}) {
        // Without the removal, the TreeWidth=44 saved by Ctrl+Q would still be in the file, and
        // the check for Ctrl+W would pass even if that key saved nothing.
        QFile::remove(iniPath());
        w = std::make_unique<TForm1>(iniPath());
        showExposed(*w);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        // Set directly in the parameters and different from the default, so it can get into the
        // file only when the window saves them.
        w->P.TW = 44;
        QTest::keyClick(w.get(), key, Qt::ControlModifier);
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(readIni().contains("TreeWidth=44")) << readIni().toStdString();
    }
}

}  // namespace
}  // namespace ramelo::test
