// The database behind the data library. A backend runs statement texts and
// streams their rows, adds rows with bound values, and owns the run's
// transaction. Everything that differs between database engines (type names,
// date storage, placeholders, savepoints) stays behind this interface: the
// data library above it sees day numbers, hundredths of a second, reals and
// texts only.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace frtgn {

// How a column is stored and how it reaches a record buffer.
enum class ColumnKind { Text, Real, Integer, Date, Time };

// One value crossing the backend boundary. Dates are day numbers (the days
// since 28 December 1800: 4 is 1 January 1801), times hundredths of a second.
struct Cell {
    enum class Type { Null, Integer, Real, Text };
    Type type = Type::Null;
    int64_t i = 0;
    double d = 0;
    std::string s;
    ColumnKind kind = ColumnKind::Text;  // meaning of an Integer: Date values are day numbers

    static Cell null() { return {}; }
    static Cell integer(int64_t v) {
        Cell c;
        c.type = Type::Integer;
        c.i = v;
        c.kind = ColumnKind::Integer;
        return c;
    }
    static Cell real(double v) {
        Cell c;
        c.type = Type::Real;
        c.d = v;
        c.kind = ColumnKind::Real;
        return c;
    }
    static Cell text(std::string v) {
        Cell c;
        c.type = Type::Text;
        c.s = std::move(v);
        c.kind = ColumnKind::Text;
        return c;
    }
    static Cell date(int64_t dayNumber) {
        Cell c;
        c.type = Type::Integer;
        c.i = dayNumber;
        c.kind = ColumnKind::Date;
        return c;
    }
    static Cell time(int64_t hundredths) {
        Cell c;
        c.type = Type::Integer;
        c.i = hundredths;
        c.kind = ColumnKind::Time;
        return c;
    }

    bool isNull() const { return type == Type::Null; }
    double asReal() const;  // numbers as they are; a text by its leading number
    int64_t asInteger() const;
    std::string asText() const;  // numbers in their plain form
};

// The day number of a value as a date column holds it, whatever the column
// was declared: a day number the backend made of a declared date, yyyymmdd
// as an integer or a whole real, ISO "yyyy-mm-dd" or eight-digit text; NULL,
// 0 and a blank text are no date (0). False for any other value (20240231,
// 1e300, 'abc'): it is never read as another day.
bool StoredDate(const Cell& stored, int32_t& dayNumber);

// The error a refused add reports when it would duplicate a unique key, the
// same on every engine so that trace logs read alike: DatabaseError with
// code kDuplicateKeyCode and message kDuplicateKeyText (the engine's own
// text goes to detail()).
inline constexpr int kDuplicateKeyCode = 40;
inline constexpr const char* kDuplicateKeyText = "Creates Duplicate Key";

// A statement the database refused.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int code, std::string message, std::string detail = {})
        : std::runtime_error(message), code_(code), detail_(std::move(detail)) {}
    int code() const { return code_; }
    // The engine's own text (the "file error" of a table).
    const std::string& detail() const { return detail_; }

private:
    int code_;
    std::string detail_;
};

// A failure to reach the database at all: bad path, refused login, lost
// connection. The message never carries a password.
class ConnectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A database that cannot be used as given: a file that is missing, a folder
// or a device, not a database of its engine, cut short or damaged, as the
// engine itself judges it. why() is the phrase that follows the database's
// name in a message ("does not exist", "is not an SQLite database", ...).
std::string shownTarget(const std::string& target);  // below
class UnusableDatabase : public ConnectionError {
public:
    UnusableDatabase(const std::string& target, std::string why)
        : ConnectionError("database '" + shownTarget(target) + "' " + why), why_(std::move(why)) {}
    const std::string& why() const { return why_; }

private:
    std::string why_;
};

// The rows of one statement, read one at a time.
class Cursor {
public:
    virtual ~Cursor() = default;
    // Column names as the statement gives them (upper-cased by the backend)
    // and their kinds, known once the statement has run.
    virtual const std::vector<std::string>& columns() const = 0;
    virtual const std::vector<ColumnKind>& kinds() const = 0;
    // Fills `row` with the next row; false at the end.
    virtual bool next(std::vector<Cell>& row) = 0;
};

// Rows added to one table in one go (frtgn import): each add is sent when
// the engine sees fit, finish() sends the last ones and throws DatabaseError
// when the database refused any of them; a sink dropped unfinished adds
// nothing more, and the enclosing transaction is to be rolled back.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void add(std::span<const Cell> values) = 0;
    virtual void finish() = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual std::string_view engine() const = 0;  // "sqlite" or "postgresql"
    // Text concatenation operator of the statement language.
    virtual std::string_view concatOperator() const { return "||"; }

    // Runs a statement; `params` bind to "?" placeholders in order.
    // Statements with parameters may be prepared once and reused.
    virtual std::unique_ptr<Cursor> query(std::string_view sql, std::span<const Cell> params = {}) = 0;
    // Runs a statement that returns no rows (DDL, DELETE, UPDATE).
    virtual void execute(std::string_view sql, std::span<const Cell> params = {}) = 0;
    // Appends one row; columns and values in the same order. Throws
    // DatabaseError when the database refuses it (unique key, ...); a refused
    // add never spoils the enclosing transaction.
    virtual void insert(std::string_view table, std::span<const std::string> columns, std::span<const Cell> values) = 0;
    // Appends one row whose refusal the caller need not know at once, so an
    // engine may send it along with a later statement. A refusal found then
    // stops that statement with an error that is not a DatabaseError (the
    // statement itself was not refused), unless `ignoreRefusal` (a trace
    // line: the row is dropped). Rows not yet sent go with the transaction
    // (a rollback drops them); a statement that names their table sees them.
    virtual void insertLater(std::string_view table, std::span<const std::string> columns, std::span<const Cell> values,
                             bool ignoreRefusal = false) {
        try {
            insert(table, columns, values);
        } catch (const DatabaseError&) {
            if (!ignoreRefusal) throw;
        }
    }
    // Appends one row and returns the id the database assigned to column ID.
    virtual int64_t insertReturningId(std::string_view table, std::span<const std::string> columns,
                                      std::span<const Cell> values) = 0;
    // Adds many rows to `table`, values in the order of `columns`, inside
    // the open transaction (PostgreSQL: one COPY; elsewhere one add a row).
    virtual std::unique_ptr<RowSink> addRows(std::string_view table, std::vector<std::string> columns);

    // The employees the run reads next, in order (clipped codes): a backend
    // may read the rows of several of them at once (backend/read_ahead.h).
    virtual void upcomingEmployees(std::vector<std::string> /*codes*/) {}
    // Whether it does (it is worth telling only then).
    virtual bool readsAhead() const { return false; }

    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    // How long a statement waits for a lock another connection holds before
    // it fails (SQLite: the busy timeout; 10 s unless set). Engines that
    // lock rows, not the database, ignore it.
    virtual void setLockWait(int /*milliseconds*/) {}
    // True when the database can be read but not written (an SQLite file
    // without write permission or on a read-only file system).
    virtual bool readOnly() const { return false; }
    // True when `error` says the database was locked by another connection
    // for longer than the lock wait.
    virtual bool isLockedError(const DatabaseError& /*error*/) const { return false; }
    // True when `error` is the storage failing (disk full, input/output
    // error, a damaged file), not the statement being refused.
    virtual bool isStorageError(const DatabaseError& /*error*/) const { return false; }

    // Runs held and starts made one at a time, where the engine needs it.
    // An engine whose writers lock the whole database (SQLite) needs none
    // of it: the register's host and process tell whether a run is alive,
    // and its write lock already puts starts one after the other.
    // Holds run `id` for as long as this connection lives (PostgreSQL: a
    // session lock keyed by the schema and the id).
    virtual void holdRun(int64_t /*id*/) {}
    virtual void releaseRun(int64_t /*id*/) {}
    // Whether a connection holds run `id`; nullopt when the engine does not
    // hold runs.
    [[nodiscard]] virtual std::optional<bool> runHeld(int64_t /*id*/) { return std::nullopt; }
    // Until the open transaction ends, another transaction that takes the
    // same `key` waits (PostgreSQL locks rows, not the database).
    virtual void lockUntilEnd(std::string_view /*key*/) {}

    // The values of `table`.`column` kept as non-blank text although the
    // column is declared otherwise: how many, and the least of them. An
    // engine whose columns keep their declared type has none.
    struct TextValues {
        int64_t count = 0;
        std::string least;
    };
    virtual TextValues textValuesIn(std::string_view /*table*/, std::string_view /*column*/) { return {}; }

    // Schema: true when the table exists; creates every missing table and
    // index of the schema (never drops or changes data).
    virtual bool hasTable(std::string_view table) = 0;
    virtual void createSchema() = 0;
    // Creates what is missing of the web host's own tables (users,
    // sessions, the audit log and the triggers that keep its rows) in this
    // database: HostStoreTarget says which database that is.
    virtual void createHostSchema() = 0;

    // Count of statements issued, by kind ("query", "prepared", "insert", ...).
    virtual std::vector<std::pair<std::string, uint64_t>> statementCounts() const = 0;
};

// Guards the transaction in hand: leaving the scope by an exception rolls it
// back (a rollback that fails itself is dropped, so that the error that
// travels is the first one); commit() commits it. The one form of "undo what
// was begun when anything throws".
class TransactionGuard {
public:
    explicit TransactionGuard(Backend& be) : be_(be), unwinding_(std::uncaught_exceptions()) {}
    ~TransactionGuard() {
        if (armed_ && std::uncaught_exceptions() > unwinding_) try {
                be_.rollback();
            } catch (...) {}
    }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;
    void commit() {
        be_.commit();
        armed_ = false;
    }

private:
    Backend& be_;
    int unwinding_;  // exceptions in flight when the guard was made
    bool armed_ = true;
};

// True when `target` names a PostgreSQL database: it starts with
// "postgresql://" or "postgres://". Anything else is a path to an SQLite file
// (so "postgres_missing.db" is a file). Every caller asks this one test.
bool IsPostgresTarget(std::string_view target);

// True when `target`, not a PostgreSQL URI, still reads like a connection
// string (a "postgres" prefix, a "://", or a key/value pair such as
// "dbname=" or "password="): no database file is made under such a name.
bool LooksLikeConnectionString(std::string_view target);

// True when `target` names a database file of this machine, not a
// database server's.
inline bool IsDatabaseFile(std::string_view target) { return !IsPostgresTarget(target); }

// Opens the backend named by `target`: a PostgreSQL URI (IsPostgresTarget)
// or a path to an SQLite file. `mustExist` refuses to create a file.
std::unique_ptr<Backend> openBackend(const std::string& target, bool mustExist);

std::unique_ptr<Backend> openSqlite(const std::string& path, bool mustExist);
std::unique_ptr<Backend> openPostgres(const std::string& uri);

// The database of the web host's own tables (users, sessions, audit) of
// payroll database `target`: the database itself on a server; beside a
// database file, a companion file of its own (its name with "-web" added),
// where the write lock a run holds on the payroll file never reaches.
std::string HostStoreTarget(const std::string& target);

// `target` as a message may show it, whatever its form: a PostgreSQL URI
// without its password, a file path as it is, anything else (a URI without
// "//", key/value pairs, an upper-case scheme) with every part that may be
// a password blotted. Every message that names a database uses it.
std::string shownTarget(const std::string& target);

}  // namespace frtgn
