// What the tests of the PostgreSQL backend share (test_postgres_*.cpp): the
// server of FRTGN_PG_URI (skipped without it), a schema of its own per test,
// rows read back whole, and the novelty and trace rows they add.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "backend/table_layout.h"
#include "platform/values.h"

namespace frtgn {

using Rows = std::vector<std::vector<Cell>>;

// Reads the cursor to its end. Each row is copied into the result, so the one buffer can be filled
// again by the next read.
inline Rows All(Cursor& c) {
    Rows rows;
    std::vector<Cell> row;
    while (c.next(row)) rows.push_back(row);
    return rows;
}

// The rows are copies and outlive the cursor, which is closed on return.
inline Rows Select(Backend& db, std::string_view sql, std::vector<Cell> params = {}) {
    auto c = db.query(sql, params);
    return All(*c);
}

// Gives -1 when the query returns no row, which a count of 0 cannot be mistaken for. The first
// column must be an integer, as only that member of the cell is read.
inline int64_t Count(Backend& db, std::string_view sql, std::vector<Cell> params = {}) {
    Rows rows = Select(db, sql, std::move(params));
    return rows.empty() ? -1 : rows[0][0].i;
}

inline void Execute(Backend& db, std::string_view sql, std::vector<Cell> params) { db.execute(sql, params); }

// Quotes for a libpq connection string, not for SQL: a quote or backslash gets a backslash before
// it, so a'b becomes 'a\'b'.
inline std::string QuoteValue(const std::string& v) {
    std::string out = "'";
    for (char c : v) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// The connection string of the server with some settings replaced, as
// key/value pairs (libpq reads both forms).
inline std::string WithSettings(const std::string& uri, const std::map<std::string, std::string>& changes) {
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(uri.c_str(), &err);
    if (!opts) {
        // libpq can leave the message null when memory runs out. The text is copied before it is
        // freed.
        std::string msg = err ? err : "?";
        PQfreemem(err);
        throw std::runtime_error("FRTGN_PG_URI is not a connection string: " + msg);
    }
    std::map<std::string, std::string> all;
    // The array ends at an entry without keyword. Settings with no value are left out, so libpq
    // applies its own defaults to them.
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (o->val && *o->val) all[o->keyword] = o->val;
    PQconninfoFree(opts);
    // A change replaces the whole setting: "options" given in the server's string is lost, not
    // merged.
    for (const auto& [k, v] : changes) all[k] = v;
    std::string out;
    for (const auto& [k, v] : all) out += (out.empty() ? "" : " ") + k + "=" + QuoteValue(v);
    return out;
}

inline std::optional<std::string> ServerUri() {
    const char* u = std::getenv("FRTGN_PG_URI");
    // A variable set to nothing counts as not set.
    if (!u || !*u) return std::nullopt;
    return std::string(u);
}

inline std::vector<std::string> NvnColumns() {
    return {"CONSECUTIVO", "TIPO_NOM", "CLASE_NOM", "ANO", "MES", "PERIODO", "ORIGEN", "EMPLEADO", "F_FINAL"};
}
// The values stand in the order of NvnColumns; change both together.
inline std::vector<Cell> Novelty(double consecutive, const std::string& employee) {
    return {Cell::real(consecutive), Cell::text("01"),     Cell::text("01"),
            Cell::text("2024"),      Cell::text("03"),     Cell::text("01"),
            Cell::text("PR"),        Cell::text(employee), Cell::date(DayNumber(2024, 3, 15))};
}

// Each test has two connections: admin_ creates and drops the schema from outside, and db_ works
// inside it.
class PostgresBackend : public ::testing::Test {
protected:
    void SetUp() override {
        uri_ = ServerUri();
        // The skip returns from SetUp, but TearDown still runs, which is why it tests admin_.
        if (!uri_) GTEST_SKIP() << "FRTGN_PG_URI is not set (scripts/pg_test_server.sh start gives one)";
        std::random_device rd;
        // The process id and a random number keep tests that run at the same time out of each
        // other's schema.
        schema_ = "frtgn_test_" + std::to_string(getpid()) + "_" + std::to_string(rd() % 1000000);
        admin_ = openPostgres(*uri_);
        // The schema must exist before db_ creates its tables in it through the search path.
        admin_->execute("CREATE SCHEMA " + schema_);
        db_ = open();
        db_->createSchema();
    }

    void TearDown() override {
        // Close db_ first: a transaction still open on it would hold locks that the drop waits
        // for.
        db_.reset();
        if (admin_) admin_->execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    }

    // A further connection working in this test's schema.
    std::unique_ptr<Backend> open() {
        return openPostgres(WithSettings(*uri_, {{"options", "-c search_path=" + schema_}}));
    }

    // Writes n trace rows in one transaction, shared among runs 1, 2 and 0 in turn: of 7 rows, run
    // 1 gets 1, 4 and 7.
    void AddTraceLines(Backend& db, int n) {
        std::vector<std::string> cols{"RUN_ID", "TEXTO"};
        db.begin();
        for (int i = 1; i <= n; ++i) {
            std::vector<Cell> v{Cell::integer(i % 3), Cell::text("line " + std::to_string(i))};
            db.insert("RRU", cols, v);
        }
        db.commit();
    }

    std::optional<std::string> uri_;
    std::string schema_;
    std::unique_ptr<Backend> admin_;
    std::unique_ptr<Backend> db_;
};


}  // namespace frtgn
