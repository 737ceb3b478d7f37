/*
 * Writes one analysis to the results database through ODBC: a SampleInfo row under a new ID, an
 * Activities row for each listed nuclide that was reported, and a PeakData row for each listed
 * energy. UpdateOdbcDatabase first connects; ConnectResultsDatabase keeps the connection in the
 * workspace and reuses it for the same target. It then waits for its turn when a batch job
 * supplies a waiting function, and runs the three inserts in one transaction, retrying after a
 * random pause when InsertAll reports a conflict. A missing SQLite file is created from the
 * reference database, while a PostgreSQL server is only connected to. Failures are told to the
 * user and recorded in ws.unwrittenFiles.
 */
#include "reports/odbc_database.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <random>
#include <thread>

#include "platform/file_io.h"
#include "platform/odbc/odbc.h"
#include "platform/plain_names.h"
#include "reports/rate_at_energy.h"
#include "reports/sample_info_fields.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// The login timeout, in seconds, passed to OdbcConnection::Open.
constexpr int kLoginTimeoutSeconds = 5;
// Concurrent writers on a shared server: each conflict costs one more try.
constexpr int kAttempts = 60;

OdbcBatchJob& BatchJob() {
    // Process-wide batch settings, replaced by SetOdbcBatchJob. Until that is called they are
    // default-constructed: no batch directory and no waiting function.
    static OdbcBatchJob job;
    return job;
}

// Where the database file and the reference are.
const std::filesystem::path& DatabaseDirectory(const Workspace& ws) {
    // A batch's own working directory wins over the workspace's, so the database file and the
    // reference are looked up there.
    return BatchJob().workingDir.empty() ? ws.workingDir : BatchJob().workingDir;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Embedded double quotes are doubled, as SQL requires for delimited identifiers: a"b becomes
// "a""b".
std::string Quoted(const std::string& identifier) {
    std::string out = "\"";
    for (char c : identifier) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

InsertResult Failed(const std::string& message, const OdbcError& error) {
    InsertResult r;
    // The conflict flag is kept so that UpdateOdbcDatabase retries only conflicts.
    r.conflict = error.IsConflict();
    r.message = message + "\n" + error.Describe();
    return r;
}

// The id is 0 unless a row ID is passed in.
InsertResult Done(std::int64_t id = 0) {
    InsertResult r;
    r.ok = true;
    r.id = id;
    return r;
}

void Bind(OdbcStatement& st, int index, const FieldValue& value) {
    // Binds according to the alternative the variant holds. Any alternative not tested above the
    // final branch is bound as a time.
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                st.BindNull(index);
            else if constexpr (std::is_same_v<V, std::int64_t>)
                st.BindInteger(index, v);
            else if constexpr (std::is_same_v<V, double>)
                st.BindReal(index, v);
            else if constexpr (std::is_same_v<V, std::string>)
                st.BindText(index, v);
            else if constexpr (std::is_same_v<V, SqlDate>)
                st.BindDate(index, v);
            else
                st.BindTime(index, v);
        },
        value);
}

// All rows in one statement: one round trip to a server instead of one a
// row. Both SQLite and PostgreSQL take several VALUES lists.
bool InsertRows(OdbcConnection& db, const std::string& table, const std::string& columns,
                const std::vector<std::vector<FieldValue>>& rows, OdbcError* error) {
    // An empty row list would give an INSERT with no VALUES, which is not valid SQL, so nothing is
    // sent.
    if (rows.empty()) return true;
    std::string sql = "INSERT INTO " + Quoted(table) + " (" + columns + ") VALUES ";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Each row gets one parenthesised group of markers; two rows of three values give
        // (?,?,?),(?,?,?).
        sql += i ? ",(" : "(";
        for (std::size_t c = 0; c < rows[i].size(); ++c) sql += c ? ",?" : "?";
        sql += ")";
    }
    OdbcStatement st(db);
    if (!st.Prepare(sql, error)) return false;
    // Markers are numbered from 1 straight across the rows, so with five columns the second row's
    // first value is marker 6.
    int index = 0;
    for (const auto& row : rows)
        for (const FieldValue& value : row) Bind(st, ++index, value);
    return st.Execute(error);
}

// A table must be there, even with no rows: asking for none of them
// tests that without reading (or, on a server, locking) the whole table.
bool TableAnswers(OdbcConnection& db, const std::string& table, OdbcError* error) {
    OdbcStatement st(db);
    // WHERE 1=0 returns no rows, so the statement fails only when the table or its SampleNum
    // column is missing.
    return st.ExecDirect("SELECT \"SampleNum\" FROM " + Quoted(table) + " WHERE 1=0", error);
}

// The reported name without its flag: cut at the first blank, and a flag
// in the eighth character of a seven-character name dropped.
std::string ReportedBaseName(const std::string& name) {
    // "Co-60  A" gives "Co-60". A name without a blank is kept whole and then cut to seven
    // characters if it has eight or more.
    std::string base = name.substr(0, name.find(' '));
    if (base.size() >= 8) base.resize(7);
    return base;
}

enum class DriverKind { Unknown, SQLite, PostgreSQL };

DriverKind KindOf(const std::string& driver) {
    const std::string d = Lower(driver);
    // Matched by substring without case, so any driver name containing these words matches.
    if (d.find("sqlite") != std::string::npos) return DriverKind::SQLite;
    if (d.find("postgres") != std::string::npos || d.find("psqlodbc") != std::string::npos)
        return DriverKind::PostgreSQL;
    return DriverKind::Unknown;
}

// Copies the reference database to `path` without ever replacing a file:
// two workstations creating it at once keep the first one's rows.
bool CopyReference(const std::filesystem::path& reference, const std::filesystem::path& path) {
    const auto bytes = ReadWholeFile(reference);
    if (!bytes) return false;
    std::filesystem::path temp;
    // The copy is written to a temporary file first, so the database path never holds a
    // half-written file.
    const int fd = CreateTemporaryBeside(path, &temp);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < bytes->size()) {
        const ssize_t n = ::write(fd, bytes->data() + written, bytes->size() - written);
        // A write error or a zero-byte write ends the loop; the short count then fails the
        // completeness check below.
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool whole = written == bytes->size() && ::fsync(fd) == 0;
    ::close(fd);
    // link() never replaces an existing file. On EEXIST another process's finished copy is kept
    // and counts as success. The temporary name is unlinked in every case, which leaves the linked
    // file alone.
    const bool linked = whole && (::link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST);
    ::unlink(temp.c_str());
    return linked;
}

// The file steps of a file-based data source: 1 ready, 0 not.
int PrepareDatabaseFile(Workspace& ws, const std::filesystem::path& path) {
    // An existing file is used as it is; only a missing one is offered for creation.
    if (FileExists(path)) return 1;
    if (!ws.prompt.AskYes("Do you want to Create a new database ?",
                          "Could not open database file:- " + path.string(), kAnswerYes))
        return 0;
    // The reference is looked up in the batch's or the workspace's working directory, the same
    // place DatabaseDirectory gives for the database.
    const auto reference = DatabaseDirectory(ws) / kReferenceDatabaseName;
    if (!FileExists(reference)) {
        ws.prompt.Tell(std::string("Could not open database file:- ") + kReferenceDatabaseName,
                       "Copy it from the examples directory into the working directory",
                       kOk | kIconError);
        return 0;
    }
    if (!CopyReference(reference, path)) {
        ws.prompt.Tell("Could not create the database file:- " + path.string(), "",
                       kOk | kIconError);
        return 0;
    }
    return 1;
}

// Runs the three inserts in one transaction; the connection is in manual
// commit. Rolls back whatever failed.
InsertResult InsertAll(Workspace& ws, OdbcConnection& db) {
    // Each insert runs only when the one before it succeeded. The SampleInfo ID ties the
    // Activities and PeakData rows to that sample.
    InsertResult r = InsertSampleInfo(ws, db);
    const std::int64_t id = r.id;
    if (r.ok) r = InsertActivities(ws, db, id);
    if (r.ok) r = InsertPeakData(ws, db, id);
    if (r.ok) {
        OdbcError error;
        if (db.Commit(&error)) return Done(id);
        r = Failed("The results could not be committed to the database", error);
    }
    OdbcError ignored;
    // Any failure, including a failed commit, rolls back so that no partial set of rows stays. The
    // rollback's own error is dropped, because r already holds the cause.
    db.Rollback(&ignored);
    return r;
}

}  // namespace

void SetOdbcBatchJob(OdbcBatchJob job) { BatchJob() = std::move(job); }

std::string OdbcDatabasePath(const Workspace& ws) {
    const std::string name = ws.params.DatabaseName.str() + kOdbcDatabaseExtension;
    // A name starting with '/' is used as given; any other name goes into the database directory.
    if (name.find('/') != std::string::npos && name.front() == '/') return name;
    return (DatabaseDirectory(ws) / name).string();
}

int ConnectResultsDatabase(Workspace& ws) {
    ws.status.Show("Checking Database...");
    const auto driver = DataSourceDriver(kOdbcDataSource);
    if (!driver) {
        ws.prompt.Tell(std::string("Could not find the User DSN named:- ") + kOdbcDataSource +
                           ", add it to odbc.ini (odbcinst -q -s lists the data sources)",
                       "", kOk | kIconError);
        return 0;
    }
    const DriverKind kind = KindOf(*driver);
    if (kind == DriverKind::Unknown) {
        ws.prompt.Tell("The ODBC Data Source Driver should be set to:- SQLite or PostgreSQL", "",
                       kOk | kIconError);
        return 0;
    }
    // A server holds its own databases: only a file-based source is told
    // which file, and only it has a file to create.
    std::string connection = std::string("DSN=") + kOdbcDataSource;
    const std::string path = OdbcDatabasePath(ws);
    if (kind == DriverKind::SQLite) connection += ";Database=" + ConnectionValue(path);
    // An open connection to the same target is reused. The target includes the SQLite file path,
    // so a changed DatabaseName reconnects.
    if (ws.resultsDatabase && ws.resultsDatabaseTarget == connection) return 1;
    // The file is prepared before disconnecting, so declining to create it, or failing to, keeps
    // any connection that is already open.
    if (kind == DriverKind::SQLite && !PrepareDatabaseFile(ws, path)) return 0;
    DisconnectResultsDatabase(ws);
    OdbcError error;
    auto db = OdbcConnection::Open(connection, kLoginTimeoutSeconds, &error);
    if (!db) {
        ws.prompt.Tell(error.Describe(), "", kOk | kIconError);
        return 0;
    }
    ws.resultsDatabase = std::move(db);
    ws.resultsDatabaseTarget = connection;
    return 1;
}

void DisconnectResultsDatabase(Workspace& ws) {
    ws.resultsDatabase.reset();
    ws.resultsDatabaseTarget.clear();
}

InsertResult InsertSampleInfo(Workspace& ws, OdbcConnection& db) {
    OdbcError error;
    std::int64_t id = 0;
    {
        OdbcStatement st(db);
        // Fetch returning less than 0 means an error. When Integer(1) has no value, for example on
        // an empty table, the first ID is 1; a MAX of 41 gives 42.
        if (!st.ExecDirect("SELECT MAX(\"ID\") FROM \"SampleInfo\"", &error) ||
            st.Fetch(&error) < 0)
            return Failed("Could not find the Field:- 'ID' in the Table:- 'SampleInfo'", error);
        id = st.Integer(1).value_or(0) + 1;
    }
    ws.status.Show("Updating Database...");
    std::vector<std::string> columns;
    {
        OdbcStatement st(db);
        // If this query fails, `columns` stays empty and the function ends with the no-fields
        // result below.
        if (st.ExecDirect("SELECT * FROM \"SampleInfo\" WHERE 1=0", &error))
            columns = st.ColumnNames(&error);
    }
    // Only recognised columns are listed: a marker left without a value would
    // fail every insert.
    std::vector<std::pair<std::string, std::string_view>> used;
    for (const auto& column : columns)
        if (auto field = RecognisedSampleInfoField(column)) used.emplace_back(column, *field);
    if (used.empty()) {
        InsertResult r;
        r.message = "The no fields were found";
        return r;
    }
    std::string sql = "INSERT INTO \"SampleInfo\" (";
    std::string markers;
    for (std::size_t i = 0; i < used.size(); ++i) {
        // Column names are quoted exactly as the table reports them, so names with odd case or
        // characters still work.
        sql += (i ? "," : "") + Quoted(used[i].first);
        markers += i ? ",?" : "?";
    }
    sql += ") VALUES (" + markers + ")";
    OdbcStatement st(db);
    if (!st.Prepare(sql, &error))
        return Failed("Could not add a row to the Table:- 'SampleInfo'", error);
    // One timestamp is shared by all the fields of the row.
    const std::time_t now = ws.Now();
    for (std::size_t i = 0; i < used.size(); ++i)
        Bind(st, static_cast<int>(i + 1), SampleInfoFieldValue(ws, used[i].second, id, now));
    if (!st.Execute(&error))
        return Failed("Could not add a row to the Table:- 'SampleInfo'", error);
    return Done(id);
}

InsertResult InsertActivities(Workspace& ws, OdbcConnection& db, std::int64_t sampleNumber) {
    OdbcError error;
    // Checked first so that a missing table is reported by name rather than as a failed insert.
    if (!TableAnswers(db, "Activities", &error))
        return Failed("The Table:- 'Activities' must already exist in the database", error);
    std::vector<std::string> names;
    {
        OdbcStatement st(db);
        if (!st.ExecDirect("SELECT \"ID\",\"Nuclide\" FROM \"Nuclides\"", &error))
            return Failed("Could not find the Field:- 'Nuclide' in the Table:- 'Nuclides'", error);
        // Fetch returns a positive number for a row, 0 at the end and a negative number on error.
        for (int f; (f = st.Fetch(&error)) != 0;) {
            if (f < 0)
                return Failed("Could not find the Field:- 'Nuclide' in the Table:- 'Nuclides'",
                              error);
            // Rows with a NULL nuclide name are skipped.
            if (auto name = st.Text(2)) names.push_back(*name);
        }
    }
    // An empty list is the laboratory's choice: the other rows still count.
    if (names.empty()) {
        ws.prompt.Tell("No Nuclide names were found");
        return Done(sampleNumber);
    }
    std::vector<std::vector<FieldValue>> rows;
    for (const std::string& name : names) {
        // Each listed name is compared, without case, with the base name of every reported
        // nuclide. A name listed twice in Nuclides adds its matching rows twice.
        const std::string wanted = ReportedBaseName(name);
        for (const ReportedNuclide& r : ws.quant.reported) {
            const std::string base = ReportedBaseName(r.name);
            if (base.empty() || !SameNameIgnoringCase(base, wanted)) continue;
            // The base name has at most seven characters, so substr(0, 8) keeps it whole.
            rows.push_back({sampleNumber, base.substr(0, 8), r.specificActivity, r.decayCorrected,
                            r.uncertaintyPercent});
        }
    }
    if (!InsertRows(db, "Activities",
                    "\"SampleNum\",\"Nuclide\",\"ActivityNow\",\"Activity\",\"Uncertainty\"", rows,
                    &error))
        return Failed("Could not add a row to the Table:- 'Activities'", error);
    return Done(sampleNumber);
}

InsertResult InsertPeakData(Workspace& ws, OdbcConnection& db, std::int64_t sampleNumber) {
    OdbcError error;
    std::vector<double> energies;
    {
        OdbcStatement st(db);
        if (!st.ExecDirect("SELECT \"ID\",\"Energy\" FROM \"Energies\"", &error))
            return Failed("Could not find the Field:- 'Energy' in the Table:- 'Energies'", error);
        for (int f; (f = st.Fetch(&error)) != 0;) {
            if (f < 0)
                return Failed("Could not find the Field:- 'Energy' in the Table:- 'Energies'",
                              error);
            // Energies stored as NULL are skipped and give no row.
            if (auto energy = st.Real(2)) energies.push_back(*energy);
        }
    }
    if (!TableAnswers(db, "PeakData", &error))
        return Failed("The Table:- 'PeakData' must already exist in the database", error);
    std::vector<std::vector<FieldValue>> rows;
    for (double energy : energies) {
        // Looks up the rate at the listed energy; at.peak is the matching peak's number and is 0
        // or less when there is none.
        const RateAtEnergy at = RateAtEnergyFor(ws, static_cast<float>(energy), nullptr);
        // No peak there: no channel and no width to record.
        FieldValue channel, width;
        if (at.peak > 0) {
            channel = double(ws.peaks[at.peak].centroid);
            width = double(ws.peaks[at.peak].fwhm);
        }
        // Without a peak, channel and width stay empty variants, which Bind writes as NULL; the
        // rate and its uncertainty are still written.
        rows.push_back({sampleNumber, energy, channel, width, at.rate, at.uncertPercent});
    }
    if (!InsertRows(db, "PeakData",
                    "\"SampleNum\",\"Energy\",\"Channel\",\"FWHM\",\"GammasPerSec\",\"UnCert\"",
                    rows, &error))
        return Failed("Could not add a row to the Table:- 'PeakData'", error);
    return Done(sampleNumber);
}

int UpdateOdbcDatabase(Workspace& ws) {
    // Lists this spectrum's rows in the three tables as unwritten and returns 0, so every failure
    // path can end with a return of it.
    const auto notWritten = [&] {
        ws.unwrittenFiles.push_back(std::string(kOdbcDataSource) +
                                    ": the SampleInfo, Activities and PeakData rows of " +
                                    ws.spectrum.fileName);
        return 0;
    };
    if (!ConnectResultsDatabase(ws)) return notWritten();
    // In a batch the rows wait so that they enter the database in list order; a false answer means
    // the batch ended first.
    if (BatchJob().waitForTurn && !BatchJob().waitForTurn(ws)) {
        ws.prompt.Tell("The batch ended before the rows of " + ws.spectrum.fileName +
                           " could be added in list order",
                       "The results database was not updated", kOk | kIconError);
        return notWritten();
    }
    OdbcConnection& db = *ws.resultsDatabase;
    OdbcError error;
    // InsertAll's commit and rollback need manual commit. If this fails the connection is dropped,
    // so the next update starts with a new one.
    if (!db.SetAutoCommit(false, &error)) {
        ws.prompt.Tell(error.Describe(), "", kOk | kIconError);
        DisconnectResultsDatabase(ws);
        return notWritten();
    }
    // MAX(ID) + 1 is only safe when no other writer can slip in between:
    // a serializable transaction makes the slower writer fail and retry.
    (void)db.SetSerializable(&error);
    // Seeded from the process ID and the clock, so parallel processes pause for different times.
    std::minstd_rand jitter(
        static_cast<unsigned>(::getpid()) ^
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    InsertResult r;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        r = InsertAll(ws, db);
        // Success, or any failure other than a conflict, ends the retries at once.
        if (r.ok || !r.conflict) break;
        // Pauses for 1 to 5·min(attempt, 10) ms: attempt 3 gives 1 to 15 ms, and from attempt 10
        // on the pause is 1 to 50 ms.
        const int ms =
            1 + static_cast<int>(jitter() % (5u * static_cast<unsigned>(std::min(attempt, 10))));
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    (void)db.SetAutoCommit(true, &error);
    if (r.ok) return 1;
    ws.prompt.Tell(r.message, "The results database was not updated", kOk | kIconError);
    // A broken connection (a server gone) is made anew by the next update.
    DisconnectResultsDatabase(ws);
    return notWritten();
}

}  // namespace corvalites
