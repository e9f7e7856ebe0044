// Reading and saving a 200 MB settings file, by the kind of its lines. Comment lines are only
// bytes to the reader; key lines are what the start-up load has to look through, so the ratio
// of the two is what a key line costs beyond its bytes. Each file is the header of a real file
// with the filler in section Ramelo, before its keys.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <string>

#include "bench/GuiBenchMain.h"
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

// The start-up load; with `save`, then one changed key and the exit save, which replaces the
// file each time.
void BM_Settings(benchmark::State& state, QByteArray line, bool save) {
    const QString& path = fileOf(line);
    for (auto _ : state) {
        WindowPlacement placement;
        TreeParams params;
        startupLoad(path, placement, params);
        benchmark::DoNotOptimize(params.TW);
        if (save) {
            params.TW = params.TW == 33 ? 34 : 33;
            exitSave(path, placement, params);
        }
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
        for (const bool save : {false, true}) {
            const std::string name =
                std::string(save ? "BM_LoadAndSave/" : "BM_StartupLoad/") + k.name;
            benchmark::RegisterBenchmark(name.c_str(), BM_Settings, k.line, save)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    return runGuiBenchmarks(argc, argv, registerAll);
}
