// End to end: the main window started on a settings file, then closed; what the file holds
// afterwards.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <functional>
#include <new>
#include <vector>

#include "app/TForm1.h"
#include "dialogs/Option1.h"
#include "dialogs/SaveData.h"
#include "dialogs/UiSeam.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/dialogs/DialogTestSupport.h"

namespace ramelo {
namespace {

class NoModalUi : public UiSeam {
  public:
    void information(QWidget*, const QString& text) override { shown.push_back(text); }
    void error(QWidget*, const QString& text) override { shown.push_back(text); }
    bool retryOrDiscard(QWidget*, const QString& text) override {
        asked.push_back(text);
        return answer ? answer() : false;
    }
    std::vector<QString> shown;
    std::vector<QString> asked;
    std::function<bool()> answer;  // Retry when true
};

// The declaration order matters: path_ is computed from dir_, and scoped_ is built on ui_. Members
// are destroyed in reverse, so scoped_ goes while ui_ still exists.
class WindowSettings : public ::testing::Test {
  protected:
    QTemporaryDir dir_;
    QString path_ = dir_.filePath(QStringLiteral("RAMELO1.ini"));
    NoModalUi ui_;
    ScopedUiSeam scoped_{ui_};

    // The tests spell reals with a point, as in GRate=0.87, so the default locale is pinned and
    // the machine's own decimal separator cannot change the outcome.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Opening with WriteOnly truncates, so the bytes replace the whole file, and the QFile
    // destructor closes it before any window reads it. A failed ASSERT_TRUE leaves only this
    // helper, not the calling test.
    void put(const QByteArray& bytes) {
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that is missing or cannot be opened gives an empty array, so a comparison with the
    // expected bytes fails instead of crashing.
    QByteArray contents() const {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void openAndClose() {
        TForm1 window(path_);
        window.show();
        EXPECT_TRUE(window.close());
        // The streamed part is evaluated only when the expectation fails, that is when shown has
        // an entry, so front() is not called on an empty vector.
        EXPECT_TRUE(ui_.shown.empty()) << ui_.shown.front().toStdString();
    }
};

TEST_F(WindowSettings, AHandMadeFileThatReadsBackTheSameIsLeftByteForByte) {
    const QByteArray before =
        "; my tree\r\n"
        "[Application]\r\nLeafSize=4\r\nTreeColor=clGreen\r\n"
        "[window]\r\nleft=100\r\ntop=120\r\nwidth=800\r\nheight=700\r\n"
        "[Ramelo]\r\nTreeWidth=$21\r\nTreeLength=250\r\nBranchLength=120\r\nBranchWidth=80\r\n"
        "GRate=0.92\r\nCenterBranchLength=40\r\nNumOfBranch=9\r\n"
        "\r\n"
        "[Option]\r\nLeaf=1\r\nTypeOfLeaf=3\r\nBranchLengthVar=0\r\nBranchWidthVar=0\r\n"
        "RandomTree=1\r\nNumberOfDivision=1\r\nBranchDirection=2\r\nWindingBranch=1\r\n"
        "[Memory1]\r\nMemo=kept\r\n";
    put(before);
    openAndClose();
    EXPECT_EQ(contents(), before);  // $21 already reads as 33
}

TEST_F(WindowSettings, AFirstCloseWritesExactlyWindowRameloAndOption) {
    openAndClose();
    // No file was put in place, so these are the defaults, written with bare LF ends. An existing
    // CRLF file keeps its CRLF, as the test above shows.
    EXPECT_EQ(contents(),
              QByteArray("[Window]\nLeft=5\nTop=5\nWidth=800\nHeight=600\n"
                         "[Ramelo]\nTreeWidth=20\nTreeLength=135\nBranchLength=75\n"
                         "BranchWidth=36\nGRate=0.87\nCenterBranchLength=100\nNumOfBranch=5\n"
                         "[Option]\nLeaf=0\nTypeOfLeaf=1\nBranchLengthVar=1\nBranchWidthVar=1\n"
                         "RandomTree=0\nNumberOfDivision=2\nBranchDirection=0\n"
                         "WindingBranch=0\n"));
}

TEST_F(WindowSettings, AHostileFileStillOpensTheWindowWithinTheCeiling) {
    // 2000000000 is below INT32_MAX and $7FFFFFFF equals it, so both parse as integers; it is the
    // limits on the values, not a parse failure, that bring them down to 9 and 14. The colour text
    // does not parse, and the default colour stays.
    put("[Ramelo]\nNumOfBranch=2000000000\n[Option]\nNumberOfDivision=3\n"
        "[Application]\nTreeColor=no colour\nMaxNumOfBranch=$7FFFFFFF\n");
    {
        TForm1 window(path_);
        EXPECT_EQ(window.P.NB, 9);
        EXPECT_EQ(window.P.MaxNB, 14);
        EXPECT_EQ(window.P.TrColor, TreeParams{}.TrColor);
        window.show();
        EXPECT_TRUE(window.close());
    }
    EXPECT_TRUE(ui_.shown.empty());
    // The close saves the limited value, not the one read. The leading newline keeps the search
    // from matching the tail of MaxNumOfBranch.
    EXPECT_TRUE(contents().contains("\nNumOfBranch=9\n"));
}

// Out of memory while the settings file is read, at the start and at the close: a sentence
// that says what could not be done, the window opens with the defaults, and the file keeps
// every byte.
TEST_F(WindowSettings, OutOfMemoryReadingTheFileSaysSoAndLeavesTheFileWhole) {
    const QByteArray before = "[Window]\nLeft=60\n[Ramelo]\nTreeWidth=44\n";
    put(before);
    bool fail = true;
    setSettingsAllocationHook([&](qint64) {
        if (fail) throw std::bad_alloc();
    });
    {
        TForm1 window(path_);
        ASSERT_EQ(ui_.shown.size(), 1u);
        EXPECT_EQ(ui_.shown[0], QStringLiteral("Not enough memory to read the settings file %1. "
                                               "The window opens with the default settings.")
                                    .arg(path_));
        EXPECT_EQ(window.P.TW, TreeParams{}.TW);
        EXPECT_EQ(window.Left(), WindowPlacement{}.Left);
        window.show();
        window.P.TW = 50;
        EXPECT_TRUE(window.close());
        ASSERT_EQ(ui_.shown.size(), 2u);
        EXPECT_EQ(ui_.shown[1], QStringLiteral("Not enough memory to save the settings file %1. "
                                               "The file was left as it was.")
                                    .arg(path_));
    }
    setSettingsAllocationHook(nullptr);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Another live copy holds the lock past the wait: the close asks Retry or Discard instead of
// dropping the window's settings. Retry, once the other copy has let go, saves them; Discard
// leaves the file as it was. A lock whose holder has died is taken over without a question.
TEST_F(WindowSettings, ALockThatAnotherLiveCopyKeepsAsksRetryOrDiscard) {
    IniWriteBatch::setLockWait(300);
    const QByteArray before = "[Ramelo]\nTreeWidth=44\n";
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "Retry" : "Discard");
        put(before);
        ui_.asked.clear();
        QProcess holder;
        holder.start(QStringLiteral(SETTINGS_SAVE_CHILD), {QStringLiteral("hold"), path_});
        ASSERT_TRUE(holder.waitForReadyRead(10000));
        ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));
        const qint64 pid = holder.processId();
        {
            TForm1 window(path_);
            window.show();
            window.P.TW = 50;
            ui_.answer = [&] {
                if (!retry) return false;
                holder.write("\n");  // the other copy finishes its save
                EXPECT_TRUE(holder.waitForFinished(10000));
                return true;
            };
            EXPECT_TRUE(window.close());
        }
        ASSERT_EQ(ui_.asked.size(), 1u);
        EXPECT_TRUE(ui_.asked[0].contains(QStringLiteral("(process %1 on ").arg(pid)))
            << ui_.asked[0].toStdString();
        EXPECT_TRUE(ui_.asked[0].contains(path_)) << ui_.asked[0].toStdString();
        if (retry) {
            EXPECT_TRUE(contents().contains("TreeWidth=50\n")) << contents().toStdString();
        } else {
            EXPECT_EQ(contents(), before);
            holder.write("\n");
            EXPECT_TRUE(holder.waitForFinished(10000));
        }
        EXPECT_TRUE(ui_.shown.empty());
    }

    // Killed while it held the lock: its lock file stays, and is stale.
    put(before);
    ui_.asked.clear();
    QProcess holder;
    holder.start(QStringLiteral(SETTINGS_SAVE_CHILD), {QStringLiteral("hold"), path_});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(path_ + QStringLiteral(".lock")));
    {
        TForm1 window(path_);
        window.show();
        window.P.TW = 51;
        EXPECT_TRUE(window.close());
    }
    EXPECT_TRUE(ui_.asked.empty());
    EXPECT_TRUE(contents().contains("TreeWidth=51\n"));
    IniWriteBatch::setLockWait(-1);
}

// A file in UTF-16BE, which this program does not read: the window starts with the defaults and
// its close says the file cannot be written, leaving every byte of it as it was.
TEST_F(WindowSettings, AFileInUtf16BigEndianIsLeftByteForByte) {
    QByteArray before("\xFE\xFF");
    for (QChar c : QStringLiteral("[Ramelo]\r\nTreeWidth=44\r\n[Memory1]\r\nMemo=桜の木\r\n")) {
        before += char(c.unicode() >> 8);
        before += char(c.unicode() & 0xFF);
    }
    put(before);
    {
        TForm1 window(path_);
        window.show();
        EXPECT_EQ(window.params().TW, 20);
        EXPECT_TRUE(window.close());
    }
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_TRUE(ui_.shown.front().endsWith(QStringLiteral(" に書き込めません")))
        << ui_.shown.front().toStdString();
    EXPECT_EQ(contents(), before);
}

// A settings file from a Japanese Windows system: code page 932, CRLF, all ten names written
// once. The window and the favourites dialog read the names right, and a session that stores a
// slot again under its name leaves the file byte for byte but for the seed of the tree that the
// slot gains; a new name goes in in code page 932.
TEST(WindowSettingsCodePage, AJapaneseWindowsFileKeepsItsNamesThroughASession) {
    QLocale::setDefault(QLocale::c());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("RAMELO1.ini"));
    QString text = QStringLiteral(
        "[Window]\r\nLeft=5\r\nTop=5\r\nWidth=800\r\nHeight=600\r\n"
        "[Ramelo]\r\nTreeWidth=20\r\nTreeLength=135\r\nBranchLength=75\r\nBranchWidth=36\r\n"
        "GRate=0.87\r\nCenterBranchLength=100\r\nNumOfBranch=5\r\n"
        "[Option]\r\nLeaf=0\r\nTypeOfLeaf=1\r\nBranchLengthVar=1\r\nBranchWidthVar=1\r\n"
        "RandomTree=0\r\nNumberOfDivision=2\r\nBranchDirection=0\r\nWindingBranch=0\r\n"
        "[Memory1]\r\nTreeWidth=20\r\nTreeLength=135\r\nBranchLength=75\r\nBranchWidth=36\r\n"
        "GRate=0.87\r\nCenterBranchLength=100\r\nLeaf=0\r\nTypeOfLeaf=1\r\nBranchLengthVar=1\r\n"
        "BranchWidthVar=1\r\nRandomTree=0\r\nWindingBranch=0\r\nNumberOfDivision=2\r\n"
        "BranchDirection=0\r\nNumOfBranch=5\r\nMemo=桜の木\r\n"
        "[Memory2]\r\nMemo=表示\r\n");
    for (int n = 3; n <= 10; ++n) text += QStringLiteral("[Memory%1]\r\nMemo=\r\n").arg(n);
    auto cp932 = [](const QString& t) {
        QStringEncoder encoder("Shift_JIS");
        return QByteArray(encoder(t));
    };
    const QByteArray before = cp932(text);
    auto contents = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }

    test::ScriptedUi ui;
    ScopedUiSeam scoped(ui);
    // Opens the favourites dialog from the window's button, runs `body`, closes it.
    auto session = [&](const std::function<void(TOptionFrm&)>& body) {
        TForm1 window(path);
        window.show();
        ui.steps.push_back([&](QDialog& d) {
            auto& form = dynamic_cast<TOptionFrm&>(d);
            body(form);
            test::click(form, QStringLiteral("CornerButtonClose"));
        });
        window.CornerButtonOption->click();
        EXPECT_TRUE(ui.steps.empty());
        EXPECT_TRUE(window.close());
    };
    auto storeAs = [&](TOptionFrm& form, int n, const QString& name) {
        ui.steps.push_back([name](QDialog& d) {
            auto& saveName = dynamic_cast<TSaveDataFrm&>(d);
            if (!name.isNull()) saveName.SaveTreeNameEdit->setText(name);
            test::click(saveName, QStringLiteral("SaveDataButton"));
        });
        form.ButtonW[size_t(n - 1)]->click();
    };

    session([&](TOptionFrm& form) {
        EXPECT_EQ(form.Edit[0]->text(), QStringLiteral("桜の木"));
        EXPECT_EQ(form.Edit[1]->text(), QStringLiteral("表示"));
        storeAs(form, 1, QString());  // stored again under the name it proposes
    });
    EXPECT_TRUE(ui.errors.isEmpty());
    TreeParams slot;
    const std::optional<uint64_t> seed = loadSlot(path, QStringLiteral("Memory1"), slot);
    ASSERT_TRUE(seed.has_value());
    const QByteArray stored = contents();
    EXPECT_EQ(stored, QByteArray(before).replace(
                          cp932(QStringLiteral("Memo=桜の木\r\n")),
                          cp932(QStringLiteral("Memo=桜の木\r\nSeed=%1\r\n").arg(*seed))));

    session([&](TOptionFrm& form) { storeAs(form, 3, QStringLiteral("秋の楓")); });
    const QByteArray after = contents();
    EXPECT_EQ(IniDocument::fromBytes(after).encodingName(), QByteArray("Shift_JIS"));
    EXPECT_TRUE(after.startsWith(stored.left(stored.indexOf(cp932(QStringLiteral("[Memory3]"))))));
    EXPECT_TRUE(
        after.contains(cp932(QStringLiteral("[Memory3]\r\nMemo=秋の楓\r\nTreeWidth=20\r\n"))));
    EXPECT_TRUE(after.endsWith(cp932(QStringLiteral("[Memory10]\r\nMemo=\r\n"))));
    EXPECT_EQ(loadSlotNames(path)[2], QStringLiteral("秋の楓"));
    QLocale::setDefault(QLocale::system());
}

}  // namespace
}  // namespace ramelo
