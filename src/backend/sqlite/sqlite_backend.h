// The SQLite backend's classes, shared by its sources: the backend itself
// (sqlite_backend.cpp: opening the connection, the transaction, errors, the
// schema), its statements, reads and cursors (sqlite_reads.cpp), its adds
// (sqlite_adds.cpp) and the opening of a database file (sqlite_open.cpp).
// Only the SQLite backend includes it.
//
// Compiling a statement costs more than running most of the payroll's
// statements, so compiled statements are kept and reused: statements with
// "?" parameters by their text, statement texts with their values written
// in as literals by their shape (the text with each string literal after
// FROM turned into a parameter, the literals bound in its place), and adds
// by table and columns. A kept statement that is still being read by
// another cursor is not shared: that cursor's reader gets a private copy.
// Column names and kinds are worked out once per kept statement.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/backend.h"
#include "backend/read_cache.h"
#include "backend/statement_shape.h"
#include "platform/values.h"

namespace frtgn::sqlite {

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;
// A value of a column declared DATE, turned into a day number where it is one.
void ReadDate(Cell& c);
ColumnKind KindOfDecl(const char* decl);

// A compiled statement with what its rows look like.
struct Compiled {
    StmtPtr stmt;
    std::vector<std::string> columns;  // upper-cased names
    std::vector<ColumnKind> kinds;
    bool busy = false;    // a cursor is reading it
    uint64_t schema = 0;  // the schema generation it was compiled in

    Compiled(sqlite3_stmt* s, uint64_t generation) : stmt(s), schema(generation) { describe(); }
    void describe() {
        sqlite3_stmt* s = stmt.get();
        const int n = sqlite3_column_count(s);
        columns.clear();
        kinds.clear();
        for (int i = 0; i < n; ++i) {
            columns.push_back(Upper(sqlite3_column_name(s, i)));
            kinds.push_back(KindOfDecl(sqlite3_column_decltype(s, i)));
        }
    }
};

// What is decided about a statement shape when it is first seen and kept
// with its compiled statement: the text that runs (ordered by stored order
// when the database takes that), whether the read may be kept in memory,
// and whether the shape names the table of rows waiting to be added.
struct Plan {
    std::string shape;                   // the text with "?" parameters
    std::string text;                    // what is compiled
    std::unique_ptr<Compiled> compiled;  // null: the text runs as it comes, without a plan
    bool inputsOnly = false;             // ReadCache::readsInputsOnly of the shape
    std::vector<std::pair<std::string, bool>> named;  // tables asked of names(), and the shape's answer

    // True when the statement text (the shape with `literals` in their
    // places) holds `table`, ignoring case, anywhere: the shape's part is
    // worked out once per table, the literals' each time.
    bool names(std::string_view table, const std::vector<std::string>& literals) {
        auto it = std::find_if(named.begin(), named.end(), [&](const auto& n) { return n.first == table; });
        if (it == named.end()) it = named.emplace(named.end(), std::string(table), Holds(shape, table));
        if (it->second) return true;
        for (const std::string& l : literals)
            if (Holds(l, table)) return true;
        return false;
    }
    static bool Holds(std::string_view text, std::string_view word) { return ContainsNoCase(text, word); }
};

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class SqliteBackend;

class SqliteCursor : public Cursor {
public:
    // `shared` is a kept statement (reset and released at the end);
    // `owned` one of this cursor's own.
    SqliteCursor(SqliteBackend& owner, Compiled* shared, std::unique_ptr<Compiled> owned);
    ~SqliteCursor() override;
    const std::vector<std::string>& columns() const override { return c_->columns; }
    const std::vector<ColumnKind>& kinds() const override { return c_->kinds; }
    bool next(std::vector<Cell>& row) override;

private:
    SqliteBackend& owner_;
    std::unique_ptr<Compiled> owned_;
    Compiled* c_;
    bool done_ = false;
};

// Statement kinds counted.
enum Count { kQuery, kPrepared, kInsert, kExecute, kCompiled, kCountKinds };
inline constexpr const char* kCountNames[kCountKinds] = {"query", "prepared", "insert", "execute", "compiled"};

// How many statement shapes are kept at most; texts beyond that are
// compiled for each use, as they come.
inline constexpr size_t kMaxKeptShapes = 512;

class SqliteBackend : public Backend {
public:
    explicit SqliteBackend(sqlite3* db);
    ~SqliteBackend() override;
    std::string_view engine() const override { return "sqlite"; }

    // `systemErrno`: what the system said of the failed call, read before a
    // reset of the statement could overwrite it (-1: read it now).
    [[noreturn]] void fail(std::string_view sql, int systemErrno = -1);

    // statements, reads and cursors (sqlite_reads.cpp)
    sqlite3_stmt* compile(std::string_view sql, bool persistent);
    Compiled* kept(std::string_view sql);
    Compiled* acquire(std::string_view sql, std::unique_ptr<Compiled>& owned);
    void bindOne(sqlite3_stmt* s, int n, const Cell& c, sqlite3_destructor_type lifetime);
    void bind(sqlite3_stmt* s, std::span<const Cell> params, sqlite3_destructor_type lifetime = SQLITE_TRANSIENT);
    std::unique_ptr<Cursor> query(std::string_view sql, std::span<const Cell> params) override;
    Plan* planOf(std::string_view key, std::string_view sql);
    Plan* remember(std::string_view key, Plan p);
    bool acceptedAsWritten(const std::string& sql);
    Compiled* planned(Plan& p, std::unique_ptr<Compiled>& owned);
    std::unique_ptr<Cursor> orderedQuery(std::string_view sql, std::span<const Cell> params);
    std::unique_ptr<Cursor> cursorOf(std::string_view sql, std::span<const Cell> params);
    void run(sqlite3_stmt* s, std::string_view sql);
    void execute(std::string_view sql, std::span<const Cell> params) override;

    // adds (sqlite_adds.cpp)
    Compiled* insertStatement(std::string_view table, std::span<const std::string> columns);
    static std::string insertSql(std::string_view table, std::span<const std::string> columns);
    void insert(std::string_view table, std::span<const std::string> columns, std::span<const Cell> values) override;
    int64_t insertReturningId(std::string_view table, std::span<const std::string> columns,
                              std::span<const Cell> values) override;
    void insertLater(std::string_view table, std::span<const std::string> columns, std::span<const Cell> values,
                     bool ignoreRefusal) override;

    // the transaction, errors and the schema (sqlite_backend.cpp)
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }
    void setLockWait(int milliseconds) override { sqlite3_busy_timeout(db_, milliseconds); }
    bool readOnly() const override { return sqlite3_db_readonly(db_, "main") == 1; }
    bool isLockedError(const DatabaseError& e) const override {
        return (e.code() & 0xff) == SQLITE_BUSY || (e.code() & 0xff) == SQLITE_LOCKED;
    }
    bool isStorageError(const DatabaseError& e) const override;
    TextValues textValuesIn(std::string_view table, std::string_view column) override;
    bool hasTable(std::string_view table) override;
    void createHostSchema() override;
    void createSchema() override;
    std::vector<std::pair<std::string, uint64_t>> statementCounts() const override;

private:
    static constexpr size_t kLaterBatch = 100;
    struct LaterRows {
        std::string table;
        std::vector<std::string> columns;
        bool ignoreRefusal = false;
        std::vector<Cell> cells;  // rows one after the other
        size_t rows = 0;
        std::unique_ptr<Compiled> full;  // the statement of a full batch, once compiled
    };


    // rows added later, a batch per table (sqlite_adds.cpp)
    void dropLater();
    void sendLaterFor(std::string_view sql);
    void sendLater();
    void sendLater(LaterRows& l);

    void exec(const std::string& sql);
    bool hasColumn(const std::string& table, const std::string& column);  // PRAGMA table_info

    struct KeptInsert {
        std::string table;
        std::vector<std::string> columns;
        std::unique_ptr<Compiled> stmt;
    };

    static int Authorize(void* self, int action, const char*, const char*, const char*, const char*);
    sqlite3* db_;
    std::map<std::string, std::unique_ptr<Compiled>, std::less<>> kept_;  // by text or shape
    std::unordered_map<std::string, Plan, TextHash, std::equal_to<>> plans_;  // reads, by text or shape
    std::vector<KeptInsert> inserts_;
    std::string shape_;  // work buffers of ShapeOf
    std::vector<std::string> literals_;
    uint64_t counts_[kCountKinds] = {};
    uint64_t schema_ = 0;  // generation of the schema, see Authorize
    ReadCache cache_;
    std::deque<LaterRows> later_;  // one batch per table and kind of add
};

}  // namespace frtgn::sqlite
