// Opening an SQLite database file: what its directory entry and SQLite's
// own checks say of it before it is used, and the backend made on it.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "backend/sqlite/sqlite_backend.h"
#include "platform/language.h"

namespace frtgn {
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
    if (!std::filesystem::exists(st)) return N_("does not exist");
    if (std::filesystem::is_directory(st)) return N_("is a folder, not a database file");
    if (!std::filesystem::is_regular_file(st)) return N_("is not a plain file");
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
    if (rc == SQLITE_NOTADB) return N_("is not an SQLite database");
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
    // a new database file is its owner's alone (0600) whatever the umask;
    // SQLite gives its journal files the same mode
    if (!mustExist && path != ":memory:" && !path.starts_with("file:")) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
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
    return std::make_unique<sqlite::SqliteBackend>(db);
}

}  // namespace frtgn
