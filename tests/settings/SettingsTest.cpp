// The six operations on the settings file, the key table they share, the ceiling of the level
// counts, and where the file is kept.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <functional>

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

namespace ramelo {
namespace {

// Runs the settings operations on a real RAMELO1.ini in a temporary folder, then compares the
// file's bytes or the loaded fields with expected values. The fixture gives a test its own folder
// and fixes the default locale, which decides the decimal separator that exitSave writes. A
// typical test puts text or saves parameters, loads them into an object that holds other values,
// and checks that the load overwrote them. A hook set on TIniFile outlives the save it was meant
// for, so the tests that set one clear it again. The key table and the choice of folder are tested
// without the fixture, on folders the tests build themselves.
class SettingsTest : public ::testing::Test {
  protected:
    // Real values follow the program's locale; the tests fix it whatever the machine's is.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    QTemporaryDir dir_;
    // Members are initialised in the order they are declared, so dir_ must stay above path_, whose
    // initialiser calls it.
    QString path_ = dir_.filePath(QStringLiteral("RAMELO1.ini"));

    // Replaces the whole file, since WriteOnly truncates. The bytes reach the disk when f is
    // destroyed at the end. A failed ASSERT_TRUE leaves this helper but not the test that called
    // it, which then runs on with the old file.
    void put(const QByteArray& bytes) {
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing file and an empty one both come back as an empty array, so a test that must tell
    // them apart asks QFile::exists.
    QByteArray contents() const {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Lists the section headers in file order, so a comparison also shows where new sections were
    // put. It decodes as UTF-8 and so does not suit a file that a save has turned into UTF-16LE.
    QStringList sectionLines() const {
        QStringList out;
        for (const QString& line : QString::fromUtf8(contents()).split(u'\n')) {
            if (line.startsWith(u'[')) out << line;
        }
        return out;
    }
};

// A parameter set that differs from the defaults in every shape field.
TreeParams unusualShape() {
    TreeParams p;
    p.TW = 33;
    p.TL = 250;
    p.BL = 120;
    p.BW = 80;
    // 0.92 has no exact binary form, so the long double changes when it is stored and read as a
    // double. Tests that compare a loaded shape therefore narrow GR in the expected value first.
    p.GR = 0.92L;
    p.CBL = 40;
    // Nine is the ceiling for three divisions and lies below the 14 that applies to the ND of 1
    // set here, so a load returns it unclamped.
    p.NB = 9;
    p.LFOn = true;
    p.LT = 3;
    p.BLVar = false;
    p.BWVar = false;
    p.RandDiv = true;
    p.WB = true;
    p.ND = 1;
    p.BDir = 2;
    return p;
}

TEST_F(SettingsTest, NoFileGivesTheDefaultsAndTheFirstCloseWritesThreeSections) {
    // The values differ from the defaults on purpose: a load that skipped a field because the file
    // is missing would leave 1, 2, 3 or 4 behind.
    WindowPlacement placement{1, 2, 3, 4};
    TreeParams params = unusualShape();
    // MaxNB and TrColor are application settings, not shape fields, so unusualShape leaves them
    // alone. Changing them here shows that a load resets them too.
    params.MaxNB = 1;
    params.TrColor = 0;
    startupLoad(path_, placement, params);
    EXPECT_EQ(placement, (WindowPlacement{5, 5, 800, 600}));
    TreeParams expected;
    expected.GR = 0.87;  // the default as the file's reader gives it: a double
    EXPECT_EQ(params, expected);
    // Pins the default itself as a number. The comparison above would still pass if the default in
    // TreeParams changed, because both sides would change together.
    EXPECT_EQ(params.TrColor, -11259890);
    // Loading must not create the file; the first save does that.
    EXPECT_FALSE(QFile::exists(path_));

    exitSave(path_, placement, params);
    // The whole text is compared, so the order of sections and keys is fixed as well as the
    // values. No Application section appears, though the parameters hold application settings.
    EXPECT_EQ(QString::fromUtf8(contents()),
              QStringLiteral("[Window]\nLeft=5\nTop=5\nWidth=800\nHeight=600\n"
                             "[Ramelo]\nTreeWidth=20\nTreeLength=135\nBranchLength=75\n"
                             "BranchWidth=36\nGRate=0.87\nCenterBranchLength=100\nNumOfBranch=5\n"
                             "[Option]\nLeaf=0\nTypeOfLeaf=1\nBranchLengthVar=1\nBranchWidthVar=1\n"
                             "RandomTree=0\nNumberOfDivision=2\nBranchDirection=0\n"
                             "WindingBranch=0\n"));
}

TEST_F(SettingsTest, ExitSaveAndStartupLoadKeepTheShapeAndPlacement) {
    const TreeParams saved = unusualShape();
    // The negative Left stands for a window that reaches past the left edge of the screen; its
    // sign must survive the round trip.
    exitSave(path_, WindowPlacement{-20, 30, 1024, 700}, saved);
    // The long double is written with as many digits as a double can be trusted for, so the text
    // is 0.92 and not a longer tail.
    EXPECT_TRUE(contents().contains("\nGRate=0.92\n"));

    WindowPlacement placement;
    TreeParams loaded;
    startupLoad(path_, placement, loaded);
    EXPECT_EQ(placement, (WindowPlacement{-20, 30, 1024, 700}));
    TreeParams expected = saved;
    expected.GR = static_cast<double>(saved.GR);  // stored rounded to double
    EXPECT_EQ(loaded, expected);
}

TEST_F(SettingsTest, RealsAreWrittenInTheProgramsLocaleAndReadInAnyOther) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TreeParams saved;
    // 1.25 and 0.5 are exact in binary, so this test can compare them directly without narrowing
    // to double first.
    saved.GR = 1.25L;
    exitSave(path_, WindowPlacement{}, saved);
    EXPECT_TRUE(contents().contains("\nGRate=1,25\n"));
    TreeParams loaded;
    WindowPlacement placement;
    startupLoad(path_, placement, loaded);
    EXPECT_EQ(loaded.GR, 1.25L);

    // The same file read under a point, and one written under a point read under a comma.
    QLocale::setDefault(QLocale::c());
    // Clears the 1.25 left by the load before; otherwise a read that failed and kept the old value
    // would pass.
    loaded = TreeParams();
    startupLoad(path_, placement, loaded);
    EXPECT_EQ(loaded.GR, 1.25L);
    saved.GR = 0.5L;
    exitSave(path_, WindowPlacement{}, saved);
    EXPECT_TRUE(contents().contains("\nGRate=0.5\n"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // No reset is needed here: loaded still holds 1.25, so finding 0.5 proves that the point was
    // understood under a comma locale.
    startupLoad(path_, placement, loaded);
    EXPECT_EQ(loaded.GR, 0.5L);
    QLocale::setDefault(QLocale::c());
}

TEST_F(SettingsTest, ApplicationSettingsAreReadButNeverWritten) {
    const QByteArray app =
        "[Application]\n"
        "MaxNumOfBranch=14\nLeafSize=6\nTreeColor=-1\nTreeColorParam=clRed\n"
        "LeafColor=nonsense\nCenterLeafColor=\nFlowerColor=-11259890\nDrawRange=40\n";
    put(app);
    WindowPlacement placement;
    TreeParams params;
    startupLoad(path_, placement, params);
    EXPECT_EQ(params.MaxNB, 14);
    EXPECT_EQ(params.LeafSize, 6);
    // The text -1 has all 32 bits set, which as ARGB is FFFFFFFF: full alpha and full red, green
    // and blue.
    EXPECT_EQ(argbOf(params.TrColor), 0xFFFFFFFFu);   // opaque white
    EXPECT_EQ(params.ChgColor, 0xFF);                 // a fully transparent blue
    EXPECT_EQ(params.LfColor, TreeParams{}.LfColor);  // not a colour: the default
    // A key with an empty value counts as no colour, just like the unreadable text one key before
    // it.
    EXPECT_EQ(params.CLfColor, TreeParams{}.CLfColor);
    EXPECT_EQ(params.FlColor, TreeParams{}.TrColor);
    EXPECT_EQ(params.DrawRange, 40);

    // These changes in memory must not reach the file. If exitSave wrote application settings, the
    // original bytes checked below would differ.
    params.MaxNB = 3;
    params.TrColor = 0;
    exitSave(path_, placement, params);
    // The Application section must still stand byte for byte at the head of the file, with the
    // three written sections added after it.
    EXPECT_TRUE(contents().startsWith(app));
    EXPECT_EQ(sectionLines(),
              (QStringList{QStringLiteral("[Application]"), QStringLiteral("[Window]"),
                           QStringLiteral("[Ramelo]"), QStringLiteral("[Option]")}));
}

TEST_F(SettingsTest, LevelCountsAndLeafSizeAreHeldUnderTheirCeilings) {
    // The expected results of one file text. leafSize has a default so that rows about level
    // counts can leave it out.
    struct Case {
        const char* file;
        int32_t nb;
        int32_t maxNb;
        int32_t leafSize = 3;
    };
    // NB is capped at 9 for three divisions and at 14 for 1, 2 or the out-of-range 7. So 10 with
    // three divisions becomes 9, while 9 stays. MaxNB is capped at 14 and keeps its default of 12
    // even with three divisions. LeafSize may be negative and is limited on both sides:
    // -2147483648 becomes -kMaxLeafSize, a case that taking the absolute value in 32 bits would
    // overflow on.
    const Case cases[] = {
        {"[Ramelo]\nNumOfBranch=100000\n", 14, 12},
        {"[Ramelo]\nNumOfBranch=100000\n[Option]\nNumberOfDivision=3\n", 9, 12},
        {"[Ramelo]\nNumOfBranch=100000\n[Option]\nNumberOfDivision=1\n", 14, 12},
        {"[Ramelo]\nNumOfBranch=100000\n[Option]\nNumberOfDivision=7\n", 14, 12},
        {"[Ramelo]\nNumOfBranch=14\n", 14, 12},
        {"[Ramelo]\nNumOfBranch=10\n[Option]\nNumberOfDivision=3\n", 9, 12},
        {"[Ramelo]\nNumOfBranch=9\n[Option]\nNumberOfDivision=3\n", 9, 12},
        {"[Ramelo]\nNumOfBranch=-3\n", 0, 12},  // a negative level count acts as 0
        {"[Ramelo]\nNumOfBranch=-2147483648\n", 0, 12},
        {"[Application]\nMaxNumOfBranch=$7FFFFFFF\n", 5, 14},
        {"[Application]\nMaxNumOfBranch=14\n", 5, 14},
        {"[Application]\nMaxNumOfBranch=-1\n", 5, 0},  // a negative growth limit acts as 0
        {"[Application]\nMaxNumOfBranch=$80000000\n", 5, 0},
        {"[Application]\nLeafSize=$7FFFFFFF\n", 5, 12, kMaxLeafSize},
        {"[Application]\nLeafSize=20\n", 5, 12, 20},
        {"[Application]\nLeafSize=-2147483648\n", 5, 12, -kMaxLeafSize},
        {"[Application]\nLeafSize=-4\n", 5, 12, -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        put(c.file);
        WindowPlacement placement;
        // A fresh object for each row, so no clamped value is carried over from the row before.
        TreeParams params;
        startupLoad(path_, placement, params);
        EXPECT_EQ(params.NB, c.nb);
        EXPECT_EQ(params.MaxNB, c.maxNb);
        EXPECT_EQ(params.LeafSize, c.leafSize);
    }

    // Slots go through loadSlot rather than startupLoad, so the ceilings are checked again on that
    // path.
    put("[Memory3]\nNumOfBranch=40\nNumberOfDivision=3\n[Memory4]\nNumOfBranch=40\n"
        "[Memory5]\nNumOfBranch=-7\n");
    TreeParams params;
    loadSlot(path_, QStringLiteral("Memory3"), params);
    EXPECT_EQ(params.NB, 9);
    // Memory4 has no NumberOfDivision, and params still holds the 3 read from Memory3. The result
    // of 14 instead of 9 shows that a missing key is reset to its default before the ceiling is
    // chosen.
    loadSlot(path_, QStringLiteral("Memory4"), params);
    EXPECT_EQ(params.NB, 14);
    loadSlot(path_, QStringLiteral("Memory5"), params);
    EXPECT_EQ(params.NB, 0);
}

TEST_F(SettingsTest, SlotStoreWritesSixteenKeysInSlotOrderAndLoadReadsThemBack) {
    // The slot already has a name and a key the program does not know. Storing must replace Memo
    // where it stands, keep Extra, and add the missing keys behind them.
    put("[Memory2]\nMemo=old\nExtra=kept\n");
    const TreeParams saved = unusualShape();
    storeSlot(path_, QStringLiteral("Memory2"), saved, QStringLiteral("夕焼けの木"));
    // A Japanese name turns the ASCII file into UTF-16LE, which the Windows program reads too.
    ASSERT_TRUE(contents().startsWith("\xFF\xFE"));
    // Skips the two bytes of the byte order mark before decoding. The expected text also fixes the
    // slot's own key order, where NumOfBranch comes last, unlike in section Ramelo.
    EXPECT_EQ(QStringDecoder(QStringConverter::Utf16LE)(contents().mid(2)),
              QStringLiteral("[Memory2]\nMemo=夕焼けの木\nExtra=kept\nTreeWidth=33\n"
                             "TreeLength=250\nBranchLength=120\nBranchWidth=80\nGRate=0.92\n"
                             "CenterBranchLength=40\nLeaf=1\nTypeOfLeaf=3\nBranchLengthVar=0\n"
                             "BranchWidthVar=0\nRandomTree=1\nWindingBranch=1\n"
                             "NumberOfDivision=1\nBranchDirection=2\nNumOfBranch=9\n"));

    TreeParams loaded;
    loaded.MaxNB = 14;  // no application setting or other field changes
    loaded.TrColor = 7;
    // The lower-case name must find section Memory2, since section names are matched in any letter
    // case.
    loadSlot(path_, QStringLiteral("memory2"), loaded);
    TreeParams expected = saved;
    expected.GR = static_cast<double>(saved.GR);
    expected.MaxNB = 14;
    expected.TrColor = 7;
    EXPECT_EQ(loaded, expected);
    // The array counts from 0, so index 1 is Memory2.
    EXPECT_EQ(loadSlotNames(path_)[1], QStringLiteral("夕焼けの木"));
}

TEST_F(SettingsTest, SlotKeepsTheSeedOfItsTreeAfterTheName) {
    // Memory5 follows so that the test can see the new keys go in at the end of Memory4 and not at
    // the end of the file.
    put("[Memory4]\nMemo=old\n[Memory5]\nMemo=x\n");
    // The seed is 2^64 - 1, the largest uint64_t. A detour through a signed 64-bit integer or a
    // double would change it.
    storeSlot(path_, QStringLiteral("Memory4"), unusualShape(), QStringLiteral("Oak"),
              18446744073709551615ull);
    const QString text = QString::fromUtf8(contents());
    EXPECT_TRUE(
        text.contains(QStringLiteral("NumOfBranch=9\nSeed=18446744073709551615\n"
                                     "[Memory5]")))
        << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Memory4]\nMemo=Oak\n")));
    TreeParams loaded;
    EXPECT_EQ(loadSlot(path_, QStringLiteral("Memory4"), loaded), 18446744073709551615ull);

    // Storing without a seed leaves the slot's other keys, a seed among them, as they are.
    storeSlot(path_, QStringLiteral("Memory4"), unusualShape(), QStringLiteral("Oak"));
    EXPECT_EQ(loadSlot(path_, QStringLiteral("Memory4"), loaded), 18446744073709551615ull);
}

TEST_F(SettingsTest, HandEditedSlotSeedsThatAreNoSeedReadAsNone) {
    struct Case {
        const char* line;
        // An optional keeps a seed of 0 apart from having no seed.
        std::optional<uint64_t> seed;
    };
    // A seed is made of decimal digits alone and must fit in 64 bits. Signs and the $ form, which
    // integer keys accept, are refused here, and so is trailing text: 12abc gives no seed, not 12.
    // Letter case in the key, blanks around the value and a pair of quotes do not matter, and
    // leading zeros are dropped, so 000123 is 123.
    const Case cases[] = {
        {"Seed=0", 0},
        {"seed = \"42\" ", 42},
        {"Seed=000123", 123},
        {"Seed=18446744073709551616", std::nullopt},  // one past the largest
        {"Seed=-1", std::nullopt},
        {"Seed=+5", std::nullopt},
        {"Seed=$FF", std::nullopt},
        {"Seed=12abc", std::nullopt},
        {"Seed=1 2", std::nullopt},
        {"Seed=", std::nullopt},
        {"Memo2=no seed key at all", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        put(QByteArray("[Memory1]\nMemo=a\nTreeWidth=33\n") + c.line + "\n");
        TreeParams params;
        EXPECT_EQ(loadSlot(path_, QStringLiteral("Memory1"), params), c.seed);
        EXPECT_EQ(params.TW, 33);  // the shape reads as before, whatever the seed
    }
}

TEST_F(SettingsTest, SlotWithMemoAloneReadsTheSlotDefaults) {
    put("[Memory5]\nMemo=name only\n");
    // Starts from values unlike the defaults, so a key missing from the slot must actively reset
    // its field for the test to pass.
    TreeParams params = unusualShape();
    loadSlot(path_, QStringLiteral("Memory5"), params);
    TreeParams expected;
    expected.GR = 0.87;
    expected.NB = 0;  // a slot without NumOfBranch has no levels, unlike section Ramelo
    EXPECT_EQ(params, expected);
}

TEST_F(SettingsTest, SlotNamesRoundTripWithEmptyNamesKeptAsKeys) {
    // The eight names not set below stay null strings and must still be written as empty Memo
    // keys.
    std::array<QString, 10> names;
    names[0] = QStringLiteral("first");
    names[9] = QStringLiteral("  tenth  ");
    saveSlotNames(path_, names);
    const QString text = QString::fromUtf8(contents());
    // Section numbers run from 1 to 10 while the array runs from 0 to 9, so names[0] belongs to
    // Memory1.
    for (int n = 1; n <= 10; ++n) {
        EXPECT_TRUE(text.contains(QStringLiteral("[Memory%1]\nMemo=").arg(n))) << n;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("[Memory2]\nMemo=\n")));
    const auto back = loadSlotNames(path_);
    EXPECT_EQ(back[0], QStringLiteral("first"));
    // Qt compares a null string and an empty one as equal, so this accepts either.
    EXPECT_EQ(back[1], QString());
    EXPECT_EQ(back[9], QStringLiteral("tenth"));  // blanks around a value are not kept
    EXPECT_EQ(loadSlotNames(dir_.filePath(QStringLiteral("none.ini"))),
              (std::array<QString, 10>{}));
}

TEST_F(SettingsTest, RefusedWritesThrowWithTheFullPath) {
    // A regular file takes the place of the parent folder. Nothing can be created below it,
    // whatever rights the user has, so the test also works for root.
    QFile blocker(dir_.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir_.filePath(QStringLiteral("blocker/RAMELO1.ini"));
    try {
        exitSave(path, WindowPlacement{}, TreeParams{});
        FAIL() << "no error";
    } catch (const SettingsWriteError& e) {
        // The message carries the path as UTF-8 and must hold it in full, followed by the fixed
        // Japanese text.
        EXPECT_EQ(QString::fromUtf8(e.what()), path + QStringLiteral(" に書き込めません"));
    }
    EXPECT_THROW(storeSlot(path, QStringLiteral("Memory1"), TreeParams{}, QString()),
                 SettingsWriteError);
    EXPECT_THROW(saveSlotNames(path, {}), SettingsWriteError);
}

TEST(SettingsKeyTable, KeysAreFoundByNameInAnyCaseAndSetFromText) {
    const ParamKey* gr = findParamKey(u"grate");
    // Stops the test here, because gr is dereferenced in the next check and again further down.
    ASSERT_NE(gr, nullptr);
    EXPECT_EQ(gr->kind(), KeyKind::Real);
    ASSERT_NE(findParamKey(u"TREECOLOR"), nullptr);
    EXPECT_EQ(findParamKey(u"TREECOLOR")->kind(), KeyKind::Colour);
    // Memo and Left are keys of the file but not tree parameters: one holds a slot's name, the
    // other belongs to the window placement.
    EXPECT_EQ(findParamKey(u"Memo"), nullptr);
    EXPECT_EQ(findParamKey(u"Left"), nullptr);

    TreeParams p;
    EXPECT_TRUE(setParamFromText(p, *gr, u"1,1", QLocale(QLocale::German)));
    // The text is read as a double and then widened, so the expected value is the double 1.1
    // widened. 1.1L would differ where long double is more precise.
    EXPECT_EQ(p.GR, static_cast<long double>(1.1));
    // Unreadable text returns false and leaves the field as it was, here at the default of 20.
    EXPECT_FALSE(setParamFromText(p, *findParamKey(u"TreeWidth"), u"wide", QLocale::c()));
    EXPECT_EQ(p.TW, 20);
    // A flag is read as an integer, and a value other than 0 counts as true: $10 is 16, so Leaf is
    // switched on.
    EXPECT_TRUE(setParamFromText(p, *findParamKey(u"leaf"), u"$10", QLocale::c()));
    EXPECT_TRUE(p.LFOn);
    EXPECT_TRUE(setParamFromText(p, *findParamKey(u"LeafColor2d"), u"clWhite", QLocale::c()));
    EXPECT_EQ(p.Lf2dColor, 0xFFFFFF);

    // Every shape key is in a slot, and the slot and start-up groups hold the same keys.
    EXPECT_EQ(keysOf(ParamSection::Slot).size(),
              keysOf(ParamSection::Ramelo).size() + keysOf(ParamSection::Option).size());
    for (ParamSection s : {ParamSection::Ramelo, ParamSection::Option}) {
        for (const ParamKey* key : keysOf(s)) {
            // Compares pointers, so the groups must share the same ParamKey objects; a copy with
            // the same name would not be found.
            EXPECT_NE(std::find(keysOf(ParamSection::Slot).begin(),
                                keysOf(ParamSection::Slot).end(), key),
                      keysOf(ParamSection::Slot).end())
                << key->name;
        }
    }
}

TEST_F(SettingsTest, EachSaveReplacesTheFileOnceAndOnlyWhenAValueChanges) {
    int replacements = 0;
    // The hook runs before the finished file takes the place of the old one, which makes it a
    // count of replacements. Returning true lets the replacement go ahead. It refers to a local
    // variable and must be cleared before that goes out of scope.
    TIniFile::setBeforeReplaceHook([&] {
        ++replacements;
        return true;
    });
    std::array<QString, 10> names;
    // Index 3 is Memory4, which is already stored as oak when the names are saved. The one
    // replacement expected there comes from the other slots gaining their empty Memo keys.
    names[3] = QStringLiteral("oak");
    // The rows depend on their order, as each works on the file left by the one before. A "same"
    // row repeats the previous save and must find nothing to change.
    const struct {
        const char* what;
        std::function<void()> save;
        int replaced;
    } saves[] = {
        {"first exit save", [&] { exitSave(path_, WindowPlacement{}, unusualShape()); }, 1},
        {"same exit save", [&] { exitSave(path_, WindowPlacement{}, unusualShape()); }, 0},
        {"moved window",
         [&] {
             exitSave(path_, {9, 9, 800, 600}, unusualShape());
         },
         1},
        {"slot store", [&] { storeSlot(path_, "Memory4", unusualShape(), "oak"); }, 1},
        {"same slot store", [&] { storeSlot(path_, "Memory4", unusualShape(), "oak"); }, 0},
        {"slot names", [&] { saveSlotNames(path_, names); }, 1},
        {"same slot names", [&] { saveSlotNames(path_, names); }, 0},
    };
    for (const auto& save : saves) {
        replacements = 0;
        const QByteArray before = contents();
        save.save();
        EXPECT_EQ(replacements, save.replaced) << save.what;
        if (save.replaced == 0) {
            // Checks the bytes too, in case the file was altered by some way that does not pass
            // the hook.
            EXPECT_EQ(contents(), before) << save.what;
        }
    }
    TIniFile::setBeforeReplaceHook(nullptr);
    // Hidden files are listed as well, so a leftover whose name starts with a dot would also be
    // noticed.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("RAMELO1.ini")});  // no lock or temporary file left
}

TEST_F(SettingsTest, AFailedSaveWritesNoneOfItsKeys) {
    exitSave(path_, WindowPlacement{}, TreeParams{});
    const QByteArray before = contents();
    // Returning false makes the save fail at its last step, after the new values have been
    // prepared, so this shows that none of them reaches the file early.
    TIniFile::setBeforeReplaceHook([] { return false; });
    EXPECT_THROW(exitSave(path_, {1, 2, 3, 4}, unusualShape()), SettingsWriteError);
    TIniFile::setBeforeReplaceHook(nullptr);
    EXPECT_EQ(contents(), before);
}

TEST_F(SettingsTest, TemporaryFilesOfAKilledSaveGoAtTheNextStart) {
    put("[Window]\nLeft=7\n");
    // Names with the save marker and six characters after it are taken for leftovers and removed.
    const QStringList ours = {QStringLiteral("RAMELO1.ini.ramelo-save-a1b2c3"),
                              QStringLiteral("RAMELO1.ini.ramelo-save-zzzzzz")};
    // These must survive: the first lacks the marker, and the second has seven characters after it
    // instead of six.
    const QStringList others = {QStringLiteral("RAMELO1.ini.backup"),
                                QStringLiteral("RAMELO1.ini.ramelo-save-notours")};
    for (const QString& name : ours + others) {
        QFile f(dir_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    WindowPlacement placement;
    TreeParams params;
    startupLoad(path_, placement, params);
    // The clean-up must spare the settings file itself, which is still read as usual.
    EXPECT_EQ(placement.Left, 7);
    for (const QString& name : ours)
        EXPECT_FALSE(QFile::exists(dir_.filePath(name))) << name.toStdString();
    for (const QString& name : others)
        EXPECT_TRUE(QFile::exists(dir_.filePath(name))) << name.toStdString();
}

TEST(SettingsPlace, BesideTheExecutableWhenWritableElseThePerUserFolder) {
    QTemporaryDir dir;
    const QString exeFolder = dir.filePath(QStringLiteral("bin"));
    const QString userFolder = dir.filePath(QStringLiteral("home/.config/Ramelo"));
    ASSERT_TRUE(QDir().mkpath(exeFolder));
    EXPECT_EQ(settingsFilePathFor(exeFolder, userFolder),
              QDir(exeFolder).filePath(QStringLiteral("RAMELO1.ini")));
    // Whether a folder is writable can be tested by making a file in it; if that is done, the file
    // must be gone afterwards.
    EXPECT_EQ(QDir(exeFolder).entryList(QDir::Files | QDir::Hidden),
              QStringList{});  // no probe left
    // The per-user folder is not created as long as it is not needed.
    EXPECT_FALSE(QFileInfo::exists(userFolder));

    // A folder no file can be made in, even by root: a path below a regular file.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = dir.filePath(QStringLiteral("file/bin"));
    const QString path = settingsFilePathFor(unwritable, userFolder);
    EXPECT_EQ(path, QDir(userFolder).filePath(QStringLiteral("RAMELO1.ini")));
    // Choosing the per-user place also creates the folder with its parents, so a later save finds
    // it ready.
    EXPECT_TRUE(QFileInfo(userFolder).isDir());
    exitSave(path, WindowPlacement{}, TreeParams{});  // reads and writes both go there
    EXPECT_TRUE(QFile::exists(path));
}

TEST(SettingsPlace, InstalledCopyUsesThePerUserFolderUnlessAFileStandsBesideIt) {
    QTemporaryDir dir;
    const QString exeFolder = dir.filePath(QStringLiteral("usr/bin"));
    const QString userFolder = dir.filePath(QStringLiteral("home/.config/ramelo"));
    ASSERT_TRUE(QDir().mkpath(exeFolder));
    const QString beside = QDir(exeFolder).filePath(QStringLiteral("RAMELO1.ini"));
    const QString perUser = QDir(userFolder).filePath(QStringLiteral("RAMELO1.ini"));

    // Writable (as for root), yet nothing is made beside an installed executable.
    EXPECT_EQ(settingsFilePathFor(exeFolder, userFolder, true), perUser);
    EXPECT_EQ(QDir(exeFolder).entryList(QDir::Files | QDir::Hidden), QStringList{});
    EXPECT_TRUE(QFileInfo(userFolder).isDir());

    // A portable copy: the file beside the executable is kept in use.
    QFile file(beside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(settingsFilePathFor(exeFolder, userFolder, true), beside);
}

TEST(SettingsPlace, InstalledLocationIsTheBinFolderWithLinksResolved) {
    QTemporaryDir dir;
    const QString usrBin = dir.filePath(QStringLiteral("usr/bin"));
    ASSERT_TRUE(QDir().mkpath(usrBin));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("build/app"))));
    // /bin -> usr/bin, as on a merged-/usr system.
    ASSERT_TRUE(QFile::link(QStringLiteral("usr/bin"), dir.filePath(QStringLiteral("bin"))));

    // Links may stand on either side and a trailing slash does not count. A parent folder such as
    // usr is not the bin folder. Two equal names still give false when the folder does not exist,
    // so comparing the text of the paths would not be enough.
    const struct {
        const char* exe;
        const char* prefixBin;
        bool installed;
    } cases[] = {
        {"usr/bin", "usr/bin", true},  {"bin", "usr/bin", true},        {"usr/bin", "bin", true},
        {"usr/bin/", "usr/bin", true}, {"build/app", "usr/bin", false}, {"usr", "usr/bin", false},
        {"missing", "missing", false},  // a folder that does not exist is nobody's prefix
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isInstalledLocation(dir.filePath(QString::fromLatin1(c.exe)),
                                      dir.filePath(QString::fromLatin1(c.prefixBin))),
                  c.installed)
            << c.exe << " in " << c.prefixBin;
    }
}

TEST(SettingsPlace, ReadOnlyFolderFallsBackWhenPermissionsAreEnforced) {
    QTemporaryDir dir;
    const QString exeFolder = dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(exeFolder));
    QFile::setPermissions(exeFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Permission bits do not stop root, so the test first tries for itself whether a file can be
    // made in the folder.
    QFile probe(QDir(exeFolder).filePath(QStringLiteral("probe")));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        // GTEST_SKIP returns from the test, so the write permission has to be restored before it;
        // the normal way out restores it at the end.
        QFile::setPermissions(
            exeFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "this user writes into read-only folders (root); the fallback is "
                        "covered by the test with a path below a regular file";
    }
    EXPECT_EQ(settingsFilePathFor(exeFolder, dir.filePath(QStringLiteral("user"))),
              QDir(dir.filePath(QStringLiteral("user"))).filePath(QStringLiteral("RAMELO1.ini")));
    QFile::setPermissions(exeFolder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
}  // namespace ramelo
