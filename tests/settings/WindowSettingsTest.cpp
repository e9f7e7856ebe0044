// End to end: the main window started on a settings file, then closed; what the file holds
// afterwards.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <vector>

#include "app/TForm1.h"
#include "dialogs/UiSeam.h"

namespace ramelo {
namespace {

class NoModalUi : public UiSeam {
  public:
    void information(QWidget*, const QString& text) override { shown.push_back(text); }
    void error(QWidget*, const QString& text) override { shown.push_back(text); }
    std::vector<QString> shown;
};

class WindowSettings : public ::testing::Test {
  protected:
    QTemporaryDir dir_;
    QString path_ = dir_.filePath(QStringLiteral("RAMELO1.ini"));
    NoModalUi ui_;
    ScopedUiSeam scoped_{ui_};

    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    void put(const QByteArray& bytes) {
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray contents() const {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void openAndClose() {
        TForm1 window(path_);
        window.show();
        EXPECT_TRUE(window.close());
        EXPECT_TRUE(ui_.shown.empty()) << ui_.shown.front().toStdString();
    }
};

TEST_F(WindowSettings, AHandMadeFileThatReadsBackTheSameIsLeftByteForByte) {
    const QByteArray before =
        "; my tree\r\n"
        "[Application]\r\nLeafSize=4\r\nTreeColor=clGreen\r\n"
        "[window]\r\nleft=100\r\ntop=120\r\nwidth=900\r\nheight=700\r\n"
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
    EXPECT_EQ(contents(),
              QByteArray("[Window]\nLeft=5\nTop=5\nWidth=800\nHeight=600\n"
                         "[Ramelo]\nTreeWidth=20\nTreeLength=135\nBranchLength=75\n"
                         "BranchWidth=36\nGRate=0.87\nCenterBranchLength=100\nNumOfBranch=5\n"
                         "[Option]\nLeaf=0\nTypeOfLeaf=1\nBranchLengthVar=1\nBranchWidthVar=1\n"
                         "RandomTree=0\nNumberOfDivision=2\nBranchDirection=0\n"
                         "WindingBranch=0\n"));
}

TEST_F(WindowSettings, AHostileFileStillOpensTheWindowWithinTheCeiling) {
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
    EXPECT_TRUE(contents().contains("\nNumOfBranch=9\n"));
}

}  // namespace
}  // namespace ramelo
