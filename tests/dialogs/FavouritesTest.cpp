// The favourites dialog and the save-name dialog, driven through the scripted seam against a
// real settings file in a temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include "dialogs/About.h"
#include "dialogs/Favourites.h"
#include "dialogs/Option1.h"
#include "dialogs/SaveData.h"
#include "dialogs/SlotPreview.h"
#include "raster/PainterCanvas.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tree/DisplayList.h"
#include "tree/RandomSource.h"
#include "tree/ScaledCanvas.h"
#include "tree/TreeDrawer.h"
#include "widgets/CornerButton.h"

namespace ramelo::test {
namespace {

// Drives the favourites dialog and the dialog that asks for a slot's name by queuing steps in ui_,
// which are run on the dialogs as they open. A test may first seed the INI file, then hands
// openFavourites a body that clicks buttons; before a click that asks for a name, the body queues
// the step for that second dialog. Results are read back from the form's boxes, from the settings
// file and from what the fake main window recorded. Slots are numbered from 1, while the arrays of
// boxes, buttons and names start at 0, so slot 3 is index 2. The emblem and modal tests stand
// outside the fixture, and the modal one runs a real event loop without the script.
const QString kNoName = QStringLiteral("木に名前をつけてください。");

class FavouritesTest : public ::testing::Test {
  protected:
    // The folder, the path, the window and the seam are built in the order the members are
    // declared, each from the one it needs. Shape 0 is the starting tree, so a test that expects a
    // change has to use another number.
    FavouritesTest()
        : path_(dir_.filePath(QStringLiteral("RAMELO1.ini"))), win_(path_), scoped_(ui_) {
        win_.params_ = unusualShape(0);
    }

    // Opens the favourites dialog, runs `body` in it, then closes it with its Close button
    // (unless `body` closed it already).
    void openFavourites(const std::function<void(TOptionFrm&)>& body) {
        // The step has to be queued before showFavouritesDialog, because that call returns only
        // after the dialog is closed. It holds its own copy of `body`.
        ui_.steps.push_back([body](QDialog& d) {
            auto& form = dynamic_cast<TOptionFrm&>(d);
            body(form);
            // Tests that close the form themselves leave it hidden here, and a second close would
            // blur which way of closing wrote the names.
            if (form.isVisible()) {
                click(form, QStringLiteral("CornerButtonClose"));
            }
        });
        showFavouritesDialog(win_);
        // A step left over means that an expected dialog, favourites or save-name, was not shown,
        // so the checks inside it never ran.
        EXPECT_TRUE(ui_.steps.empty()) << "a scripted dialog never opened";
    }

    // The next save-name dialog: checks its owner, then runs `body`.
    void expectSaveNameDialog(TOptionFrm& owner, const std::function<void(TSaveDataFrm&)>& body) {
        // Call this before the click that opens the dialog. The owner is held by reference and
        // must still exist when the step runs, which holds while the favourites body is running;
        // `body` is copied.
        ui_.steps.push_back([&owner, body](QDialog& d) {
            auto& dialog = dynamic_cast<TSaveDataFrm&>(d);
            EXPECT_EQ(dialog.parentWidget(), &owner);
            body(dialog);
        });
    }

    // Stores the current parameters of the main window into slot n under `name`.
    void store(TOptionFrm& form, int n, const QString& name) {
        // The step is queued first and the click on line with the slot comes after it, since the
        // click opens the dialog and the step has to be waiting. Works only for a non-empty name,
        // as an empty one keeps the dialog open.
        expectSaveNameDialog(form, [name](TSaveDataFrm& d) {
            d.SaveTreeNameEdit->setText(name);
            click(d, QStringLiteral("SaveDataButton"));
        });
        form.ButtonW[size_t(n - 1)]->click();
    }

    // Writes a named slot straight into the settings file.
    void seedSlot(int n, const TreeParams& params, const QString& name) {
        // The tree goes into the slot's own section and the name also into the list of names, so
        // both are written. The list is loaded, changed in one place and saved whole, which keeps
        // the names of the other slots.
        const QString section = TOptionFrm::memoryName(n);
        storeSlot(path_, section, params, name);
        auto names = loadSlotNames(path_);
        names[size_t(n - 1)] = name;
        saveSlotNames(path_, names);
    }

    // The result of loadSlot is not looked at: for a slot that was never stored the caller gets a
    // shape with NB at 0, which the empty-slot test relies on.
    TreeParams slotInFile(int n) {
        TreeParams p;
        loadSlot(path_, TOptionFrm::memoryName(n), p);
        return p;
    }

    // The order of these members matters. path_ is made from dir_, win_ from path_ and scoped_
    // from ui_; in reverse, scoped_ goes before the script it refers to, and the folder is removed
    // last.
    QTemporaryDir dir_;
    QString path_;
    FakeMainWindow win_;
    ScriptedUi ui_;
    ScopedUiSeam scoped_;
};

// Every control at its place, size and text, under its name.
TEST_F(FavouritesTest, ControlsOfBothDialogsSitWhereTheyBelong) {
    struct Expect {
        QString name;
        QRect geometry;  // a zero size: a label sized to its text, only its place is checked
        QString text;
    };
    // Image1 and Panel1 expect no text because the check below reads text only from labels without
    // a picture, buttons, combo boxes and line edits.
    std::vector<Expect> favourites = {
        {"Image1", {16, 8, 33, 33}, {}},
        {"Label12", {64, 16, 0, 0}, productLine() + " - " + makerLine()},
        {"Panel1", {8, 48, 529, 281}, {}},
        {"Label11", {228, 3, 0, 0}, "Tree Name"},
        {"CornerButtonSaveBmp", {8, 336, 161, 22}, "Save to Image File..."},
        {"ComboBox1", {176, 336, 65, 24}, "jpeg"},
        {"CornerButtonClose", {408, 336, 129, 22}, "Close"},
    };
    // The ten rows are 24 pixels apart and the names carry two digits. For n = 3, y is 72, the
    // number label sits at (11, 75) and the buttons are ButtonW03, ButtonR03 and ButtonClear03.
    // Row 10 starts its label at 8 instead of 11 to fit the second digit.
    for (int n = 1; n <= 10; ++n) {
        const QString nn = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        const int y = 24 * n;
        favourites.push_back(
            {"Label" + QString::number(n), {n == 10 ? 8 : 11, y + 3, 0, 0}, QString::number(n)});
        favourites.push_back({"ButtonW" + nn, {32, y, 80, 22}, "Save " + nn});
        favourites.push_back({"ButtonR" + nn, {128, y, 80, 22}, "Read " + nn});
        favourites.push_back({"Edit" + nn, {224, y, 230, 22}, ""});
        favourites.push_back({"ButtonClear" + nn, {467, y, 45, 22}, "Clear"});
    }
    const std::vector<Expect> saveName = {
        {"Label1", {8, 18, 0, 0}, "Tree Name :"},
        {"SaveTreeNameEdit", {96, 16, 369, 22}, ""},
        {"SaveDataButton", {104, 64, 137, 22}, "Save"},
        {"CancelButton", {272, 64, 137, 22}, "Cancel"},
    };
    auto check = [](QDialog& d, const std::vector<Expect>& table) {
        for (const Expect& e : table) {
            SCOPED_TRACE(e.name.toStdString());
            QWidget* w = child<QWidget>(d, e.name);
            // An ASSERT leaves only this lambda, so a missing control ends the check of its table
            // but the test goes on.
            ASSERT_NE(w, nullptr);
            // QRect::isEmpty is true for a width and height of 0. Label sizes depend on the font,
            // so they are not compared.
            if (e.geometry.isEmpty()) {
                EXPECT_EQ(w->pos(), e.geometry.topLeft());
            } else {
                EXPECT_EQ(w->geometry(), e.geometry);
            }
            QString text;
            if (auto* l = qobject_cast<QLabel*>(w); l && l->pixmap().isNull()) text = l->text();
            if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
            if (auto* c = qobject_cast<QComboBox*>(w)) text = c->currentText();
            if (auto* le = qobject_cast<QLineEdit*>(w)) text = le->text();
            EXPECT_EQ(text, e.text);
        }
    };
    auto checkFrame = [](QDialog& d, const QString& caption, QSize size) {
        EXPECT_EQ(d.windowTitle(), caption);
        EXPECT_EQ(d.size(), size);
        // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
        EXPECT_EQ(d.minimumSize(), size);
        EXPECT_EQ(d.maximumSize(), size);
        EXPECT_TRUE(d.isModal());
        const Qt::WindowFlags f = d.windowFlags();
        // With CustomizeWindowHint set, Qt adds no title bar buttons of its own, so the second
        // check can demand that not one flag of the mask is present.
        EXPECT_TRUE(f & Qt::CustomizeWindowHint);
        EXPECT_FALSE(f & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint));
    };
    openFavourites([&](TOptionFrm& form) {
        EXPECT_EQ(form.parentWidget(), &win_.window_);
        checkFrame(form, "Save your favorite trees", {548, 377});
        check(form, favourites);
        // The picture is 32 pixels square, one less each way than the 33 by 33 label that holds
        // it.
        EXPECT_EQ(form.Image1->pixmap().size(), QSize(32, 32));
        auto* combo = form.ComboBox1;
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        // The order counts as well as the entries: jpeg comes first and is the one shown on
        // opening.
        EXPECT_EQ(items, QStringList({"jpeg", "tiff", "gif", "png", "bmp"}));
        for (const char* name : {"CornerButtonSaveBmp", "CornerButtonClose"}) {
            EXPECT_EQ(child<CornerButton>(form, name)->radius(), 11);
        }
        // The boxes only display names; they take neither typing nor focus, so a name is entered
        // through the save-name dialog.
        for (QLineEdit* edit : form.Edit) {
            EXPECT_TRUE(edit->isReadOnly());
            EXPECT_EQ(edit->focusPolicy(), Qt::NoFocus);
        }
        // Cancel ends this dialog, so looking at its layout stores nothing.
        expectSaveNameDialog(form, [&](TSaveDataFrm& d) {
            checkFrame(d, "Ramelo - Save data", {486, 108});
            check(d, saveName);
            EXPECT_EQ(d.focusWidget(), d.SaveTreeNameEdit);
            click(d, "CancelButton");
        });
        form.ButtonW[0]->click();
    });
}

TEST_F(FavouritesTest, StoringIntoAnEmptySlotAsksForANameFirst) {
    openFavourites([&](TOptionFrm& form) {
        expectSaveNameDialog(form, [&](TSaveDataFrm& d) {
            EXPECT_EQ(d.SaveTreeNameEdit->text(), "");
            click(d, "SaveDataButton");
            // Saving with no name gives one message and leaves the dialog open, so the same dialog
            // can then be given a name and saved. The checks up to the next setText prove that the
            // refused attempt wrote nothing.
            EXPECT_EQ(ui_.infos, QStringList{kNoName});
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.SaveTreeNameEdit->text(), "");
            EXPECT_EQ(loadSlotNames(path_)[2], "");
            expectSameShape(slotInFile(3), TreeParams{.NB = 0});  // nothing stored yet

            d.SaveTreeNameEdit->setText("Oak");
            click(d, "SaveDataButton");
            EXPECT_FALSE(d.isVisible());
        });
        form.ButtonW[2]->click();
        EXPECT_EQ(form.Edit[2]->text(), "Oak");
        EXPECT_EQ(win_.TreeName(), "Oak");
        EXPECT_EQ(win_.SaveTreeMemNum(), "Memory3");
        // A confirmed store reaches the file at once, name and tree.
        expectSameShape(slotInFile(3), win_.params_);
        // Checked while the favourites dialog is still open, because closing it writes the names
        // too and would hide a store that had not reached the file. The same check after closing
        // shows that the close does not undo it.
        EXPECT_EQ(loadSlotNames(path_)[2], "Oak");
    });
    EXPECT_EQ(ui_.infos.size(), 1);
    EXPECT_EQ(loadSlotNames(path_)[2], "Oak");
    // Storing reads the main window's parameters but neither pushes nor draws them.
    EXPECT_TRUE(win_.calls.empty());
}

TEST_F(FavouritesTest, StoringOverANamedSlotProposesItsNameAndReplacesItsTree) {
    // The seeded tree is shape 1 and the window holds shape 0, so an old tree left in the file
    // would show in the comparison at the end.
    seedSlot(2, unusualShape(1), "Maple");
    openFavourites([&](TOptionFrm& form) {
        EXPECT_EQ(form.Edit[1]->text(), "Maple");
        expectSaveNameDialog(form, [&](TSaveDataFrm& d) {
            EXPECT_EQ(d.SaveTreeNameEdit->text(), "Maple");
            d.SaveTreeNameEdit->setText("Birch");
            click(d, "SaveDataButton");
        });
        form.ButtonW[1]->click();
        EXPECT_EQ(form.Edit[1]->text(), "Birch");
    });
    expectSameShape(slotInFile(2), win_.params_);
    EXPECT_EQ(loadSlotNames(path_)[1], "Birch");
    EXPECT_TRUE(ui_.infos.isEmpty());
}

TEST_F(FavouritesTest, CancellingTheNameLeavesSlotAndFileAsTheyWere) {
    const std::vector<std::pair<const char*, std::function<void(TSaveDataFrm&)>>> ways = {
        {"Cancel button", [](TSaveDataFrm& d) { click(d, "CancelButton"); }},
        {"Escape key", [](TSaveDataFrm& d) { pressEscape(d); }},
    };
    // The slot is seeded again on each pass, so the second way of cancelling starts from the same
    // file as the first.
    for (const auto& [way, cancel] : ways) {
        SCOPED_TRACE(way);
        const TreeParams old = unusualShape(2);
        seedSlot(2, old, "Maple");
        openFavourites([&](TOptionFrm& form) {
            expectSaveNameDialog(form, [&](TSaveDataFrm& d) {
                d.SaveTreeNameEdit->setText("Something else");
                cancel(d);
            });
            form.ButtonW[1]->click();
            EXPECT_EQ(form.Edit[1]->text(), "Maple");
            // Even after a cancel the window's tree name is the name of the slot that was chosen,
            // not the text typed and dropped.
            EXPECT_EQ(win_.TreeName(), "Maple");
        });
        expectSameShape(slotInFile(2), old);
        EXPECT_EQ(loadSlotNames(path_)[1], "Maple");
    }
}

TEST_F(FavouritesTest, AClearedSlotStaysEmptyAfterReopeningUntilStoredAgain) {
    // A copy, because win_.params_ is given another shape before the second opening.
    const TreeParams first = win_.params_;
    openFavourites([&](TOptionFrm& form) {
        store(form, 4, "Elm");
        click(form, "ButtonClear04");
        EXPECT_EQ(form.Edit[3]->text(), "");
        EXPECT_EQ(loadSlotNames(path_)[3], "Elm");  // the file is untouched until closing
    });
    EXPECT_EQ(loadSlotNames(path_)[3], "");
    expectSameShape(slotInFile(4), first);  // the keys stay in the file

    // The file still holds shape 0 under the cleared slot. With shape 3 in the window, a Read that
    // wrongly loaded the leftover keys would be noticed.
    win_.params_ = unusualShape(3);
    openFavourites([&](TOptionFrm& form) {
        EXPECT_EQ(form.Edit[3]->text(), "");
        click(form, "ButtonR04");
        EXPECT_TRUE(win_.calls.empty());
        expectSameShape(win_.params_, unusualShape(3));
        // Storing again puts the new tree over the leftover keys and gives the slot a name, so it
        // counts as filled once more.
        store(form, 4, "Elm again");
    });
    expectSameShape(slotInFile(4), unusualShape(3));
    EXPECT_EQ(loadSlotNames(path_)[3], "Elm again");
}

TEST_F(FavouritesTest, ClearThenReadDoesNothingAndClearThenStoreProposesNoName) {
    seedSlot(6, unusualShape(1), "Willow");
    openFavourites([&](TOptionFrm& form) {
        // The form is still open, so the file still names this slot Willow. Read and Save must
        // therefore go by the cleared box rather than by the file.
        click(form, "ButtonClear06");
        click(form, "ButtonR06");
        EXPECT_TRUE(win_.calls.empty());
        expectSameShape(win_.params_, unusualShape(0));
        expectSaveNameDialog(form, [](TSaveDataFrm& d) {
            EXPECT_EQ(d.SaveTreeNameEdit->text(), "");
            click(d, "CancelButton");
        });
        click(form, "ButtonW06");
        // Cancelling must not bring the old name back into the box.
        EXPECT_EQ(form.Edit[5]->text(), "");
    });
}

TEST_F(FavouritesTest, ReadingASlotLoadsOnlyTheShapeThenPushesAndDraws) {
    seedSlot(7, unusualShape(5), "Pine");
    TreeParams& p = win_.params_;
    p.MaxNB = 20;
    p.LeafSize = 9;
    p.DrawRange = 1;
    p.TrColor = colourField(0xFF112233);
    p.CLf2dColor = colourField(0x01020304);
    const TreeParams before = p;
    openFavourites([&](TOptionFrm& form) { click(form, "ButtonR07"); });

    TreeParams expected = before;
    expected.copyShapeFrom(unusualShape(5));
    EXPECT_EQ(win_.params_, expected);
    ASSERT_EQ(win_.calls,
              (std::vector<std::string>{"step", "SetController", "Ramelo1", "end of step"}));
    EXPECT_EQ(win_.paramsAtCall[0], expected);  // loaded before the push
    // A slot stored without a seed draws new trees of its kind, as before.
    EXPECT_EQ(win_.holds, (std::vector<std::optional<uint64_t>>{std::nullopt}));
}

TEST_F(FavouritesTest, TwoSlotsWithOneNameKeepTheirOwnTrees) {
    openFavourites([&](TOptionFrm& form) {
        // Each store takes what the window holds at that moment, so the shape is changed between
        // the two. Both reads then have to change the window: after the stores it holds shape 2,
        // Read 1 brings shape 1 and Read 2 brings shape 2 back. A lookup by name would give one
        // tree twice.
        win_.params_ = unusualShape(1);
        store(form, 1, "Twin");
        win_.params_ = unusualShape(2);
        store(form, 2, "Twin");
        click(form, "ButtonR01");
        expectSameShape(win_.params_, unusualShape(1));
        click(form, "ButtonR02");
        expectSameShape(win_.params_, unusualShape(2));
    });
    EXPECT_EQ(loadSlotNames(path_)[0], "Twin");
    EXPECT_EQ(loadSlotNames(path_)[1], "Twin");
}

TEST_F(FavouritesTest, ANameOfBlanksIsANameUntilTheFileTrimsIt) {
    const QString blanks = QStringLiteral("   ");
    openFavourites([&](TOptionFrm& form) {
        win_.params_ = unusualShape(4);
        store(form, 5, blanks);
        EXPECT_TRUE(ui_.infos.isEmpty());
        EXPECT_EQ(form.Edit[4]->text(), blanks);
        win_.params_ = unusualShape(0);
        click(form, "ButtonR05");
        expectSameShape(win_.params_, unusualShape(4));
    });
    EXPECT_EQ(win_.calls,
              (std::vector<std::string>{"step", "SetController", "Ramelo1", "end of step"}));
    openFavourites([&](TOptionFrm& form) { EXPECT_EQ(form.Edit[4]->text(), ""); });
}

TEST_F(FavouritesTest, NamesOfAnyCharactersSurviveTheFile) {
    // The third name holds characters that have a meaning in INI files, such as ; = [ and #, and
    // an emoji that takes two UTF-16 units.
    const QStringList names = {
        QStringLiteral("桜の木　春"),
        QStringLiteral("ｶﾀｶﾅ と ひらがな、漢字。"),
        QStringLiteral("Tree #1; a=b [x] 🌳 Ünïcødé"),
    };
    openFavourites([&](TOptionFrm& form) {
        for (int i = 0; i < names.size(); ++i) {
            store(form, i + 1, names[i]);
        }
    });
    openFavourites([&](TOptionFrm& form) {
        for (int i = 0; i < names.size(); ++i) {
            EXPECT_EQ(form.Edit[size_t(i)]->text(), names[i]);
        }
        // All three slots were stored with shape 0, so shape 9 in the window makes the Read
        // visible.
        win_.params_ = unusualShape(9);
        click(form, "ButtonR01");
        expectSameShape(win_.params_, unusualShape(0));
    });
}

TEST_F(FavouritesTest, TheNamesAreWrittenHoweverTheDialogCloses) {
    const std::vector<std::pair<const char*, std::function<void(TOptionFrm&)>>> ways = {
        {"Close button", [](TOptionFrm& f) { click(f, "CornerButtonClose"); }},
        {"Escape key", [](TOptionFrm& f) { pressEscape(f); }},
        {"window closed", [](TOptionFrm& f) { f.close(); }},
        {"hidden", [](TOptionFrm& f) { f.hide(); }},
    };
    for (const auto& [way, closeIt] : ways) {
        SCOPED_TRACE(way);
        // Without a fresh name on each pass, the second way of closing would find the name already
        // empty and prove nothing.
        seedSlot(1, unusualShape(1), "Ash");
        openFavourites([&](TOptionFrm& form) {
            click(form, "ButtonClear01");
            closeIt(form);
            EXPECT_FALSE(form.isVisible());
        });
        EXPECT_EQ(loadSlotNames(path_)[0], "");
    }
    EXPECT_TRUE(ui_.errors.isEmpty());
}

// Two open copies of the program, each with its favourites dialog open: each close writes
// only the names changed in that opening, so neither wipes what the other stored or cleared.
TEST_F(FavouritesTest, TwoOpenCopiesKeepEachOtherNames) {
    seedSlot(1, unusualShape(1), "Ash");
    seedSlot(2, unusualShape(1), "Old");
    seedSlot(4, unusualShape(1), "Pine");
    openFavourites([&](TOptionFrm& a) {
        FakeMainWindow other(path_);
        other.params_ = unusualShape(5);
        {
            TOptionFrm b(other);
            store(b, 2, "B-tree");
            store(b, 4, "B-pine");
            click(b, "ButtonClear01");
            b.done(QDialog::Rejected);
        }
        EXPECT_EQ(loadSlotNames(path_)[0], "");
        // Copy A still shows the names of its own opening and changes slots 3 and 4 only.
        EXPECT_EQ(a.Edit[1]->text(), "Old");
        win_.params_ = unusualShape(6);
        store(a, 3, "A-tree");
        click(a, "ButtonClear04");
    });
    const auto names = loadSlotNames(path_);
    EXPECT_EQ(names[0], "");        // cleared in B, untouched in A
    EXPECT_EQ(names[1], "B-tree");  // stored in B, shown stale in A
    EXPECT_EQ(names[2], "A-tree");
    EXPECT_EQ(names[3], "");  // cleared in A after B's store: the later change wins
    expectSameShape(slotInFile(2), unusualShape(5));
    expectSameShape(slotInFile(3), unusualShape(6));
    EXPECT_TRUE(ui_.errors.isEmpty());
}

// A store writes its name at once; when another copy stores the same slot later, the first
// copy's close leaves that slot's name with its tree.
TEST_F(FavouritesTest, AStoredNameIsNotWrittenAgainOverALaterStoreOfAnotherCopy) {
    openFavourites([&](TOptionFrm& a) {
        store(a, 5, "A-oak");
        FakeMainWindow other(path_);
        other.params_ = unusualShape(7);
        TOptionFrm b(other);
        store(b, 5, "B-oak");
        b.done(QDialog::Rejected);
    });
    EXPECT_EQ(loadSlotNames(path_)[4], "B-oak");
    expectSameShape(slotInFile(5), unusualShape(7));
}

// Closing without a change writes nothing over the file, yet a slot that has no name key yet
// gets an empty one, as before.
TEST_F(FavouritesTest, AnUnchangedOpeningOnlyAddsMissingNames) {
    seedSlot(1, unusualShape(1), "Ash");
    {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("[Memory7]\r\nTreeWidth=33\r\n");
    }
    openFavourites([&](TOptionFrm&) {
        // Another copy names slot 9 meanwhile; it has no key in the file this copy loaded.
        storeSlot(path_, TOptionFrm::memoryName(9), unusualShape(2), "Other's");
    });
    const auto names = loadSlotNames(path_);
    EXPECT_EQ(names[0], "Ash");
    EXPECT_EQ(names[8], "Other's");
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        const TIniFile ini(path_);
        EXPECT_EQ(ini.ReadString(TOptionFrm::memoryName(n), "Memo", "no key"), n == 1   ? "Ash"
                                                                               : n == 9 ? "Other's"
                                                                                        : "");
    }
}

// The tree of `params` and `seed` as the window's pass draws it at full size, its operations
// then replayed smaller: the very tree a preview must show.
QImage fullPassScaled(const TreeParams& params, uint64_t seed, double scale) {
    RecordingCanvas full;
    SeededRandom random(seed);
    drawTree(params, PassFrame::forPicture(796, 402), full, random);
    PainterCanvas canvas;
    ScaledCanvas scaled(canvas, scale);
    full.replay(scaled);
    return canvas.image().copy();
}

// Resting the pointer on a stored slot's row shows its tree, with its own seed where it keeps
// one; an empty row shows none; nothing is written and the main window is left alone.
TEST_F(FavouritesTest, HoveringAStoredRowShowsItsVeryTree) {
    storeSlot(path_, TOptionFrm::memoryName(2), unusualShape(2), "Seeded", 1234567u);
    storeSlot(path_, TOptionFrm::memoryName(3), unusualShape(1), "Unseeded");
    TreeParams slot2 = win_.params_;  // the window's colours and leaves, the slot's shape
    loadSlot(path_, TOptionFrm::memoryName(2), slot2);
    const double scale = 240.0 / 796.0;
    const QByteArray fileBefore = [&] {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QStringList filesBefore = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);

    openFavourites([&](TOptionFrm& form) {
        SlotPreview* preview = form.findChild<SlotPreview*>("SlotPreview");
        ASSERT_NE(preview, nullptr);
        auto over = [&](int row) {  // over the row's name field
            QTest::mouseMove(form.Edit[size_t(row - 1)], QPoint(20, 10));
            return preview->isVisible() ? preview->image() : QImage();
        };

        const QImage seeded = over(2);
        ASSERT_FALSE(seeded.isNull());
        EXPECT_EQ(seeded.size(), QSize(240, 122));
        EXPECT_EQ(seeded, fullPassScaled(slot2, 1234567u, scale));
        EXPECT_NE(seeded, fullPassScaled(slot2, 7654321u, scale));  // the seed tells trees apart

        const QImage unseeded = over(3);
        ASSERT_FALSE(unseeded.isNull());
        EXPECT_NE(unseeded, seeded);
        EXPECT_TRUE(over(1).isNull());                    // an empty slot
        QTest::mouseMove(form.ButtonR[1], QPoint(5, 5));  // the row's other controls count too
        EXPECT_TRUE(preview->isVisible());
        EXPECT_EQ(over(3), unseeded);  // one tree for the unseeded slot all through the opening
        QTest::mouseMove(&form, QPoint(300, 20));  // off the rows, above the panel
        EXPECT_FALSE(preview->isVisible());

        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), fileBefore);
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
        EXPECT_TRUE(win_.calls.empty());
        EXPECT_TRUE(win_.holds.empty());

        // A store or a clear in this opening shows at once.
        win_.params_ = unusualShape(3);
        win_.shownSeed_ = 99;
        store(form, 4, "New");
        EXPECT_EQ(over(4), fullPassScaled(win_.params_, 99, scale));
        click(form, "ButtonClear02");
        EXPECT_TRUE(over(2).isNull());
    });
}

TEST_F(FavouritesTest, ARefusedWriteIsShownAndTheDialogsCarryOn) {
    // A settings file whose folder is a plain file: every write is refused.
    QFile blocker(dir_.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Only the window gets the blocked path; path_ stays as it was, so the fixture's own file is
    // not involved.
    win_.path_ = dir_.filePath(QStringLiteral("blocker/RAMELO1.ini"));
    openFavourites([&](TOptionFrm& form) {
        expectSaveNameDialog(form, [&](TSaveDataFrm& d) {
            d.SaveTreeNameEdit->setText("Cedar");
            click(d, "SaveDataButton");
            // The first error comes from the refused store, the second from writing the names on
            // closing, which makes two at the end of the test.
            EXPECT_EQ(ui_.errors.size(), 1);
            EXPECT_TRUE(d.isVisible());  // the save-name dialog stays open
            click(d, "CancelButton");
        });
        click(form, "ButtonW01");
        EXPECT_EQ(form.Edit[0]->text(), "");
        // The refused name must not reach the box or the window, as if the store had succeeded.
        EXPECT_EQ(win_.TreeName(), "");
    });
    // The names could not be written either: shown, and the favourites dialog closed anyway.
    EXPECT_EQ(ui_.errors.size(), 2);
}

TEST_F(FavouritesTest, TheEmblemOpensTheAboutBox) {
    EXPECT_TRUE(aboutText().startsWith(QStringLiteral(
        "\u3000\u3000\u3000木を描くソフト Ramelo for Windows\u3000\u3000\u3000\r\n")));
    // The second line names the maker and gives the version the build was made as.
    EXPECT_EQ(aboutText().split(QStringLiteral("\r\n")).value(1),
              makerLine() + QStringLiteral(" – version ") + programVersion());
    EXPECT_FALSE(makerLine().isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+$"))
                    .match(programVersion())
                    .hasMatch());
    openFavourites([&](TOptionFrm& form) {
        const QPointF at(10, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, form.Image1->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, form.Image1->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form.Image1, &press);
        QApplication::sendEvent(form.Image1, &release);
        EXPECT_EQ(ui_.infos, QStringList{aboutText()});
    });
}

// The emblem comes from the SVG that the installed icons are made from, at any size.
TEST(Emblem, DrawnFromTheIconSvgAtEverySize) {
    for (int side : {32, 256}) {
        const QImage image = emblemImage(side).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(side, side));
        const auto at = [&](double x, double y) {  // in the emblem's 32-unit square
            return QColor::fromRgba(image.pixel(int(x * side / 32), int(y * side / 32)));
        };
        EXPECT_EQ(at(0.5, 31.5).alpha(), 0) << side;                 // a corner: transparent
        EXPECT_EQ(at(16, 8).rgb(), QColor(0x44BB44).rgb()) << side;  // the crown
        EXPECT_EQ(at(5, 13).rgb(), QColor(0x229933).rgb()) << side;
        EXPECT_EQ(at(16, 27).rgb(), QColor(0x54300E).rgb()) << side;  // the trunk
    }
    EXPECT_EQ(emblemPixmap().size(), QSize(32, 32));
    const QList<QSize> sizes = emblemIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(256, 256)));
}

// The real modal loop: the main window still repaints while the dialog is open, and the Close
// button ends the loop with the names written.
TEST(FavouritesModal, TheMainWindowRepaintsBehindTheOpenDialog) {
    QTemporaryDir dir;
    FakeMainWindow win(dir.filePath(QStringLiteral("RAMELO1.ini")));
    win.window_.resize(300, 200);
    win.window_.show();
    // Lets the window's first paints happen before the count is taken.
    QCoreApplication::processEvents();

    QTimer safety;  // never leaves a modal window hanging should a step fail
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    safety.start(10000);

    // -1 means the timer step never ran, which the check for at least 0 reports.
    int before = -1;
    int during = -1;
    // Set before the dialog opens, since the opening call blocks. It fires once events are
    // handled, notes the count and asks for a repaint; 100 ms later the inner step reads the count
    // again.
    QTimer::singleShot(0, [&] {
        before = win.window_.paints;
        win.window_.update();
        QTimer::singleShot(100, [&] {
            during = win.window_.paints;
            auto* form = qobject_cast<TOptionFrm*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves only this lambda, with the dialog possibly still open; the
            // safety timer then ends the loop.
            ASSERT_NE(form, nullptr);
            click(*form, QStringLiteral("ButtonClear01"));
            click(*form, QStringLiteral("CornerButtonClose"));
        });
    });
    storeSlot(win.settingsPath(), QStringLiteral("Memory1"), win.params_, QStringLiteral("Fir"));
    showFavouritesDialog(win);
    EXPECT_GE(before, 0);
    EXPECT_GT(during, before);
    // A single-shot timer is inactive once it has fired, so still being active proves that the
    // Close button ended the loop.
    EXPECT_TRUE(safety.isActive()) << "the dialog had to be closed by force";
    EXPECT_EQ(loadSlotNames(win.settingsPath())[0], "");
}

}  // namespace
}  // namespace ramelo::test
