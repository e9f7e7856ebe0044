// Reading and saving a 200 MB settings file, by the kind of its lines. Comment lines are only
// bytes to the reader; key lines are what the start-up load has to look through, so the ratio
// of the two is what a key line costs beyond its bytes. Each file is the header of a real file
// with the filler in section Ramelo, before its keys.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <string>

#include "settings/Settings.h"

namespace {

using namespace ramelo;

constexpr qint64 kBytes = qint64(200) << 20;

const QString& fileOf(const QByteArray& line) {
    static QTemporaryDir dir;
    static std::map<QByteArray, QString> made;
    auto it = made.find(line);
    if (it != made.end()) return it->second;
    const QString path = dir.filePath(QString::number(made.size()) + QStringLiteral(".ini"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    f.write("[Window]\nLeft=42\n[Ramelo]\n");
    const QByteArray block = line.repeated(qsizetype(1 << 20) / line.size());
    while (f.size() < kBytes) f.write(block);
    f.write("TreeWidth=33\n");
    f.close();
    return made.emplace(line, path).first->second;
}

void BM_StartupLoad(benchmark::State& state, QByteArray line) {
    const QString& path = fileOf(line);
    for (auto _ : state) {
        WindowPlacement placement;
        TreeParams params;
        startupLoad(path, placement, params);
        benchmark::DoNotOptimize(params.TW);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}

// The start-up load, one changed key and the exit save: the file is replaced each time.
void BM_LoadAndSave(benchmark::State& state, QByteArray line) {
    const QString& path = fileOf(line);
    for (auto _ : state) {
        WindowPlacement placement;
        TreeParams params;
        startupLoad(path, placement, params);
        params.TW = params.TW == 33 ? 34 : 33;
        exitSave(path, placement, params);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}

void registerAll() {
    const struct {
        const char* name;
        QByteArray line;
    } kinds[] = {
        {"comments", "; a comment\n"},
        {"longKeys", "key=a value that fills the line to about sixty bytes or so\n"},
        {"shortKeys", "k=1\n"},
        {"emptyKeys", "=\n"},
    };
    for (const auto& k : kinds) {
        benchmark::RegisterBenchmark((std::string("BM_StartupLoad/") + k.name).c_str(), BM_StartupLoad, k.line)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark((std::string("BM_LoadAndSave/") + k.name).c_str(), BM_LoadAndSave, k.line)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
