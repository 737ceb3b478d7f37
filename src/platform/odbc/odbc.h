#pragma once
// A thin owner of unixODBC handles: the environment with its connection, and
// statements with bound parameters. Every failure comes back as an OdbcError
// carrying the driver's own words, so callers can tell the user what the
// database said and tell a conflict worth retrying from a real fault.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvalites {

// Calendar values as the database takes them (already checked by the caller).
struct SqlDate {
    int year = 0, month = 0, day = 0;
};
struct SqlTime {
    int hour = 0, minute = 0, second = 0;
};

struct OdbcError {
    std::string function;  // "SQLExecute", ...
    int code = 0;          // the ODBC return code
    std::string sqlState;  // first diagnostic record's state, "" when none
    std::string text;      // the driver's messages, one a line

    // "SQLExecute failed, error -1" and the driver's text on the next line.
    std::string Describe() const;
    // Another writer got there first: a unique key taken, a serialization
    // failure, a deadlock or a busy (locked) database. Worth a retry.
    bool IsConflict() const;
};

// The driver named for a data source in odbc.ini (its "Driver" setting as the
// driver manager lists it), or nullopt when no such data source exists.
std::optional<std::string> DataSourceDriver(const std::string& dataSource);

// A connection-string value: as it is when it holds none of ";{}" (the SQLite
// driver does not take braces off), else braced with every '}' doubled, so a
// path with ';' or '}' cannot add keywords of its own.
std::string ConnectionValue(const std::string& value);

class OdbcConnection {
  public:
    // Connects through SQLDriverConnect without asking anyone. nullptr and
    // *error on failure.
    static std::unique_ptr<OdbcConnection> Open(const std::string& connectionString,
                                                int loginTimeoutSeconds, OdbcError* error);
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Transactions: autocommit off begins explicit transactions, ended by
    // Commit or Rollback.
    bool SetAutoCommit(bool on, OdbcError* error);
    // Serializable isolation where the driver offers it; false (and no harm
    // done) where it does not.
    bool SetSerializable(OdbcError* error);
    bool Commit(OdbcError* error);
    bool Rollback(OdbcError* error);

    void* handle() const { return dbc_; }

  private:
    OdbcConnection() = default;
    void* env_ = nullptr;
    void* dbc_ = nullptr;
    bool connected_ = false;
};

class OdbcStatement {
  public:
    explicit OdbcStatement(OdbcConnection& connection);
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    // false until the handle could be allocated (error in *error of the
    // first call that needs it).
    bool Prepare(const std::string& sql, OdbcError* error);
    bool ExecDirect(const std::string& sql, OdbcError* error);
    bool Execute(OdbcError* error);

    // Parameters are numbered from 1 and keep their values until rebound or
    // the statement ends; call before Execute.
    void BindNull(int index);
    void BindInteger(int index, std::int64_t value);
    void BindReal(int index, double value);
    void BindText(int index, const std::string& value);
    void BindDate(int index, const SqlDate& value);
    void BindTime(int index, const SqlTime& value);

    // Result columns: their names, and the rows one by one.
    std::vector<std::string> ColumnNames(OdbcError* error);
    // 1: a row, 0: no more rows, -1: failure.
    int Fetch(OdbcError* error);
    // The column (from 1) of the current row; nullopt for SQL NULL or failure.
    std::optional<std::int64_t> Integer(int column);
    std::optional<double> Real(int column);
    std::optional<std::string> Text(int column);
    void CloseCursor();

  private:
    bool Allocate(OdbcError* error);
    struct Bound;
    Bound& Slot(int index);
    OdbcConnection& connection_;
    void* stmt_ = nullptr;
    std::deque<Bound> bound_;  // a deque: bound addresses must not move
};

}  // namespace corvalites
