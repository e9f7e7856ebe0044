/*
 * Lets dialog code run in tests without a user. A test queues steps and save answers beforehand,
 * the dialogs consume them from the front, and the test then checks what was recorded. An empty
 * queue fails the test yet still returns a cancelled result, so nothing waits. The fake window
 * logs its calls in one list, which lets tests compare their order.
 */
#include "tests/dialogs/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace ramelo::test {

void ScriptedUi::information(QWidget*, const QString& text) {
    infos << text;
}

void ScriptedUi::error(QWidget*, const QString& text) {
    errors << text;
}

bool ScriptedUi::retryOrDiscard(QWidget*, const QString& text) {
    questions << text;
    return false;  // Discard: a scripted session never waits for another program
}

int ScriptedUi::execModal(QDialog& dialog) {
    if (steps.empty()) {
        ADD_FAILURE() << "unexpected modal dialog " << dialog.objectName().toStdString();
        dialog.reject();
        return dialog.result();
    }
    // Removed before it runs, so a step that opens another modal dialog hands that one the next
    // step, not itself.
    Step step = std::move(steps.front());
    steps.pop_front();
    // show() starts no event loop and keeps an old result, so a reused dialog that is merely
    // hidden must not still report Accepted.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    step(dialog);
    if (dialog.isVisible()) {
        ADD_FAILURE() << "dialog " << dialog.objectName().toStdString() << " left open";
        dialog.reject();
    }
    return dialog.result();
}

std::optional<QString> ScriptedUi::saveFileName(QWidget*, const QString& fileName,
                                                const QString& defaultExt) {
    saveAsked.push_back({fileName, defaultExt});
    if (saveAnswers.empty()) {
        ADD_FAILURE() << "unexpected file-save dialog";
        return std::nullopt;
    }
    // A queued nullopt is the user cancelling, unlike an empty queue, which is a failure.
    const bool chosen = saveAnswers.front().has_value();
    const QString name = saveAnswers.front().value_or(QString());
    saveAnswers.pop_front();
    if (!chosen) {
        return std::nullopt;
    }
    return name;
}

void FakeMainWindow::SetController() {
    calls.emplace_back("SetController");
    paramsAtCall.push_back(params_);
}

void FakeMainWindow::Ramelo1() {
    calls.emplace_back("Ramelo1");
    paramsAtCall.push_back(params_);
}

void FakeMainWindow::runAsStep(const std::function<void()>& change) {
    // The markers add nothing to paramsAtCall, so its indexes differ from those of calls once a
    // step is logged.
    calls.emplace_back("step");
    change();
    calls.emplace_back("end of step");
}

void click(QWidget& root, const QString& name) {
    auto* button = child<QAbstractButton>(root, name);
    // Ends only this helper; the calling test carries on.
    ASSERT_NE(button, nullptr);
    button->click();
}

void pressEscape(QDialog& dialog) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
}

TreeParams unusualShape(int seed) {
    TreeParams p;
    p.TW = 30 + seed;
    p.TL = 150 + seed;
    p.BL = 60 + seed;
    p.BW = 40 + seed;
    constexpr double rates[] = {0.76, 0.92, 0.8, 0.65};
    // The seed must not be negative, as it picks the array element. Seed 5 gives GR 0.92, NB 9, LT
    // 3, BWVar false and BDir 2.
    p.GR = rates[seed % 4];
    p.CBL = 80 + seed;
    p.NB = 7 + seed % 3;
    p.LFOn = true;
    p.LT = 2 + seed % 2;
    p.BLVar = false;
    p.BWVar = seed % 2 == 0;
    p.RandDiv = true;
    p.WB = true;
    p.ND = 3;
    p.BDir = 1 + seed % 2;
    return p;
}

void expectSameShape(const TreeParams& actual, const TreeParams& expected) {
    EXPECT_EQ(actual.TW, expected.TW);
    EXPECT_EQ(actual.TL, expected.TL);
    EXPECT_EQ(actual.BL, expected.BL);
    EXPECT_EQ(actual.BW, expected.BW);
    // Compared exactly, without tolerance.
    EXPECT_EQ(double(actual.GR), double(expected.GR));
    EXPECT_EQ(actual.CBL, expected.CBL);
    EXPECT_EQ(actual.NB, expected.NB);
    EXPECT_EQ(actual.LFOn, expected.LFOn);
    EXPECT_EQ(actual.LT, expected.LT);
    EXPECT_EQ(actual.BLVar, expected.BLVar);
    EXPECT_EQ(actual.BWVar, expected.BWVar);
    EXPECT_EQ(actual.RandDiv, expected.RandDiv);
    EXPECT_EQ(actual.WB, expected.WB);
    EXPECT_EQ(actual.ND, expected.ND);
    EXPECT_EQ(actual.BDir, expected.BDir);
}

}  // namespace ramelo::test
