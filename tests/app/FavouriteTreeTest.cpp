// A favourite keeps its tree: the seed of the tree on screen goes into the slot, and reading
// the slot back, through the real window and dialogs, shows that very tree again; the
// command-line renderer draws it too.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include "dialogs/Option1.h"
#include "dialogs/SaveData.h"
#include "settings/Settings.h"
#include "tests/app/AppFixture.h"
#include "tests/dialogs/DialogTestSupport.h"

namespace ramelo::test {
namespace {

class FavouriteTree : public AppTest {
  protected:
    // Opens the favourites dialog from the window's button, runs `body` in it, closes it.
    void inFavourites(TForm1& w, const std::function<void(TOptionFrm&)>& body) {
        scripted_.steps.push_back([body](QDialog& d) {
            auto& form = dynamic_cast<TOptionFrm&>(d);
            body(form);
            if (form.isVisible()) click(form, QStringLiteral("CornerButtonClose"));
        });
        w.CornerButtonOption->click();
        EXPECT_TRUE(scripted_.steps.empty()) << "the favourites dialog never opened";
    }

    void store(TForm1& w, int n, const QString& name) {
        inFavourites(w, [&](TOptionFrm& form) {
            scripted_.steps.push_back([name](QDialog& d) {
                auto& save = dynamic_cast<TSaveDataFrm&>(d);
                save.SaveTreeNameEdit->setText(name);
                click(save, QStringLiteral("SaveDataButton"));
            });
            form.ButtonW[size_t(n - 1)]->click();
        });
    }

    void read(TForm1& w, int n) {
        inFavourites(w, [n](TOptionFrm& form) { form.ButtonR[size_t(n - 1)]->click(); });
    }

    // Repaints the shown window (a paint runs a pass of its own) and returns the picture.
    static QImage repainted(TForm1& w) {
        w.repaint();
        QApplication::processEvents();
        return w.picture().copy();
    }

    ScriptedUi scripted_;
    ScopedUiSeam scopedScripted_{scripted_};
};

TEST_F(FavouriteTree, StoredTreeComesBackPixelForPixelAfterRedraws) {
    TForm1 w(iniPath());
    showExposed(w);
    w.Button2->click();  // "B": leaves, both variations, three-way: every pass differs
    w.CheckBoxWB->click();
    repainted(w);
    const uint64_t likedSeed = w.shownSeed();
    const long double presetGR = w.P.GR;
    store(w, 1, QStringLiteral("お気に入り"));
    // "B"'s spread factor is finer than the file's fifteen digits: the window takes the value
    // the slot gives back and keeps drawing the same tree with it.
    EXPECT_NE(w.P.GR, presetGR);
    EXPECT_EQ(w.P.GR, static_cast<long double>(static_cast<double>(presetGR)));
    EXPECT_EQ(w.heldSeed(), likedSeed);
    const QImage liked = repainted(w);
    EXPECT_EQ(w.shownSeed(), likedSeed);

    w.CornerButtonRedraw->click();
    const QImage other = repainted(w);
    EXPECT_NE(other, liked);
    w.CornerButtonRedraw->click();
    EXPECT_NE(repainted(w), liked);

    read(w, 1);
    EXPECT_EQ(w.picture(), liked);
    EXPECT_EQ(w.heldSeed(), likedSeed);
    // The paints that follow keep the tree.
    EXPECT_EQ(repainted(w), liked);
    EXPECT_EQ(repainted(w), liked);

    // Another slot, a change or the redraw button ends it: every pass draws a new tree again.
    w.CornerButtonRedraw->click();
    EXPECT_EQ(w.heldSeed(), std::nullopt);
    EXPECT_NE(repainted(w), liked);
    read(w, 1);
    EXPECT_EQ(w.picture(), liked);
    w.CheckBoxLFOn->click();
    EXPECT_EQ(w.heldSeed(), std::nullopt);
    w.CheckBoxLFOn->click();
    EXPECT_NE(repainted(w), liked);
}

TEST_F(FavouriteTree, ReducingAtNoLevelsChangesNothingAndKeepsTheTree) {
    writeIni("[Memory3]\nMemo=bare\nNumOfBranch=0\nSeed=77\n");
    TForm1 w(iniPath());
    read(w, 3);
    ASSERT_EQ(w.P.NB, 0);
    w.CornerButtonBack->click();  // does nothing at all
    EXPECT_EQ(w.heldSeed(), 77u);
}

TEST_F(FavouriteTree, SlotWithoutSeedReadsAsBefore) {
    // A slot as the Windows program writes it: no Seed key.
    writeIni(
        "[Memory2]\nMemo=old tree\nTreeWidth=25\nTreeLength=140\nBranchLength=80\n"
        "BranchWidth=40\nGRate=0.9\nCenterBranchLength=110\nLeaf=1\nTypeOfLeaf=1\n"
        "BranchLengthVar=1\nBranchWidthVar=1\nRandomTree=0\nWindingBranch=0\n"
        "NumberOfDivision=2\nBranchDirection=0\nNumOfBranch=8\n");
    TForm1 w(iniPath());
    showExposed(w);
    read(w, 2);
    EXPECT_EQ(w.P.TW, 25);
    EXPECT_EQ(w.P.NB, 8);
    EXPECT_EQ(w.heldSeed(), std::nullopt);
    const QImage first = w.picture().copy();
    EXPECT_NE(repainted(w), first);  // a new tree of the stored kind at every pass

    // Reading a seedless slot also ends the tree that a slot with a seed held.
    store(w, 4, QStringLiteral("seeded"));
    read(w, 4);
    ASSERT_TRUE(w.heldSeed().has_value());
    read(w, 2);
    EXPECT_EQ(w.heldSeed(), std::nullopt);
}

TEST_F(FavouriteTree, RendererDrawsTheStoredTreeAsTheWindowExportsIt) {
    TForm1 w(iniPath());
    showExposed(w);
    w.Button1->click();  // "A": both variations
    w.CheckBoxRD->click();
    const QString exported = dir_.filePath(QStringLiteral("window.png"));
    store(w, 5, QStringLiteral("to render"));
    read(w, 5);
    inFavourites(w, [&](TOptionFrm& form) {
        scripted_.saveAnswers.push_back(exported);
        form.CornerButtonSaveBmp->click();
    });
    ASSERT_TRUE(scripted_.errors.isEmpty()) << scripted_.errors.join(u'\n').toStdString();

    const QString rendered = dir_.filePath(QStringLiteral("render.png"));
    QProcess render;
    render.start(QStringLiteral(RAMELO_RENDER_EXE),
                 {QStringLiteral("--settings"), iniPath(), QStringLiteral("--slot"),
                  QStringLiteral("5"), QStringLiteral("-o"), rendered});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    // The slot's seed is the tree: no clock seed is taken (or printed).
    EXPECT_FALSE(render.readAllStandardError().contains("seed"));

    const QImage fromWindow(exported);
    const QImage fromRenderer(rendered);
    ASSERT_FALSE(fromWindow.isNull());
    EXPECT_EQ(fromRenderer.convertToFormat(fromWindow.format()), fromWindow);

    // An explicit --seed wins over the slot's.
    render.start(
        QStringLiteral(RAMELO_RENDER_EXE),
        {QStringLiteral("--settings"), iniPath(), QStringLiteral("--slot"), QStringLiteral("5"),
         QStringLiteral("--seed"), QStringLiteral("1"), QStringLiteral("-o"), rendered});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0);
    EXPECT_NE(QImage(rendered).convertToFormat(fromWindow.format()), fromWindow);
}

TEST_F(FavouriteTree, RendererDrawsTheWindowsTreeWithItsSliderAndCulledAgainstItsArea) {
    // A favourite whose spread change is finer than the slider's thousandths, and whose
    // downward branches hang below the picture into the area the window culls them against.
    writeIni(
        "[Memory1]\nMemo=hanging\nTreeLength=200\nBranchLength=100\nBranchWidth=100\n"
        "GRate=0.86475\nNumOfBranch=11\nBranchDirection=2\nSeed=26\n");
    TForm1 w(iniPath());
    showExposed(w);
    read(w, 1);
    // The window's slider took 865 thousandths.
    EXPECT_EQ(w.P.GR, 865.0L / 1000);
    const QImage window = w.picture().convertToFormat(QImage::Format_ARGB32);
    const QSize area = w.Image1->size();
    ASSERT_NE(area, window.size());  // the picture area reaches beyond the picture

    const auto render = [&](QStringList extra) {
        const QString out = dir_.filePath(QStringLiteral("render.png"));
        QFile::remove(out);
        QProcess p;
        p.start(QStringLiteral(RAMELO_RENDER_EXE),
                QStringList{QStringLiteral("--settings"), iniPath(), QStringLiteral("--slot"),
                            QStringLiteral("1"), QStringLiteral("--size"),
                            QStringLiteral("%1x%2").arg(window.width()).arg(window.height()),
                            QStringLiteral("-o"), out} +
                    extra);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QImage(out).convertToFormat(QImage::Format_ARGB32);
    };
    const QStringList asWindow{QStringLiteral("--area"),
                               QStringLiteral("%1x%2").arg(area.width()).arg(area.height())};
    EXPECT_EQ(render(asWindow), window);
    // Culled against the picture alone, or with the slot's spread change as it stands, the
    // tree is another.
    EXPECT_NE(render({}), window);
    EXPECT_NE(
        render(asWindow + QStringList{QStringLiteral("--set"), QStringLiteral("GRate=0.86475")}),
        window);
}

}  // namespace
}  // namespace ramelo::test
