// The SQLite backend's adds: one row at a time by a kept statement per table
// and column list, and the rows nobody waits for (trace lines, the register
// of novelties) a batch at a time.
#include <stdexcept>

#include "backend/sqlite/sqlite_backend.h"

namespace frtgn::sqlite {

// The add statement of a table and column list, kept per pair apart
// from the other kept statements; null when too many pairs are kept.
// (An add runs within the call, so a change of the schema since it was
// compiled is met by SQLite compiling it again on the spot.)
Compiled* SqliteBackend::insertStatement(std::string_view table, std::span<const std::string> columns) {
    for (auto& k : inserts_)
        if (k.table == table && std::equal(k.columns.begin(), k.columns.end(), columns.begin(), columns.end()))
            return k.stmt.get();
    if (inserts_.size() >= kMaxKeptShapes) return nullptr;
    std::string sql = insertSql(table, columns);
    auto c = std::make_unique<Compiled>(compile(sql, true), schema_);
    inserts_.push_back({std::string(table), {columns.begin(), columns.end()}, std::move(c)});
    return inserts_.back().stmt.get();
}

std::string SqliteBackend::insertSql(std::string_view table, std::span<const std::string> columns) {
    std::string sql = "INSERT INTO " + std::string(table) + " (";
    for (size_t i = 0; i < columns.size(); ++i) sql += (i ? "," : "") + columns[i];
    sql += ") VALUES (";
    for (size_t i = 0; i < columns.size(); ++i) sql += i ? ",?" : "?";
    return sql + ")";
}

void SqliteBackend::insert(std::string_view table, std::span<const std::string> columns, std::span<const Cell> values) {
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
        const int sys = sqlite3_system_errno(db_);
        sqlite3_reset(s);
        fail(table, sys);
    }
    sqlite3_reset(s);
}

int64_t SqliteBackend::insertReturningId(std::string_view table, std::span<const std::string> columns,
                          std::span<const Cell> values) {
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
void SqliteBackend::insertLater(std::string_view table, std::span<const std::string> columns, std::span<const Cell> values,
                 bool ignoreRefusal) {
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

void SqliteBackend::dropLater() {
    for (LaterRows& l : later_) {
        l.cells.clear();
        l.rows = 0;
    }
}

// The rows waiting, for a statement `sql` that names their table.
void SqliteBackend::sendLaterFor(std::string_view sql) {
    for (LaterRows& l : later_)
        if (l.rows > 0 && Plan::Holds(sql, l.table)) sendLater(l);
}

// Every batch waiting (before any change but an add, and the commit).
void SqliteBackend::sendLater() {
    for (LaterRows& l : later_) sendLater(l);
}

void SqliteBackend::sendLater(LaterRows& l) {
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

}  // namespace frtgn::sqlite
