// SQLite backend: the embedded default. Dates are stored as INTEGER yyyymmdd
// in columns declared DATE (so the backend knows to turn them into day
// numbers), times as INTEGER hundredths, texts COLLATE RTRIM so comparisons
// ignore trailing blanks. Statements with parameters are prepared once and
// kept; statement texts without parameters are prepared, stepped and
// finalized, one cursor each, so several can be read at once.
#include <sqlite3.h>

#include <map>
#include <mutex>

#include "external/backend.h"
#include "external/schema.h"
#include "platform/values.h"

namespace frtgn {
namespace {

// Runs SQL on one SQLite connection and turns its rows into typed cells. openSqlite() opens the
// connection and gives it to a backend, which binds parameters, runs statements and hands out
// cursors. A cursor either owns its statement or borrows one from the backend's cache, marking it
// busy until the cursor is destroyed. Dates are converted in bind() on the way in and in next() on
// the way out. Cursors refer to the backend and must be gone before it is.
struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

class SqliteBackend;

class SqliteCursor : public Cursor {
public:
    SqliteCursor(SqliteBackend& owner, sqlite3_stmt* stmt, StmtPtr owned);
    ~SqliteCursor() override;
    const std::vector<std::string>& columns() const override { return columns_; }
    const std::vector<ColumnKind>& kinds() const override { return kinds_; }
    bool next(std::vector<Cell>& row) override;

private:
    SqliteBackend& owner_;
    sqlite3_stmt* stmt_;
    StmtPtr owned_;  // null when the statement belongs to the prepared cache
    std::vector<std::string> columns_;
    std::vector<ColumnKind> kinds_;
    // Set at the end and on error, because stepping a finished SQLite statement again would start
    // it over.
    bool done_ = false;
};

class SqliteBackend : public Backend {
public:
    // Takes over the handle and closes it on destruction. WAL lets readers carry on while another
    // connection writes, and a lock held elsewhere is waited for up to 10000 ms before a statement
    // fails.
    explicit SqliteBackend(sqlite3* db) : db_(db) {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA foreign_keys=OFF");
        sqlite3_busy_timeout(db_, 10000);
    }
    // The rollback goes straight to sqlite3_exec and its result is dropped, since exec() throws
    // and a destructor must not. The kept statements are finalized before the handle is closed.
    ~SqliteBackend() override {
        if (inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        prepared_.clear();
        sqlite3_close_v2(db_);
    }

    std::string_view engine() const override { return "sqlite"; }

    // Reads the error from the connection, so it must run before another call replaces that error.
    // Both kinds of duplicate key become one shared code, which callers can test without knowing
    // SQLite's own.
    [[noreturn]] void fail(int rc, std::string_view sql) {
        int ext = sqlite3_extended_errcode(db_);
        std::string msg = sqlite3_errmsg(db_);
        if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw DatabaseError(kDuplicateKeyCode, kDuplicateKeyText, msg);
        (void)rc;
        (void)sql;
        throw DatabaseError(ext, msg, msg);
    }

    // The exact text is the key, so even an extra blank makes a new entry. A statement found here
    // is rewound and loses its old values; that would disturb a cursor still reading it, so
    // query() looks in busy_ first.
    sqlite3_stmt* prepareCached(std::string_view sql) {
        auto it = prepared_.find(std::string(sql));
        if (it != prepared_.end()) {
            sqlite3_reset(it->second.get());
            sqlite3_clear_bindings(it->second.get());
            return it->second.get();
        }
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &s,
                                    nullptr);
        if (rc != SQLITE_OK) fail(rc, sql);
        prepared_.emplace(std::string(sql), StmtPtr(s));
        return s;
    }

    void bind(sqlite3_stmt* s, std::span<const Cell> params) {
        int n = 1;
        for (const Cell& c : params) {
            switch (c.type) {
                case Cell::Type::Null: sqlite3_bind_null(s, n); break;
                case Cell::Type::Integer:
                    // Day number 0 is stored as null; other dates go in as yyyymmdd, so the day
                    // number of 15 March 2024 is bound as 20240315.
                    if (c.kind == ColumnKind::Date) {
                        if (c.i == 0) sqlite3_bind_null(s, n);
                        else sqlite3_bind_int64(s, n, YmdFromDate(static_cast<int32_t>(c.i)));
                    } else {
                        sqlite3_bind_int64(s, n, c.i);
                    }
                    break;
                case Cell::Type::Real: sqlite3_bind_double(s, n, c.d); break;
                case Cell::Type::Text:
                    // SQLITE_TRANSIENT makes SQLite copy the text, as the caller's cells may be
                    // gone by the time the cursor steps.
                    sqlite3_bind_text(s, n, c.s.data(), static_cast<int>(c.s.size()), SQLITE_TRANSIENT);
                    break;
            }
            ++n;
        }
    }

    std::unique_ptr<Cursor> query(std::string_view sql, std::span<const Cell> params) override {
        if (params.empty()) {
            ++counts_["query"];
            sqlite3_stmt* s = nullptr;
            int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &s, nullptr);
            if (rc != SQLITE_OK) fail(rc, sql);
            if (!s) throw DatabaseError(1, "empty statement", "empty statement");
            return std::make_unique<SqliteCursor>(*this, s, StmtPtr(s));
        }
        ++counts_["prepared"];
        auto it = prepared_.find(std::string(sql));
        if (it != prepared_.end() && busy_.count(it->second.get())) {
            // The kept statement is still being read by another cursor: use
            // a private copy.
            sqlite3_stmt* p = nullptr;
            int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &p, nullptr);
            if (rc != SQLITE_OK) fail(rc, sql);
            bind(p, params);
            return std::make_unique<SqliteCursor>(*this, p, StmtPtr(p));
        }
        sqlite3_stmt* s = prepareCached(sql);
        bind(s, params);
        return std::make_unique<SqliteCursor>(*this, s, nullptr);
    }

    void execute(std::string_view sql, std::span<const Cell> params) override {
        ++counts_["execute"];
        if (params.empty()) {
            exec(std::string(sql));
            return;
        }
        sqlite3_stmt* s = prepareCached(sql);
        bind(s, params);
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            // sqlite3_reset repeats the error of the failed step on the connection, so fail()
            // still finds it, and the kept statement is ready for its next use.
            sqlite3_reset(s);
            fail(rc, sql);
        }
        sqlite3_reset(s);
    }

    // For CAD with its two columns the result is INSERT INTO CAD (AGRUPACION,CONCEPTO) VALUES
    // (?,?). The same columns in the same order give the same text and so reuse the kept
    // statement.
    std::string insertSql(std::string_view table, std::span<const std::string> columns) {
        std::string sql = "INSERT INTO " + std::string(table) + " (";
        for (size_t i = 0; i < columns.size(); ++i) sql += (i ? "," : "") + columns[i];
        sql += ") VALUES (";
        for (size_t i = 0; i < columns.size(); ++i) sql += i ? ",?" : "?";
        return sql + ")";
    }

    void insert(std::string_view table, std::span<const std::string> columns, std::span<const Cell> values) override {
        ++counts_["insert"];
        std::string sql = insertSql(table, columns);
        sqlite3_stmt* s = prepareCached(sql);
        bind(s, values);
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) {
            sqlite3_reset(s);
            fail(rc, sql);
        }
        sqlite3_reset(s);
    }

    // The rowid equals ID where ID is the INTEGER PRIMARY KEY, as createSchema() makes it for
    // autoId tables. It belongs to the latest insert on this connection, so it is read at once.
    int64_t insertReturningId(std::string_view table, std::span<const std::string> columns,
                              std::span<const Cell> values) override {
        insert(table, columns, values);
        return sqlite3_last_insert_rowid(db_);
    }

    // IMMEDIATE takes the write lock at the start, so a wait for another writer happens here and
    // not halfway through the transaction.
    void begin() override { exec("BEGIN IMMEDIATE"); }
    void commit() override { exec("COMMIT"); }
    // SQLite ends a transaction by itself after some errors; a plain ROLLBACK would then fail,
    // hence the test.
    void rollback() override {
        if (inTransaction()) exec("ROLLBACK");
    }
    bool inTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }

    bool hasTable(std::string_view table) override {
        sqlite3_stmt* s = prepareCached("SELECT 1 FROM sqlite_master WHERE type='table' AND upper(name)=upper(?)");
        std::string t(table);
        sqlite3_bind_text(s, 1, t.c_str(), -1, SQLITE_TRANSIENT);
        bool found = sqlite3_step(s) == SQLITE_ROW;
        sqlite3_reset(s);
        return found;
    }

    // Can be run on an existing database: tables and indexes already there are skipped, so a
    // column added to the list later does not reach an old table.
    void createSchema() override {
        for (const auto& t : schemaTables()) {
            std::string sql = "CREATE TABLE IF NOT EXISTS " + t.name + " (";
            for (size_t i = 0; i < t.columns.size(); ++i) {
                const auto& c = t.columns[i];
                if (i) sql += ", ";
                sql += c.name;
                // The key is declared on the column itself, so an autoId table must leave
                // primaryKey empty: SQLite rejects a second PRIMARY KEY. AUTOINCREMENT keeps the
                // ids of deleted rows from being given out again.
                if (t.autoId && c.name == "ID") { sql += " INTEGER PRIMARY KEY AUTOINCREMENT"; continue; }
                switch (c.kind) {
                    // An omitted text becomes '' while an explicit null is refused. RTRIM also
                    // governs keys and indexes, so 'AB' and 'AB ' count as duplicates there.
                    case ColumnKind::Text: sql += " TEXT NOT NULL DEFAULT '' COLLATE RTRIM"; break;
                    case ColumnKind::Real: sql += " REAL"; break;
                    case ColumnKind::Integer: sql += " INTEGER"; break;
                    case ColumnKind::Date: sql += " DATE"; break;
                    case ColumnKind::Time: sql += " TIME"; break;
                }
            }
            if (!t.primaryKey.empty()) {
                sql += ", PRIMARY KEY (";
                for (size_t i = 0; i < t.primaryKey.size(); ++i) sql += (i ? "," : "") + t.primaryKey[i];
                sql += ")";
            }
            exec(sql + ")");
            for (const auto& ix : t.indexes) {
                std::string is = std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " +
                                 ix.name + " ON " + t.name + " (";
                for (size_t i = 0; i < ix.columns.size(); ++i) is += (i ? "," : "") + ix.columns[i];
                exec(is + ")");
            }
        }
    }

    std::vector<std::pair<std::string, uint64_t>> statementCounts() const override {
        return {counts_.begin(), counts_.end()};
    }

    void markBusy(sqlite3_stmt* s, bool busy) {
        if (busy) busy_[s] = true;
        else busy_.erase(s);
    }

private:
    void exec(const std::string& sql) {
        char* err = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            std::string msg = err ? err : sqlite3_errmsg(db_);
            sqlite3_free(err);
            int ext = sqlite3_extended_errcode(db_);
            if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
                throw DatabaseError(kDuplicateKeyCode, kDuplicateKeyText, msg);
            throw DatabaseError(ext, msg, msg);
        }
    }

    sqlite3* db_;
    std::map<std::string, StmtPtr> prepared_;
    std::map<sqlite3_stmt*, bool> busy_;
    std::map<std::string, uint64_t> counts_;
};

// The declared type comes first because storage alone cannot tell a date or time from an integer.
// An expression such as COUNT(*) has none, so the cursor's SQLITE_TEXT makes it Text, while next()
// still sets the cell's type from the actual value.
ColumnKind KindOfDecl(const char* decl, int type) {
    if (decl) {
        std::string d = Upper(decl);
        if (d == "DATE") return ColumnKind::Date;
        if (d == "TIME") return ColumnKind::Time;
        if (d == "REAL") return ColumnKind::Real;
        if (d == "INTEGER") return ColumnKind::Integer;
        if (d == "TEXT") return ColumnKind::Text;
    }
    switch (type) {
        case SQLITE_INTEGER: return ColumnKind::Integer;
        case SQLITE_FLOAT: return ColumnKind::Real;
        default: return ColumnKind::Text;
    }
}

SqliteCursor::SqliteCursor(SqliteBackend& owner, sqlite3_stmt* stmt, StmtPtr owned)
    : owner_(owner), stmt_(stmt), owned_(std::move(owned)) {
    int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) {
        columns_.push_back(Upper(sqlite3_column_name(stmt_, i)));
        kinds_.push_back(KindOfDecl(sqlite3_column_decltype(stmt_, i), SQLITE_TEXT));
    }
    if (!owned_) owner_.markBusy(stmt_, true);
}

// A borrowed statement is rewound so that it no longer holds its read lock, and is then free for
// the next query() with that text. An owned one is finalized by owned_.
SqliteCursor::~SqliteCursor() {
    if (!owned_) {
        sqlite3_reset(stmt_);
        owner_.markBusy(stmt_, false);
    }
}

// Refills the caller's row, so the previous row's texts are gone after the call. A null cell keeps
// whatever i and d held before, so type must be read first.
bool SqliteCursor::next(std::vector<Cell>& row) {
    if (done_) return false;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) { done_ = true; return false; }
    if (rc != SQLITE_ROW) {
        done_ = true;
        owner_.fail(rc, sqlite3_sql(stmt_) ? sqlite3_sql(stmt_) : "");
    }
    int n = static_cast<int>(columns_.size());
    row.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Cell& c = row[static_cast<size_t>(i)];
        int t = sqlite3_column_type(stmt_, i);
        ColumnKind k = kinds_[static_cast<size_t>(i)];
        c.kind = k;
        c.s.clear();
        switch (t) {
            case SQLITE_NULL: c.type = Cell::Type::Null; break;
            case SQLITE_INTEGER:
                c.type = Cell::Type::Integer;
                c.i = sqlite3_column_int64(stmt_, i);
                // A stored 20240315 turns back into a day number here; the float and text branches
                // do the same for dates held in those forms.
                if (k == ColumnKind::Date) c.i = DateFromYmd(c.i);
                if (k == ColumnKind::Real) { c.type = Cell::Type::Real; c.d = static_cast<double>(c.i); }
                break;
            case SQLITE_FLOAT:
                c.type = Cell::Type::Real;
                c.d = sqlite3_column_double(stmt_, i);
                if (k == ColumnKind::Date) { c.type = Cell::Type::Integer; c.i = DateFromYmd(static_cast<int64_t>(c.d)); }
                break;
            default: {
                c.type = Cell::Type::Text;
                // The text must be fetched first: that call may convert the value, and
                // sqlite3_column_bytes then gives the length of the converted form.
                const unsigned char* txt = sqlite3_column_text(stmt_, i);
                c.s.assign(reinterpret_cast<const char*>(txt), static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
                if (k == ColumnKind::Date) { c.type = Cell::Type::Integer; c.i = DateFromYmd(static_cast<int64_t>(NumberOf(c.s))); }
                break;
            }
        }
    }
    return true;
}

}  // namespace

// With mustExist the CREATE flag is left out, so a wrong path fails instead of producing an empty
// database. NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use
// it at the same time.
std::unique_ptr<Backend> openSqlite(const std::string& path, bool mustExist) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (!mustExist) flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still returns a handle, which has to be closed; its message is
        // read before that.
        std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        if (db) sqlite3_close_v2(db);
        if (mustExist) throw ConnectionError("database '" + path + "' does not exist or cannot be opened: " + msg);
        throw ConnectionError("cannot open database '" + path + "': " + msg);
    }
    return std::make_unique<SqliteBackend>(db);
}

}  // namespace frtgn
