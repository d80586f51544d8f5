// The floor of a run on SQLite: what the least program must do to give a
// run's result, with nothing of frtgn in it. It reads every column of every
// row of the tables a run reads, with one prepared statement a table, then
// adds the novelties and register rows of a finished run (taken from that
// run's database beforehand, not timed) to a fresh copy of the company in
// one transaction, one prepared INSERT a table. bench/baseline_bench.sh
// prints its time next to each SQLite row, so every figure is a ratio to it.
//
//   floor COMPANY.db RUN.db     prints "floor: R rows read, W rows added, S s"
//
// COMPANY.db is changed (its NVN and RNV get the rows); RUN.db is only read.
// Built by the bench script: c++ -O2 -std=c++20 bench/floor.cpp -lsqlite3.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

namespace {

using Value = std::variant<std::monostate, sqlite3_int64, double, std::string>;
using Row = std::vector<Value>;

[[noreturn]] void Die(sqlite3* db, const std::string& what) {
    std::fprintf(stderr, "floor: %s: %s\n", what.c_str(), db ? sqlite3_errmsg(db) : "");
    std::exit(2);
}

sqlite3* Open(const char* path, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, flags, nullptr) != SQLITE_OK) Die(db, std::string("cannot open ") + path);
    return db;
}

void Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Die(db, sql);
}

sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) Die(db, sql);
    return st;
}

// Every column of every row, each taken as the value a reader would use.
Row ReadRow(sqlite3_stmt* st) {
    const int n = sqlite3_column_count(st);
    Row row(n);
    for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: row[i] = sqlite3_column_int64(st, i); break;
            case SQLITE_FLOAT: row[i] = sqlite3_column_double(st, i); break;
            case SQLITE_NULL: break;
            default: row[i] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); break;
        }
    }
    return row;
}

std::vector<Row> ReadAll(sqlite3* db, const std::string& table, std::string* columns = nullptr) {
    sqlite3_stmt* st = Prepare(db, "SELECT * FROM " + table);
    if (columns) {
        columns->clear();
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            if (i) *columns += ", ";
            *columns += sqlite3_column_name(st, i);
        }
    }
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) rows.push_back(ReadRow(st));
    if (rc != SQLITE_DONE) Die(db, "reading " + table);
    sqlite3_finalize(st);
    return rows;
}

size_t Add(sqlite3* db, const std::string& table, const std::string& columns, const std::vector<Row>& rows) {
    if (rows.empty()) return 0;
    std::string marks;
    for (size_t i = 0; i < rows.front().size(); ++i) marks += i ? ", ?" : "?";
    sqlite3_stmt* st = Prepare(db, "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")");
    for (const Row& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            const int at = static_cast<int>(i) + 1;
            if (auto* v = std::get_if<sqlite3_int64>(&row[i])) sqlite3_bind_int64(st, at, *v);
            else if (auto* d = std::get_if<double>(&row[i])) sqlite3_bind_double(st, at, *d);
            else if (auto* s = std::get_if<std::string>(&row[i]))
                sqlite3_bind_text(st, at, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
            else sqlite3_bind_null(st, at);
        }
        if (sqlite3_step(st) != SQLITE_DONE) Die(db, "adding to " + table);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return rows.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: floor COMPANY.db RUN.db\n");
        return 2;
    }
    // What the run wrote, read before the clock starts.
    sqlite3* done = Open(argv[2], SQLITE_OPEN_READONLY);
    std::string nvnColumns, rnvColumns;
    const std::vector<Row> nvn = ReadAll(done, "NVN", &nvnColumns);
    const std::vector<Row> rnv = ReadAll(done, "RNV", &rnvColumns);
    sqlite3_close(done);

    const auto start = std::chrono::steady_clock::now();
    sqlite3* db = Open(argv[1], SQLITE_OPEN_READWRITE);
    Exec(db, "PRAGMA journal_mode = WAL");  // the settings a run connection uses
    Exec(db, "PRAGMA synchronous = NORMAL");
    size_t read = 0;
    for (const char* table : {"EMP", "HSL", "CPT", "CAD", "TNM", "NOM", "CPR", "PRT", "OGR", "HCP", "EMPM", "EMPC",
                              "PTUD", "PTLQ", "VAC", "HVA", "EMR", "VLD", "TAG", "LIQ", "VSV", "VCP"})
        read += ReadAll(db, table).size();
    Exec(db, "BEGIN");
    size_t added = Add(db, "NVN", nvnColumns, nvn);
    added += Add(db, "RNV", rnvColumns, rnv);
    Exec(db, "COMMIT");
    sqlite3_close(db);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("floor: %zu rows read, %zu rows added, %.2f s\n", read, added, took.count());
    return 0;
}
