// Saving the picture from the favourites dialog: the file type list, the file-save dialog and
// the errors, driven through the scripted seam.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>

#include "dialogs/Favourites.h"
#include "dialogs/Option1.h"
#include "dialogs/SaveDialog.h"
#include "export/PictureFile.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/support/SmallDisk.h"
#include "tree/DisplayList.h"

namespace ramelo::test {
namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Returns at most `n` bytes, and nothing for a file that cannot be opened, so a comparison with
// expected bytes fails instead of the helper.
QByteArray head(const QString& path, int n) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// A home folder of its own for the test (HOME and XDG_CONFIG_HOME), so that the Pictures folder
// is one the test makes or leaves out; the run's last folder is forgotten before and after.
class OwnHome {
  public:
    OwnHome()
        : home_(qgetenv("HOME")),
          config_(qgetenv("XDG_CONFIG_HOME")),
          hadConfig_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        qputenv("HOME", dir_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral(".config")).toUtf8());
        SaveDialog::forgetLastFolder();
    }
    ~OwnHome() {
        SaveDialog::forgetLastFolder();
        qputenv("HOME", home_);
        if (hadConfig_) {
            qputenv("XDG_CONFIG_HOME", config_);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }
    QString path() const { return dir_.path(); }
    // Makes ~/Pictures and returns it.
    QString makePictures() const {
        QDir(dir_.path()).mkdir(QStringLiteral("Pictures"));
        return dir_.filePath(QStringLiteral("Pictures"));
    }

  private:
    QTemporaryDir dir_;
    QByteArray home_, config_;
    bool hadConfig_;
};

class ExportTest : public ::testing::Test {
  protected:
    ExportTest() : win_(dir_.filePath(QStringLiteral("RAMELO1.ini"))), scoped_(ui_) {
        win_.picture_ = QImage(64, 48, QImage::Format_ARGB32_Premultiplied);
        win_.picture_.fill(Qt::white);
    }

    // A bare name as the file-save dialog is given it: in `folder`.
    static QString in(const QString& folder, const QString& name) {
        return QDir(folder).filePath(name);
    }

    // Queues the step before opening the dialog, because the step runs while showFavouritesDialog
    // is still busy. The dialog is closed after `body`, even when an ASSERT inside `body` returns
    // early, since that leaves only the lambda.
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
        // The answer has to be waiting before the click, which asks for the file name while it is
        // being handled. An empty optional stands for a cancel.
        ui_.saveAnswers.push_back(std::move(answer));
        click(form, QStringLiteral("CornerButtonSaveBmp"));
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    OwnHome home_;
    const QString pictures_ = home_.makePictures();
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
    EXPECT_EQ(ui_.saveAsked[0].fileName, in(pictures_, "MyTree01.jpg"));
    EXPECT_EQ(ui_.saveAsked[0].defaultExt, "jpg");
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(ui_.saveAsked[i + 1].fileName, in(pictures_, "MyTree01." + cases[i].ext));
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
    // The list index mostly disagrees with the typed extension on purpose: index 0 is JPEG, yet
    // "tree.bmp" must start with the BMP signature "BM". Upper and mixed case count as the same
    // extension, and the typed spelling stays in the file name.
    const std::vector<Case> cases = {
        {3, "tree", "tree.png", "\x89PNG"},  // no extension typed: the list's one is added
        {0, "tree.bmp", "tree.bmp", "BM"},      {1, "tree.tiff", "tree.tiff", "II*"},
        {0, "TREE.PNG", "TREE.PNG", "\x89PNG"}, {4, "TREE.JPEG", "TREE.JPEG", "\xFF\xD8\xFF"},
        {0, "pic.Gif", "pic.Gif", "GIF8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each case opens its own dialog, because a chosen path is proposed again until the dialog
        // closes.
        openFavourites([&](TOptionFrm& form) {
            form.ComboBox1->setCurrentIndex(c.listIndex);
            saveAs(form, path(c.typed));
            EXPECT_EQ(form.SaveDialog1.FileName, path(c.written));
        });
        // The signature shows which format was really written, whatever the name says; reading the
        // file back shows that it holds a picture of the fixture's 64 x 48 pixels.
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
        saveAs(form, file);             // replaced: the question is the file dialog's own
        saveAs(form, std::nullopt);
        EXPECT_EQ(form.SaveDialog1.FileName, file);  // a cancel keeps it
    });
    openFavourites([&](TOptionFrm& form) { saveAs(form, std::nullopt); });
    ASSERT_EQ(ui_.saveAsked.size(), 4u);
    EXPECT_EQ(ui_.saveAsked[0].fileName, in(pictures_, "MyTree01.png"));
    EXPECT_EQ(ui_.saveAsked[1].fileName, file);
    EXPECT_EQ(ui_.saveAsked[2].fileName, file);
    // The next opening proposes the name again, in the folder used last.
    EXPECT_EQ(ui_.saveAsked[3].fileName, in(dir_.path(), "MyTree01.jpg"));
    EXPECT_EQ(QImage(file).pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_TRUE(win_.calls.empty());
    EXPECT_TRUE(ui_.errors.isEmpty());
}

// A bare name is proposed in the user's Pictures folder until a file is chosen, then in the
// folder of the last file chosen in this run, while that folder exists.
TEST_F(ExportTest, TheNameIsProposedInPicturesFirstThenInTheLastFolderUsed) {
    auto proposedFolder = [&] {
        ui_.saveAsked.clear();
        openFavourites([&](TOptionFrm& form) { saveAs(form, std::nullopt); });
        return ui_.saveAsked.empty() ? QString()
                                     : QFileInfo(ui_.saveAsked[0].fileName).absolutePath();
    };
    {
        OwnHome bare;  // no Pictures folder: the home folder
        EXPECT_EQ(proposedFolder(), bare.path());
        // A desktop in another language names its own Pictures folder.
        QDir(bare.path()).mkpath(QStringLiteral(".config"));
        QDir(bare.path()).mkpath(QStringLiteral("Bilder"));
        writeFile(bare.path() + "/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
        EXPECT_EQ(proposedFolder(), bare.path() + "/Bilder");
    }
    EXPECT_EQ(proposedFolder(), pictures_);

    const QString elsewhere = path("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    openFavourites([&](TOptionFrm& form) { saveAs(form, elsewhere + "/one.png"); });
    EXPECT_EQ(proposedFolder(), elsewhere);  // a cancel keeps it
    EXPECT_EQ(proposedFolder(), elsewhere);
    ASSERT_TRUE(QDir(elsewhere).removeRecursively());
    EXPECT_EQ(proposedFolder(), pictures_);
    EXPECT_TRUE(ui_.errors.isEmpty());
}

// The real file-save dialog, answered through its own controls: it offers every type the
// export writes with the list's one chosen, and asks before it replaces a file; "No" returns to
// the dialog with nothing written.
TEST(RealSaveDialog, OffersEveryTypeAndAsksBeforeReplacing) {
    QTemporaryDir dir;
    const QString old = dir.filePath("old.png");
    writeFile(old, "the old picture");
    UiSeam real;

    auto fileDialog = [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); };
    auto question = [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); };
    // Runs `step` as soon as `ready` holds (polled from the event loop inside the modal dialog).
    std::function<void(std::function<bool()>, std::function<void()>)> when =
        [&when](std::function<bool()> ready, std::function<void()> step) {
            QTimer::singleShot(20, [=, &when] {
                if (ready()) {
                    step();
                } else {
                    when(ready, step);
                }
            });
        };
    QTimer safety;  // never leaves a modal window hanging should a step fail
    QObject::connect(&safety, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    safety.start(20000);

    struct Case {
        const char* typed;  // without an extension, the list's one is added before the question
        QMessageBox::StandardButton answer;
    };
    for (const Case& c : {Case{"old.png", QMessageBox::No}, Case{"old", QMessageBox::No},
                          Case{"old", QMessageBox::Yes}}) {
        SCOPED_TRACE(c.typed);
        QStringList filters;
        QString selectedFilter;
        QString asked;
        bool backInTheDialog = false;
        when([&] { return fileDialog() != nullptr; },
             [&] {
                 QPointer<QFileDialog> d = fileDialog();
                 filters = d->nameFilters();
                 selectedFilter = d->selectedNameFilter();
                 auto* name = d->findChild<QLineEdit*>("fileNameEdit");
                 ASSERT_NE(name, nullptr);
                 name->setText(QString::fromLatin1(c.typed));
                 QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
                 when([&] { return question() != nullptr; },
                      [&, d] {
                          asked = question()->text();
                          question()->button(c.answer)->click();
                          if (c.answer != QMessageBox::No) return;  // "Yes" ends the dialog
                          when([] { return true; },
                               [&, d] {
                                   backInTheDialog = d && fileDialog() == d && d->isVisible();
                                   if (backInTheDialog) d->reject();
                               });
                      });
             });
        const std::optional<QString> chosen =
            real.saveFileName(nullptr, dir.filePath("MyTree01.png"), "png");

        EXPECT_EQ(filters, pictureNameFilters());
        EXPECT_EQ(filters.size(), 8);  // seven types, then every file
        EXPECT_EQ(selectedFilter, "PNG (*.png)");
        EXPECT_TRUE(asked.contains("old.png")) << asked.toStdString();
        if (c.answer == QMessageBox::No) {
            EXPECT_TRUE(backInTheDialog);
            EXPECT_FALSE(chosen.has_value());
        } else {
            EXPECT_FALSE(backInTheDialog);
            EXPECT_EQ(chosen.value_or(QString()), old);
        }
        EXPECT_EQ(head(old, 100), "the old picture");
    }

    // A type chosen in the dialog gives its extension to a name typed without one.
    when([&] { return fileDialog() != nullptr; },
         [&] {
             QFileDialog* d = fileDialog();
             auto* types = d->findChild<QComboBox*>("fileTypeCombo");
             ASSERT_NE(types, nullptr);
             const int bmp = types->findText("BMP (*.bmp)");
             types->setCurrentIndex(bmp);
             // As a choice in the list reports it.
             QMetaObject::invokeMethod(types, "activated", Q_ARG(int, bmp));
             QMetaObject::invokeMethod(types, "textActivated",
                                       Q_ARG(QString, types->itemText(bmp)));
             d->findChild<QLineEdit*>("fileNameEdit")->setText("fresh");
             QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
         });
    EXPECT_EQ(real.saveFileName(nullptr, dir.filePath("MyTree01.png"), "png")
                  .value_or(QString())
                  .toStdString(),
              dir.filePath("fresh.bmp").toStdString());
    EXPECT_TRUE(safety.isActive()) << "a dialog had to be closed by force";
}

TEST(SaveDialogFilters, EachExtensionOfTheExportFindsItsType) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"jpg", "JPEG (*.jpg *.jpeg)"}, {"JPEG", "JPEG (*.jpg *.jpeg)"},
        {"tif", "TIFF (*.tif *.tiff)"}, {"tiff", "TIFF (*.tif *.tiff)"},
        {"gif", "GIF (*.gif)"},         {"png", "PNG (*.png)"},
        {"bmp", "BMP (*.bmp)"},         {"webp", "WebP (*.webp)"},
        {"svg", "SVG (*.svg)"},         {"xyz", "All files (*)"},
        {"", "All files (*)"},
    };
    for (const auto& [ext, filter] : cases) {
        EXPECT_EQ(pictureNameFilterFor(ext), filter) << ext.toStdString();
    }
    // Every type's extensions are ones the export writes.
    for (const QString& filter : pictureNameFilters()) {
        const QString ext = firstExtensionOf(filter);
        if (ext.isEmpty()) continue;
        EXPECT_TRUE(ext == "svg" || pictureFormatFor("a." + ext)) << filter.toStdString();
    }
}

TEST_F(ExportTest, AFailedSaveIsShownAndTheDialogStaysOpen) {
    writeFile(path("readonly.png"), "the old picture");
    ASSERT_TRUE(QFile::setPermissions(path("readonly.png"), QFileDevice::ReadOwner));
    struct Case {
        QString chosen;
        QString error;  // the whole text, the system's cause following it
        QString cause;
    };
    const QString cannotCreate = QStringLiteral("ファイル \"%1\" を作成できません。");
    // Three ways to fail: an extension that names no known format, which has no system cause, a
    // folder that does not exist, and an existing file that may not be written. The causes are
    // built with qt_error_string, so they match the system's own wording.
    const std::vector<Case> cases = {
        {path("tree.xyz"), "ビットマップの保存に失敗しました (" + path("tree.xyz") + ")。", ""},
        {path("missing/tree.png"), cannotCreate.arg(path("missing/tree.png")),
         qt_error_string(ENOENT)},
        {path("readonly.png"), cannotCreate.arg(path("readonly.png")), qt_error_string(EACCES)},
    };
    openFavourites([&](TOptionFrm& form) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.chosen.toStdString());
            // Cleared for each case, so that exactly one message at index 0 belongs to this save.
            ui_.errors.clear();
            saveAs(form, c.chosen);
            ASSERT_EQ(ui_.errors.size(), 1);
            EXPECT_EQ(ui_.errors[0], c.error + c.cause) << ui_.errors[0].toStdString();
            EXPECT_TRUE(form.isVisible());
        }
    });
    EXPECT_FALSE(QFileInfo::exists(path("tree.xyz")));
    // The failed save must not have emptied or replaced the file that was there.
    EXPECT_EQ(head(path("readonly.png"), 100), "the old picture");
    EXPECT_TRUE(win_.calls.empty());
}

// A full disk, or one that fills up on the way: every format shows the failure with its cause,
// and the old file keeps every byte.
TEST_F(ExportTest, AFullDiskIsShownAndTheOldFileStays) {
    SmallDisk disk(2048);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason().toStdString();
    // A picture of noise, so that no format packs it into the little room left.
    win_.picture_ = QImage(200, 150, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator noise(7);
    for (int y = 0; y < win_.picture_.height(); ++y) {
        for (int x = 0; x < win_.picture_.width(); ++x) {
            win_.picture_.setPixel(x, y, 0xFF000000u | (noise.generate() & 0xFFFFFFu));
        }
    }
    RecordingCanvas drawing;
    drawing.reset(200, 150);
    for (int i = 0; i < 2000; ++i)
        drawing.strokeLine({float(i % 200), 0.5f}, {7.25f, float(i % 150)});
    win_.drawing_ = drawing.list();

    const QStringList names = {"t.jpg", "t.tif", "t.gif", "t.png", "t.bmp", "t.webp", "t.svg"};
    for (const QString& name : names) writeFile(disk.path(name), "old " + name.toUtf8());
    for (const qint64 room : {qint64(0), qint64(8192)}) {
        ASSERT_TRUE(disk.fill(room));
        openFavourites([&](TOptionFrm& form) {
            for (const QString& name : names) {
                SCOPED_TRACE((name + " with room " + QString::number(room)).toStdString());
                ui_.errors.clear();
                saveAs(form, disk.path(name));
                ASSERT_EQ(ui_.errors.size(), 1);
                EXPECT_EQ(ui_.errors[0], "ビットマップの保存に失敗しました (" + disk.path(name) +
                                             ")。" + qt_error_string(ENOSPC))
                    << ui_.errors[0].toStdString();
                EXPECT_EQ(head(disk.path(name), 100), "old " + name.toUtf8());
            }
        });
        QStringList left = QDir(disk.root()).entryList(QDir::Files | QDir::Hidden);
        left.removeOne(QStringLiteral("filler"));
        QStringList expected = names;
        expected.sort();
        EXPECT_EQ(left, expected) << "no temporary file left behind";
        ASSERT_TRUE(QFile::remove(disk.path(QStringLiteral("filler"))));
    }
}

}  // namespace
}  // namespace ramelo::test
