// Dragging a track bar on the main window: one change handler (its drawing pass) plus the
// repaint that follows (a second pass, then the picture), with the tree of preset "A" in a
// window of the outer size 1920 x 1080. Without a window manager the picture area is as wide as
// the picture, which is shown at its own size; under one whose frame is narrower than the
// design's (`framed`: a border of one pixel, as openbox draws it) the area is two pixels wider
// and the picture is scaled to fill it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWindow>
#include <chrono>
#include <memory>
#include <thread>

#include "app/TForm1.h"

namespace {

// The window as a window manager frames it with a border of one pixel and a title bar.
class FramedWindow : public ramelo::TForm1 {
  public:
    using TForm1::TForm1;

  protected:
    QMargins frameMargins() const override {
        return isVisible() ? QMargins(1, 21, 1, 1) : QMargins();
    }
};

struct DragWindow {
    QTemporaryDir dir;
    std::unique_ptr<ramelo::TForm1> w;

    explicit DragWindow(bool framed = false) {
        const QString ini = dir.filePath(QStringLiteral("RAMELO1.ini"));
        w = framed ? std::make_unique<FramedWindow>(ini) : std::make_unique<ramelo::TForm1>(ini);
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

// A repaint of the whole window: one pass, the picture and the whole control panel, as after a
// resize or when the window first shows.
void BM_Repaint(benchmark::State& state, bool framed) {
    DragWindow d(framed);
    ramelo::TForm1& w = *d.w;
    for (auto _ : state) {
        w.repaint();
    }
}
BENCHMARK_CAPTURE(BM_Repaint, plain, false)
    ->Name("BM_Repaint/presetA/1920x1080")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Repaint, framed, true)
    ->Name("BM_Repaint/presetA/1920x1080/framed")
    ->Unit(benchmark::kMillisecond);

// What follows every change's pass: the repaint of the picture area that it asks for (one more
// pass, then the picture), the panel left alone.
void BM_PictureRepaint(benchmark::State& state, bool framed) {
    DragWindow d(framed);
    ramelo::TForm1& w = *d.w;
    for (auto _ : state) {
        const int64_t before = w.passCount();
        w.update(w.Image1->geometry());
        QApplication::processEvents();
        if (w.passCount() - before != 1) {
            state.SkipWithError("expected one pass in the repaint");
            break;
        }
    }
    state.counters["scaled"] = w.Image1->targetRect().size() != QSizeF(w.picture().size()) ? 1 : 0;
}
BENCHMARK_CAPTURE(BM_PictureRepaint, plain, false)
    ->Name("BM_PictureRepaint/presetA/1920x1080")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PictureRepaint, framed, true)
    ->Name("BM_PictureRepaint/presetA/1920x1080/framed")
    ->Unit(benchmark::kMillisecond);

// The drawing pass alone, as a change handler runs it (its repaint request is left pending).
void BM_Pass(benchmark::State& state) {
    DragWindow d;
    for (auto _ : state) {
        d.w->Ramelo1();
    }
}
BENCHMARK(BM_Pass)->Name("BM_Pass/presetA/1920x1080")->Unit(benchmark::kMillisecond);

// The same pass after a millisecond of nothing, as every pass of the window comes: after the
// events, the other paints and the pauses of the user's hand. The processor has put some of its
// units to rest by then, which the passes above, back to back, never see. Only the pass is timed.
void BM_PassAfterPause(benchmark::State& state) {
    DragWindow d;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto start = std::chrono::steady_clock::now();
        d.w->Ramelo1();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_PassAfterPause)
    ->Name("BM_PassAfterPause/presetA/1920x1080")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
