// Dragging a track bar on the main window: one change handler (its drawing pass) plus the
// repaint that follows (a second pass, then the scaled picture), with the tree of preset "A"
// in a window of the outer size 1920 x 1080.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWindow>
#include <memory>

#include "app/TForm1.h"

namespace {

struct DragWindow {
    QTemporaryDir dir;
    std::unique_ptr<ramelo::TForm1> w;

    DragWindow() {
        w = std::make_unique<ramelo::TForm1>(dir.filePath(QStringLiteral("RAMELO1.ini")));
        w->show();
        for (int i = 0; i < 1000 && !(w->windowHandle() && w->windowHandle()->isExposed()); ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        w->setWidth(1920);
        w->setHeight(1080);
        w->Button1->click();  // preset "A": 11 levels
        settle();
    }
    // Handles what the set-up left queued (resizes, paints) until nothing more comes.
    void settle() {
        for (int quiet = 0, i = 0; quiet < 3 && i < 100; ++i) {
            const int64_t before = w->passCount();
            QApplication::processEvents();
            quiet = w->passCount() == before ? quiet + 1 : 0;
        }
    }
    ~DragWindow() { w->hide(); }
};

void BM_Drag(benchmark::State& state) {
    DragWindow d;
    ramelo::TForm1& w = *d.w;
    if (w.Width() != 1920 || w.Height() != 1080 || w.P.NB != 11) {
        state.SkipWithError("the window did not take the size or the preset");
        return;
    }
    // Two thumb positions that round to the same trunk length: every change is a real change
    // of the value, and every pass draws the same tree.
    const float positions[2] = {134.75f, 135.25f};
    int i = 0;
    for (auto _ : state) {
        const int64_t before = w.passCount();
        w.TrackBarTL->setValue(positions[i++ & 1]);
        QApplication::processEvents();  // the repaint that the handler's pass asked for
        if (w.passCount() - before != 2) {
            state.SkipWithError("expected one pass in the handler and one in the repaint");
            break;
        }
    }
    state.counters["picture_w"] = w.picture().width();
    state.counters["picture_h"] = w.picture().height();
}
BENCHMARK(BM_Drag)->Name("BM_Drag/presetA/1920x1080")->Unit(benchmark::kMillisecond);

// The repaint alone: one pass and the scaled picture.
void BM_Repaint(benchmark::State& state) {
    DragWindow d;
    ramelo::TForm1& w = *d.w;
    for (auto _ : state) {
        w.repaint();
    }
}
BENCHMARK(BM_Repaint)->Name("BM_Repaint/presetA/1920x1080")->Unit(benchmark::kMillisecond);

// The drawing pass alone, as a change handler runs it (its repaint request is left pending).
void BM_Pass(benchmark::State& state) {
    DragWindow d;
    for (auto _ : state) {
        d.w->Ramelo1();
    }
}
BENCHMARK(BM_Pass)->Name("BM_Pass/presetA/1920x1080")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
