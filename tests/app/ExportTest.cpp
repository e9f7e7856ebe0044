// The favourites dialog's export writes the very tree on screen as a vector file.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <algorithm>

#include "export/SvgWriter.h"
#include "raster/PainterCanvas.h"
#include "tests/app/AppFixture.h"
#include "tree/DisplayList.h"

namespace ramelo::test {
namespace {

// Opens the favourites dialog's file-save dialog and answers it with `target`.
class ExportUi : public RecordingUi {
  public:
    int execModal(QDialog& dialog) override {
        dialogs.push_back(dialog.windowTitle());
        if (auto* save = dialog.findChild<QPushButton*>(QStringLiteral("CornerButtonSaveBmp"))) {
            save->click();
        }
        return QDialog::Rejected;
    }
    std::optional<QString> saveFileName(QWidget*, const QString&, const QString&) override {
        return target;
    }
    QString target;
};

size_t countOps(const std::vector<DrawOp>& ops, DrawOp::Kind kind) {
    return static_cast<size_t>(std::count_if(ops.begin(), ops.end(),
                                             [kind](const DrawOp& op) { return op.kind == kind; }));
}

TEST_F(AppTest, SvgExportWritesTheTreeOnScreen) {
    TForm1 w(iniPath(), std::make_unique<SeededRandom>(11));
    applyPreset(w.params(), 1);  // "B": three-way with leaves and variation, so each pass differs
    w.Ramelo1();
    const std::vector<DrawOp> shown = w.lastPass().ops;
    const SvgStyle style = SvgStyle::startOf(w.lastPass());

    // The kept operations are the picture on screen: drawn again, they give the same pixels.
    // (A fresh canvas starts from the settings the pass started from.)
    PainterCanvas again;
    again.setStroke(style.stroke, style.strokeWidth);
    again.setFill(style.fill);
    replayOps(shown, again);
    again.finish();
    EXPECT_EQ(again.image(), w.picture());

    ExportUi ui;
    ui.target = dir_.filePath(QStringLiteral("tree.SVG"));
    ScopedUiSeam scoped(ui);
    w.findChild<QPushButton*>(QStringLiteral("CornerButtonOption"))->click();

    ASSERT_EQ(ui.errors.size(), 0u) << ui.errors.front().toStdString();
    QFile file(ui.target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    EXPECT_EQ(svg, svgDocument(shown, style));
    const size_t strokes =
        countOps(shown, DrawOp::Kind::Line) + countOps(shown, DrawOp::Kind::Cubic);
    EXPECT_GT(strokes, 100u);
    EXPECT_EQ(static_cast<size_t>(svg.count("<path")), strokes);
}

}  // namespace
}  // namespace ramelo::test
