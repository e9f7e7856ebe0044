// Saving the picture from the favourites dialog: the file type list, the file-save dialog and
// the errors, driven through the scripted seam.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "tests/dialogs/DialogTestSupport.h"
#include "dialogs/Favourites.h"
#include "dialogs/Option1.h"

namespace ramelo::test {
namespace {

QByteArray head(const QString& path, int n) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

class ExportTest : public ::testing::Test {
  protected:
    ExportTest() : win_(dir_.filePath(QStringLiteral("RAMELO1.ini"))), scoped_(ui_) {
        win_.picture_ = QImage(64, 48, QImage::Format_ARGB32_Premultiplied);
        win_.picture_.fill(Qt::white);
    }

    void openFavourites(const std::function<void(TOptionFrm&)>& body) {
        ui_.steps.push_back([body](QDialog& d) {
            auto& form = dynamic_cast<TOptionFrm&>(d);
            body(form);
            click(form, QStringLiteral("CornerButtonClose"));
        });
        showFavouritesDialog(win_);
    }

    // Clicks "Save to Image File..." with the file-save dialog answering `answer`.
    void saveAs(TOptionFrm& form, std::optional<QString> answer) {
        ui_.saveAnswers.push_back(std::move(answer));
        click(form, QStringLiteral("CornerButtonSaveBmp"));
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    FakeMainWindow win_;
    ScriptedUi ui_;
    ScopedUiSeam scoped_;
};

TEST_F(ExportTest, TheFileTypeListPreparesNameAndExtension) {
    struct Case {
        int index;
        QString ext;
    };
    const std::vector<Case> cases = {{1, "tif"}, {2, "gif"}, {3, "png"}, {4, "bmp"}, {0, "jpg"}};
    openFavourites([&](TOptionFrm& form) {
        saveAs(form, std::nullopt);  // the first opening proposes the JPEG name
        for (const Case& c : cases) {
            form.ComboBox1->setCurrentIndex(c.index);
            saveAs(form, std::nullopt);
        }
    });
    ASSERT_EQ(ui_.saveAsked.size(), cases.size() + 1);
    EXPECT_EQ(ui_.saveAsked[0].fileName, "MyTree01.jpg");
    EXPECT_EQ(ui_.saveAsked[0].defaultExt, "jpg");
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(ui_.saveAsked[i + 1].fileName, "MyTree01." + cases[i].ext);
        EXPECT_EQ(ui_.saveAsked[i + 1].defaultExt, cases[i].ext);
    }
    EXPECT_TRUE(ui_.errors.isEmpty());
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).filter("MyTree").isEmpty());
}

TEST_F(ExportTest, TheTypedExtensionDecidesTheFormat) {
    struct Case {
        int listIndex;
        QString typed;
        QString written;
        QByteArray magic;
    };
    const std::vector<Case> cases = {
        {3, "tree", "tree.png", "\x89PNG"},  // no extension typed: the list's one is added
        {0, "tree.bmp", "tree.bmp", "BM"},      {1, "tree.tiff", "tree.tiff", "II*"},
        {0, "TREE.PNG", "TREE.PNG", "\x89PNG"}, {4, "TREE.JPEG", "TREE.JPEG", "\xFF\xD8\xFF"},
        {0, "pic.Gif", "pic.Gif", "GIF8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        openFavourites([&](TOptionFrm& form) {
            form.ComboBox1->setCurrentIndex(c.listIndex);
            saveAs(form, path(c.typed));
            EXPECT_EQ(form.SaveDialog1.FileName, path(c.written));
        });
        EXPECT_TRUE(head(path(c.written), 8).startsWith(c.magic));
        EXPECT_EQ(QImage(path(c.written)).size(), QSize(64, 48));
    }
    EXPECT_TRUE(ui_.errors.isEmpty());
}

TEST_F(ExportTest, ASecondSaveProposesThePathOfTheFirstUntilTheDialogCloses) {
    const QString file = path("first.png");
    openFavourites([&](TOptionFrm& form) {
        form.ComboBox1->setCurrentIndex(3);
        saveAs(form, file);
        win_.picture_.fill(Qt::black);  // the picture as it is now is written, without a pass
        saveAs(form, file);             // replaced without a question
        saveAs(form, std::nullopt);
        EXPECT_EQ(form.SaveDialog1.FileName, file);  // a cancel keeps it
    });
    openFavourites([&](TOptionFrm& form) { saveAs(form, std::nullopt); });
    ASSERT_EQ(ui_.saveAsked.size(), 4u);
    EXPECT_EQ(ui_.saveAsked[0].fileName, "MyTree01.png");
    EXPECT_EQ(ui_.saveAsked[1].fileName, file);
    EXPECT_EQ(ui_.saveAsked[2].fileName, file);
    EXPECT_EQ(ui_.saveAsked[3].fileName, "MyTree01.jpg");
    EXPECT_EQ(QImage(file).pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_TRUE(win_.calls.empty());
    EXPECT_TRUE(ui_.errors.isEmpty());
}

TEST_F(ExportTest, AFailedSaveIsShownAndTheDialogStaysOpen) {
    struct Case {
        QString chosen;
        QString error;
    };
    const std::vector<Case> cases = {
        {path("tree.xyz"), "ビットマップの保存に失敗しました (" + path("tree.xyz") + ")。"},
        {path("missing/tree.png"),
         "ファイル \"" + path("missing/tree.png") + "\" を作成できません。"},
    };
    openFavourites([&](TOptionFrm& form) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.chosen.toStdString());
            ui_.errors.clear();
            saveAs(form, c.chosen);
            ASSERT_EQ(ui_.errors.size(), 1);
            EXPECT_TRUE(ui_.errors[0].startsWith(c.error)) << ui_.errors[0].toStdString();
            EXPECT_TRUE(form.isVisible());
        }
    });
    EXPECT_FALSE(QFileInfo::exists(path("tree.xyz")));
    EXPECT_TRUE(win_.calls.empty());
}

}  // namespace
}  // namespace ramelo::test
