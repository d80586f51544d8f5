// SQLite backend: the embedded default. Dates are stored as INTEGER yyyymmdd
// in columns declared DATE (so the backend knows to turn them into day
// numbers), times as INTEGER hundredths, texts COLLATE RTRIM so comparisons
// ignore trailing blanks (backend/schema_ddl.cpp). This file: the connection
// set up and closed, its errors, the transaction and the schema; the
// statements and cursors are in sqlite_reads.cpp, the adds in
// sqlite_adds.cpp, the opening of a file in sqlite_open.cpp.
#include "backend/sqlite/sqlite_backend.h"

#include "backend/schema_ddl.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace frtgn::sqlite {

SqliteBackend::SqliteBackend(sqlite3* db) : db_(db) {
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

SqliteBackend::~SqliteBackend() {
    if (inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    inserts_.clear();
    kept_.clear();
    plans_.clear();
    later_.clear();
    sqlite3_close_v2(db_);
}

namespace {

// SQLite's message of a failed write with what the system said of it: "disk
// I/O error" alone hides a file size limit (ulimit -f) or a full disk. The
// system's error is not always kept by the time SQLite reports the write
// (its rollback makes other calls), so a limit set is named as the likely
// cause.
std::string WithSystemCause(sqlite3* db, int ext, std::string msg, int err = -1) {
    if ((ext & 0xff) != SQLITE_IOERR && (ext & 0xff) != SQLITE_FULL) return msg;
    if (err < 0) err = sqlite3_system_errno(db);
    rlimit limit{};
    const bool limited = getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    const std::string bytes = limited ? std::to_string(static_cast<unsigned long long>(limit.rlim_cur)) : "";
    if (err == EFBIG)
        return msg + " (" + std::strerror(EFBIG) + ": the file size limit, ulimit -f" +
               (limited ? ", is " + bytes + " bytes" : std::string()) + ")";
    if (limited && err != ENOSPC && err != EIO)
        return msg + " (likely the file size limit, ulimit -f, of " + bytes + " bytes: a write beyond it fails)";
    if (err != 0) return msg + " (" + std::strerror(err) + ")";
    return msg;
}

}  // namespace

void SqliteBackend::fail(std::string_view sql, int systemErrno) {
    int ext = sqlite3_extended_errcode(db_);
    std::string msg = WithSystemCause(db_, ext, sqlite3_errmsg(db_), systemErrno);
    if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
        throw DatabaseError(kDuplicateKeyCode, kDuplicateKeyText, msg);
    (void)sql;
    throw DatabaseError(ext, msg, msg);
}

void SqliteBackend::begin() {
    cache_.clear();
    exec("BEGIN IMMEDIATE");
}

void SqliteBackend::commit() {
    sendLater();
    cache_.clear();
    exec("COMMIT");
}

void SqliteBackend::rollback() {
    dropLater();
    cache_.clear();
    if (inTransaction()) exec("ROLLBACK");
}

bool SqliteBackend::isStorageError(const DatabaseError& e) const {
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
SqliteBackend::TextValues SqliteBackend::textValuesIn(std::string_view table, std::string_view column) {
    const std::string c(column);
    auto n = query("SELECT COUNT(*), MIN(" + c + ") FROM " + std::string(table) + " WHERE typeof(" + c +
                       ") = 'text' AND trim(" + c + ") <> ''",
                   {});
    std::vector<Cell> row;
    if (!n->next(row)) return {};
    return {row[0].asInteger(), row[1].asText()};
}

bool SqliteBackend::hasTable(std::string_view table) {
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

void SqliteBackend::createHostSchema() {
    sendLater();
    cache_.clear();
    // many short writes from several processes: WAL, kept by the file
    exec("PRAGMA journal_mode=WAL");
    for (const std::string& sql : HostSchemaStatements(Engine::Sqlite)) exec(sql);
    for (const ColumnAdd& a : HostColumnAdds())
        if (!hasColumn(a.table, a.column)) exec(a.statement);
}

bool SqliteBackend::hasColumn(const std::string& table, const std::string& column) {
    bool present = false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, ("PRAGMA table_info(" + table + ")").c_str(), -1, &st, nullptr) == SQLITE_OK)
        while (!present && sqlite3_step(st) == SQLITE_ROW)
            present = sqlite3_strnicmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), column.c_str(),
                                       static_cast<int>(column.size() + 1)) == 0;
    sqlite3_finalize(st);
    return present;
}

void SqliteBackend::createSchema() {
    sendLater();
    cache_.clear();
    exec("PRAGMA journal_mode=WAL");
    for (const std::string& sql : SchemaStatements(Engine::Sqlite)) exec(sql);
    // SQLite has no ADD COLUMN IF NOT EXISTS: the register's columns are looked up
    for (const ColumnAdd& a : RegisterColumnAdds(Engine::Sqlite))
        if (!hasColumn(a.table, a.column)) exec(a.statement);
}

std::vector<std::pair<std::string, uint64_t>> SqliteBackend::statementCounts() const {
    std::vector<std::pair<std::string, uint64_t>> out;
    for (int k = 0; k < kCountKinds; ++k) out.emplace_back(kCountNames[k], counts_[k]);
    return out;
}

void SqliteBackend::exec(const std::string& sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        int ext = sqlite3_extended_errcode(db_);
        std::string msg = WithSystemCause(db_, ext, err ? err : sqlite3_errmsg(db_));
        sqlite3_free(err);
        if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw DatabaseError(kDuplicateKeyCode, kDuplicateKeyText, msg);
        throw DatabaseError(ext, msg, msg);
    }
}

// Sees every statement compiled on the connection: a statement that
// changes the schema starts a new generation of it.
int SqliteBackend::Authorize(void* self, int action, const char*, const char*, const char*, const char*) {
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

}  // namespace frtgn::sqlite
