// The cost of one analysis's results in a PostgreSQL results database: the
// SampleInfo row, 10 Activities rows and 40 PeakData rows in one transaction
// over a kept connection. Needs a server with the schema:
//   tests/support/postgres-fixture.sh start /tmp/pg   (prints host=DIR ...)
//   CORVALITES_BENCH_POSTGRES=DIR odbc_insert_bench
//   tests/support/postgres-fixture.sh stop /tmp/pg

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/message_prompt.h"
#include "platform/odbc/odbc.h"
#include "platform/status_line.h"
#include "reports/odbc_database.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Each timed update writes 10 reported nuclides and 40 peaks. These counts also set how many
// Nuclides and Energies rows are seeded, with ids from 1.
constexpr int kNuclides = 10;
constexpr int kPeaks = 40;

class NoStatus : public StatusLine {
  public:
    void Show(const std::string&) override {}
};

// Any failed setup statement aborts the process, so no timing is taken over a half-prepared
// database.
void Execute(OdbcConnection& db, const std::string& sql) {
    OdbcStatement st(db);
    OdbcError error;
    if (!st.ExecDirect(sql, &error)) std::abort();
}

void BM_OdbcInsertPerSpectrum(benchmark::State& state) {
    const char* socket = std::getenv("CORVALITES_BENCH_POSTGRES");
    if (!socket) {
        state.SkipWithError("CORVALITES_BENCH_POSTGRES names no server socket directory");
        return;
    }
    // ODBCSYSINI and ODBCINI point the driver manager at the two files written here, so the data
    // source reaches the local server's socket whatever the system's ODBC setup.
    const std::string dir = "/tmp/corvalites-odbc-bench";
    std::system(("mkdir -p " + dir).c_str());
    std::ofstream(dir + "/odbcinst.ini") << "[PostgreSQL]\nDriver=psqlodbcw.so\n";
    std::ofstream(dir + "/odbc.ini")
        << "[Corvalites Database]\nDriver=PostgreSQL\nServername=" << socket
        << "\nPort=5432\nDatabase=corvalites\nUsername=corvalites\n";
    ::setenv("ODBCSYSINI", dir.c_str(), 1);
    ::setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);

    ScriptedPrompt prompt;
    NoStatus status;
    Workspace ws(prompt, status);
    ws.workingDir = dir;
    ws.params.DatabaseName.set("Bench");
    ws.spectrum.fileName = "SOIL0001.dat";
    ws.spectrum.info.SampleDate = {4, 3, 2024};
    ws.spectrum.info.SampleSize = 450.0f;
    ws.spectrum.calibration.energyTerms = 2.0f;
    ws.spectrum.calibration.energyCoeff = {0.0f, 0.5f, 0.0f};
    ws.params.EnergyTol = 1.0f;
    // Opens ws.resultsDatabase, the one connection every iteration uses. If it fails, the
    // benchmark is skipped.
    if (!ConnectResultsDatabase(ws)) {
        state.SkipWithError("cannot connect");
        return;
    }
    OdbcConnection& db = *ws.resultsDatabase;
    // All five tables are emptied so that each run starts from the same rows.
    Execute(db, "DELETE FROM \"PeakData\"");
    Execute(db, "DELETE FROM \"Activities\"");
    Execute(db, "DELETE FROM \"SampleInfo\"");
    Execute(db, "DELETE FROM \"Nuclides\"");
    Execute(db, "DELETE FROM \"Energies\"");
    // Centroid 100·k beside energy 50·k keeps the ratio of energyCoeff[1]. For example, k = 3
    // inserts (3,150.000000), since std::to_string writes six decimals.
    ws.peaks.count = kPeaks;
    for (int k = 1; k <= kPeaks; ++k) {
        PeakRecord& p = ws.peaks[k];
        p.centroid = 100.0f * k;
        p.gammasPerSecond = 0.01f * k;
        p.gammasPerSecondUncert = 5.0f;
        p.fwhm = 1.2f;
        Execute(db, "INSERT INTO \"Energies\" VALUES (" + std::to_string(k) + "," +
                        std::to_string(50.0 * k) + ")");
    }
    for (int n = 1; n <= kNuclides; ++n) {
        ReportedNuclide r;
        r.name = "Nuc-" + std::to_string(n);
        r.specificActivity = 0.1 * n;
        r.decayCorrected = 0.11 * n;
        r.uncertaintyPercent = 5.0;
        ws.quant.reported.push_back(r);
        Execute(db, "INSERT INTO \"Nuclides\" VALUES (" + std::to_string(n) + ",'" + r.name + "')");
    }
    // Only UpdateOdbcDatabase is timed, and any result other than 1 marks the run as failed.
    for (auto _ : state)
        if (UpdateOdbcDatabase(ws) != 1) state.SkipWithError("update failed");
    // One item per iteration, so the rate shown is spectra written per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OdbcInsertPerSpectrum)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace corvalites

BENCHMARK_MAIN();
