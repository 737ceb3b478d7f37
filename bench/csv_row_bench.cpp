// The cost of one row of the CSV results database after an analysis of the
// example soil spectrum with the example template (examples/dbase.tpl): the
// row alone, and the row appended to both copies under the file lock.

#include <benchmark/benchmark.h>

#include "bench_scene.h"
#include "reports/csv_database.h"
#include "reports/results_database.h"

namespace corvalites::bench {
namespace {

// A scene with SOIL0001.dat analysed and the example template chosen; the
// data directory is a subdirectory, so both copies are written.
struct AnalysedSoil {
    Scene scene;
    bool ok = false;
    AnalysedSoil() {
        if (!scene.ok() || scene.Open(scene.dir.path() / "SOIL0001.dat") != 1 ||
            scene.AnalyseOpened() != 1)
            return;
        std::filesystem::create_directory(scene.dir.path() / "data");
        scene.ws.params.SpectraDir.set((scene.dir.path() / "data").string());
        scene.ws.params.UpdateDatabase = 1;
        scene.ws.params.DatabaseName.set("dbase");
        ok = true;
    }
};

void BM_CsvRecord(benchmark::State& state) {
    AnalysedSoil soil;
    if (!soil.ok) return state.SkipWithError("the example spectrum could not be analysed");
    auto templ = FindCsvTemplate(soil.scene.ws);
    if (!templ) return state.SkipWithError("examples/dbase.tpl is missing");
    const TemplateFile parsed = *ReadTemplate(*templ);
    for (auto _ : state) benchmark::DoNotOptimize(BuildCsvRecord(soil.scene.ws, parsed));
}
BENCHMARK(BM_CsvRecord)->Unit(benchmark::kMicrosecond);

void BM_ResultsDatabaseUpdate(benchmark::State& state) {
    AnalysedSoil soil;
    if (!soil.ok) return state.SkipWithError("the example spectrum could not be analysed");
    for (auto _ : state) {
        if (UpdateResultsDatabase(soil.scene.ws, true) != 1)
            return state.SkipWithError("the database was not updated");
    }
}
BENCHMARK(BM_ResultsDatabaseUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvalites::bench

BENCHMARK_MAIN();
