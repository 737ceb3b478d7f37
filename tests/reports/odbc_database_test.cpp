// The ODBC results database, for real: the SQLite ODBC driver on a database
// file, and psqlODBC on the PostgreSQL server of the CTest fixture.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "platform/file_io.h"
#include "platform/odbc/odbc.h"
#include "reports/odbc_database.h"
#include "support/odbc_fixture.h"
#include "support/process.h"
#include "support/shell_fixture.h"
#include "workspace/workspace.h"

// This program talks to the drivers itself: no leak check for it either (see
// WriteOdbcConfig). Unused outside the sanitizer build.
extern "C" int __lsan_is_turned_off() {
    return 1;
}

namespace corvalites::testing {
namespace {

namespace fs = std::filesystem;

fs::path Examples() {
    return fs::path(CORVALITES_SOURCE_DIR) / "examples";
}

// A file that cannot be opened gives an empty string. The failure messages that print these files
// still work when a run left no output.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A copy of the examples whose defaults write to the ODBC database.
void MakeOdbcWorkingDirectory(const fs::path& dir) {
    // overwrite_existing lets the copy land in a directory that already holds files.
    fs::copy(Examples(), dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Every DefaultFiles entry whose stem is "Normal", whatever its extension, is switched to the
    // ODBC database.
    for (const auto& entry : fs::directory_iterator(dir / "DefaultFiles"))
        if (entry.path().stem() == "Normal") SwitchOnOdbcDatabase(entry.path());
}

// Queries through our own ODBC layer: the first column of every row as text.
std::vector<std::string> Column(OdbcConnection& db, const std::string& sql) {
    OdbcStatement st(db);
    OdbcError error;
    std::vector<std::string> values;
    // EXPECT rather than ASSERT, so a failed query returns an empty vector and the caller's
    // comparison shows the mismatch.
    EXPECT_TRUE(st.ExecDirect(sql, &error)) << sql << "\n" << error.Describe();
    while (st.Fetch(&error) == 1) values.push_back(st.Text(1).value_or("NULL"));
    return values;
}

std::unique_ptr<OdbcConnection> Connect(const std::string& connection) {
    OdbcError error;
    auto db = OdbcConnection::Open(connection, 5, &error);
    // A failed open returns null and records a failure. Callers still ASSERT on the pointer before
    // using it.
    EXPECT_TRUE(db) << error.Describe();
    return db;
}

std::unique_ptr<OdbcConnection> ConnectSqlite(const fs::path& file) {
    // The DSN comes from the configuration WriteOdbcConfig writes, and Database= selects the file
    // to open.
    return Connect("DSN=Corvalites Database;Database=" + file.string());
}

void Execute(OdbcConnection& db, const std::string& sql) {
    OdbcStatement st(db);
    OdbcError error;
    // An ASSERT failure here returns only from Execute. The calling test keeps running unless it
    // checks for fatal failures.
    ASSERT_TRUE(st.ExecDirect(sql, &error)) << sql << "\n" << error.Describe();
}

// Every Activities and PeakData row belongs to a SampleInfo row.
void ExpectNoOrphans(OdbcConnection& db) {
    // The count of rows with no matching SampleInfo ID must be "0" in both tables.
    for (const char* table : {"Activities", "PeakData"})
        EXPECT_EQ(Column(db, std::string("SELECT COUNT(*) FROM \"") + table +
                                 "\" t WHERE NOT EXISTS (SELECT 1 FROM \"SampleInfo\" s "
                                 "WHERE s.\"ID\" = t.\"SampleNum\")"),
                  std::vector<std::string>{"0"})
            << table;
}

TEST(OdbcSqliteDatabase, AnalysesAppendRowsToANewDatabaseCopiedFromTheReference) {
    TempDir dir;
    MakeOdbcWorkingDirectory(dir.path());
    const auto env = WriteOdbcConfig(dir.path(), SqliteEntry());
    // The reference database is read before the runs, so the test can check afterwards that the
    // runs left it byte for byte unchanged.
    const auto reference = ReadWholeFile(dir / kReferenceDatabaseName);
    // Each automated run is expected to return 1. On failure the run's error output is shown.
    ASSERT_EQ(RunProgram(dir.path(), {"/batch", "/file=SOIL0001.dat"}, "first", env), 1)
        << ReadText(dir / "first.err");
    ASSERT_EQ(RunProgram(dir.path(), {"/batch", "/file=WATR0001.dat"}, "second", env), 1)
        << ReadText(dir / "second.err");
    EXPECT_EQ(ReadWholeFile(dir / kReferenceDatabaseName), reference);

    UseOdbcConfig(env);
    auto db = ConnectSqlite(dir / "DBase.sqlite");
    ASSERT_TRUE(db);
    EXPECT_EQ(
        Column(*db, "SELECT \"ID\" || ' ' || \"Filename\" FROM \"SampleInfo\" ORDER BY \"ID\""),
        (std::vector<std::string>{"1 SOIL0001.dat", "2 WATR0001.dat"}));
    EXPECT_EQ(
        Column(*db,
               "SELECT \"SampleDate\" || ' ' || \"SampleTime\" || ' ' || \"Title\" "
               "FROM \"SampleInfo\" WHERE \"ID\" = 1"),
        std::vector<std::string>{"2024-03-04 09:15:00 Garden soil, plot 4 dried, sieved < 2 mm"});
    // The soil's caesium at the sample date, as the run summary gives it.
    const auto cs = Column(*db,
                           "SELECT \"Activity\" FROM \"Activities\" WHERE "
                           "\"SampleNum\" = 1 AND \"Nuclide\" = 'Cs-137'");
    ASSERT_EQ(cs.size(), 1u);
    // Compared within 0.0005e-02, the last printed digit of the run summary's figure.
    EXPECT_NEAR(std::stod(cs[0]), 1.456e-02, 0.0005e-02);
    // One PeakData row per listed energy and sample; the 661.7 keV peak is there.
    EXPECT_EQ(Column(*db, "SELECT COUNT(*) FROM \"PeakData\" GROUP BY \"SampleNum\""),
              (std::vector<std::string>{"7", "7"}));
    const auto peak = Column(*db,
                             "SELECT \"Channel\" FROM \"PeakData\" WHERE \"SampleNum\" = 1 "
                             "AND \"Energy\" = 661.7 AND \"GammasPerSec\" > 0");
    ASSERT_EQ(peak.size(), 1u);
    EXPECT_NE(peak[0], "NULL");
    ExpectNoOrphans(*db);
}

// A batch over several processes: one database in the working directory,
// the rows in list order as the one-process batch adds them.
TEST(OdbcSqliteDatabase, AParallelBatchAddsItsRowsInListOrder) {
    TempDir dir;
    MakeOdbcWorkingDirectory(dir.path());
    const auto env = WriteOdbcConfig(dir.path(), SqliteEntry());
    // Spectra of unequal work, dealt to three processes: they finish out of
    // list order.
    const std::vector<std::string> names = {"SOIL0003.dat", "SOIL0001.dat", "missing.dat",
                                            "SOIL0002.dat", "WATR0001.dat", "SOIL0001.dat",
                                            "SOIL0003.dat", "WATR0001.dat", "SOIL0002.dat"};
    std::string list;
    std::vector<std::string> rows;
    for (const auto& name : names) {
        list += name + "\r\n";
        // missing.dat is skipped and gets no row. Repeated names get a new row each, numbered in
        // list order, so the expected IDs run from 1 to 8.
        if (name != "missing.dat") rows.push_back(std::to_string(rows.size() + 1) + " " + name);
    }
    WriteBytes(dir / "soils.lst", {list.begin(), list.end()});
    EXPECT_EQ(RunProgram(dir.path(),
                         {"/batch", "--batch-list=" + (dir / "soils.lst").string(), "--jobs=3"},
                         "batch", env),
              0)
        << ReadText(dir / "batch.err");
    EXPECT_NE(ReadText(dir / "batch.out").find("Batch analysis: 8 analysed, 1 skipped, 0 failed"),
              std::string::npos)
        << ReadText(dir / "batch.out");
    // No leftover work file from the parallel batch may remain.
    EXPECT_FALSE(fs::exists(dir / "batchjobs.$$$"));

    UseOdbcConfig(env);
    auto db = ConnectSqlite(dir / "DBase.sqlite");
    ASSERT_TRUE(db);
    EXPECT_EQ(
        Column(*db, "SELECT \"ID\" || ' ' || \"Filename\" FROM \"SampleInfo\" ORDER BY \"ID\""),
        rows);
    ExpectNoOrphans(*db);
}

// In-process updates of a database made from the reference.
struct SqliteUpdate : ShellFixture {
    SqliteUpdate() {
        UseOdbcConfig(WriteOdbcConfig(dir.path(), SqliteEntry()));
        // A reference database copy lets ConnectResultsDatabase create Lab.sqlite from it once the
        // prompt is answered yes.
        fs::copy_file(Examples() / kReferenceDatabaseName, dir / kReferenceDatabaseName);
        ws.params.DatabaseName.set("Lab");
        ws.spectrum.fileName = "SOIL0009.dat";
        ws.spectrum.info.SaveDate = {1, 5, 2023};
        // An impossible date, so the stored SampleDate is expected as NULL. The expected
        // SampleTime is NULL too.
        ws.spectrum.info.SampleDate = {30, 2, 2023};  // no such day
        ws.spectrum.info.SampleTime = {9, 15};
        ReportedNuclide cs;
        // The name carries a flag after the nuclide. The Activities row is expected to hold just
        // "Cs-137".
        cs.name = "Cs-137 *";
        cs.specificActivity = 2.5;
        cs.decayCorrected = 2.6;
        cs.uncertaintyPercent = 4.0;
        ws.quant.reported.push_back(cs);
    }
    fs::path database() const { return dir / "Lab.sqlite"; }
};

TEST(OdbcSqliteDatabase, UnrecognisedColumnsAndDatesNoCalendarHasAreStoredAsNull) {
    SqliteUpdate f;
    f.prompt.Queue(kAnswerYes);  // create the database
    ASSERT_EQ(ConnectResultsDatabase(f.ws), 1);
    DisconnectResultsDatabase(f.ws);
    {
        auto db = ConnectSqlite(f.database());
        // The column is added after the database exists, so the update sees a column it does not
        // know. The expected value for it is NULL.
        Execute(*db, "ALTER TABLE \"SampleInfo\" ADD COLUMN \"Comment\" VARCHAR(10)");
    }
    ASSERT_EQ(UpdateOdbcDatabase(f.ws), 1);
    DisconnectResultsDatabase(f.ws);
    auto db = ConnectSqlite(f.database());
    EXPECT_EQ(Column(*db,
                     "SELECT \"Filename\" || '|' || \"SaveDate\" || '|' || "
                     "COALESCE(\"SampleDate\", 'NULL') || '|' || COALESCE(\"SampleTime\", "
                     "'NULL') || '|' || COALESCE(\"CollectDate\", 'NULL') || '|' || "
                     "COALESCE(\"Comment\", 'NULL') FROM \"SampleInfo\""),
              std::vector<std::string>{"SOIL0009.dat|2023-05-01|NULL|NULL|NULL|NULL"});
    // The reported name matches the Nuclides entry without its flag.
    EXPECT_EQ(Column(*db,
                     "SELECT \"Nuclide\" || ' ' || \"ActivityNow\" || ' ' || \"Activity\" "
                     "|| ' ' || \"Uncertainty\" FROM \"Activities\""),
              std::vector<std::string>{"Cs-137 2.5 2.6 4.0"});
}

TEST(OdbcSqliteDatabase, AMissingTableRollsBackTheWholeUpdate) {
    SqliteUpdate f;
    f.prompt.Queue(kAnswerYes);
    ASSERT_EQ(ConnectResultsDatabase(f.ws), 1);
    DisconnectResultsDatabase(f.ws);
    {
        auto db = ConnectSqlite(f.database());
        // With PeakData dropped, the update fails after SampleInfo and Activities could already
        // have been written.
        Execute(*db, "DROP TABLE \"PeakData\"");
    }
    EXPECT_EQ(UpdateOdbcDatabase(f.ws), 0);
    EXPECT_TRUE(f.prompt.Saw("The Table:- 'PeakData' must already exist in the database"));
    // The failed spectrum is recorded as unwritten, and the counts below show that none of its
    // rows were kept.
    ASSERT_EQ(f.ws.unwrittenFiles.size(), 1u);
    EXPECT_NE(f.ws.unwrittenFiles[0].string().find("SOIL0009.dat"), std::string::npos);
    auto db = ConnectSqlite(f.database());
    EXPECT_EQ(Column(*db, "SELECT COUNT(*) FROM \"SampleInfo\""), std::vector<std::string>{"0"});
    EXPECT_EQ(Column(*db, "SELECT COUNT(*) FROM \"Activities\""), std::vector<std::string>{"0"});
}

TEST(OdbcSqliteDatabase, NoNewDatabaseWithoutConsentOrReference) {
    struct Case {
        const char* name;
        int answer;
        bool reference;
        const char* told;
    };
    for (const Case& c :
         {Case{"No to creating", kAnswerNo, true, "Do you want to Create a new database ?"},
          Case{"no reference", kAnswerYes, false,
               "Could not open database file:- Reference Database.sqlite"}}) {
        SCOPED_TRACE(c.name);
        SqliteUpdate f;
        // Removing the reference database after the fixture copied it gives the second case.
        if (!c.reference) fs::remove(f.dir / kReferenceDatabaseName);
        f.prompt.Queue(c.answer);
        EXPECT_EQ(ConnectResultsDatabase(f.ws), 0);
        EXPECT_TRUE(f.prompt.Saw(c.told));
        // In both cases no database file is created and no connection is left open.
        EXPECT_FALSE(fs::exists(f.database()));
        EXPECT_FALSE(f.ws.resultsDatabase);
    }
}

// An automated run whose database cannot be written fails and says what
// was not written; one whose /dbase= cannot be opened does not analyse.
TEST(OdbcDatabaseFailures, TheRunFailsNamingWhatWasNotWritten) {
    // A socket directory with no server listening makes the PostgreSQL entry fail at connect.
    TempDir serverGone;  // a socket directory no server listens in
    struct Case {
        const char* name;
        std::string entry;
        const char* told;
    };
    // The empty entry defines no data source, and a MySQL driver is refused by name.
    const std::vector<Case> cases = {
        {"no data source", "", "Could not find the User DSN named:- Corvalites Database"},
        {"another driver", "Driver=MySQL\n",
         "The ODBC Data Source Driver should be set to:- SQLite or PostgreSQL"},
        {"server down", PostgresEntry(serverGone.path().string()), "SQLDriverConnect failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        MakeOdbcWorkingDirectory(dir.path());
        const auto env = WriteOdbcConfig(dir.path(), c.entry);
        // Each failing run is expected to return 0 and to name the rows it could not write in its
        // output.
        EXPECT_EQ(RunProgram(dir.path(), {"/batch", "/file=SOIL0001.dat"}, "run", env), 0);
        const std::string out = ReadText(dir / "run.out") + ReadText(dir / "run.err");
        EXPECT_NE(out.find(c.told), std::string::npos) << out;
        EXPECT_NE(out.find("Not written   Corvalites Database: the SampleInfo, Activities and "
                           "PeakData rows of SOIL0001.dat"),
                  std::string::npos)
            << out;

        // The report is removed so the /dbase= run can be checked for writing none of its own.
        fs::remove(dir / "Main Report.txt");
        EXPECT_EQ(
            RunProgram(dir.path(), {"/batch", "/file=SOIL0001.dat", "/dbase=Lab"}, "dbase", env),
            0);
        EXPECT_FALSE(fs::exists(dir / "Main Report.txt"));
    }
}

struct PostgresDatabase : ::testing::Test {
    void SetUp() override {
        socket = PostgresSocketDir();
        // A fatal failure in SetUp ends the test before its body runs. The fixture needs the
        // PostgreSQL socket that the CTest fixture provides.
        if (socket.empty()) GTEST_FAIL() << "no PostgreSQL fixture (run through ctest)";
        UseOdbcConfig(WriteOdbcConfig(config.path(), PostgresEntry(socket)));
        db = Connect("DSN=Corvalites Database");
        ASSERT_TRUE(db);
        // The child tables are emptied before SampleInfo, so no Activities or PeakData row is ever
        // left without its SampleInfo row.
        for (const char* table : {"PeakData", "Activities", "SampleInfo"})
            Execute(*db, std::string("DELETE FROM \"") + table + "\"");
    }
    TempDir config;
    std::string socket;
    std::unique_ptr<OdbcConnection> db;
};

// Eight workstations analysing 25 spectra each into one server.
TEST_F(PostgresDatabase, ConcurrentWritersGetUniqueIdsAndKeepTheirRows) {
    constexpr int kWorkers = 8;
    constexpr int kSpectraEach = 25;
    const char* spectra[] = {"SOIL0001.dat", "SOIL0002.dat", "SOIL0003.dat", "WATR0001.dat"};
    // Each worker gets its own working directory and environment, so only the database is shared.
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<std::vector<std::string>> envs;
    for (int w = 0; w < kWorkers; ++w) {
        dirs.push_back(std::make_unique<TempDir>());
        MakeOdbcWorkingDirectory(dirs.back()->path());
        envs.push_back(WriteOdbcConfig(dirs.back()->path(), PostgresEntry(socket)));
    }
    std::vector<int> failures(kWorkers, 0);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int n = 0; n < kSpectraEach; ++n) {
                // (w + n) % 4 rotates the four spectra, so every worker analyses all of them.
                const std::string file = spectra[(w + n) % 4];
                const pid_t pid =
                    StartProgram(dirs[w]->path(), {"/batch", "/file=" + file}, "run", envs[w]);
                // A run counts as failed if it does not finish with 1 within 120 seconds.
                if (WaitProgram(pid, std::chrono::seconds(120)) != 1) ++failures[w];
            }
        });
    for (auto& t : workers) t.join();
    for (int w = 0; w < kWorkers; ++w)
        EXPECT_EQ(failures[w], 0) << "worker " << w << ":\n"
                                  << ReadText(dirs[w]->path() / "run.out");

    // 8 × 25 = 200 samples, with IDs expected to be distinct and to run from 1 to 200 with no
    // gaps.
    EXPECT_EQ(Column(*db,
                     "SELECT COUNT(*) || ' ' || COUNT(DISTINCT \"ID\") || ' ' || MIN(\"ID\") "
                     "|| ' ' || MAX(\"ID\") FROM \"SampleInfo\""),
              std::vector<std::string>{"200 200 1 200"});
    ExpectNoOrphans(*db);
    // Each sample has all its rows: 7 PeakData rows, and the same Activities
    // rows as every other analysis of its spectrum.
    EXPECT_EQ(Column(*db,
                     "SELECT COUNT(*) FROM (SELECT \"SampleNum\" FROM \"PeakData\" GROUP BY "
                     "\"SampleNum\" HAVING COUNT(*) = 7) g"),
              std::vector<std::string>{"200"});
    // Analyses of the same spectrum must all have the same number of Activities rows. That gives
    // one distinct count per filename, four groups of "1".
    EXPECT_EQ(Column(*db,
                     "SELECT COUNT(DISTINCT n) FROM (SELECT s.\"Filename\", s.\"ID\", "
                     "(SELECT COUNT(*) FROM \"Activities\" a WHERE a.\"SampleNum\" = s.\"ID\") n "
                     "FROM \"SampleInfo\" s) c GROUP BY \"Filename\""),
              (std::vector<std::string>{"1", "1", "1", "1"}));
}


// The single-node Slurm cluster of tests/support/cluster, started and
// stopped around one test.
struct SlurmNode {
    SlurmNode() {
        // Mode 755 on the scratch directory lets the node's daemons, which are not its owner,
        // reach the cluster files.
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
        // started records whether the start script succeeded. The test asserts on it and shows
        // start.out when it did not.
        started = std::system(("bash " + Script() + " start " + (dir / "cluster").string() +
                               " > " + (dir / "start.out").string() + " 2>&1")
                                  .c_str()) == 0;
        ::setenv("SLURM_CONF", (dir / "cluster" / "slurm.conf").c_str(), 1);
    }
    ~SlurmNode() {
        (void)std::system(("bash " + Script() + " stop " + (dir / "cluster").string()).c_str());
        ::unsetenv("SLURM_CONF");
    }
    static std::string Script() {
        return std::string(CORVALITES_SOURCE_DIR) + "/tests/support/cluster/slurm-node.sh";
    }
    TempDir dir;
    bool started = false;
};

// A laboratory network that outgrew one workstation: 200 spectra as a Slurm
// job array, every task an automated run in a scratch working directory of
// its own, all writing into the one PostgreSQL results database.
TEST_F(PostgresDatabase, ASlurmJobArrayWritesEverySpectrumOnce) {
    // Only root can run the test cluster's daemons, so the test skips for any other user.
    if (::geteuid() != 0) GTEST_SKIP() << "the test cluster runs its daemons as root";
    constexpr int kSpectra = 200;
    SlurmNode node;
    ASSERT_TRUE(node.started) << ReadText(node.dir / "start.out");
    const fs::path lab = node.dir / "lab", spectra = node.dir / "spectra",
                   results = node.dir / "results";
    MakeOdbcWorkingDirectory(lab);
    fs::create_directories(spectra);
    fs::create_directories(results);
    const char* kinds[] = {"SOIL0001", "SOIL0002", "SOIL0003", "WATR0001"};
    std::ofstream list(node.dir / "list.txt");
    for (int i = 0; i < kSpectra; ++i) {
        // Names run from S1000 to S1199, each built on one of the four example kinds in turn, so
        // every spectrum has a unique filename.
        const std::string name = "S" + std::to_string(1000 + i) + "_" + kinds[i % 4] + ".dat";
        fs::copy_file(lab / (std::string(kinds[i % 4]) + ".dat"), spectra / name);
        list << (spectra / name).string() << "\n";
    }
    list.close();

    // Ten spectra a task, each still an automated run of its own.
    constexpr int kPerTask = 10;
    // 200 / 10 − 1 = 19, so the array is tasks 0 to 19. "--parsable" makes sbatch print the job
    // ID, and "%a" in the output path becomes each task's array index.
    const std::string submit =
        "CORVALITES=" CORVALITES_PROGRAM " CORVALITES_SPECTRA_PER_TASK=" +
        std::to_string(kPerTask) + " sbatch --parsable --array=0-" +
        std::to_string(kSpectra / kPerTask - 1) + " --output=" +
        (results / "task-%a.out").string() + " " +
        CORVALITES_SOURCE_DIR "/tools/cluster/corvalites-array.sh " + lab.string() + " " +
        (node.dir / "list.txt").string() + " " + results.string() + " > " +
        (node.dir / "job").string();
    ASSERT_EQ(std::system(submit.c_str()), 0);
    const std::string job = ReadText(node.dir / "job");
    // Only the first line of sbatch's output is used as the job ID. "grep -q ." succeeds while
    // squeue still lists any task.
    const std::string pending = "squeue -h -j " + job.substr(0, job.find('\n')) + " | grep -q .";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(20);
    // squeue is polled every 500 ms until it lists none of the job's tasks, with the test failing
    // after 20 minutes.
    while (std::system(pending.c_str()) == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job array did not finish";
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }

    // Every task analysed its own spectrum and succeeded.
    int succeeded = 0;
    for (const auto& entry : fs::directory_iterator(results)) {
        // Each spectrum's run leaves a directory of its own under results. The plain files there
        // are the tasks' Slurm output.
        if (!entry.is_directory()) continue;  // the tasks' own output files
        const std::string name = entry.path().filename().string();
        // Every run must have recorded exit code 1, and its Main Report must name the spectrum its
        // directory is named after.
        EXPECT_EQ(ReadText(entry.path() / "exit-code"), "1\n") << name << ":\n"
                                                             << ReadText(entry.path() / "run.out");
        EXPECT_NE(ReadText(entry.path() / "Main Report.txt").find(name + ".dat"),
                  std::string::npos)
            << name;
        ++succeeded;
    }
    EXPECT_EQ(succeeded, kSpectra);
    // One SampleInfo row per spectrum, unique IDs, every row attached.
    EXPECT_EQ(Column(*db, "SELECT COUNT(*) || ' ' || COUNT(DISTINCT \"ID\") || ' ' || "
                          "COUNT(DISTINCT \"Filename\") FROM \"SampleInfo\""),
              std::vector<std::string>{"200 200 200"});
    ExpectNoOrphans(*db);
    // Every sample must also have all 7 of its PeakData rows.
    EXPECT_EQ(Column(*db,
                     "SELECT COUNT(*) FROM (SELECT \"SampleNum\" FROM \"PeakData\" GROUP BY "
                     "\"SampleNum\" HAVING COUNT(*) = 7) g"),
              std::vector<std::string>{"200"});
}

}  // namespace
}  // namespace corvalites::testing
