#pragma once
// A scripted stand-in for the modal windows and a fake main window for the dialog tests.

#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/MainWindowLink.h"
#include "dialogs/UiSeam.h"

namespace ramelo::test {

// Answers every modal window at once: message boxes are recorded, each modal dialog is shown
// and handed to the next scripted step (which clicks its buttons), each file-save dialog gets
// the next scripted answer. A dialog still open after its step fails the test.
class ScriptedUi : public UiSeam {
  public:
    using Step = std::function<void(QDialog&)>;

    void information(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    bool retryOrDiscard(QWidget* parent, const QString& text) override;  // records, Discards
    int execModal(QDialog& dialog) override;
    std::optional<QString> saveFileName(QWidget* parent, const QString& fileName,
                                        const QString& defaultExt) override;

    std::deque<Step> steps;
    std::deque<std::optional<QString>> saveAnswers;

    QStringList infos;
    QStringList errors;
    QStringList questions;
    struct SaveAsked {
        QString fileName;
        QString defaultExt;
    };
    std::vector<SaveAsked> saveAsked;
};

// A window that counts its paints.
class PaintCounter : public QWidget {
  public:
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// The main window as the dialogs see it: records SetController and Ramelo1 in order, with the
// parameters each one found.
class FakeMainWindow : public MainWindowLink {
  public:
    explicit FakeMainWindow(QString settingsPath) : path_(std::move(settingsPath)) {}

    QWidget* widget() override { return &window_; }
    TreeParams& params() override { return params_; }
    QString& TreeName() override { return treeName_; }
    QString& SaveTreeMemNum() override { return saveTreeMemNum_; }
    void SetController() override;
    void Ramelo1() override;
    const QImage& picture() override { return picture_; }
    const DisplayList& lastPass() const override { return drawing_; }
    QString settingsPath() const override { return path_; }
    uint64_t shownSeed() const override { return shownSeed_; }
    void holdSeed(std::optional<uint64_t> seed) override { holds.push_back(seed); }
    void runAsStep(const std::function<void()>& change) override;

    PaintCounter window_;
    TreeParams params_;
    QString treeName_;
    QString saveTreeMemNum_;
    QImage picture_;
    DisplayList drawing_;
    QString path_;
    uint64_t shownSeed_ = 0;
    std::vector<std::optional<uint64_t>> holds;  // each holdSeed, in order
    // SetController and Ramelo1, and "step" / "end of step" around runAsStep.
    std::vector<std::string> calls;
    std::vector<TreeParams> paramsAtCall;
};

// Clicks the button of that object name inside `root`; fails the test when there is none.
void click(QWidget& root, const QString& name);
// The child of that object name and type; fails the test when there is none.
template <class T>
T* child(QWidget& root, const QString& name) {
    T* found = root.findChild<T*>(name);
    if (!found) {
        ADD_FAILURE() << "no control " << name.toStdString();
    }
    return found;
}

// Sends the Escape key to the dialog.
void pressEscape(QDialog& dialog);

// A tree shape unlike the defaults, different for each seed; GR survives the settings file's
// fifteen significant digits exactly.
TreeParams unusualShape(int seed);

// The fifteen shape parameters of `actual` equal those of `expected`.
void expectSameShape(const TreeParams& actual, const TreeParams& expected);

}  // namespace ramelo::test
