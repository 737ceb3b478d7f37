/*
 * Wraps unixODBC calls so that each failure becomes an OdbcError filled in by Diagnose.
 * OdbcConnection::Open allocates the environment, then the connection handle, sets the login
 * timeout and connects without prompting. Each handle is stored in the object as soon as it
 * exists, so an early return lets the destructor free whatever was allocated. OdbcStatement
 * allocates its handle lazily on the first Prepare or ExecDirect and binds parameters to values
 * held in its own deque of slots. After Fetch it reads results column by column with SQLGetData. A
 * statement holds a reference to its connection, so it must not outlive it.
 */
#include "platform/odbc/odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <variant>

namespace corvalites {
namespace {

// SQL_SUCCESS_WITH_INFO counts as success: the call did its work and only left diagnostics behind.
bool Ok(SQLRETURN r) {
    return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
}

// Collects every diagnostic record of a handle.
void Diagnose(SQLSMALLINT type, SQLHANDLE handle, const char* function, SQLRETURN code,
              OdbcError* error) {
    // A null error pointer means the caller wants no details, so no diagnostics are queried.
    if (!error) return;
    *error = OdbcError{function, code, {}, {}};
    // With no handle, as after a failed environment allocation, only the function name and return
    // code can be reported.
    if (!handle) return;
    // Records are numbered from 1. The loop ends at the first record SQLGetDiagRec does not return
    // successfully, which past the last record is SQL_NO_DATA.
    for (SQLSMALLINT record = 1;; ++record) {
        // Five state characters plus the terminating zero.
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        if (!Ok(SQLGetDiagRec(type, handle, record, state, &native, message, sizeof message,
                              &length)))
            break;
        // Only the first record's state is kept, and IsConflict classifies by it. The texts of all
        // records are joined by newlines, so records "A" and "B" give "A\nB".
        if (record == 1) error->sqlState = reinterpret_cast<char*>(state);
        if (!error->text.empty()) error->text += "\n";
        error->text += reinterpret_cast<char*>(message);
    }
}

// Each byte goes through unsigned char, so bytes above 127 do not reach tolower as negative
// values.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

std::string OdbcError::Describe() const {
    // For example, function "SQLExecute", code -1, state "23000" and a driver text give
    // "SQLExecute failed, error -1 (23000)", followed by the text on the next line.
    std::string out = function + " failed, error " + std::to_string(code);
    if (!sqlState.empty()) out += " (" + sqlState + ")";
    if (!text.empty()) out += "\n" + text;
    return out;
}

bool OdbcError::IsConflict() const {
    // 23xxx integrity (the new ID taken meanwhile), 40001 serialization
    // failure, 40P01 deadlock; SQLite reports a busy database as a general
    // error with its own words.
    if (sqlState.rfind("23", 0) == 0 || sqlState.rfind("40", 0) == 0) return true;
    // The text is lowered first, so the phrases match whatever capitalisation the driver uses.
    const std::string t = Lower(text);
    return t.find("database is locked") != std::string::npos ||
           t.find("busy") != std::string::npos ||
           t.find("could not serialize") != std::string::npos;
}

// Opens a throwaway environment only to enumerate data sources. The environment is freed on every
// path once it has been allocated.
std::optional<std::string> DataSourceDriver(const std::string& dataSource) {
    SQLHENV env = SQL_NULL_HENV;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return std::nullopt;
    // Declares ODBC 3 behaviour for the environment. The result of this call is not checked.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    std::optional<std::string> found;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
        SQLCHAR driver[512] = {};
        SQLSMALLINT nameLength = 0, driverLength = 0;
        if (!Ok(SQLDataSources(env, direction, name, sizeof name, &nameLength, driver,
                               sizeof driver, &driverLength)))
            break;
        // The first call starts at the top of the list; later calls continue from where the
        // previous one stopped.
        direction = SQL_FETCH_NEXT;
        // This is an exact, case-sensitive comparison with the listed name, and the first match
        // ends the search.
        if (dataSource == reinterpret_cast<char*>(name)) {
            found = reinterpret_cast<char*>(driver);
            break;
        }
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return found;
}

// For example, "data.db" comes back unchanged, "a;b" becomes "{a;b}" and "x}y" becomes "{x}}y}".
std::string ConnectionValue(const std::string& value) {
    if (value.find_first_of(";{}") == std::string::npos) return value;
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

std::unique_ptr<OdbcConnection> OdbcConnection::Open(const std::string& connectionString,
                                                     int loginTimeoutSeconds, OdbcError* error) {
    // The object owns the handles from the start, so each early return below frees those already
    // stored through the destructor. connected_ is still false there, so no disconnect is
    // attempted.
    std::unique_ptr<OdbcConnection> c(new OdbcConnection);
    SQLHENV env = SQL_NULL_HENV;
    SQLRETURN r = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    if (!Ok(r)) {
        // No environment handle exists yet, so Diagnose receives a null handle and reports only
        // the code.
        Diagnose(SQL_HANDLE_ENV, SQL_NULL_HANDLE, "SQLAllocEnv", r, error);
        return nullptr;
    }
    c->env_ = env;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    r = SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!Ok(r)) {
        Diagnose(SQL_HANDLE_ENV, env, "SQLAllocConnect", r, error);
        return nullptr;
    }
    c->dbc_ = dbc;
    // ODBC passes integer attributes by value in the pointer argument. The login timeout has to be
    // set before connecting to apply to this login.
    r = SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)),
                          0);
    if (!Ok(r)) {
        Diagnose(SQL_HANDLE_DBC, dbc, "SQLSetConnectOption", r, error);
        return nullptr;
    }
    // SQLDriverConnect takes a non-const buffer, hence the copy of the caller's string.
    std::string in = connectionString;
    SQLCHAR out[1024] = {};
    SQLSMALLINT outLength = 0;
    // With no window and SQL_DRIVER_NOPROMPT, a driver that needs more than the string gives fails
    // instead of asking. The completed connection string written to out is not used.
    r = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                         static_cast<SQLSMALLINT>(in.size()), out, sizeof out, &outLength,
                         SQL_DRIVER_NOPROMPT);
    if (!Ok(r)) {
        Diagnose(SQL_HANDLE_DBC, dbc, "SQLDriverConnect", r, error);
        return nullptr;
    }
    c->connected_ = true;
    return c;
}

OdbcConnection::~OdbcConnection() {
    if (connected_) {
        // An open transaction is not to be committed by a disconnect.
        SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
        SQLDisconnect(dbc_);
    }
    // Handles are freed in reverse order of allocation: the connection before the environment.
    if (dbc_) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

bool OdbcConnection::SetAutoCommit(bool on, OdbcError* error) {
    const SQLRETURN r = SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                                              on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                                          0);
    if (Ok(r)) return true;
    Diagnose(SQL_HANDLE_DBC, dbc_, "SQLSetConnectAttr", r, error);
    return false;
}

bool OdbcConnection::SetSerializable(OdbcError* error) {
    const SQLRETURN r = SQLSetConnectAttr(
        dbc_, SQL_ATTR_TXN_ISOLATION,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_TXN_SERIALIZABLE)), 0);
    if (Ok(r)) return true;
    Diagnose(SQL_HANDLE_DBC, dbc_, "SQLSetConnectAttr", r, error);
    return false;
}

// Ending the transaction on the connection handle covers every statement allocated from this
// connection.
bool OdbcConnection::Commit(OdbcError* error) {
    const SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT);
    if (Ok(r)) return true;
    Diagnose(SQL_HANDLE_DBC, dbc_, "SQLEndTran", r, error);
    return false;
}

bool OdbcConnection::Rollback(OdbcError* error) {
    const SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
    if (Ok(r)) return true;
    Diagnose(SQL_HANDLE_DBC, dbc_, "SQLEndTran", r, error);
    return false;
}

// One parameter's storage: the value in the C type it was bound as, and the length or indicator
// the driver reads at execution. SQLBindParameter keeps only pointers to both, so they must stay
// at the same address from binding until the statement runs.
struct OdbcStatement::Bound {
    std::variant<std::monostate, SQLBIGINT, double, std::string, SQL_DATE_STRUCT, SQL_TIME_STRUCT>
        value;
    SQLLEN indicator = 0;
};

OdbcStatement::OdbcStatement(OdbcConnection& connection) : connection_(connection) {}

OdbcStatement::~OdbcStatement() {
    if (stmt_) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

bool OdbcStatement::Allocate(OdbcError* error) {
    // Allocation happens once; later calls reuse the handle, so one object can be prepared or
    // executed again.
    if (stmt_) return true;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    const SQLRETURN r = SQLAllocHandle(SQL_HANDLE_STMT, connection_.handle(), &stmt);
    if (!Ok(r)) {
        // No statement handle exists, so the failure is diagnosed on the connection handle.
        Diagnose(SQL_HANDLE_DBC, connection_.handle(), "SQLAllocStmt", r, error);
        return false;
    }
    stmt_ = stmt;
    return true;
}

bool OdbcStatement::Prepare(const std::string& sql, OdbcError* error) {
    if (!Allocate(error)) return false;
    // Copied because SQLPrepare takes a non-const buffer.
    std::string text = sql;
    const SQLRETURN r = SQLPrepare(stmt_, reinterpret_cast<SQLCHAR*>(text.data()),
                                   static_cast<SQLINTEGER>(text.size()));
    if (Ok(r)) return true;
    Diagnose(SQL_HANDLE_STMT, stmt_, "SQLPrepare", r, error);
    return false;
}

bool OdbcStatement::ExecDirect(const std::string& sql, OdbcError* error) {
    if (!Allocate(error)) return false;
    std::string text = sql;
    const SQLRETURN r = SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(text.data()),
                                      static_cast<SQLINTEGER>(text.size()));
    // A statement that touches no row says SQL_NO_DATA, which is no failure.
    if (Ok(r) || r == SQL_NO_DATA) return true;
    Diagnose(SQL_HANDLE_STMT, stmt_, "SQLExecDirect", r, error);
    return false;
}

bool OdbcStatement::Execute(OdbcError* error) {
    // Only Prepare or ExecDirect allocates the handle. Without one, an error with
    // SQL_INVALID_HANDLE is built here instead of calling the driver.
    if (!stmt_) {
        if (error) *error = OdbcError{"SQLExecute", SQL_INVALID_HANDLE, {}, "nothing prepared"};
        return false;
    }
    const SQLRETURN r = SQLExecute(stmt_);
    // As in ExecDirect, SQL_NO_DATA from a statement that touches no row is not a failure.
    if (Ok(r) || r == SQL_NO_DATA) return true;
    Diagnose(SQL_HANDLE_STMT, stmt_, "SQLExecute", r, error);
    return false;
}

// Parameters count from 1 and slots from 0, so Slot(3) grows the deque to three slots and returns
// bound_[2]. Appending to a deque keeps existing elements in place, so pointers given to earlier
// bindings stay valid.
OdbcStatement::Bound& OdbcStatement::Slot(int index) {
    while (bound_.size() < static_cast<std::size_t>(index)) bound_.emplace_back();
    return bound_[static_cast<std::size_t>(index - 1)];
}

void OdbcStatement::BindNull(int index) {
    {
        Bound& b = Slot(index);
        b.value = std::monostate{};
        // SQL_NULL_DATA in the indicator makes the driver send NULL, so no data buffer is passed.
        b.indicator = SQL_NULL_DATA;
        // Typed as text, which every driver takes for a NULL of any column.
        SQLBindParameter(stmt_, static_cast<SQLUSMALLINT>(index), SQL_PARAM_INPUT, SQL_C_CHAR,
                         SQL_VARCHAR, 1, 0, nullptr, 0, &b.indicator);
    }
}

void OdbcStatement::BindInteger(int index, std::int64_t value) {
    {
        Bound& b = Slot(index);
        // The value lives in the slot, and the driver gets its address inside the variant, which
        // it reads at execution.
        b.value = static_cast<SQLBIGINT>(value);
        b.indicator = 0;
        SQLBindParameter(stmt_, static_cast<SQLUSMALLINT>(index), SQL_PARAM_INPUT, SQL_C_SBIGINT,
                         SQL_BIGINT, 0, 0, &std::get<SQLBIGINT>(b.value), 0, &b.indicator);
    }
}

void OdbcStatement::BindReal(int index, double value) {
    {
        Bound& b = Slot(index);
        b.value = value;
        b.indicator = 0;
        SQLBindParameter(stmt_, static_cast<SQLUSMALLINT>(index), SQL_PARAM_INPUT, SQL_C_DOUBLE,
                         SQL_DOUBLE, 0, 0, &std::get<double>(b.value), 0, &b.indicator);
    }
}

void OdbcStatement::BindText(int index, const std::string& value) {
    {
        Bound& b = Slot(index);
        b.value = value;
        // The driver gets the string's own buffer and its length through the indicator, so it does
        // not rely on a terminating zero.
        auto& text = std::get<std::string>(b.value);
        b.indicator = static_cast<SQLLEN>(text.size());
        // The column size is at least 1, so an empty string binds as VARCHAR(1) with indicator 0
        // and is sent as empty text, not NULL.
        SQLBindParameter(stmt_, static_cast<SQLUSMALLINT>(index), SQL_PARAM_INPUT, SQL_C_CHAR,
                         SQL_VARCHAR, std::max<SQLULEN>(text.size(), 1), 0, text.data(),
                         static_cast<SQLLEN>(text.size()), &b.indicator);
    }
}

void OdbcStatement::BindDate(int index, const SqlDate& value) {
    {
        Bound& b = Slot(index);
        b.value = SQL_DATE_STRUCT{static_cast<SQLSMALLINT>(value.year),
                                  static_cast<SQLUSMALLINT>(value.month),
                                  static_cast<SQLUSMALLINT>(value.day)};
        b.indicator = 0;
        // Column size 10 is the length of a yyyy-mm-dd date; the time binding below uses 8 for
        // hh:mm:ss.
        SQLBindParameter(stmt_, static_cast<SQLUSMALLINT>(index), SQL_PARAM_INPUT, SQL_C_TYPE_DATE,
                         SQL_TYPE_DATE, 10, 0, &std::get<SQL_DATE_STRUCT>(b.value), 0,
                         &b.indicator);
    }
}

void OdbcStatement::BindTime(int index, const SqlTime& value) {
    {
        Bound& b = Slot(index);
        b.value = SQL_TIME_STRUCT{static_cast<SQLUSMALLINT>(value.hour),
                                  static_cast<SQLUSMALLINT>(value.minute),
                                  static_cast<SQLUSMALLINT>(value.second)};
        b.indicator = 0;
        SQLBindParameter(stmt_, static_cast<SQLUSMALLINT>(index), SQL_PARAM_INPUT, SQL_C_TYPE_TIME,
                         SQL_TYPE_TIME, 8, 0, &std::get<SQL_TIME_STRUCT>(b.value), 0, &b.indicator);
    }
}

std::vector<std::string> OdbcStatement::ColumnNames(OdbcError* error) {
    std::vector<std::string> names;
    SQLSMALLINT count = 0;
    // Without a handle the driver is not called and SQL_INVALID_HANDLE is reported, with no driver
    // text because Diagnose gets a null handle.
    SQLRETURN r = stmt_ ? SQLNumResultCols(stmt_, &count) : SQL_INVALID_HANDLE;
    if (!Ok(r)) {
        Diagnose(SQL_HANDLE_STMT, stmt_, "SQLNumResultCols", r, error);
        return names;
    }
    // A statement without a result set reports zero columns and yields an empty vector with no
    // error.
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
        SQLCHAR name[256] = {};
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        r = SQLDescribeCol(stmt_, c, name, sizeof name, &length, &type, &size, &digits, &nullable);
        if (!Ok(r)) {
            Diagnose(SQL_HANDLE_STMT, stmt_, "SQLDescribeCol", r, error);
            // If any column fails, the names already collected are dropped, so callers get all
            // names or none.
            return {};
        }
        names.emplace_back(reinterpret_cast<char*>(name));
    }
    return names;
}

int OdbcStatement::Fetch(OdbcError* error) {
    const SQLRETURN r = stmt_ ? SQLFetch(stmt_) : SQL_INVALID_HANDLE;
    // SQL_NO_DATA is tested before Ok, so the end of the rows reads as 0 rather than as a failure.
    if (r == SQL_NO_DATA) return 0;
    if (Ok(r)) return 1;
    Diagnose(SQL_HANDLE_STMT, stmt_, "SQLFetch", r, error);
    return -1;
}

std::optional<std::int64_t> OdbcStatement::Integer(int column) {
    SQLBIGINT value = 0;
    SQLLEN indicator = 0;
    // The driver is asked to convert the column to a 64-bit integer. A failed conversion and a
    // NULL both come back as nullopt.
    const SQLRETURN r = SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column), SQL_C_SBIGINT, &value,
                                   sizeof value, &indicator);
    if (!Ok(r) || indicator == SQL_NULL_DATA) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<double> OdbcStatement::Real(int column) {
    double value = 0;
    SQLLEN indicator = 0;
    const SQLRETURN r = SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column), SQL_C_DOUBLE, &value,
                                   sizeof value, &indicator);
    if (!Ok(r) || indicator == SQL_NULL_DATA) return std::nullopt;
    return value;
}

std::optional<std::string> OdbcStatement::Text(int column) {
    char buffer[1024] = {};
    SQLLEN indicator = 0;
    const SQLRETURN r = SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column), SQL_C_CHAR, buffer,
                                   sizeof buffer, &indicator);
    if (!Ok(r) || indicator == SQL_NULL_DATA) return std::nullopt;
    return std::string(buffer);
}

void OdbcStatement::CloseCursor() {
    // SQL_CLOSE closes only the open cursor and discards pending results. The handle, the prepared
    // statement and the bound parameters stay, so Execute can run again.
    if (stmt_) SQLFreeStmt(stmt_, SQL_CLOSE);
}

}  // namespace corvalites
