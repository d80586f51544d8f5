// SQLite backend: the embedded default. Dates are stored as INTEGER yyyymmdd
// in columns declared DATE (so the backend knows to turn them into day
// numbers), times as INTEGER hundredths, texts COLLATE RTRIM so comparisons
// ignore trailing blanks (backend/schema_ddl.cpp).
//
// Compiling a statement costs more than running most of the payroll's
// statements, so compiled statements are kept and reused: statements with
// "?" parameters by their text, statement texts with their values written
// in as literals by their shape (the text with each string literal after
// FROM turned into a parameter, the literals bound in its place), and adds
// by table and columns. A kept statement that is still being read by
// another cursor is not shared: that cursor's reader gets a private copy.
// Column names and kinds are worked out once per kept statement.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "backend/backend.h"
#include "backend/read_cache.h"
#include "backend/schema_ddl.h"
#include "backend/statement_shape.h"
#include "backend/stored_order.h"
#include "platform/values.h"

namespace frtgn {
namespace {

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// A value of a column declared DATE: the day number of a yyyymmdd integer
// or whole real, or of an ISO or eight-digit text. Any other value is left
// as it is stored (a raw integer, real or text), so that the record buffer
// can name it instead of reading another day.
void ReadDate(Cell& c) {
    c.kind = ColumnKind::Integer;  // stored as yyyymmdd, not yet a day number
    int32_t day = 0;
    if (StoredDate(c, day)) {
        c.type = Cell::Type::Integer;
        c.i = day;
        c.kind = ColumnKind::Date;
    } else {
        c.kind = c.type == Cell::Type::Integer ? ColumnKind::Integer
                 : c.type == Cell::Type::Real  ? ColumnKind::Real
                                               : ColumnKind::Text;
    }
}

ColumnKind KindOfDecl(const char* decl) {
    if (decl) {
        std::string d = Upper(decl);
        if (d == "DATE") return ColumnKind::Date;
        if (d == "TIME") return ColumnKind::Time;
        if (d == "REAL") return ColumnKind::Real;
        if (d == "INTEGER") return ColumnKind::Integer;
        if (d == "TEXT") return ColumnKind::Text;
    }
    return ColumnKind::Text;
}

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

const std::vector<std::string> kNoLiterals;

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
constexpr const char* kCountNames[kCountKinds] = {"query", "prepared", "insert", "execute", "compiled"};

// How many statement shapes are kept at most; texts beyond that are
// compiled for each use, as they come.
constexpr size_t kMaxKeptShapes = 512;

class SqliteBackend : public Backend {
public:
    explicit SqliteBackend(sqlite3* db) : db_(db) {
        // The journal mode is the database's own setting: `init` sets WAL,
        // so opening someone else's file to find it has no schema changes
        // nothing in it. A database that refuses these (a write-ahead log
        // on a read-only file system) is closed again: the destructor does
        // not run for a constructor that throws.
        try {
            exec("PRAGMA synchronous=NORMAL");
            exec("PRAGMA foreign_keys=OFF");
        } catch (...) {
            sqlite3_close_v2(db_);
            throw;
        }
        sqlite3_busy_timeout(db_, 10000);
        sqlite3_set_authorizer(db_, &SqliteBackend::Authorize, this);
    }
    ~SqliteBackend() override {
        if (inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        inserts_.clear();
        kept_.clear();
        plans_.clear();
        later_.clear();
        sqlite3_close_v2(db_);
    }

    std::string_view engine() const override { return "sqlite"; }

    [[noreturn]] void fail(std::string_view sql) {
        int ext = sqlite3_extended_errcode(db_);
        std::string msg = sqlite3_errmsg(db_);
        if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw DatabaseError(kDuplicateKeyCode, kDuplicateKeyText, msg);
        (void)sql;
        throw DatabaseError(ext, msg, msg);
    }

    // A fresh compilation of `sql`; throws what the database says of it.
    sqlite3_stmt* compile(std::string_view sql, bool persistent) {
        ++counts_[kCompiled];
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                    persistent ? SQLITE_PREPARE_PERSISTENT : 0, &s, nullptr);
        if (rc != SQLITE_OK) fail(sql);
        if (!s) throw DatabaseError(1, "empty statement", "empty statement");
        return s;
    }

    // The kept statement of `sql`, compiled on first use; null when the
    // cache is full and `sql` is not in it. One kept from before a change
    // of the schema is compiled again, so that a statement the schema no
    // longer allows is refused when it is handed over, as a fresh one would
    // be, and a "SELECT *" gets the columns the table has now.
    Compiled* kept(std::string_view sql) {
        auto it = kept_.find(sql);
        if (it != kept_.end()) {
            Compiled* c = it->second.get();
            if (c->busy || (c->schema == schema_ && !sqlite3_expired(c->stmt.get()))) return c;
            kept_.erase(it);
        }
        if (kept_.size() >= kMaxKeptShapes) return nullptr;
        auto c = std::make_unique<Compiled>(compile(sql, true), schema_);
        Compiled* p = c.get();
        kept_.emplace(std::string(sql), std::move(c));
        return p;
    }

    // A statement ready to bind: the kept one when it is free, else a copy
    // of its own for the caller (`owned`).
    Compiled* acquire(std::string_view sql, std::unique_ptr<Compiled>& owned) {
        Compiled* c = kept(sql);
        if (c && !c->busy) {
            sqlite3_reset(c->stmt.get());
            sqlite3_clear_bindings(c->stmt.get());
            return c;
        }
        owned = std::make_unique<Compiled>(compile(sql, false), schema_);
        return owned.get();
    }

    // `lifetime` SQLITE_STATIC when the values outlive every step of the
    // statement (adds and updates, stepped before the call returns),
    // SQLITE_TRANSIENT when the database must keep copies (cursors).
    void bindOne(sqlite3_stmt* s, int n, const Cell& c, sqlite3_destructor_type lifetime) {
        switch (c.type) {
            case Cell::Type::Null: sqlite3_bind_null(s, n); break;
            case Cell::Type::Integer:
                if (c.kind == ColumnKind::Date) {
                    if (c.i == 0)
                        sqlite3_bind_null(s, n);
                    else
                        sqlite3_bind_int64(s, n, YmdFromDate(static_cast<int32_t>(c.i)));
                } else {
                    sqlite3_bind_int64(s, n, c.i);
                }
                break;
            case Cell::Type::Real: sqlite3_bind_double(s, n, c.d); break;
            case Cell::Type::Text: sqlite3_bind_text(s, n, c.s.data(), static_cast<int>(c.s.size()), lifetime); break;
        }
    }

    void bind(sqlite3_stmt* s, std::span<const Cell> params, sqlite3_destructor_type lifetime = SQLITE_TRANSIENT) {
        int n = 1;
        for (const Cell& c : params) bindOne(s, n++, c, lifetime);
    }

    // The rows of `sql` with ties in stored order (the rowid); a text the
    // database refuses that way runs as it was written, so that what it
    // says of the statement is said of the statement the caller made.
    // What that takes is decided once per statement shape (its plan): a
    // text whose literals make the same shape runs the kept statement with
    // its literals bound.
    std::unique_ptr<Cursor> query(std::string_view sql, std::span<const Cell> params) override {
        ++counts_[params.empty() ? kQuery : kPrepared];  // kept reads count as statements issued
        Plan* plan = nullptr;
        if (!params.empty())
            plan = planOf(sql, sql);
        else if (ShapeOf(sql, shape_, literals_))
            plan = planOf(shape_, sql);
        if (!plan) {
            sendLaterFor(sql);
            return cache_.read(sql, params, inTransaction(), cache_.readsInputsOnly(sql),
                               [&] { return orderedQuery(sql, params); });
        }
        for (LaterRows& l : later_)
            if (l.rows > 0 && plan->names(l.table, params.empty() ? literals_ : kNoLiterals)) sendLater(l);
        return cache_.read(sql, params, inTransaction(), plan->inputsOnly, [&] {
            std::unique_ptr<Compiled> owned;
            Compiled* c = planned(*plan, owned);
            if (params.empty()) {
                int n = 1;
                for (const std::string& v : literals_)
                    sqlite3_bind_text(c->stmt.get(), n++, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            } else {
                bind(c->stmt.get(), params);
            }
            return std::make_unique<SqliteCursor>(*this, owned ? nullptr : c, std::move(owned));
        });
    }

    // The plan of `key` (a text with "?" parameters: the caller's or the
    // shape of `sql`), made when it is first seen; null for a text that
    // runs as it comes: too many plans are kept, or the database takes the
    // text only with its literals written in. Throws what the database
    // says of `sql` when it refuses it either way.
    Plan* planOf(std::string_view key, std::string_view sql) {
        if (auto it = plans_.find(key); it != plans_.end()) {
            Plan& p = it->second;
            if (p.compiled && p.compiled->busy) return &p;  // a copy is compiled for this use
            if (!p.compiled || (p.compiled->schema == schema_ && !sqlite3_expired(p.compiled->stmt.get())))
                return p.compiled ? &p : nullptr;
            plans_.erase(it);  // decided again: the schema changed
        }
        if (plans_.size() >= kMaxKeptShapes) return nullptr;
        Plan p;
        p.inputsOnly = cache_.readsInputsOnly(key);
        p.shape = p.text = key;
        const auto rowid = [](std::string_view, std::string_view q) { return std::string(q) + ".rowid"; };
        if (auto ordered = WithStoredOrder(key, rowid)) {
            try {
                p.compiled = std::make_unique<Compiled>(compile(*ordered, true), schema_);
                p.text = std::move(*ordered);
            } catch (const DatabaseError&) {
                // taken with the literals written in: the text runs as it comes
                if (key != sql && acceptedAsWritten(*WithStoredOrder(sql, rowid))) return remember(key, std::move(p));
            }
        }
        if (!p.compiled) {
            try {
                p.compiled = std::make_unique<Compiled>(compile(key, true), schema_);
            } catch (const DatabaseError&) {
                if (key == sql) throw;
                // the database's own words about the text as it was written
                // (an error near a literal names the literal)
                sqlite3_finalize(compile(sql, false));
                return remember(key, std::move(p));
            }
        }
        return remember(key, std::move(p));
    }

    Plan* remember(std::string_view key, Plan p) {
        auto [it, added] = plans_.emplace(std::string(key), std::move(p));
        (void)added;
        return it->second.compiled ? &it->second : nullptr;
    }

    bool acceptedAsWritten(const std::string& sql) {
        try {
            sqlite3_finalize(compile(sql, false));
            return true;
        } catch (const DatabaseError&) {
            return false;
        }
    }

    // The plan's statement ready to bind: the kept one when it is free,
    // else a copy of its own for the caller (`owned`).
    Compiled* planned(Plan& p, std::unique_ptr<Compiled>& owned) {
        Compiled* c = p.compiled.get();
        if (!c->busy) {
            sqlite3_reset(c->stmt.get());
            sqlite3_clear_bindings(c->stmt.get());
            return c;
        }
        owned = std::make_unique<Compiled>(compile(p.text, false), schema_);
        return owned.get();
    }

    std::unique_ptr<Cursor> orderedQuery(std::string_view sql, std::span<const Cell> params) {
        if (auto ordered =
                WithStoredOrder(sql, [](std::string_view, std::string_view q) { return std::string(q) + ".rowid"; })) {
            try {
                return cursorOf(*ordered, params);
            } catch (const DatabaseError&) {}
        }
        return cursorOf(sql, params);
    }

    std::unique_ptr<Cursor> cursorOf(std::string_view sql, std::span<const Cell> params) {
        std::unique_ptr<Compiled> owned;
        if (params.empty()) {
            if (!ShapeOf(sql, shape_, literals_)) {
                owned = std::make_unique<Compiled>(compile(sql, false), schema_);
                return std::make_unique<SqliteCursor>(*this, nullptr, std::move(owned));
            }
            Compiled* c = nullptr;
            try {
                c = acquire(shape_, owned);
            } catch (const DatabaseError&) {
                // The database's own words about the text as it was written
                // (an error near a literal names the literal).
                owned = std::make_unique<Compiled>(compile(sql, false), schema_);
                return std::make_unique<SqliteCursor>(*this, nullptr, std::move(owned));
            }
            int n = 1;
            for (const std::string& v : literals_)
                sqlite3_bind_text(c->stmt.get(), n++, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            return std::make_unique<SqliteCursor>(*this, owned ? nullptr : c, std::move(owned));
        }
        Compiled* c = acquire(sql, owned);
        bind(c->stmt.get(), params);
        return std::make_unique<SqliteCursor>(*this, owned ? nullptr : c, std::move(owned));
    }

    // Steps a statement that returns no rows and makes it ready again.
    void run(sqlite3_stmt* s, std::string_view sql) {
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            sqlite3_reset(s);
            fail(sql);
        }
        sqlite3_reset(s);
    }

    void execute(std::string_view sql, std::span<const Cell> params) override {
        sendLater();
        ++counts_[kExecute];
        cache_.clear();
        if (params.empty()) {
            exec(std::string(sql));
            return;
        }
        std::unique_ptr<Compiled> owned;
        Compiled* c = acquire(sql, owned);
        bind(c->stmt.get(), params, SQLITE_STATIC);
        run(c->stmt.get(), sql);
        sqlite3_clear_bindings(c->stmt.get());
    }

    // The add statement of a table and column list, kept per pair apart
    // from the other kept statements; null when too many pairs are kept.
    // (An add runs within the call, so a change of the schema since it was
    // compiled is met by SQLite compiling it again on the spot.)
    Compiled* insertStatement(std::string_view table, std::span<const std::string> columns) {
        for (auto& k : inserts_)
            if (k.table == table && std::equal(k.columns.begin(), k.columns.end(), columns.begin(), columns.end()))
                return k.stmt.get();
        if (inserts_.size() >= kMaxKeptShapes) return nullptr;
        std::string sql = insertSql(table, columns);
        auto c = std::make_unique<Compiled>(compile(sql, true), schema_);
        inserts_.push_back({std::string(table), {columns.begin(), columns.end()}, std::move(c)});
        return inserts_.back().stmt.get();
    }

    static std::string insertSql(std::string_view table, std::span<const std::string> columns) {
        std::string sql = "INSERT INTO " + std::string(table) + " (";
        for (size_t i = 0; i < columns.size(); ++i) sql += (i ? "," : "") + columns[i];
        sql += ") VALUES (";
        for (size_t i = 0; i < columns.size(); ++i) sql += i ? ",?" : "?";
        return sql + ")";
    }

    void insert(std::string_view table, std::span<const std::string> columns, std::span<const Cell> values) override {
        for (LaterRows& l : later_)
            if (l.rows > 0 && l.table == table) sendLater(l);
        ++counts_[kInsert];
        cache_.written(table);
        Compiled* c = insertStatement(table, columns);
        std::unique_ptr<Compiled> owned;
        if (!c) {
            owned = std::make_unique<Compiled>(compile(insertSql(table, columns), false), schema_);
            c = owned.get();
        }
        // Every add binds all of its values again, so the bindings are
        // left as they are afterwards (they are never stepped again).
        sqlite3_stmt* s = c->stmt.get();
        bind(s, values, SQLITE_STATIC);
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) {
            sqlite3_reset(s);
            fail(table);
        }
        sqlite3_reset(s);
    }

    int64_t insertReturningId(std::string_view table, std::span<const std::string> columns,
                              std::span<const Cell> values) override {
        insert(table, columns, values);
        return sqlite3_last_insert_rowid(db_);
    }

    // Rows whose refusal nobody waits for (trace lines, the register of a
    // run's novelties) are added a batch at a time by one statement of many
    // rows, within the run's transaction, one batch per table: sent when it
    // is full, before a statement that names its table, an add of the same
    // table, any other change, and the commit; a rollback drops them with
    // the rest. A batch the database refuses is added again row by row: a
    // refused row is dropped when `ignoreRefusal`, else named by the error
    // that then stops the statement that sent the batch.
    void insertLater(std::string_view table, std::span<const std::string> columns, std::span<const Cell> values,
                     bool ignoreRefusal) override {
        if (!inTransaction()) return Backend::insertLater(table, columns, values, ignoreRefusal);
        LaterRows* batch = nullptr;
        for (LaterRows& l : later_) {
            if (l.table != table) continue;
            if (l.ignoreRefusal == ignoreRefusal &&
                std::equal(l.columns.begin(), l.columns.end(), columns.begin(), columns.end())) {
                batch = &l;
            } else if (l.rows > 0) {
                sendLater(l);  // the table's rows in the order they were handed over
            }
        }
        if (!batch) {
            batch = &later_.emplace_back();
            batch->table.assign(table);
            batch->columns.assign(columns.begin(), columns.end());
            batch->ignoreRefusal = ignoreRefusal;
        }
        batch->cells.insert(batch->cells.end(), values.begin(), values.end());
        ++batch->rows;
        ++counts_[kInsert];
        if (batch->rows == kLaterBatch) sendLater(*batch);
    }

    void begin() override {
        cache_.clear();
        exec("BEGIN IMMEDIATE");
    }
    void commit() override {
        sendLater();
        cache_.clear();
        exec("COMMIT");
    }
    void rollback() override {
        dropLater();
        cache_.clear();
        if (inTransaction()) exec("ROLLBACK");
    }
    bool inTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }
    void setLockWait(int milliseconds) override { sqlite3_busy_timeout(db_, milliseconds); }
    bool readOnly() const override { return sqlite3_db_readonly(db_, "main") == 1; }
    bool isLockedError(const DatabaseError& e) const override {
        return (e.code() & 0xff) == SQLITE_BUSY || (e.code() & 0xff) == SQLITE_LOCKED;
    }
    bool isStorageError(const DatabaseError& e) const override {
        switch (e.code() & 0xff) {
            case SQLITE_IOERR:
            case SQLITE_FULL:
            case SQLITE_CORRUPT:
            case SQLITE_NOTADB:
            case SQLITE_CANTOPEN:
            case SQLITE_NOMEM:
            case SQLITE_READONLY: return true;
            default: return false;
        }
    }

    // A column takes any value whatever its declared type.
    TextValues textValuesIn(std::string_view table, std::string_view column) override {
        const std::string c(column);
        auto n = query("SELECT COUNT(*), MIN(" + c + ") FROM " + std::string(table) + " WHERE typeof(" + c +
                           ") = 'text' AND trim(" + c + ") <> ''",
                       {});
        std::vector<Cell> row;
        if (!n->next(row)) return {};
        return {row[0].asInteger(), row[1].asText()};
    }

    bool hasTable(std::string_view table) override {
        std::unique_ptr<Compiled> owned;
        Compiled* c =
            acquire("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND upper(name)=upper(?)", owned);
        sqlite3_stmt* s = c->stmt.get();
        std::string t(table);
        sqlite3_bind_text(s, 1, t.c_str(), -1, SQLITE_TRANSIENT);
        bool found = sqlite3_step(s) == SQLITE_ROW;
        sqlite3_reset(s);
        return found;
    }

    void createHostSchema() override {
        sendLater();
        cache_.clear();
        // many short writes from several processes: WAL, kept by the file
        exec("PRAGMA journal_mode=WAL");
        for (const std::string& sql : HostSchemaStatements(Engine::Sqlite)) exec(sql);
    }

    void createSchema() override {
        sendLater();
        cache_.clear();
        exec("PRAGMA journal_mode=WAL");
        for (const std::string& sql : SchemaStatements(Engine::Sqlite)) exec(sql);
        // SQLite has no ADD COLUMN IF NOT EXISTS: the register's columns are looked up
        for (const ColumnAdd& a : RegisterColumnAdds(Engine::Sqlite)) {
            bool present = false;
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db_, ("PRAGMA table_info(" + a.table + ")").c_str(), -1, &st, nullptr) == SQLITE_OK)
                while (!present && sqlite3_step(st) == SQLITE_ROW)
                    present = sqlite3_strnicmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                               a.column.c_str(), static_cast<int>(a.column.size() + 1)) == 0;
            sqlite3_finalize(st);
            if (!present) exec(a.statement);
        }
    }

    std::vector<std::pair<std::string, uint64_t>> statementCounts() const override {
        std::vector<std::pair<std::string, uint64_t>> out;
        for (int k = 0; k < kCountKinds; ++k) out.emplace_back(kCountNames[k], counts_[k]);
        return out;
    }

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

    void dropLater() {
        for (LaterRows& l : later_) {
            l.cells.clear();
            l.rows = 0;
        }
    }

    // The rows waiting, for a statement `sql` that names their table.
    void sendLaterFor(std::string_view sql) {
        for (LaterRows& l : later_)
            if (l.rows > 0 && Plan::Holds(sql, l.table)) sendLater(l);
    }

    // Every batch waiting (before any change but an add, and the commit).
    void sendLater() {
        for (LaterRows& l : later_) sendLater(l);
    }

    void sendLater(LaterRows& l) {
        if (l.rows == 0) return;
        const size_t rows = l.rows, width = l.columns.size();
        std::vector<Cell> cells;
        cells.swap(l.cells);
        l.rows = 0;
        cache_.written(l.table);
        try {
            std::string sql = insertSql(l.table, l.columns);
            const std::string row = sql.substr(sql.rfind('('));
            for (size_t r = 1; r < rows; ++r) sql += "," + row;
            std::unique_ptr<Compiled> owned;
            Compiled* c;
            if (rows == kLaterBatch) {
                if (!l.full || l.full->schema != schema_) l.full = std::make_unique<Compiled>(compile(sql, true), schema_);
                c = l.full.get();
            } else {
                owned = std::make_unique<Compiled>(compile(sql, false), schema_);
                c = owned.get();
            }
            sqlite3_stmt* s = c->stmt.get();
            bind(s, cells, SQLITE_STATIC);
            const int rc = sqlite3_step(s);
            sqlite3_reset(s);
            if (rc == SQLITE_DONE) return;
        } catch (const DatabaseError&) {}
        // one row at a time: each refusal dropped, or named
        std::string refused;
        for (size_t r = 0; r < rows; ++r) {
            try {
                --counts_[kInsert];  // counted when it was handed over
                insert(l.table, l.columns, std::span<const Cell>(cells).subspan(r * width, width));
            } catch (const DatabaseError& e) {
                if (l.ignoreRefusal) continue;
                if (isStorageError(e)) throw;
                if (refused.empty()) refused = "the add of a row to " + l.table + " was refused: " + e.what();
            }
        }
        if (!refused.empty()) throw std::runtime_error(refused);
    }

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

    struct KeptInsert {
        std::string table;
        std::vector<std::string> columns;
        std::unique_ptr<Compiled> stmt;
    };

    // Sees every statement compiled on the connection: a statement that
    // changes the schema starts a new generation of it.
    static int Authorize(void* self, int action, const char*, const char*, const char*, const char*) {
        switch (action) {
            case SQLITE_CREATE_INDEX:
            case SQLITE_CREATE_TABLE:
            case SQLITE_CREATE_TEMP_INDEX:
            case SQLITE_CREATE_TEMP_TABLE:
            case SQLITE_CREATE_TEMP_TRIGGER:
            case SQLITE_CREATE_TEMP_VIEW:
            case SQLITE_CREATE_TRIGGER:
            case SQLITE_CREATE_VIEW:
            case SQLITE_DROP_INDEX:
            case SQLITE_DROP_TABLE:
            case SQLITE_DROP_TEMP_INDEX:
            case SQLITE_DROP_TEMP_TABLE:
            case SQLITE_DROP_TEMP_TRIGGER:
            case SQLITE_DROP_TEMP_VIEW:
            case SQLITE_DROP_TRIGGER:
            case SQLITE_DROP_VIEW:
            case SQLITE_ALTER_TABLE:
            case SQLITE_ATTACH:
            case SQLITE_DETACH:
            case SQLITE_REINDEX:
            case SQLITE_ANALYZE:
            case SQLITE_CREATE_VTABLE:
            case SQLITE_DROP_VTABLE: ++static_cast<SqliteBackend*>(self)->schema_; break;
            default: break;
        }
        return SQLITE_OK;
    }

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

SqliteCursor::SqliteCursor(SqliteBackend& owner, Compiled* shared, std::unique_ptr<Compiled> owned)
    : owner_(owner), owned_(std::move(owned)), c_(shared ? shared : owned_.get()) {
    if (shared) c_->busy = true;
}

SqliteCursor::~SqliteCursor() {
    if (!owned_) {
        // the bindings are cleared when the statement is next handed out
        sqlite3_reset(c_->stmt.get());
        c_->busy = false;
    }
}

bool SqliteCursor::next(std::vector<Cell>& row) {
    if (done_) return false;
    sqlite3_stmt* stmt = c_->stmt.get();
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) {
        done_ = true;
        return false;
    }
    if (rc != SQLITE_ROW) {
        done_ = true;
        owner_.fail(sqlite3_sql(stmt) ? sqlite3_sql(stmt) : "");
    }
    // A statement recompiled after a change of the schema may have other
    // columns now.
    if (static_cast<size_t>(sqlite3_column_count(stmt)) != c_->columns.size()) c_->describe();
    const auto& kinds = c_->kinds;
    const int n = static_cast<int>(kinds.size());
    row.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Cell& c = row[static_cast<size_t>(i)];
        int t = sqlite3_column_type(stmt, i);
        ColumnKind k = kinds[static_cast<size_t>(i)];
        c.kind = k;
        c.s.clear();
        switch (t) {
            case SQLITE_NULL: c.type = Cell::Type::Null; break;
            case SQLITE_INTEGER:
                c.type = Cell::Type::Integer;
                c.i = sqlite3_column_int64(stmt, i);
                if (k == ColumnKind::Date) ReadDate(c);
                if (k == ColumnKind::Real) {
                    c.type = Cell::Type::Real;
                    c.d = static_cast<double>(c.i);
                }
                break;
            case SQLITE_FLOAT:
                c.type = Cell::Type::Real;
                c.d = sqlite3_column_double(stmt, i);
                if (k == ColumnKind::Date) ReadDate(c);
                break;
            default: {
                c.type = Cell::Type::Text;
                const unsigned char* txt = sqlite3_column_text(stmt, i);
                c.s.assign(reinterpret_cast<const char*>(txt), static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
                if (k == ColumnKind::Date) ReadDate(c);
                break;
            }
        }
    }
    return true;
}

}  // namespace

namespace {

// Why the file `path` cannot be opened as an SQLite database at all, from
// its directory entry alone: no descriptor is opened on it here. (Closing
// any descriptor of a file drops every POSIX lock this process holds on it,
// SQLite's own included: a server that has the database open would lose its
// locks, and another process closing the database would then remove its
// write-ahead log.) Empty when it may be opened.
std::string EntryProblem(const std::string& path) {
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(st)) return "does not exist";
    if (std::filesystem::is_directory(st)) return "is a folder, not a database file";
    if (!std::filesystem::is_regular_file(st)) return "is not a plain file";
    return "";
}

// One value of a pragma, or the error's text with `rc` set.
std::string Pragma(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* st = nullptr;
    std::string value;
    rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(st, 0);
            value = text ? reinterpret_cast<const char*>(text) : "";
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK) value = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return value;
}

// Why the open database `db` cannot be used, as SQLite judges it: not a
// database, or pages missing from the end of a file the log does not make
// whole (SQLite's own page count takes a pending write-ahead log into
// account; a short file is then checked page by page). Empty when it can.
std::string OpenProblem(sqlite3* db, const std::string& path) {
    int rc = SQLITE_OK;
    std::string err = Pragma(db, "PRAGMA schema_version", rc);
    if (rc == SQLITE_NOTADB) return "is not an SQLite database";
    if (rc == SQLITE_CORRUPT) return "is damaged (" + err + ")";
    if (rc != SQLITE_OK) return "";  // busy and the like: the statements that follow say so
    const std::string pages = Pragma(db, "PRAGMA page_count", rc);
    const std::string pageSize = rc == SQLITE_OK ? Pragma(db, "PRAGMA page_size", rc) : "";
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (rc != SQLITE_OK || ec) return "";
    const uint64_t expected = std::stoull("0" + pages) * std::stoull("0" + pageSize);
    if (size >= expected) return "";
    const std::string check = Pragma(db, "PRAGMA quick_check(1)", rc);
    if (rc == SQLITE_OK && check == "ok") return "";
    return "is cut short (" + std::to_string(size) + " bytes of " + std::to_string(expected) + "): " + check;
}

}  // namespace

std::unique_ptr<Backend> openSqlite(const std::string& path, bool mustExist) {
    if (mustExist)
        if (std::string why = EntryProblem(path); !why.empty()) throw UnusableDatabase(path, why);
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (!mustExist) flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        if (db) sqlite3_close_v2(db);
        const std::string shown = shownTarget(path);
        if (mustExist) throw ConnectionError("database '" + shown + "' does not exist or cannot be opened: " + msg);
        throw ConnectionError("cannot open database '" + shown + "': " + msg);
    }
    sqlite3_busy_timeout(db, 10000);
    if (std::string why = OpenProblem(db, path); !why.empty()) {
        sqlite3_close_v2(db);
        throw UnusableDatabase(path, why);
    }
    return std::make_unique<SqliteBackend>(db);
}

}  // namespace frtgn
