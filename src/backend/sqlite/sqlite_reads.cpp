// The SQLite backend's statements, reads and cursors: statements compiled
// once and kept by their text or shape, reads planned once per shape (the
// stored order, the read cache), and the cursor that turns a row's columns
// into cells.
#include <cctype>

#include "backend/sqlite/sqlite_backend.h"
#include "backend/stored_order.h"

namespace frtgn::sqlite {
namespace {

const std::vector<std::string> kNoLiterals;

}  // namespace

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

// A fresh compilation of `sql`; throws what the database says of it.
sqlite3_stmt* SqliteBackend::compile(std::string_view sql, bool persistent) {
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
Compiled* SqliteBackend::kept(std::string_view sql) {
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
Compiled* SqliteBackend::acquire(std::string_view sql, std::unique_ptr<Compiled>& owned) {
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
void SqliteBackend::bindOne(sqlite3_stmt* s, int n, const Cell& c, sqlite3_destructor_type lifetime) {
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

void SqliteBackend::bind(sqlite3_stmt* s, std::span<const Cell> params, sqlite3_destructor_type lifetime) {
    int n = 1;
    for (const Cell& c : params) bindOne(s, n++, c, lifetime);
}

// The rows of `sql` with ties in stored order (the rowid); a text the
// database refuses that way runs as it was written, so that what it
// says of the statement is said of the statement the caller made.
// What that takes is decided once per statement shape (its plan): a
// text whose literals make the same shape runs the kept statement with
// its literals bound.
std::unique_ptr<Cursor> SqliteBackend::query(std::string_view sql, std::span<const Cell> params) {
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
Plan* SqliteBackend::planOf(std::string_view key, std::string_view sql) {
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

Plan* SqliteBackend::remember(std::string_view key, Plan p) {
    auto [it, added] = plans_.emplace(std::string(key), std::move(p));
    (void)added;
    return it->second.compiled ? &it->second : nullptr;
}

bool SqliteBackend::acceptedAsWritten(const std::string& sql) {
    try {
        sqlite3_finalize(compile(sql, false));
        return true;
    } catch (const DatabaseError&) {
        return false;
    }
}

// The plan's statement ready to bind: the kept one when it is free,
// else a copy of its own for the caller (`owned`).
Compiled* SqliteBackend::planned(Plan& p, std::unique_ptr<Compiled>& owned) {
    Compiled* c = p.compiled.get();
    if (!c->busy) {
        sqlite3_reset(c->stmt.get());
        sqlite3_clear_bindings(c->stmt.get());
        return c;
    }
    owned = std::make_unique<Compiled>(compile(p.text, false), schema_);
    return owned.get();
}

std::unique_ptr<Cursor> SqliteBackend::orderedQuery(std::string_view sql, std::span<const Cell> params) {
    if (auto ordered =
            WithStoredOrder(sql, [](std::string_view, std::string_view q) { return std::string(q) + ".rowid"; })) {
        try {
            return cursorOf(*ordered, params);
        } catch (const DatabaseError&) {}
    }
    return cursorOf(sql, params);
}

std::unique_ptr<Cursor> SqliteBackend::cursorOf(std::string_view sql, std::span<const Cell> params) {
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
void SqliteBackend::run(sqlite3_stmt* s, std::string_view sql) {
    int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const int sys = sqlite3_system_errno(db_);
        sqlite3_reset(s);
        fail(sql, sys);
    }
    sqlite3_reset(s);
}

void SqliteBackend::execute(std::string_view sql, std::span<const Cell> params) {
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


}  // namespace frtgn::sqlite
