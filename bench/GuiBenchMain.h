#pragma once
// The main of a benchmark program that draws with Qt Gui: offscreen unless a platform is set,
// the benchmarks registered by `registerAll`, then Google Benchmark's own flags and run.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

inline int runGuiBenchmarks(int argc, char** argv, void (*registerAll)()) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
