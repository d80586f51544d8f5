// The database of one test (TestDb), and the fixture of the procedure's
// tests: a test database, a data library and a run object on it, helpers to
// add rows and read the trace.
//
// The database is an in-memory SQLite one, unless the environment asks for
// PostgreSQL: with FRTGN_TEST_BACKEND=postgresql and FRTGN_PG_URI naming a
// server (scripts/pg_test_server.sh start gives one), each fixture works in
// a schema of its own on that server, created for it and dropped with it, so
// that test processes running side by side never see each other's rows.
// A fixture given a file path stays on SQLite: such tests are about files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "backend/backend.h"
#include "external/data_library.h"
#include "platform/values.h"
#include "run/frtgn_run.h"

namespace frtgn::test {

// A date as a day number, from year, month, day.
inline int32_t D(int y, int m, int d) { return DayNumber(y, m, d); }

struct Col {
    std::string name;
    Cell value;
    Col(std::string n, const char* v) : name(std::move(n)), value(Cell::text(v)) {}
    Col(std::string n, std::string v) : name(std::move(n)), value(Cell::text(std::move(v))) {}
    Col(std::string n, double v) : name(std::move(n)), value(Cell::real(v)) {}
    Col(std::string n, int v) : name(std::move(n)), value(Cell::integer(v)) {}
    Col(std::string n, Cell v) : name(std::move(n)), value(std::move(v)) {}
};
inline Cell Date(int y, int m, int d) { return Cell::date(DayNumber(y, m, d)); }
inline Cell Time(int h, int m) { return Cell::time((h * 60 + m) * 6000); }

// ---- which database the tests use ----

// The PostgreSQL server of the tests (FRTGN_PG_URI), when one is given.
inline std::optional<std::string> PostgresTestUri() {
    const char* u = std::getenv("FRTGN_PG_URI");
    if (!u || !*u) return std::nullopt;
    return std::string(u);
}

// True when the fixtures are to run on PostgreSQL.
inline bool FixturesOnPostgres() {
    const char* b = std::getenv("FRTGN_TEST_BACKEND");
    return b && std::string_view(b) == "postgresql" && PostgresTestUri().has_value();
}

// A schema name no other fixture, in this process or another, is using.
inline std::string NewSchemaName() {
    std::random_device rd;
    uint64_t r = (static_cast<uint64_t>(rd()) << 20) ^ rd();
    return "t_" + std::to_string(getpid()) + "_" + std::to_string(r % 1000000000000ULL);
}

// The connection string `uri` working in `schema`: a URI takes the setting
// as a query parameter (so frtgn --db accepts it too), a key/value string as
// one more pair.
inline std::string UriWithSchema(const std::string& uri, const std::string& schema) {
    if (IsPostgresTarget(uri))
        return uri + (uri.find('?') == std::string::npos ? "?" : "&") + "options=-c%20search_path%3D" + schema;
    return uri + " options='-c search_path=" + schema + "'";
}

// A connection to the server of `uri` working in a new, empty schema.
inline std::unique_ptr<Backend> OpenInNewSchema(const std::string& uri, const std::string& schema) {
    auto be = openPostgres(uri);
    be->execute("CREATE SCHEMA " + schema);
    // A plain SET outside a transaction lasts as long as the connection.
    be->execute("SET search_path TO " + schema);
    return be;
}

// Drops the schema with everything in it; a test that left its transaction
// open has it rolled back first. Failures are left alone: the server is a
// throwaway one, and a destructor has nobody to tell.
inline void DropSchema(Backend& be, const std::string& schema) noexcept {
    try {
        if (be.inTransaction()) be.rollback();
        be.execute("SET search_path TO DEFAULT");
        be.execute("DROP SCHEMA IF EXISTS " + schema + " CASCADE");
    } catch (...) {}
}

// The database of one test, with the whole schema: an SQLite file or
// :memory:, or a schema of its own on a PostgreSQL server, dropped with the
// object.
class TestDb {
public:
    // On the engine the environment names (see the top of this file); a
    // file path stays on SQLite.
    static std::unique_ptr<TestDb> ForEnvironment(const std::string& path = ":memory:") {
        if (path == ":memory:" && FixturesOnPostgres()) return Postgres(*PostgresTestUri());
        return Sqlite(path);
    }
    static std::unique_ptr<TestDb> Sqlite(const std::string& path = ":memory:") {
        auto t = std::unique_ptr<TestDb>(new TestDb);
        t->target_ = path;
        t->backend = openSqlite(path, false);
        t->backend->createSchema();
        return t;
    }
    static std::unique_ptr<TestDb> Postgres(const std::string& uri) {
        auto t = std::unique_ptr<TestDb>(new TestDb);
        t->schema_ = NewSchemaName();
        t->target_ = UriWithSchema(uri, t->schema_);
        t->backend = OpenInNewSchema(uri, t->schema_);
        t->backend->createSchema();
        return t;
    }
    ~TestDb() {
        if (!schema_.empty() && backend) DropSchema(*backend, schema_);
    }
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    // What frtgn --db takes to reach this database (on PostgreSQL the URI
    // with the schema as search path).
    const std::string& target() const { return target_; }
    const std::string& schema() const { return schema_; }
    // Another connection to the same database.
    std::unique_ptr<Backend> Connect() const { return openBackend(target_, true); }

    std::unique_ptr<Backend> backend;

private:
    TestDb() = default;
    std::string target_;
    std::string schema_;
};

class RunFixture {
    std::unique_ptr<TestDb> database_;  // first, so it outlives the run and the data library

public:
    explicit RunFixture(const std::string& path = ":memory:")
        : database_(TestDb::ForEnvironment(path)),
          backend(database_->backend.get()),
          db(std::make_unique<DataLibrary>(*backend)) {
        run = std::make_unique<FrtgnRun>(*db, RunHost{});
    }
    RunFixture(const RunFixture&) = delete;
    RunFixture& operator=(const RunFixture&) = delete;

    void Insert(const std::string& table, std::initializer_list<Col> cols) {
        std::vector<std::string> names;
        std::vector<Cell> values;
        for (const auto& c : cols) {
            names.push_back(c.name);
            values.push_back(c.value);
        }
        backend->insert(table, names, values);
    }
    // A concept parameter (VCP) and a run parameter (VSV).
    void Param(const std::string& conceptCode, const std::string& key, const std::string& value) {
        Insert("VCP", {{"CONCEPTO", conceptCode}, {"CLAVE", key}, {"VALOR", value}});
    }
    void RunParam(const std::string& key, const std::string& value) {
        Insert("VSV", {{"CLAVE", key}, {"VALOR", value}});
    }
    // Loads parameters into the payroll library (as a run does at start).
    void LoadParameters() { run->lib.LoadParameters(); }

    std::vector<std::string> Trace() {
        std::vector<std::string> lines;
        auto c = backend->query("SELECT TEXTO FROM RRU ORDER BY ID");
        std::vector<Cell> row;
        while (c->next(row)) lines.push_back(row[0].asText());
        return lines;
    }
    // The trace log holds its lines without trailing blanks.
    bool TraceHas(const std::string& line) {
        for (const auto& l : Trace())
            if (l == Clip(line)) return true;
        return false;
    }

    Backend* backend;  // the test database's
    std::unique_ptr<DataLibrary> db;
    std::unique_ptr<FrtgnRun> run;
};

}  // namespace frtgn::test
